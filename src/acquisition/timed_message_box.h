#pragma once

#include <QString>

#include <optional>

#include "acquisition/owner_search.h"

namespace quorvane::acquisition {

// Message-box styles and results, with the values of the Windows message box.
inline constexpr quint32 kMessageBoxOk = 0;
inline constexpr int kMessageBoxTimedOut = 32000;
// How long a box that reports a failure to the operator stays open.
inline constexpr qint32 kFailureBoxTimeOutMs = 3000;

// A modal message box that closes itself once `timeOutMs` has passed (never for a negative
// time-out), owned by `owner` when that window is alive. The low four bits of `style` choose
// the buttons (0 OK, 1 OK and Cancel, 2 Abort, Retry and Ignore, 3 Yes, No and Cancel, 4 Yes and
// No, 5 Retry and Cancel), the next four the icon (0x10 error, 0x20 question, 0x30 warning,
// 0x40 information). Events of other sources are handled while it is open; returns when it has
// closed with the button's result (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No),
// kMessageBoxTimedOut when the time ran out, 0 when it could not be shown or went with its owner.
int MessageBoxTimeout(WindowHandle owner, const QString& text, const QString& title, quint32 style,
                      quint16 languageId, qint32 timeOutMs);

// Shows a timed message box and gives its result minus 1 (0 for OK). Not given: style OK, title
// "友情提醒", a time-out of 5000 ms, and as owner the first visible top-level window of this
// process without parent, searched for at most 1000 ms (none when none is found).
int ShowTimedMessageBox(const QString& text, std::optional<quint32> style = std::nullopt,
                        const std::optional<QString>& title = std::nullopt,
                        std::optional<WindowHandle> owner = std::nullopt,
                        std::optional<qint32> timeOutMs = std::nullopt);

}  // namespace quorvane::acquisition
