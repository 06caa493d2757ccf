/*
 * Turns the decoded clock state into the four published texts under one of two rules chosen by a
 * switch. The game-mode rule changes its format near the ends of the clocks, and the tenths rule
 * always shows tenths. Under both rules, status codes 16 and 17 leave ShotClock empty.
 */
#include "pipeline/output_rule.h"

#include "pipeline/text_values.h"

namespace quorvane::pipeline {

namespace {

QString WithTenths(const QString& whole, const QString& tenths) {
    return whole + QLatin1Char('.') + tenths;
}

}  // namespace

OutputRecord GameModeRule(const ClockState& state) {
    OutputRecord record;
    // Under one minute the game clock shows seconds and tenths: minutes "0", seconds "45" and
    // tenths "3" give "45.3" with timestatus 1.
    if (IntegerValueOfText(state.gameMinutes) < 1) {
        record.time = WithTenths(state.gameSeconds, state.gameTenths);
        record.timestatus = QStringLiteral("1");
    } else {
        record.time = state.gameMinutes + QLatin1Char(':') + state.gameSeconds;
        record.timestatus = QStringLiteral("0");
    }

    const int status1 = IntegerValueOfText(state.status1);
    if (status1 == 16 || status1 == 17 || IntegerValueOfText(state.status2) == 1) {
        // Returning here leaves ShotClock and shotclockstatus empty.
        return record;
    }

    const int shotSeconds = IntegerValueOfText(state.shotSeconds);
    if (shotSeconds <= 5) {
        record.ShotClock = WithTenths(state.shotSeconds, state.shotTenths);
        record.shotclockstatus = QStringLiteral("1");
    } else {
        if (IntegerValueOfText(state.shotTenths) > 0) {
            // Above five seconds with tenths still running, the shown second is rounded up: 12
            // seconds and 4 tenths give 13 before padding. Widening to qint64 keeps the +1 from
            // overflowing.
            record.ShotClock = PadToTwoDigits(QString::number(qint64{shotSeconds} + 1));
        } else {
            record.ShotClock = state.shotSeconds;
        }
        record.shotclockstatus = QStringLiteral("0");
    }
    return record;
}

OutputRecord TenthsRule(const ClockState& state) {
    OutputRecord record;
    record.time =
        state.gameMinutes + QLatin1Char(':') + WithTenths(state.gameSeconds, state.gameTenths);
    record.timestatus = QStringLiteral("3");
    const int status1 = IntegerValueOfText(state.status1);
    if (status1 != 16 && status1 != 17) {
        record.ShotClock = WithTenths(state.shotSeconds, state.shotTenths);
    }
    record.shotclockstatus = QStringLiteral("3");
    return record;
}

OutputRecord BuildOutputRecordFrom(const ClockState& state, bool defaultGameMode) {
    return defaultGameMode ? GameModeRule(state) : TenthsRule(state);
}

}  // namespace quorvane::pipeline
