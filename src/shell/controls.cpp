#include "shell/controls.h"

#include <QGlyphRun>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

namespace quorvane::shell {

EditField::EditField(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_text = typed;
        ++m_revision;
    });
}

void EditField::setFieldText(const QString& text) {
    m_text = text;
    ++m_revision;
    scheduleDisplay();
}

void EditField::appendFieldText(QStringView text) {
    m_text.append(text);
    ++m_revision;
    scheduleDisplay();
}

bool EditField::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            syncDisplay();
            break;
        default:
            break;
    }
    return QLineEdit::event(event);
}

void EditField::showEvent(QShowEvent* event) {
    syncDisplay();
    QLineEdit::showEvent(event);
}

void EditField::scheduleDisplay() {
    m_displayStale = true;
    if (hasFocus()) {
        syncDisplay();
        return;
    }
    if (!isVisible() || m_syncQueued) {
        return;
    }
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        syncDisplay();
    });
}

void EditField::syncDisplay() {
    if (!m_displayStale) {
        return;
    }
    m_displayStale = false;
    const QString shown = QLineEdit::text();
    if (shown == m_text) {
        return;
    }
    // Units added at the end leave the caret and the selection where the operator put them;
    // a caret at the end follows the new end, as after any other write.
    const int cursor = cursorPosition();
    const bool keepCaret = m_text.startsWith(shown) && cursor < shown.size();
    const int selectionFrom = selectionStart();
    const int selectionTo = selectionEnd();
    QLineEdit::setText(m_text);
    if (!keepCaret) {
        return;
    }
    if (selectionFrom < 0) {
        setCursorPosition(cursor);
    } else {
        const int anchor = cursor == selectionFrom ? selectionTo : selectionFrom;
        setSelection(anchor, cursor - anchor);
    }
}

MultiLineEditField::MultiLineEditField(QWidget* parent) : QPlainTextEdit(parent) {}

QString MultiLineEditField::fieldText() const {
    return toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void MultiLineEditField::setFieldText(const QString& text) {
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(plain);
}

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {}

void PortComboBox::showPopup() {
    emit listWillDropDown();
    QComboBox::showPopup();
}

ClockLabel::ClockLabel(QWidget* parent) : QLabel(parent) {}

void ClockLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QPoint at = event->position().toPoint();
        emit rightMouseButtonPressed(static_cast<int>(event->buttons()), at.x(), at.y());
    }
    QLabel::mousePressEvent(event);
}

void ClockLabel::paintEvent(QPaintEvent* event) {
    if (!paintKeptGlyphs()) {
        QLabel::paintEvent(event);
    }
}

namespace {

// Qt's own bound for the glyphs it keeps: smaller ones it draws from its glyph cache.
int QtKeptGlyphSize() {
    static const int size = [] {
        const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return set > 0 ? set : 64;
    }();
    return size;
}

// Left, right or centred (horizontal), or top, bottom or centred (vertical), as QPainter places
// text of that extent in that room.
qreal AlignedOffset(int alignment, Qt::Alignment last, Qt::Alignment centre, qreal room,
                    qreal extent) {
    if ((alignment & last) != 0) {
        return room - extent;
    }
    return (alignment & centre) != 0 ? (room - extent) / 2 : 0;
}

// The glyph's outline filled in the colour, the way QPainter fills it for text, shifted by the
// part of a pixel (in 1/64) at which it stands; the image's offset places it.
QImage FilledGlyph(const QRawFont& font, quint32 glyph, int x64ths, int y64ths, QRgb colour) {
    QPainterPath outline = font.pathForGlyph(glyph);
    outline.setFillRule(Qt::WindingFill);
    outline.translate(x64ths / 64.0, y64ths / 64.0);
    const QRect bounds = outline.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setOffset(bounds.topLeft());
    if (!outline.isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        painter.fillPath(outline, QColor::fromRgba(colour));
    }
    return image;
}

}  // namespace

bool ClockLabel::showsPlainText() const {
    const QString shown = text();
    // Characters QPainter::drawText treats specially (line ends, tabs, mnemonics, length
    // variants).
    const bool special = std::any_of(shown.cbegin(), shown.cend(), [](QChar c) {
        return c == u'\r' || c == u'\n' || c == u'\t' || c == u'&' || c == QChar(0x9c) ||
               c == QChar::LineSeparator;
    });
    return !shown.isEmpty() && pixmap().isNull() && !wordWrap() && buddy() == nullptr &&
           isEnabled() && !isRightToLeft() && margin() == 0 && frameWidth() == 0 && indent() <= 0 &&
           devicePixelRatio() == 1 && (textInteractionFlags() & ~Qt::LinksAccessibleByMouse) == 0 &&
           (textFormat() == Qt::PlainText ||
            (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown))) &&
           (font().styleStrategy() & QFont::NoAntialias) == 0 && !special;
}

