/*
 * Tests the frame text helpers: splitting a frame into its space-separated hex items, decoding
 * them onto an earlier ClockState under a device model, the two clock captions, and two integer
 * parsers. DecodeFrameText starts from the earlier state, so fields a frame does not set keep
 * their old text. It returns nullopt when the frame has fewer than six items. The cases are tables
 * checked in a loop, each failure tagged with its input.
 */
#include "pipeline/frame_decoder.h"

#include <gtest/gtest.h>

namespace quorvane::pipeline {
namespace {

// The last two items do not change the decoded state.
const QString kSampleFrame = QStringLiteral("21 00 3B 09 00 17 04 AB CD ");

// The fields right after start-up: the five clock fields "0", the status fields empty.
ClockState StartUpState() {
    const QString zero = QStringLiteral("0");
    // Field order: game minutes, game seconds, game tenths, shot seconds, shot tenths, status1,
    // status2.
    return ClockState{zero, zero, zero, zero, zero, QString(), QString()};
}

ClockState State(const char* minutes, const char* seconds, const char* gameTenths,
                 const char* shotSeconds, const char* shotTenths, const char* status1,
                 const char* status2) {
    return ClockState{QString::fromLatin1(minutes),    QString::fromLatin1(seconds),
                      QString::fromLatin1(gameTenths), QString::fromLatin1(shotSeconds),
                      QString::fromLatin1(shotTenths), QString::fromLatin1(status1),
                      QString::fromLatin1(status2)};
}

// Runs of spaces and leading or trailing spaces yield no empty items, so "" and " " give an empty
// list.
TEST(SplitFrameItems, DropsEmptyPieces) {
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {" ", {}},
        {"AB CD ", {"AB", "CD"}},
        {"21  00 3B", {"21", "00", "3B"}},
        {" 21 00  ", {"21", "00"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitFrameItems(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// Under model 1 the fourth item gives minutes "9" and the third gives seconds "59". Model 2 swaps
// them and pads the seconds to "09". Model 0 leaves the game fields at "0" but still sets the shot
// and status fields. Captions join the texts unchanged, e.g. "0:0.0".
TEST(DecodeFrameText, SampleFrameUnderEachDeviceModel) {
    const struct {
        int model;
        ClockState expected;
        const char* gameCaption;
        const char* shotCaption;
    } cases[] = {
        {1, State("9", "59", "0", "23", "0", "33", "0"), "9:59.0", "23.0"},
        {2, State("59", "09", "0", "23", "0", "33", "0"), "59:09.0", "23.0"},
        {0, State("0", "0", "0", "23", "0", "33", "0"), "0:0.0", "23.0"},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeFrameText(StartUpState(), kSampleFrame, c.model);
        ASSERT_TRUE(decoded.has_value()) << c.model;
        EXPECT_EQ(*decoded, c.expected) << c.model;
        EXPECT_EQ(GameClockCaption(*decoded), QLatin1String(c.gameCaption)) << c.model;
        EXPECT_EQ(ShotClockCaption(*decoded), QLatin1String(c.shotCaption)) << c.model;
    }
}

TEST(DecodeFrameText, TenthsByteRule) {
    // Earlier tenths 8 and 7, so an unwritten field is visible.
    const ClockState before = State("1", "02", "8", "3", "7", "1", "1");
    // Per these cases the fifth item carries both tenths: 0x2D (45) gives shot 4 and game 5, and
    // 0x07 gives shot 0 and game 7. With 0x64 (100) or 0xFF the earlier 8 and 7 stay.
    const struct {
        const char* frame;
        const char* gameTenths;
        const char* shotTenths;
        const char* gameCaption;
        const char* shotCaption;
    } cases[] = {
        {"21 00 3B 09 2D 17 04 AB CD ", "5", "4", "9:59.5", "23.4"},
        {"21 00 3B 09 07 17 04 AB CD ", "7", "0", "9:59.7", "23.0"},
        {"21 00 3B 09 64 17 04 AB CD ", "8", "7", "9:59.8", "23.7"},
        {"21 00 3B 09 FF 17 04 AB CD ", "8", "7", "9:59.8", "23.7"},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeFrameText(before, QString::fromLatin1(c.frame), 1);
        ASSERT_TRUE(decoded.has_value()) << c.frame;
        EXPECT_EQ(decoded->gameTenths, QLatin1String(c.gameTenths)) << c.frame;
        EXPECT_EQ(decoded->shotTenths, QLatin1String(c.shotTenths)) << c.frame;
        EXPECT_EQ(GameClockCaption(*decoded), QLatin1String(c.gameCaption)) << c.frame;
        EXPECT_EQ(ShotClockCaption(*decoded), QLatin1String(c.shotCaption)) << c.frame;
    }
}

// From equal item values the game seconds come out padded as "05" while the shot seconds stay "5";
// item 0A gives minutes "10".
TEST(DecodeFrameText, PadsGameSecondsOnlyUnderModelOne) {
    const auto decoded =
        DecodeFrameText(StartUpState(), QStringLiteral("21 00 05 0A 00 05 04 AB CD "), 1);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->gameSeconds, QStringLiteral("05"));
    EXPECT_EQ(decoded->gameMinutes, QStringLiteral("10"));
    EXPECT_EQ(decoded->shotSeconds, QStringLiteral("5"));
}

// A frame of exactly six items decodes like the full sample, and a changed seventh item or extra
// items make no difference.
TEST(DecodeFrameText, ItemsAfterTheSixthChangeNothing) {
    const auto sample = DecodeFrameText(StartUpState(), kSampleFrame, 1);
    for (const char* frame : {"21 00 3B 09 00 17 ", "21 00 3B 09 00 17 FF AB CD ",
                              "21 00 3B 09 00 17 04 00 11 22 33 AB CD "}) {
        EXPECT_EQ(DecodeFrameText(StartUpState(), QString::fromLatin1(frame), 1), sample) << frame;
    }
}

TEST(DecodeFrameText, FewerThanSixItemsDecodeNothing) {
    // The last frame shows that spaces after five items do not make a sixth.
    for (const char* frame : {"", "AB CD ", "21 00 3B 09 00 ", "21 00 3B 09 00     "}) {
        EXPECT_EQ(DecodeFrameText(StartUpState(), QString::fromLatin1(frame), 1), std::nullopt)
            << frame;
    }
}

// Only a lowercase "0x" is skipped, so "0X3B" reads just the leading 0. Reading stops at the first
// non-hex character ("3G" gives 3), empty or bad text gives 0, and "FFFFFFFF" wraps to -1.
TEST(ParseHexText, ReadsHexWithOrWithoutLowerCasePrefix) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"3B", 59},  {"0x3B", 59},  {"", 0},   {"00", 0}, {"FF", 255}, {"ff", 255},
        {"0X3B", 0}, {"0x0X3B", 0}, {"ZZ", 0}, {"3G", 3}, {"0x", 0},   {"FFFFFFFF", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHexText(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// Leading blanks and a sign are accepted. Without kStifSupportHex, "0x3B" stops at the x and gives
// 0; with it, a minus before 0x is ignored. Values wrap to 32 bits ("4294967319" gives 23). Text
// with no leading digit returns false.
TEST(CallStrToIntEx, FollowsTheStrToIntExRules) {
    const struct {
        const char* text;
        int flags;
        bool converts;
        int expected;  // the result variable after the call; it starts at 1234
    } cases[] = {
        {"0x3B", kStifSupportHex, true, 59},
        {"0X3b", kStifSupportHex, true, 59},
        {"0x3B", 0, true, 0},
        {"  0x10", kStifSupportHex, true, 16},
        {"+0x10", kStifSupportHex, true, 16},
        {"-0x10", kStifSupportHex, true, 16},
        {"0x1G", kStifSupportHex, true, 1},
        {"0xG", kStifSupportHex, true, 0},
        {"0x100000001", kStifSupportHex, true, 1},
        {"42", kStifSupportHex, true, 42},
        {" \t-55", 0, true, -55},
        {"+7x", 0, true, 7},
        {"4294967319", 0, true, 23},
        {"", kStifSupportHex, false, 1234},
        {"0x", kStifSupportHex, true, 0},
        {"x3B", kStifSupportHex, false, 1234},
        {"- 5", 0, false, 1234},
        {"AB", 0, false, 1234},
    };
    for (const auto& c : cases) {
        // The 1234 start value makes an untouched result visible in the failing cases.
        int result = 1234;
        EXPECT_EQ(CallStrToIntEx(QString::fromLatin1(c.text), c.flags, result), c.converts)
            << c.text;
        EXPECT_EQ(result, c.expected) << c.text;
    }
}

}  // namespace
}  // namespace quorvane::pipeline
