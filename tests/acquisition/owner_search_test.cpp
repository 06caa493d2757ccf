/*
 * Tests the search for a process's top-level window and the helpers that read window class names
 * and titles, convert UTF-16 to a code page, clamp buffers and expose buffer data. FakeWindowList
 * stands in for the window system. It answers every query from its FakeWindow rows in stacking
 * order and counts the walk steps, parent queries and event passes, so a test can check how far
 * the search went. Its tick counter advances by tickStep on each read, which pins how many windows
 * fit in a time limit, even across the 32-bit wrap. The onEvents hook lets a test change the list
 * in the middle of a search.
 */
#include "acquisition/owner_search.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <ostream>

#include "platform/text_codec.h"

namespace quorvane::acquisition {
namespace {

// kOwnPid is the process the searches look for, and every FakeWindow belongs to it unless a row
// names kOtherPid.
constexpr quint32 kOwnPid = 4242;
constexpr quint32 kOtherPid = 7;

// The defaults describe a visible, parentless window of the searched process whose class and title
// satisfy the filter cases, so a row states only what differs; brace rows fill handle, visible,
// pid and parent in that order.
struct FakeWindow {
    WindowHandle handle;
    bool visible = true;
    quint32 pid = kOwnPid;
    WindowHandle parent = 0;
    QByteArray className = "quorvane::shell::MainWindow";
    QString title = QStringLiteral("Quorvane");
    int announcedTitleLength = -1;  // what the length query says, when it differs
};

// The stacking order as a list, topmost first, with a tick counter that moves by `tickStep` on
// every read and counts of what the search asked.
class FakeWindowList final : public TopWindowList {
public:
    explicit FakeWindowList(QList<FakeWindow> windows) : m_windows(std::move(windows)) {}

    // Passing 0 starts at the topmost row. A previous handle that is last, or no longer in the
    // list, gives 0, which ends the walk; the removal test depends on this.
    WindowHandle nextWindow(WindowHandle previous) override {
        ++nextCalls;
        if (previous == 0) {
            return m_windows.isEmpty() ? 0 : m_windows.first().handle;
        }
        const qsizetype at = indexOf(previous);
        return at < 0 || at + 1 >= m_windows.size() ? 0 : m_windows[at + 1].handle;
    }
    bool isVisible(WindowHandle window) override {
        const FakeWindow* w = find(window);
        return w != nullptr && w->visible;
    }
    quint32 processIdOf(WindowHandle window) override {
        const FakeWindow* w = find(window);
        return w != nullptr ? w->pid : 0;
    }
    WindowHandle parentOf(WindowHandle window) override {
        ++parentCalls;
        const FakeWindow* w = find(window);
        return w != nullptr ? w->parent : 0;
    }
    // Copies at most size - 1 bytes, always adds a terminator and returns the count without it, so
    // a 300-byte name read through a 260-byte buffer yields 259 bytes.
    int className(WindowHandle window, char* buffer, int size) override {
        const FakeWindow* w = find(window);
        if (w == nullptr || size <= 0) {
            return 0;
        }
        const int n = std::min(static_cast<int>(w->className.size()), size - 1);
        std::copy_n(w->className.constData(), n, buffer);
        buffer[n] = '\0';
        return n;
    }
    // Reports announcedTitleLength when it is set, so a test can claim more units than title()
    // will then copy.
    int titleLength(WindowHandle window) override {
        const FakeWindow* w = find(window);
        if (w == nullptr) {
            return 0;
        }
        return w->announcedTitleLength >= 0 ? w->announcedTitleLength
                                            : static_cast<int>(w->title.size());
    }
    // Copies UTF-16 units under the same size - 1 and terminator rule as className.
    int title(WindowHandle window, char16_t* buffer, int size) override {
        const FakeWindow* w = find(window);
        if (w == nullptr || size <= 0) {
            return 0;
        }
        const int n = std::min(static_cast<int>(w->title.size()), size - 1);
        std::copy_n(w->title.utf16(), n, buffer);
        buffer[n] = 0;
        return n;
    }
    // Returns the current count and then advances it; with the default tickStep of 0 time never
    // passes, so the other tests never reach a limit.
    quint32 tickCount() override {
        const quint32 now = tick;
        tick += tickStep;
        return now;
    }
    // Each pass runs onEvents, so a test can remove windows at exactly the points where the search
    // handles events.
    void processPendingEvents() override {
        ++eventPasses;
        if (onEvents) {
            onEvents(*this);
        }
    }
    // A fixed 936, so converted titles must equal platform::ToCodePage936 of the same text.
    int titleCodePage() override { return 936; }

