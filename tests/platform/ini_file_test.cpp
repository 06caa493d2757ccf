/*
 * Checks ReadIniValue and WriteIniValue on raw byte content whose names and values are encoded in
 * code page 936, so two-byte characters are exercised. The read cases pin the lookup rules:
 * section and key names are matched without regard to the case of one-byte letters, blanks are
 * trimmed, the first match wins, one equal pair of outer quotes is dropped, and a second byte that
 * looks like a bracket does not close a header. The write cases require that only the target key's
 * line changes, that missing keys or sections are inserted with CRLF line ends, and that every
 * written result reads back as the value written.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/text_codec.h"

namespace quorvane::platform {
namespace {

// Turns a readable literal into the code-page-936 bytes that the INI functions compare, so Chinese
// names can be spelled directly in the cases.
QByteArray Gbk(const char16_t* text) {
    return ToCodePage936(QStringView(text));
}

struct ReadCase {
    const char* label;
    QByteArray content;
    QByteArray section;
    QByteArray key;
    QByteArray expected;
};

// Prints only the label in test listings, so a failing instance is not reported as a dump of its
// byte fields.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.label;
}

class ReadIniValueTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadIniValueTest, FindsTheValue) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadIniValue(c.content, c.section, c.key), c.expected);
}

// Two sections, each holding a key of the same Chinese name, with CRLF line ends; several read
// cases share this content.
const QByteArray kSettings = Gbk(u"[com口]\r\ncom口=1001\r\n[设备型号]\r\n设备型号=2\r\n");

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadIniValueTest,
    ::testing::Values(
        ReadCase{"NoContent", "", "a", "k", ""},
        ReadCase{"ChineseNames", kSettings, Gbk(u"com口"), Gbk(u"com口"), "1001"},
        ReadCase{"SecondSection", kSettings, Gbk(u"设备型号"), Gbk(u"设备型号"), "2"},
        ReadCase{"KeyOfAnotherSection", kSettings, Gbk(u"com口"), Gbk(u"设备型号"), ""},
        ReadCase{"MissingSection", kSettings, "other", Gbk(u"com口"), ""},
        ReadCase{"LetterCaseOfNamesIgnored", kSettings, Gbk(u"COM口"), Gbk(u"Com口"), "1001"},
        ReadCase{"TwoByteCharactersKeepTheirCase", "[\x81\x41]\r\nk=1\r\n", "\x81\x61", "k", ""},
        ReadCase{"BlanksAroundNamesAndValue", "  [ s ]  \r\n\t k \t=  v 1 \t\r\n", "s", "k", "v 1"},
        ReadCase{"FirstOfTwoKeysWins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
        ReadCase{"FirstOfTwoSectionsWins", "[s]\r\na=1\r\n[S]\r\nk=2\r\n", "s", "k", ""},
        ReadCase{"KeyBeforeAnySection", "k=1\r\n[s]\r\n", "s", "k", ""},
        ReadCase{"CommentIsNoKey", "[s]\r\n;k=1\r\n", "s", ";k", ""},
        ReadCase{"LineWithoutEqualsIsNoKey", "[s]\r\nk\r\nk=2\r\n", "s", "k", "2"},
        ReadCase{"ValueUpToTheLineEnd", "[s]\nk=a=b\n", "s", "k", "a=b"},
        ReadCase{"LastLineWithoutLineEnd", "[s]\r\nk=7", "s", "k", "7"},
        ReadCase{"EmptyValue", "[s]\r\nk=\r\n", "s", "k", ""},
        ReadCase{"HeaderWithoutClosingBracketOpensNothing", "[s]\r\n[t\r\nk=1\r\n", "t", "k", ""},
        // 郵 is 0xE0 0x5D: its second byte is no closing bracket.
        ReadCase{"SecondByteLikeABracketInASectionName", Gbk(u"[郵]\r\nk=1\r\n"), Gbk(u"郵"), "k",
                 "1"},
        ReadCase{"HeaderClosedAfterASecondByteLikeABracket", Gbk(u"[a郵b] x\r\nk=1\r\n"),
                 Gbk(u"a郵b"), "k", "1"},
        // One pair of equal quotes around the whole value is dropped; any other quote stays.
        ReadCase{"DoubleQuotes", Gbk(u"[com口]\r\ncom口=\"3\"\r\n"), Gbk(u"com口"), Gbk(u"com口"),
                 "3"},
        ReadCase{"SingleQuotes", "[s]\r\nk='3'\r\n", "s", "k", "3"},
        ReadCase{"QuotesInsideTheBlanks", "[s]\r\nk = \" a b \"\t\r\n", "s", "k", " a b "},
        ReadCase{"QuotedTwoByteCharacter", Gbk(u"[s]\r\nk=\"郵\"\r\n"), "s", "k", Gbk(u"郵")},
        ReadCase{"EmptyQuotes", "[s]\r\nk=\"\"\r\n", "s", "k", ""},
        ReadCase{"OnlyTheOuterPair", "[s]\r\nk=\"\"3\"\"\r\n", "s", "k", "\"3\""},
        ReadCase{"QuotedPartsAtBothEnds", "[s]\r\nk=\"a\" 'b' \"c\"\r\n", "s", "k", "a\" 'b' \"c"},
        ReadCase{"LoneQuote", "[s]\r\nk=\"\r\n", "s", "k", "\""},
        ReadCase{"OnlyALeadingQuote", "[s]\r\nk=\"3\r\n", "s", "k", "\"3"},
        ReadCase{"OnlyATrailingQuote", "[s]\r\nk=3'\r\n", "s", "k", "3'"},
        ReadCase{"UnequalQuotes", "[s]\r\nk=\"3'\r\n", "s", "k", "\"3'"},
        ReadCase{"QuotesInsideTheValue", "[s]\r\nk=a\"b\"\r\n", "s", "k", "a\"b\""}));

struct WriteCase {
    const char* label;
    QByteArray content;
    QByteArray section;
    QByteArray key;
    QByteArray value;
    QByteArray expected;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.label;
}

class WriteIniValueTest : public ::testing::TestWithParam<WriteCase> {};

// Each case checks both the exact bytes written and a read-back, so every write must also be found
// again by ReadIniValue.
TEST_P(WriteIniValueTest, ChangesOnlyThatKey) {
    const WriteCase& c = GetParam();
    const QByteArray written = WriteIniValue(c.content, c.section, c.key, c.value);
    EXPECT_EQ(written, c.expected);
    EXPECT_EQ(ReadIniValue(written, c.section, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WriteIniValueTest,
    ::testing::Values(
        WriteCase{"NewFile", "", Gbk(u"com口"), Gbk(u"com口"), "3", Gbk(u"[com口]\r\ncom口=3\r\n")},
        WriteCase{"SecondSectionAppended", Gbk(u"[com口]\r\ncom口=3\r\n"), Gbk(u"设备型号"),
                  Gbk(u"设备型号"), "0",
                  Gbk(u"[com口]\r\ncom口=3\r\n[设备型号]\r\n设备型号=0\r\n")},
        WriteCase{"ValueReplacedInPlace", "; mine\r\n[a]\r\nx = 1 \r\n[s]\r\n k = 5 \r\nz=9\r\n",
                  "s", "k", "12", "; mine\r\n[a]\r\nx = 1 \r\n[s]\r\nk=12\r\nz=9\r\n"},
        WriteCase{"KeyKeepsItsSpellingAndLineEnd", "[S]\nKey=1\nother\n", "s", "key", "2",
                  "[S]\nKey=2\nother\n"},
        WriteCase{"FirstOfTwoKeysReplaced", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "3",
                  "[s]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"MissingKeyAfterTheSectionsLastLine", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s",
                  "k", "3", "[s]\r\na=1\r\nk=3\r\n\r\n[t]\r\nb=2\r\n"},
        WriteCase{"MissingKeyInALastSectionWithoutLineEnd", "[s]\r\na=1", "s", "k", "3",
                  "[s]\r\na=1\r\nk=3\r\n"},
        WriteCase{"MissingKeyInAnEmptySection", "[s]\r\n[t]\r\n", "s", "k", "3",
                  "[s]\r\nk=3\r\n[t]\r\n"},
        WriteCase{"MissingSectionAfterALastLineWithoutLineEnd", "[t]\r\nb=2", "s", "k", "3",
                  "[t]\r\nb=2\r\n[s]\r\nk=3\r\n"},
        WriteCase{"UnknownLinesKeptByteForByte",
                  "\xEF\xBB\xBFjunk\r\n[s]\r\n  ;note \r\nnoequals\r\nk=1\n\n", "s", "k", "-4",
                  "\xEF\xBB\xBFjunk\r\n[s]\r\n  ;note \r\nnoequals\r\nk=-4\n\n"},
        WriteCase{"SectionNameWithASecondByteLikeABracket", Gbk(u"[轢郵]\r\nk=1\r\n"), Gbk(u"轢郵"),
                  "k", "2", Gbk(u"[轢郵]\r\nk=2\r\n")}));

}  // namespace
}  // namespace quorvane::platform
