#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace quorvane::acquisition {

// A window of the platform; 0 is no window.
using WindowHandle = quintptr;

// The top-level windows as the owner search sees them, with the platform calls it relies on.
// The program's own layer lists its top-level widgets; tests put a fake list in its place.
class TopWindowList {
public:
    virtual ~TopWindowList() = default;

    // The next top-level window after `previous` in stacking order, the topmost for 0; 0 after
    // the last one and when `previous` has gone.
    virtual WindowHandle nextWindow(WindowHandle previous) = 0;
    virtual bool isVisible(WindowHandle window) = 0;
    // The id of the process the window belongs to; 0 when the window has gone.
    virtual quint32 processIdOf(WindowHandle window) = 0;
    // Its parent, for a pop-up window its owner; 0 for none.
    virtual WindowHandle parentOf(WindowHandle window) = 0;
    // Writes at most `size` - 1 bytes of the class name and a zero byte into `buffer`; gives the
    // bytes of the name written, 0 on failure.
    virtual int className(WindowHandle window, char* buffer, int size) = 0;
    // The title's length in UTF-16 units; 0 for an empty title or on failure.
    virtual int titleLength(WindowHandle window) = 0;
    // Writes at most `size` - 1 UTF-16 units of the title and a zero unit into `buffer`; gives
    // the units of the title written.
    virtual int title(WindowHandle window, char16_t* buffer, int size) = 0;
    // Milliseconds on an unsigned 32-bit counter that wraps to 0.
    virtual quint32 tickCount() = 0;
    // Runs the handlers of the events that wait at this moment.
    virtual void processPendingEvents() = 0;
    // The code page that window titles are converted into.
    virtual int titleCodePage() = 0;
};

// The time limit of an owner search that is given none, in milliseconds.
inline constexpr qint32 kDefaultSearchLimitMs = 31536000;

// The first window down the stacking order that is visible (unless `visibleOnly` is false),
// belongs to process `processId` and has no parent, and whose title and class name hold the
// filters that are given (letter case counts). Pending events are handled after every visible
// window passed over. Gives 0 when the list ends first or when `limitMs` (not given or
// negative: kDefaultSearchLimitMs) has passed.
WindowHandle FindProcessTopWindow(TopWindowList& windows, quint32 processId,
                                  const std::optional<QByteArray>& titleFilter = std::nullopt,
                                  const std::optional<QByteArray>& classFilter = std::nullopt,
                                  std::optional<qint32> limitMs = std::nullopt,
                                  std::optional<bool> visibleOnly = std::nullopt);

// The class name of the window (at most 259 bytes); "" when it cannot be read.
QByteArray GetWindowClassName(TopWindowList& windows, WindowHandle window);
// The title as a text in the title code page.
QByteArray GetWindowTitleText(TopWindowList& windows, WindowHandle window);
// The title as UTF-16LE bytes followed by at least one zero unit; empty for an empty title.
QByteArray GetWindowTitleWide(TopWindowList& windows, WindowHandle window);
// UTF-16LE bytes as a text in the title code page.
QByteArray ConvertWideWithTitleCodePage(TopWindowList& windows, QByteArrayView wide);
// UTF-16LE bytes, up to their first zero unit, as a text in `codePage` (0: the ANSI code page).
QByteArray ConvertWideToText(QByteArrayView wide, int codePage = 0);
// UTF-16LE bytes, up to their first zero unit, converted into `codePage`, without terminator;
// empty when there is nothing to convert or the conversion gives nothing.
QByteArray ConvertWideToMultiByte(QByteArrayView wide, int codePage);

// With `mode` 1, shortens a byte buffer to `length` bytes; with any other mode, ends a text
// after its first `length` bytes (or at an earlier zero byte). A length beyond the buffer
// leaves it whole, a negative one empties it.
void TruncateBuffer(QByteArray& buffer, qsizetype length, int mode);
// The first data byte of the buffer; null when it holds none.
char* GetBufferData(QByteArray& buffer);
// The first data byte of a buffer that holds some.
char* GetBufferDataUnchecked(QByteArray& buffer);

}  // namespace quorvane::acquisition