    // After removal, queries about the handle answer 0 or false, as for a window that has gone.
    void remove(WindowHandle window) { m_windows.removeAt(indexOf(window)); }

    quint32 tick = 1000;
    quint32 tickStep = 0;
    int nextCalls = 0;
    int parentCalls = 0;
    int eventPasses = 0;
    std::function<void(FakeWindowList&)> onEvents;

private:
    // Linear search; -1 for an absent handle, which nextWindow and find turn into 0 and nullptr.
    qsizetype indexOf(WindowHandle window) const {
        const auto it = std::find_if(m_windows.cbegin(), m_windows.cend(),
                                     [&](const FakeWindow& w) { return w.handle == window; });
        return it == m_windows.cend() ? -1 : it - m_windows.cbegin();
    }
    const FakeWindow* find(WindowHandle window) const {
        const qsizetype at = indexOf(window);
        return at < 0 ? nullptr : &m_windows[at];
    }

    QList<FakeWindow> m_windows;
};

constexpr WindowHandle kMain = 10;

FakeWindow Main() {
    return FakeWindow{kMain};
}

// A lone candidate is accepted with an empty title and an odd class when no filter is given, and
// returning it takes no event pass.
TEST(FindProcessTopWindowTest, TakesTheOnlyVisibleWindowWithoutParentWhateverItsTexts) {
    FakeWindow main = Main();
    main.title.clear();
    main.className = "X";
    FakeWindowList windows({main});
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid, std::nullopt, std::nullopt, 1000), kMain);
    EXPECT_EQ(windows.eventPasses, 0);
}

TEST(FindProcessTopWindowTest, PassesOverWhatIsNoCandidateHandlingEventsForVisibleOnes) {
    FakeWindowList windows({
        {1, false},                  // invisible, own, no parent: no event pass
        {2, true, kOtherPid},        // another program's window
        {3, true, kOwnPid, kMain},   // a pop-up owned by the main window
        {4, false, kOwnPid, kMain},  // an invisible pop-up: no event pass
        Main(),
    });
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid), kMain);
    // Rows 2 and 3 are visible and passed over, one event pass each; the invisible rows and the
    // main window that is returned get none.
    EXPECT_EQ(windows.eventPasses, 2);
    // The parent is asked only of the process's own windows.
    EXPECT_EQ(windows.parentCalls, 2);

    FakeWindowList again({{1, false}, Main()});
    // With the last argument false, visibility is not required, so the invisible, parentless own
    // row 1 is returned ahead of the main window.
    EXPECT_EQ(FindProcessTopWindow(again, kOwnPid, std::nullopt, std::nullopt, std::nullopt, false),
              WindowHandle{1});
}

TEST(FindProcessTopWindowTest, GivesNoWindowAtTheEndOfTheList) {
    FakeWindowList none({});
    EXPECT_EQ(FindProcessTopWindow(none, kOwnPid), WindowHandle{0});
    FakeWindowList others({{1, true, kOtherPid}, {2, true, kOtherPid}});
    EXPECT_EQ(FindProcessTopWindow(others, kOwnPid), WindowHandle{0});
    // Two steps reach the two rows and a third returns 0 at the end.
    EXPECT_EQ(others.nextCalls, 3);
}

TEST(FindProcessTopWindowTest, EndsWhenThePreviousWindowGoesDuringEvents) {
    FakeWindowList windows({{1, true, kOtherPid}, Main()});
    // Row 1 is passed over and removed during its event pass; nextWindow(1) then finds no such row
    // and returns 0, so the main window is never reached.
    windows.onEvents = [](FakeWindowList& list) { list.remove(1); };
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid), WindowHandle{0});

    // A window that goes before it is asked about is no candidate.
    FakeWindowList gone({Main()});
    gone.remove(kMain);
    // A vanished window reports process id 0, which can never equal kOwnPid.
    EXPECT_EQ(gone.processIdOf(kMain), 0u);
}

// A nullopt filter is not applied; found says whether the main window is expected back.
struct FilterCase {
    const char* label;
    std::optional<QByteArray> title;
    std::optional<QByteArray> className;
    bool found;
};

// Lets gtest name each parameter by its label instead of printing the struct's bytes.
void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.label;
}

class OwnerFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(OwnerFilterTest, FiltersAreCaseSensitiveSubstrings) {
    const FilterCase& c = GetParam();
    FakeWindow main = Main();
    // Chinese text in the title makes the title filter compare code page 936 bytes rather than
    // Latin-1.
    main.title = QStringLiteral("Quorvane V1.3.8.0 计时");
    FakeWindowList windows({main});
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid, c.title, c.className, 1000),
              c.found ? kMain : WindowHandle{0});
}

