#include "shell/controls.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>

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
