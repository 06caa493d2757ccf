#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "shell/controls.h"

namespace quorvane::shell {
namespace {

QFont FigureFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("DigifaceWide"), QStringLiteral("DSEG7 Classic"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    return font;
}

// The label as it draws itself, on a ground of its own.
QImage Drawn(QLabel& label) {
    return label.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return -1;
    }
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            different += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return different;
}

// The clock keeps the glyphs it has filled, but what it shows is, pixel for pixel, what a plain
// QLabel with the same text, font, colour, alignment and size shows: for figures small enough for
// Qt's own glyph cache and for large ones, texts wider than the label, every alignment, and after
// the text, the colour, the font and the size have changed.
TEST(ClockLabelTest, ShowsExactlyWhatAPlainLabelShows) {
    struct Case {
        int pixelSize;
        QSize size;
        Qt::Alignment alignment;
        QMargins margins = {};
    };
    const Case cases[] = {
        {12, {80, 24}, Qt::AlignCenter},
        {65, {400, 70}, Qt::AlignCenter},
        {114, {800, 117}, Qt::AlignCenter},
        {154, {960, 159}, Qt::AlignCenter},
        {154, {300, 120}, Qt::AlignCenter},
        {154, {300, 120}, Qt::AlignLeft | Qt::AlignVCenter},
        {97, {700, 131}, Qt::AlignLeft | Qt::AlignTop},
        {97, {700, 131}, Qt::AlignRight | Qt::AlignBottom},
        {97, {701, 130}, Qt::AlignHCenter | Qt::AlignBottom},
        {97, {300, 140}, Qt::AlignLeft | Qt::AlignVCenter, {7, 3, 25, 2}},
        {97, {500, 140}, Qt::AlignCenter, {40, 3, 90, 9}},
    };
    const char* const texts[] = {"0:0.0", "9:59", "24", "4.9", "10:00.0", "  8 8 ", "0.0", "1\t2"};
    const char* const sheets[] = {
        "QLabel { color: rgb(255, 0, 0); }",
        "QLabel { color: rgb(255, 128, 64); }",
        "QLabel { color: rgb(0, 0, 255); background-color: rgb(255, 255, 255); }",
        // The last colour is the first again: the next case changes only the font.
        "QLabel { color: rgb(255, 0, 0); }",
    };
    // One label of each kind for every case: the clock's kept glyphs meet each new font, colour
    // and size.
    ClockLabel clock;
    QLabel plain;
    for (const Case& c : cases) {
        for (QLabel* label : {static_cast<QLabel*>(&clock), &plain}) {
            label->setFont(FigureFont(c.pixelSize));
            label->resize(c.size);
            label->setAlignment(c.alignment);
            label->setContentsMargins(c.margins);
        }
        for (const char* sheet : sheets) {
            clock.setStyleSheet(QString::fromLatin1(sheet));
            plain.setStyleSheet(QString::fromLatin1(sheet));
            // Twice over: the second time every glyph is a kept one.
            for (int pass = 0; pass < 2; ++pass) {
                for (const char* text : texts) {
                    SCOPED_TRACE(testing::Message() << c.pixelSize << " px, " << c.size.width()
                                                    << "x" << c.size.height() << ", " << sheet
                                                    << ", \"" << text << "\", pass " << pass);
                    clock.setText(QString::fromLatin1(text));
                    plain.setText(QString::fromLatin1(text));
                    const QImage shown = Drawn(clock);
                    const QImage expected = Drawn(plain);
                    EXPECT_EQ(DifferentPixels(shown, expected), 0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvane::shell
