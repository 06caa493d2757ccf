/*
 * Checks the two text helpers against tables of inputs. IntegerValueOfText must read an optionally
 * signed decimal after leading blanks, stop at the first non-digit, give 0 when no digit starts
 * the text, and clamp numbers out of range to INT_MAX or INT_MIN. PadToTwoDigits must put a zero
 * before a one-character text and leave other lengths alone.
 */
#include "pipeline/text_values.h"

#include <gtest/gtest.h>

#include <climits>

namespace quorvane::pipeline {
namespace {

TEST(IntegerValueOfText, ReadsTheLeadingDecimalNumber) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"0", 0},
        {"33", 33},
        {"12ab", 12},
        {"1.5", 1},
        {"abc", 0},
        {"", 0},
        {"-3", -3},
        {"+7", 7},
        {" 16 ", 16},
        {"\t17\t", 17},
        {"-", 0},
        {"09", 9},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        // Streaming the input text names the failing row, since all rows share one test.
        EXPECT_EQ(IntegerValueOfText(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(PadToTwoDigits, PutsZeroBeforeOneCharacterOnly) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"5", "05"}, {"0", "00"}, {"59", "59"}, {"123", "123"}, {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(PadToTwoDigits(QString::fromLatin1(c.text)), QLatin1String(c.expected)) << c.text;
    }
}

}  // namespace
}  // namespace quorvane::pipeline