// Both filters must hold, matching is a case-sensitive substring test, and an empty filter matches
// any text.
INSTANTIATE_TEST_SUITE_P(
    Filters, OwnerFilterTest,
    ::testing::Values(FilterCase{"TitlePart", "V1.3", std::nullopt, true},
                      FilterCase{"TitleInCodePage936", platform::ToCodePage936(u"计时"),
                                 std::nullopt, true},
                      FilterCase{"TitleOtherCase", "quorvane", std::nullopt, false},
                      FilterCase{"ClassPart", std::nullopt, "MainWindow", true},
                      FilterCase{"ClassOtherCase", std::nullopt, "mainwindow", false},
                      FilterCase{"BothHold", "Quorvane", "shell", true},
                      FilterCase{"OnlyTheTitleHolds", "Quorvane", "Dialog", false},
                      FilterCase{"OnlyTheClassHolds", "Dialog", "shell", false},
                      FilterCase{"EmptyFiltersHoldEverywhere", "", "", true}));

TEST(FindProcessTopWindowTest, TimeLimitZeroExaminesNothing) {
    FakeWindowList windows({Main()});
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid, std::nullopt, std::nullopt, 0),
              WindowHandle{0});
    // A zero limit ends the search before even the first nextWindow call.
    EXPECT_EQ(windows.nextCalls, 0);
}

// A long list of other programs' windows; the counter moves by `step` on each read.
int WindowsExaminedWithin(std::optional<qint32> limit, quint32 start, quint32 step) {
    // Two hundred windows of another program, so nothing ever matches and only the clock can end
    // the walk early; the nextCalls count is the number of windows examined.
    QList<FakeWindow> list;
    for (WindowHandle h = 1; h <= 200; ++h) {
        list.append(FakeWindow{h, true, kOtherPid});
    }
    FakeWindowList windows(list);
    windows.tick = start;
    windows.tickStep = step;
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid, std::nullopt, std::nullopt, limit),
              WindowHandle{0});
    return windows.nextCalls;
}

TEST(FindProcessTopWindowTest, TimeLimitHoldsAcrossTheCounterWrap) {
    // Reads: start, then one per window; elapsed reaches 1000 at the tenth.
    EXPECT_EQ(WindowsExaminedWithin(1000, 1000, 100), 9);
    // From 0xFFFFFF00 the third read wraps to 0x2C, yet unsigned subtraction still gives elapsed
    // times of 100, 200 and so on, so the count stays at 9.
    EXPECT_EQ(WindowsExaminedWithin(1000, 0xFFFFFF00u, 100), 9);
}

TEST(FindProcessTopWindowTest, NegativeOrMissingLimitMeansTheLongDefault) {
    // The default of 31536000 ms runs out at the twentieth read after the start.
    const quint32 step = 31536000 / 20;
    EXPECT_EQ(WindowsExaminedWithin(std::nullopt, 5, step), 19);
    EXPECT_EQ(WindowsExaminedWithin(-1, 5, step), 19);
    // Starting at 0xFFFFFFF0 wraps on the first step, and the count is unchanged.
    EXPECT_EQ(WindowsExaminedWithin(-1, 0xFFFFFFF0u, step), 19);
}

TEST(WindowTextTest, ClassNameIsCutTo259Bytes) {
    FakeWindow main = Main();
    main.className = QByteArray(300, 'c');
    FakeWindowList windows({main});
    EXPECT_EQ(GetWindowClassName(windows, kMain), QByteArray(259, 'c'));
    // An unknown handle gives an empty array.
    EXPECT_EQ(GetWindowClassName(windows, 99), QByteArray());
}

TEST(WindowTextTest, TitleReadsAsUtf16WithAZeroUnitAndConvertsToCodePage936) {
    FakeWindow main = Main();
    main.title = QStringLiteral("计时Q");
    FakeWindow empty{2};
    empty.title.clear();
    FakeWindow shortFilled{3};
    shortFilled.title = QStringLiteral("abc");
    shortFilled.announcedTitleLength = 6;
    FakeWindowList windows({main, empty, shortFilled});

    // The wide form is the raw UTF-16 bytes plus one zero unit, 8 bytes for three characters.
    EXPECT_EQ(GetWindowTitleWide(windows, kMain), QByteArray::fromHex("a18bf66551000000"));
    EXPECT_EQ(GetWindowTitleText(windows, kMain), platform::ToCodePage936(u"计时Q"));
    // An empty title gives empty arrays rather than a lone zero unit.
    EXPECT_EQ(GetWindowTitleWide(windows, 2), QByteArray());
    EXPECT_EQ(GetWindowTitleText(windows, 2), QByteArray());
    // An announced length of 6 makes a 7-unit buffer of 14 bytes, but only 3 units are copied, so
    // the text conversion stops at the first zero unit and gives "abc".
    EXPECT_EQ(GetWindowTitleWide(windows, 3).size(), 14);
    EXPECT_EQ(GetWindowTitleText(windows, 3), QByteArray("abc"));
}

