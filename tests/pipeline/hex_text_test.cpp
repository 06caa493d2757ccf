/*
 * Checks the hex text helpers. A byte becomes two upper-case digits, a byte array becomes those
 * pairs run together, and an event value keeps only its low byte, written as a pair followed by
 * one space.
 */
#include "pipeline/hex_text.h"

#include <gtest/gtest.h>

namespace quorvane::pipeline {
namespace {

TEST(FormatHexDigitPair, GivesTwoUpperCaseDigitsHighNibbleFirst) {
    const struct {
        quint8 byte;
        const char* expected;
    } cases[] = {{0x0A, "0A"}, {0x00, "00"}, {0xFF, "FF"}, {0x3B, "3B"}, {0xAB, "AB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHexDigitPair(c.byte), QLatin1String(c.expected)) << int(c.byte);
    }
}

TEST(FormatBytesAsHex, JoinsThePairsWithNothingBetween) {
    EXPECT_EQ(FormatBytesAsHex(QByteArray()), QString());
    EXPECT_EQ(FormatBytesAsHex(QByteArray("\x21\x00\xAB\xCD", 4)), QStringLiteral("2100ABCD"));
}

TEST(HexFrameUnit, IsTheLowByteDigitsAndOneSpace) {
    const struct {
        int eventValue;
        const char* expected;
    } cases[] = {{0x0A, "0A "}, {0x00, "00 "}, {0xFF, "FF "}, {0x1234, "34 "}, {-1, "FF "}};
    // The value 0x1234 gives "34 " and -1 gives "FF ", so only the low eight bits reach the
    // digits.
    for (const auto& c : cases) {
        EXPECT_EQ(HexFrameUnit(c.eventValue), QLatin1String(c.expected)) << c.eventValue;
    }
}

}  // namespace
}  // namespace quorvane::pipeline
