/*
 * Checks the two output rules, GameModeRule and TenthsRule. Each turns the seven clock and status
 * field texts of a ClockState into the time, timestatus, ShotClock and shotclockstatus of an
 * OutputRecord. Every case runs twice: once through the rule itself, and once through
 * BuildOutputRecordFrom with the mode flag that should select that rule. Together the cases pin
 * down formatting thresholds, rounding, padding, blanking by status texts, and lenient parsing of
 * typed numbers.
 */
#include "pipeline/output_rule.h"

#include <gtest/gtest.h>

namespace quorvane::pipeline {
namespace {

// One input state paired with the whole record it must produce. Only the four rule fields are set
// in the expected record.
struct RuleCase {
    ClockState state;
    OutputRecord expected;
};

// Field texts in the order of the output rule's tables: 场分, 场秒, 场跑秒, 进攻秒, 进攻跑秒,
// 编辑框2, 编辑框3.
ClockState Fields(const char* minutes, const char* seconds, const char* gameTenths,
                  const char* shotSeconds, const char* shotTenths, const char* status1,
                  const char* status2) {
    return ClockState{QString::fromUtf8(minutes),    QString::fromUtf8(seconds),
                      QString::fromUtf8(gameTenths), QString::fromUtf8(shotSeconds),
                      QString::fromUtf8(shotTenths), QString::fromUtf8(status1),
                      QString::fromUtf8(status2)};
}

// Expected texts in the order of the tables: time, timestatus, ShotClock, shotclockstatus.
OutputRecord Record(const char* time, const char* timestatus, const char* shotClock,
                    const char* shotclockstatus) {
    OutputRecord record;
    record.time = QString::fromUtf8(time);
    record.timestatus = QString::fromUtf8(timestatus);
    record.ShotClock = QString::fromUtf8(shotClock);
    record.shotclockstatus = QString::fromUtf8(shotclockstatus);
    return record;
}

// The label joins all seven inputs with '|', so a failure names its case. Checking
// BuildOutputRecordFrom as well proves that the mode flag dispatches to the same rule.
void ExpectRule(OutputRecord (*rule)(const ClockState&), bool defaultGameMode,
                const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        const QString label = c.state.gameMinutes + u'|' + c.state.gameSeconds + u'|' +
                              c.state.gameTenths + u'|' + c.state.shotSeconds + u'|' +
                              c.state.shotTenths + u'|' + c.state.status1 + u'|' + c.state.status2;
        EXPECT_EQ(rule(c.state), c.expected) << label.toStdString();
        EXPECT_EQ(BuildOutputRecordFrom(c.state, defaultGameMode), c.expected)
            << label.toStdString();
    }
}

// Whole minutes of 1 or more give "m:ss" with code 0, and fewer give "ss.t" with code 1; so 0, 45,
// 3 becomes "45.3" and 1, 00 becomes "1:00". A shot clock of 6 seconds or more with nonzero tenths
// shows the next second padded to two digits, so 14.6 gives "15" and 6.2 gives "07". A shot clock
// below 6 seconds shows "s.t" with code 1, as with "5.9". A status1 of 16 or a status2 of 1 blanks
// both shot-clock fields.
TEST(GameModeRule, WorkedExamples) {
    ExpectRule(GameModeRule, true,
               {
                   {Fields("9", "59", "0", "23", "0", "33", "0"), Record("9:59", "0", "23", "0")},
                   {Fields("0", "45", "3", "14", "6", "33", "0"), Record("45.3", "1", "15", "0")},
                   {Fields("0", "09", "5", "6", "2", "33", "0"), Record("09.5", "1", "07", "0")},
                   {Fields("1", "00", "0", "7", "0", "33", "0"), Record("1:00", "0", "7", "0")},
                   {Fields("2", "30", "0", "5", "9", "33", "0"), Record("2:30", "0", "5.9", "1")},
                   {Fields("2", "30", "0", "0", "0", "33", "0"), Record("2:30", "0", "0.0", "1")},
                   {Fields("2", "30", "0", "23", "4", "16", "0"), Record("2:30", "0", "", "")},
                   {Fields("2", "30", "0", "23", "4", "33", "1"), Record("2:30", "0", "", "")},
                   {Fields("0", "0", "0", "0", "0", "", ""), Record("0.0", "1", "0.0", "1")},
               });
}

// These cases show that the status texts are read by their leading number, ignoring surrounding
// blanks and anything after it. So " 16 " and "17ab" both blank the shot clock, and "1.5" in
// status2 does too.
TEST(GameModeRule, EdgeCases) {
    ExpectRule(GameModeRule, true,
               {
                   // Status1 17 blanks like 16.
                   {Fields("2", "30", "0", "23", "4", "17", "0"), Record("2:30", "0", "", "")},
                   // Six seconds: tenths 0 keeps the text, tenths 1 gives seconds + 1, padded.
                   {Fields("2", "30", "0", "6", "0", "33", "0"), Record("2:30", "0", "6", "0")},
                   {Fields("2", "30", "0", "6", "1", "33", "0"), Record("2:30", "0", "07", "0")},
                   // Negative minutes are below 1.
                   {Fields("-1", "30", "2", "23", "0", "33", "0"), Record("30.2", "1", "23", "0")},
                   // Typed status texts: blanks around the number and letters after it.
                   {Fields("2", "30", "0", "23", "4", " 16 ", "0"), Record("2:30", "0", "", "")},
                   {Fields("2", "30", "0", "23", "4", "17ab", "0"), Record("2:30", "0", "", "")},
                   {Fields("2", "30", "0", "23", "4", "33", "1.5"), Record("2:30", "0", "", "")},
               });
}

// Under this rule both codes are always 3. The time is always "m:ss.t" and the shot clock "s.t",
// with the seconds text kept unpadded, as in "0:0.0". A status1 of 16 blanks only ShotClock,
// leaving its code at 3, while a status2 of 1 blanks nothing.
TEST(TenthsRule, WorkedExamples) {
    ExpectRule(
        TenthsRule, false,
        {
            {Fields("9", "59", "0", "23", "0", "33", "0"), Record("9:59.0", "3", "23.0", "3")},
            {Fields("0", "45", "3", "14", "6", "33", "0"), Record("0:45.3", "3", "14.6", "3")},
            {Fields("0", "09", "5", "6", "2", "33", "0"), Record("0:09.5", "3", "6.2", "3")},
            {Fields("2", "30", "0", "23", "4", "16", "0"), Record("2:30.0", "3", "", "3")},
            {Fields("2", "30", "0", "23", "4", "33", "1"), Record("2:30.0", "3", "23.4", "3")},
            {Fields("0", "0", "0", "0", "0", "", ""), Record("0:0.0", "3", "0.0", "3")},
        });
}

// Status1 17 blanks the shot clock as 16 does, and one full minute still uses the minutes form.
TEST(TenthsRule, EdgeCases) {
    ExpectRule(TenthsRule, false,
               {
                   {Fields("2", "30", "0", "23", "4", "17", "0"), Record("2:30.0", "3", "", "3")},
                   {Fields("1", "00", "0", "7", "0", "33", "0"), Record("1:00.0", "3", "7.0", "3")},
               });
}

}  // namespace
}  // namespace quorvane::pipeline
