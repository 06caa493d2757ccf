/*
 * Finds the first parentless top-level window of a process by walking a TopWindowList in stacking
 * order, with optional visibility, title and class filters and a time limit. Titles are read as
 * UTF-16LE bytes by GetWindowTitleWide and converted into the list's title code page by
 * ConvertWideToMultiByte. Class names are read straight into a byte buffer. TruncateBuffer ends
 * each buffer at the written length or an earlier zero byte. The search handles pending events
 * after each visible window it passes over, so handlers run while it walks.
 */
#include "acquisition/owner_search.h"

#include <QtEndian>

#include <algorithm>
#include <string>

#include "platform/byte_text.h"
#include "platform/wide_text.h"

namespace quorvane::acquisition {

namespace {

// Room for the class name and its zero byte.
constexpr int kClassNameCapacity = 260;
// Any mode other than 1 also makes TruncateBuffer end the text at its first zero byte.
constexpr int kTextMode = 0;

// Whether the window passes the filters that are given; its texts are read only for them.
bool PassesFilters(TopWindowList& windows, WindowHandle window,
                   const std::optional<QByteArray>& titleFilter,
                   const std::optional<QByteArray>& classFilter) {
    // Titles and class names are read and converted only when their filter is given; the match is
    // searched from offset 0 of the text.
    if (titleFilter &&
        platform::FindText936(GetWindowTitleText(windows, window), *titleFilter, 0) < 0) {
        return false;
    }
    if (classFilter &&
        platform::FindText936(GetWindowClassName(windows, window), *classFilter, 0) < 0) {
        return false;
    }
    return true;
}

}  // namespace

WindowHandle FindProcessTopWindow(TopWindowList& windows, quint32 processId,
                                  const std::optional<QByteArray>& titleFilter,
                                  const std::optional<QByteArray>& classFilter,
                                  std::optional<qint32> limitMs, std::optional<bool> visibleOnly) {
    const bool visibleWindowsOnly = visibleOnly.value_or(true);
    const quint32 start = windows.tickCount();
    // A missing or negative limit falls back to the default; a limit of 0 returns 0 at once,
    // before any window is looked at.
    const auto limit =
        static_cast<quint32>(limitMs && *limitMs >= 0 ? *limitMs : kDefaultSearchLimitMs);
    WindowHandle previous = 0;
    for (;;) {
        // Unsigned arithmetic keeps the elapsed time right across the counter's wrap to 0.
        const quint32 elapsed = windows.tickCount() - start;
        if (elapsed >= limit) {
            return 0;
        }
        const WindowHandle window = windows.nextWindow(previous);
        // Previous advances past skipped windows too, so each window is visited once; a window
        // that has gone makes nextWindow give 0 and ends the search.
        previous = window;
        if (window == 0) {
            return 0;
        }
        if (visibleWindowsOnly && !windows.isVisible(window)) {
            continue;
        }
        const bool candidate =
            windows.processIdOf(window) == processId && windows.parentOf(window) == 0;
        if (candidate && PassesFilters(windows, window, titleFilter, classFilter)) {
            return window;
        }
        // Reached only by windows that were checked and failed; windows skipped as invisible
        // continue without handling events.
        windows.processPendingEvents();
    }
}

QByteArray GetWindowClassName(TopWindowList& windows, WindowHandle window) {
    // The buffer is one byte larger than the capacity passed. Cutting it at the returned length
    // turns a failed read (0) into an empty name.
    QByteArray buffer(kClassNameCapacity + 1, ' ');
    const int length =
        windows.className(window, GetBufferDataUnchecked(buffer), kClassNameCapacity);
    TruncateBuffer(buffer, length, kTextMode);
    return buffer;
}

QByteArray GetWindowTitleText(TopWindowList& windows, WindowHandle window) {
    return ConvertWideWithTitleCodePage(windows, GetWindowTitleWide(windows, window));
}

QByteArray GetWindowTitleWide(TopWindowList& windows, WindowHandle window) {
    const int length = windows.titleLength(window);
    if (length <= 0) {
        return QByteArray();
    }
    // One extra unit holds the terminating zero unit: a title of 5 units gets a 12-byte buffer.
    const qsizetype units = qsizetype(length) + 1;
    QByteArray buffer(units * 2, '\0');
    windows.title(window, reinterpret_cast<char16_t*>(GetBufferDataUnchecked(buffer)),
                  static_cast<int>(units));
    return buffer;
}

QByteArray ConvertWideWithTitleCodePage(TopWindowList& windows, QByteArrayView wide) {
    return ConvertWideToText(wide, windows.titleCodePage());
}

QByteArray ConvertWideToText(QByteArrayView wide, int codePage) {
    return ConvertWideToMultiByte(wide, codePage);
}

QByteArray ConvertWideToMultiByte(QByteArrayView wide, int codePage) {
    // Whole units only; the string keeps a zero unit after them, so the text ends within it.
    std::u16string units(static_cast<size_t>(wide.size() / 2), u'\0');
    // An odd byte count drops its last byte: 7 bytes give 3 units.
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(qFromLittleEndian<quint16>(wide.data() + 2 * i));
    }
    if (platform::WideTextLength(units.c_str()) == 0) {
        return QByteArray();
    }
    // The first call has no buffer and gives the size needed; the second fills a buffer of exactly
    // that size.
    const int size = platform::WideCharToMultiByte(codePage, units.c_str(), nullptr, 0);
    if (size <= 0) {
        return QByteArray();
    }
    QByteArray out(size, '\0');
    if (platform::WideCharToMultiByte(codePage, units.c_str(), GetBufferData(out), size) <= 0) {
        return QByteArray();
    }
    // The size may count a terminator; the text-mode cut removes it at the first zero byte.
    TruncateBuffer(out, size, kTextMode);
    return out;
}

void TruncateBuffer(QByteArray& buffer, qsizetype length, int mode) {
    // A length of 10 on a 4-byte buffer keeps all 4 bytes, and a negative length empties the
    // buffer.
    buffer.truncate(std::clamp<qsizetype>(length, 0, buffer.size()));
    if (mode != 1) {
        const qsizetype zero = buffer.indexOf('\0');
        if (zero >= 0) {
            buffer.truncate(zero);
        }
    }
}

char* GetBufferData(QByteArray& buffer) {
    return buffer.isEmpty() ? nullptr : buffer.data();
}

// Only for buffers known to be non-empty, such as the 261-byte class name buffer.
char* GetBufferDataUnchecked(QByteArray& buffer) {
    return buffer.data();
}

}  // namespace quorvane::acquisition