// utf16 holds raw UTF-16 bytes; codePage 0 stands for the ANSI code page, which the cases expect
// to be 936.
struct ConversionCase {
    const char* label;
    QByteArray utf16;
    int codePage;
    QByteArray expected;
};

void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.label;
}

class ConvertWideToMultiByteTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertWideToMultiByteTest, Converts) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(ConvertWideToMultiByte(c.utf16, c.codePage), c.expected);
}

// Raw bytes of the string's UTF-16 units, two per unit, in the host's byte order.
QByteArray Utf16(const char16_t* text) {
    const QString s = QString::fromUtf16(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// The cases cover unmappable characters becoming '?', the stop at the first zero unit, a dropped
// odd trailing byte, and empty output for an unknown or negative code page.
INSTANTIATE_TEST_SUITE_P(
    Conversions, ConvertWideToMultiByteTest,
    ::testing::Values(
        ConversionCase{"Chinese", Utf16(u"开始获取"), 936, platform::ToCodePage936(u"开始获取")},
        ConversionCase{"AnsiCodePageIs936", Utf16(u"口"), 0, platform::ToCodePage936(u"口")},
        ConversionCase{"Utf8", Utf16(u"口"), 65001, QByteArray("\xE5\x8F\xA3")},
        ConversionCase{"OutsideTheCodePage", Utf16(u"a\u0E01b"), 936, "a?b"},
        ConversionCase{"StopsAtTheFirstZeroUnit", Utf16(u"ab") + QByteArray(2, '\0') + "c\0"_qba,
                       936, "ab"},
        ConversionCase{"Empty", QByteArray(), 936, QByteArray()},
        ConversionCase{"ZeroUnitOnly", QByteArray(2, '\0'), 936, QByteArray()},
        ConversionCase{"OddByteIsDropped", Utf16(u"ab") + "c", 936, "ab"},
        ConversionCase{"UnknownCodePageGivesNothing", Utf16(u"ab"), 12345, QByteArray()},
        ConversionCase{"NegativeCodePageGivesNothing", Utf16(u"ab"), -1, QByteArray()}));

// mode selects how length applies: in the cases, 1 keeps raw bytes including zeros, 2 also ends at
// an earlier zero, and 0 ends at length.
struct TruncateCase {
    const char* label;
    QByteArray buffer;
    qsizetype length;
    int mode;
    QByteArray expected;
};

void PrintTo(const TruncateCase& c, std::ostream* out) {
    *out << c.label;
}

class TruncateBufferTest : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateBufferTest, ClampsTheLength) {
    const TruncateCase& c = GetParam();
    QByteArray buffer = c.buffer;
    TruncateBuffer(buffer, c.length, c.mode);
    EXPECT_EQ(buffer, c.expected);
}

// For every mode, a length past the data keeps it all and a negative length empties it.
INSTANTIATE_TEST_SUITE_P(
    Modes, TruncateBufferTest,
    ::testing::Values(TruncateCase{"BytesShortened", "ab\0cd"_qba, 4, 1, "ab\0c"_qba},
                      TruncateCase{"BytesLongerLengthKeepsAll", "abc", 9, 1, "abc"},
                      TruncateCase{"BytesNegativeEmpties", "abc", -1, 1, ""},
                      TruncateCase{"TextEndsAtLength", "abcdef", 3, 0, "abc"},
                      TruncateCase{"TextEndsAtAnEarlierZero", "ab\0cd"_qba, 4, 2, "ab"},
                      TruncateCase{"TextLengthBeyondTheStorage", "abc", 300, 0, "abc"},
                      TruncateCase{"TextNegativeEmpties", "abc", -5, 0, ""}));

TEST(BufferDataTest, AnEmptyBufferHasNoData) {
    QByteArray empty;
    // An empty array reports no data pointer at all, while a filled one reports its own data().
    EXPECT_EQ(GetBufferData(empty), nullptr);
    QByteArray filled("x");
    EXPECT_EQ(GetBufferData(filled), filled.data());
    EXPECT_EQ(GetBufferDataUnchecked(filled), filled.data());
}

}  // namespace
}  // namespace quorvane::acquisition
