/*
 * Tests serial-port discovery and a helper that cuts the text between two markers.
 * EnumerateSerialPorts gets its input from a FriendlyNameSource callback, which returns a
 * SerialInterfaceSet: whether the set was obtained, plus each device's stored friendly name or
 * nullopt. The call replaces the contents of the name and number lists and returns the count. The
 * kDevices table lists each device's stored bytes, whether it should be listed and its expected
 * COM number, and one walk checks every listed row in order. ExtractTextBetween is checked against
 * a table of markers, start positions, case folding and backward search over code page 936 text.
 */
#include "acquisition/port_discovery.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/text_codec.h"

namespace quorvane::acquisition {
namespace {

// One device as the walk meets it, and what the port box should make of it.
struct DeviceRow {
    // number is the COM number expected for a listed row, 0 when none can be read from the name.
    const char* label;
    std::optional<QByteArray> property;  // the stored friendly name with its zero byte
    bool listed;
    int number = 0;
};

// Appends the zero byte that a stored string property carries.
QByteArray Stored(const char* name) {
    return QByteArray(name) + '\0';
}

// The number comes from the first parenthesised part, read case-insensitively after "COM" with
// spaces skipped and stopping at letters. A dash cuts that part, dropping spaces before it, and a
// part that does not start with COM is not listed. A 600-byte value is not listed, while 504 + 7 +
// 1 = 512 bytes still is. Rows with no property or with size zero are skipped, and duplicates are
// kept.
const DeviceRow kDevices[] = {
    {"Plain", Stored("USB Serial Port (COM3)"), true, 3},
    {"LowerCaseAndDashOutside", Stored("usb-serial adapter (com12)"), true, 12},
    {"DashAfterComN", Stored("Serial Bridge (COM4-A)"), true, 4},
    {"SpacesBeforeDashGo", Stored("Virtual Pair (COM 7 - COM 8)"), true, 7},
    {"NothingLeftAfterCom", Stored("Link (COM-3)"), true, 0},
    {"DashPartNotCom", Stored("Printer Link (LPT1-B)"), false},
    {"DashPartStartsOtherwise", Stored("Modem (A-COM5)"), false},
    {"DashFirst", Stored("Bridge (-COM3)"), false},
    {"NoComNoDash", Stored("Serial Port (USB)"), true, 0},
    {"NoParentheses", Stored("Serial Device"), true, 0},
    {"NoClosingParenthesis", Stored("Serial Device (COM6"), true, 0},
    {"FirstPairCounts", Stored("Adapter(R) Port (COM3)"), true, 0},
    {"TwoPairs", Stored("Dual Port (COM2) (COM9)"), true, 2},
    {"EmptyName", Stored(""), true, 0},
    {"NoFriendlyName", std::nullopt, false},
    {"SixHundredBytes", Stored(QByteArray(592, 'x').append(" (COM5)").constData()), false},
    {"SizeZero", QByteArray(), false},
    {"ExactlyFillsTheBuffer", Stored(QByteArray(504, 'y').append(" (COM8)").constData()), true, 8},
    {"NoZeroByteReported", QByteArray("Tail (COM11)"), true, 11},
    {"SpaceBeforeDigits", Stored("Odd (COM 3)"), true, 3},
    {"LettersAfterDigits", Stored("Odd (COM3A)"), true, 3},
    {"ChineseName", platform::ToCodePage936(u"串口设备 (COM21)") + '\0', true, 21},
    {"SameNameAgain", Stored("USB Serial Port (COM3)"), true, 3},
};

// The lambda holds its own copies of the arguments, so each call yields the same set.
FriendlyNameSource SourceOf(bool obtained, const QList<std::optional<QByteArray>>& names) {
    return [=] { return SerialInterfaceSet{obtained, names}; };
}

TEST(EnumerateSerialPortsTest, ListsTheFriendlyNameTableInOneWalk) {
    QList<std::optional<QByteArray>> properties;
    for (const DeviceRow& row : kDevices) {
        properties.append(row.property);
    }
    // The stale entries check that the call replaces the lists instead of appending to them.
    QList<QString> names{QStringLiteral("left over")};
    QList<int> numbers{99, 98};
    const int count = EnumerateSerialPorts(names, numbers, SourceOf(true, properties));

    ASSERT_EQ(count, names.size());
    ASSERT_EQ(count, numbers.size());
    qsizetype entry = 0;
    for (const DeviceRow& row : kDevices) {
        SCOPED_TRACE(row.label);
        if (!row.listed) {
            continue;
        }
        ASSERT_LT(entry, names.size());
        // The expected name is the stored bytes up to the first zero, or all of them when no zero
        // was reported, decoded from code page 936.
        const qsizetype zero = row.property->indexOf('\0');
        const QByteArray name = zero >= 0 ? row.property->left(zero) : *row.property;
        EXPECT_EQ(names[entry].toStdString(), platform::FromCodePage936(name).toStdString());
        EXPECT_EQ(numbers[entry], row.number);
        ++entry;
    }
    EXPECT_EQ(entry, count);
}

// Whether the set was not obtained or is empty, both lists are cleared and the result is 0.
TEST(EnumerateSerialPortsTest, NoSetOrNoPortsGiveEmptyLists) {
    const FriendlyNameSource sources[] = {
        SourceOf(false, {Stored("Port (COM1)")}),  // the set was not obtained
        SourceOf(true, {}),                        // a machine without serial ports
    };
    for (const FriendlyNameSource& source : sources) {
        QList<QString> names{QStringLiteral("old")};
        QList<int> numbers{1};
        EXPECT_EQ(EnumerateSerialPorts(names, numbers, source), 0);
        EXPECT_TRUE(names.isEmpty());
        EXPECT_TRUE(numbers.isEmpty());
    }
}

// startPosition is a byte offset; with backwards set, 0 means searching from the end.
struct BetweenCase {
    const char* label;
    QByteArray source;
    QByteArray start;
    QByteArray end;
    int startPosition;
    bool ignoreCase;
    bool backwards;
    QByteArray expected;
};

void PrintTo(const BetweenCase& c, std::ostream* out) {
    *out << c.label;
}

class ExtractTextBetweenTest : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(ExtractTextBetweenTest, CutsThePartBetweenTheMarkers) {
    const BetweenCase& c = GetParam();
    EXPECT_EQ(
        ExtractTextBetween(c.source, c.start, c.end, c.startPosition, c.ignoreCase, c.backwards),
        c.expected);
}

// The two-byte character before "(a)" forces the scan to step over lead and trail bytes as one
// character.
const QByteArray kChinese = platform::ToCodePage936(u"口(a)");

// The start marker is found at or after startPosition, with negatives counting as 0, and the end
// marker only after it. An empty start begins at the position and an empty end takes the rest.
// Backward matches must end by the position: in "(a)(b)" at 3, the "(" at 3 ends at 4, so the one
// at 0 is used.
INSTANTIATE_TEST_SUITE_P(
    Contract, ExtractTextBetweenTest,
    ::testing::Values(
        BetweenCase{"EmptySource", "", "(", ")", 0, false, false, ""},
        BetweenCase{"BothMarkersEmpty", "abc", "", "", 0, false, false, ""},
        BetweenCase{"NoStartMarkerBeginsAtFirstByte", "COM4-A", "", "-", 0, false, false, "COM4"},
        BetweenCase{"NoStartMarkerBeginsAfterStartPosition", "abcdef", "", "e", 2, false, false,
                    "cd"},
        BetweenCase{"NegativeStartPositionCountsAsZero", "abcdef", "", "c", -3, false, false, "ab"},
        BetweenCase{"Parentheses", "Port (COM3)", "(", ")", 0, false, false, "COM3"},
        BetweenCase{"FirstStartThenFirstEndAfterIt", "a)b(c)d(e)", "(", ")", 0, false, false, "c"},
        BetweenCase{"StartMarkerMissing", "COM3)", "(", ")", 0, false, false, ""},
        BetweenCase{"EndMarkerMissing", "(COM3", "(", ")", 0, false, false, ""},
        BetweenCase{"EndFollowsAtOnce", "()", "(", ")", 0, false, false, ""},
        BetweenCase{"EmptyEndTakesTheRest", "key=value", "=", "", 0, false, false, "value"},
        BetweenCase{"StartMarkerAtTheEndLeavesNothing", "abc=", "=", "", 0, false, false, ""},
        BetweenCase{"SearchFromStartPosition", "(a)(b)", "(", ")", 2, false, false, "b"},
        BetweenCase{"StartPositionOnTheMarkerFindsIt", "(a)(b)", "(", ")", 1, false, false, "a"},
        BetweenCase{"LetterCaseCountsByDefault", "xSTARTyENDz", "start", "end", 0, false, false,
                    ""},
        BetweenCase{"IgnoreCaseForBothMarkers", "xSTARTyENDz", "start", "end", 0, true, false, "y"},
        BetweenCase{"BackwardsFromTheEnd", "(a)(b)", "(", ")", 0, false, true, "b"},
        BetweenCase{"BackwardsFromAPosition", "(a)(b)", "(", ")", 3, false, true, "a"},
        BetweenCase{"BackwardsMatchMustEndByThePosition", "<<a>><<b>>", "<<", ">>", 6, false, true,
                    "a"},
        BetweenCase{"TwoByteCharactersHideNoMarkers", kChinese, "(", ")", 0, false, false, "a"},
        // 0x81 0x41 is one character whose second byte looks like "A".
        BetweenCase{"AMarkerNeverMatchesInsideATwoByteCharacter", "\x81\x41xyz", "a", "", 0, true,
                    false, ""}));

// Case folding leaves trail bytes alone: "\x81\x61" does not match "\x81\x41", while the exact
// pair does, and the empty end marker then takes "(x)".
TEST(ExtractTextBetweenCaseTest, TrailBytesAreNotLetters) {
    // 0x81 0x41 and 0x81 0x61 are two characters whose second bytes look like "A" and "a".
    const QByteArray upper("\x81\x41(x)");
    EXPECT_EQ(ExtractTextBetween(upper, QByteArray("\x81\x61"), "", 0, true, false), "");
    EXPECT_EQ(ExtractTextBetween(upper, QByteArray("\x81\x41"), "", 0, true, false), "(x)");
}

}  // namespace
}  // namespace quorvane::acquisition
