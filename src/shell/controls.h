#pragma once

#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QString>
#include <QWidget>

namespace quorvane::shell {

// Single-line edit field whose text can be appended to at a cost that does not grow with the
// text: the text lives here, and the visible line edit catches up once per pass of the event
// loop while it is shown (and when it is shown again). The operator never edits a stale copy:
// while the field has the focus every change shows at once, and whatever reaches it from the
// operator (keys, input method, mouse, drops) first brings the line edit up to date, so a
// typed or pasted text goes into the whole current text.
class EditField : public QLineEdit {
    Q_OBJECT

public:
    explicit EditField(QWidget* parent = nullptr);

    const QString& fieldText() const { return m_text; }
    void setFieldText(const QString& text);
    void appendFieldText(QStringView text);
    // Grows with every change of the text, whoever makes it.
    quint64 revision() const { return m_revision; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleDisplay();
    void syncDisplay();

    QString m_text;
    quint64 m_revision = 0;
    bool m_displayStale = false;
    bool m_syncQueued = false;
};

// Multi-line edit field; its text reads back with "\r\n" line ends.
class MultiLineEditField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MultiLineEditField(QWidget* parent = nullptr);

    QString fieldText() const;
    void setFieldText(const QString& text);
};

// Combo box that announces its list before it drops down.
class PortComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit PortComboBox(QWidget* parent = nullptr);
    void showPopup() override;

signals:
    void listWillDropDown();
};

// Edit field holding part of a clock. Its class is its own, so that skins pass its face by.
class ClockField : public EditField {
    Q_OBJECT

public:
    using EditField::EditField;
};

// A big clock display. It reports presses of the right mouse button, and its class is its own,
// so that skins pass its face by. Its figures look exactly as a QLabel draws them, but each
// glyph is filled once and kept: Qt keeps only glyphs of up to 64 pixels and fills the outlines
// of larger ones anew on every paint, which for figures a seventh of the screen high was four
// fifths of a repaint of the clock, and a repaint follows nearly every frame.
class ClockLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClockLabel(QWidget* parent = nullptr);

signals:
    void rightMouseButtonPressed(int buttons, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // At most this much is kept; past it the kept glyphs start anew.
    static constexpr qsizetype kKeptGlyphBytes = 16 * 1024 * 1024;

    // True for one line of plain text in an enabled label without frame, margin or indent.
    bool showsPlainText() const;
    // Draws the label from kept glyphs; false when it shows anything else than one line of
    // plain text in glyphs too large for Qt's own cache, which QLabel then draws itself.
    bool paintKeptGlyphs();

    // The glyphs filled so far, by glyph and position within the pixel, for one font and one
    // colour.
    QRawFont m_glyphFont;
    QRgb m_glyphColour = 0;
    QHash<quint64, QImage> m_glyphs;
    qsizetype m_glyphBytes = 0;
};

// Status bar of three parts counted from 0; the last one takes the rest of the width.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    StatusBar(QList<int> fixedPartWidths, QWidget* parent = nullptr);

    int partCount() const { return static_cast<int>(m_parts.size()); }
    QString partText(int part) const;
    void setPartText(int part, const QString& text);

private:
    QList<QLabel*> m_parts;
};

}  // namespace quorvane::shell