bool ClockLabel::paintKeptGlyphs() {
    // What QLabel draws for one line of plain text: its frame, then the text in the foreground
    // colour, placed in the contents rectangle as QPainter::drawText places it, each glyph's
    // outline filled at its position cut to 1/64 pixel. Only the filling is done once per glyph.
    if (!showsPlainText()) {
        return false;
    }
    QStyleOption option;
    option.initFrom(this);
    const QBrush brush = option.palette.brush(foregroundRole());
    if (brush.style() != Qt::SolidPattern || !brush.transform().isIdentity()) {
        return false;
    }
    QTextLayout layout(text(), font(), this);
    QTextOption textOption(Qt::AlignLeft);
    textOption.setTextDirection(Qt::LeftToRight);
    textOption.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.isEmpty()) {
        return false;
    }
    const QRawFont glyphFont = runs.first().rawFont();
    const qreal kept = QtKeptGlyphSize();
    for (const QGlyphRun& run : runs) {
        // Glyphs Qt keeps itself it draws differently (hinted): those are left to it.
        if (run.rawFont() != glyphFont ||
            glyphFont.pixelSize() * glyphFont.pixelSize() < kept * kept) {
            return false;
        }
    }
    const QRectF area = contentsRect();
    const int alignment = QStyle::visualAlignment(Qt::LeftToRight, this->alignment());
    const QPointF origin(area.x() + AlignedOffset(alignment, Qt::AlignRight, Qt::AlignHCenter,
                                                  area.width(), line.horizontalAdvance()),
                         area.y() + AlignedOffset(alignment, Qt::AlignBottom, Qt::AlignVCenter,
                                                  area.height(), line.height()));
    if (origin.x() < 0 || origin.y() < 0) {
        // QPainter cuts the position of a whole run of text towards 0, which a glyph on its
        // own cannot follow left of or above the label.
        return false;
    }

    QPainter painter(this);
    drawFrame(&painter);
    const QRectF bounds(area.x() + AlignedOffset(alignment, Qt::AlignRight, Qt::AlignHCenter,
                                                 area.width(), line.naturalTextWidth()),
                        origin.y(), line.naturalTextWidth(), line.height());
    if (!area.contains(bounds)) {
        painter.setClipRect(area, Qt::IntersectClip);
    }
    const QRgb colour = brush.color().rgba();
    if (glyphFont != m_glyphFont || colour != m_glyphColour || m_glyphBytes > kKeptGlyphBytes) {
        m_glyphFont = glyphFont;
        m_glyphColour = colour;
        m_glyphs.clear();
        m_glyphBytes = 0;
    }
    for (const QGlyphRun& run : runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPointF at = origin + positions[i];
            const qint64 x = static_cast<qint64>(at.x() * 64);
            const qint64 y = static_cast<qint64>(at.y() * 64);
            const int x64ths = static_cast<int>(x & 63);
            const int y64ths = static_cast<int>(y & 63);
            const quint64 key = (quint64{glyphs[i]} << 12) | (quint64(x64ths) << 6) | y64ths;
            auto image = m_glyphs.find(key);
            if (image == m_glyphs.end()) {
                image =
                    m_glyphs.insert(key, FilledGlyph(glyphFont, glyphs[i], x64ths, y64ths, colour));
                m_glyphBytes += image->sizeInBytes();
            }
            painter.drawImage(
                QPoint(static_cast<int>(x >> 6), static_cast<int>(y >> 6)) + image->offset(),
                *image);
        }
    }
    return true;
}

StatusBar::StatusBar(QList<int> fixedPartWidths, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    for (int width : fixedPartWidths) {
        auto* part = new QLabel(this);
        part->setFixedWidth(width);
        part->setFrameShape(QFrame::Panel);
        part->setFrameShadow(QFrame::Sunken);
        layout->addWidget(part);
        m_parts.append(part);
    }
    auto* rest = new QLabel(this);
    rest->setFrameShape(QFrame::Panel);
    rest->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rest, 1);
    m_parts.append(rest);
}

QString StatusBar::partText(int part) const {
    return part >= 0 && part < partCount() ? m_parts[part]->text() : QString();
}

void StatusBar::setPartText(int part, const QString& text) {
    if (part >= 0 && part < partCount()) {
        m_parts[part]->setText(text);
    }
}

}  // namespace quorvane::shell
