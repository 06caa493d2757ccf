#pragma once

#include <QString>

#include "pipeline/frame_decoder.h"

namespace quorvane::pipeline {

// The four texts that every output publishes.
struct OutputRecord {
    QString ShotClock;
    QString shotclockstatus;
    QString time;
    QString timestatus;

    friend bool operator==(const OutputRecord&, const OutputRecord&) = default;
};

// 选择框5 checked: minutes drop tenths from one minute up, the shot clock shows tenths from
// five seconds down, status 16/17 or status2 1 blanks the shot clock.
OutputRecord GameModeRule(const ClockState& state);

// 选择框5 unchecked: both clocks always with tenths; status 16/17 blanks the shot clock.
OutputRecord TenthsRule(const ClockState& state);

// The variant chosen by the default-game-mode switch.
OutputRecord BuildOutputRecordFrom(const ClockState& state, bool defaultGameMode);

}  // namespace quorvane::pipeline
