/*
 * Checks the built-in skins through EmbeddedSkinBytes, ParseSkin and SkinStyleSheet, with no
 * window involved. Every number from 1 to kSkinCount must parse, carry its own name and style
 * sheet, and keep each caption colour at a contrast of 4.5 or more with its ground. Skin 10 is
 * checked as a near-black scoreboard on which neither clock colour is reused by a control. Its
 * sheet may use only exact-class selectors, with no font, percentage or wildcard. The parser must
 * refuse text it cannot use.
 */
#include "shell/skin_rules.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "support/contrast.h"

namespace quorvane::shell {
namespace {

using quorvane::testing::ContrastRatio;
using quorvane::testing::RelativeLuminance;

// A skin that fails to parse is recorded as a test failure, and a default SkinColours is returned
// so the calling test keeps running instead of aborting on value().
SkinColours StoredSkin(int number) {
    const std::optional<SkinColours> skin = ParseSkin(EmbeddedSkinBytes(number));
    EXPECT_TRUE(skin.has_value()) << "skin " << number;
    return skin.value_or(SkinColours{});
}

constexpr quint32 kGameClockColour = 0xff8040;
constexpr quint32 kShotClockColour = 0xff0000;

TEST(SkinSet, HoldsThirtyThreeDistinctReadableSkinsNumberedFromOne) {
    QSet<QString> names;
    QSet<QString> sheets;
    for (int number = 1; number <= kSkinCount; ++number) {
        SCOPED_TRACE(number);
        const SkinColours skin = StoredSkin(number);
        EXPECT_FALSE(skin.name.isEmpty());
        names.insert(skin.name);
        sheets.insert(SkinStyleSheet(skin));
        // Captions stay readable on their panels and buttons.
        EXPECT_GE(ContrastRatio(skin.text, skin.panel), 4.5);
        EXPECT_GE(ContrastRatio(skin.buttonText, skin.button), 4.5);
        EXPECT_GE(ContrastRatio(skin.fieldText, skin.field), 4.5);
    }
    // QSet drops duplicates, so these counts equal kSkinCount only when no two skins share a name
    // or produce the same sheet.
    EXPECT_EQ(names.size(), kSkinCount);
    EXPECT_EQ(sheets.size(), kSkinCount);
    // Numbers just outside 1..kSkinCount on both sides, including zero, must give empty bytes
    // rather than a skin.
    for (int number : {-1, 0, kSkinCount + 1}) {
        EXPECT_TRUE(EmbeddedSkinBytes(number).isEmpty()) << number;
    }
}

TEST(SkinSet, SkinTenIsADarkScoreboardOnWhichBothClocksStandOut) {
    const SkinColours skin = StoredSkin(10);
    // A luminance below 0.01 keeps the window background close to black, so the clock figures can
    // stand out against it.
    EXPECT_LT(RelativeLuminance(skin.window), 0.01);
    EXPECT_GE(ContrastRatio(kGameClockColour, skin.window), 4.5);
    EXPECT_GE(ContrastRatio(kShotClockColour, skin.window), 4.5);
    // No control of the skin wears a clock's colour.
    for (quint32 colour : {skin.window, skin.panel, skin.text, skin.muted, skin.button,
                           skin.buttonText, skin.accent, skin.border, skin.field, skin.fieldText}) {
        EXPECT_NE(colour, kGameClockColour);
        EXPECT_NE(colour, kShotClockColour);
    }
}

TEST(SkinStyleSheet, NamesExactClassesAndSetsNoFont) {
    const QString sheet = SkinStyleSheet(StoredSkin(10));
    EXPECT_FALSE(sheet.contains(QStringLiteral("font"), Qt::CaseInsensitive));
    EXPECT_FALSE(sheet.contains(QStringLiteral("Clock")));
    EXPECT_FALSE(sheet.contains(QLatin1Char('%')));
    EXPECT_FALSE(sheet.contains(QLatin1Char('*')));
    // Every rule starts with an exact-class selector, which matches no subclass.
    const QRegularExpression ruleStart(QStringLiteral("^[^\\s}].*$"),
                                       QRegularExpression::MultilineOption);
    int rules = 0;
    for (auto match = ruleStart.globalMatch(sheet); match.hasNext();) {
        const QString line = match.next().captured();
        ++rules;
        for (const QString& selector : line.section(QLatin1Char('{'), 0, 0).split(u',')) {
            EXPECT_TRUE(selector.trimmed().startsWith(QLatin1Char('.'))) << line.toStdString();
        }
    }
    // Requiring more than five rules keeps the selector check from passing on an empty or nearly
    // empty sheet.
    EXPECT_GT(rules, 5);
    EXPECT_TRUE(sheet.contains(QStringLiteral("background-color: #20252b")));
}

TEST(ParseSkin, RejectsWhatItCannotUse) {
    const QByteArray good = EmbeddedSkinBytes(10);
    ASSERT_TRUE(ParseSkin(good).has_value());
    const struct {
        const char* name;
        QByteArray from;
        QByteArray to;
    } damages[] = {
        {"colour without its hash", "window: #0b0c0e", "window: 0b0c0e"},
        {"five digits", "window: #0b0c0e", "window: #0b0c0"},
        {"not hexadecimal", "accent: #ffb000", "accent: #ffb00g"},
        {"missing colour", "border: #343a42\n", ""},
        {"radius too large", "radius: 3", "radius: 13"},
        {"radius negative", "radius: 3", "radius: -1"},
        {"line without a colon", "radius: 3", "radius 3"},
    };
    // Each damage is applied to a fresh copy of skin 10's bytes. The ASSERT fails if the text to
    // damage is missing, so a change to the stored skin cannot let a case pass on undamaged input.
    for (const auto& damage : damages) {
        QByteArray bytes = good;
        ASSERT_TRUE(bytes.contains(damage.from)) << damage.name;
        bytes.replace(damage.from, damage.to);
        EXPECT_FALSE(ParseSkin(bytes).has_value()) << damage.name;
    }
    EXPECT_FALSE(ParseSkin(QByteArray()).has_value());
}

}  // namespace
}  // namespace quorvane::shell
