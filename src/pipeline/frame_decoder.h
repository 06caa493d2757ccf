#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace quorvane::pipeline {

// The decoded values, as the main window's fields hold them.
struct ClockState {
    QString gameMinutes;  // 场分
    QString gameSeconds;  // 场秒
    QString gameTenths;   // 场跑秒
    QString shotSeconds;  // 进攻秒
    QString shotTenths;   // 进攻跑秒
    QString status1;      // 编辑框2
    QString status2;      // 编辑框3

    friend bool operator==(const ClockState&, const ClockState&) = default;
};

inline constexpr int kStifSupportHex = 1;

// The items of a frame text: the pieces between spaces; empty pieces are not items.
QStringList SplitFrameItems(QStringView frameText);

// Number of items a frame needs before it can be decoded.
inline constexpr qsizetype kFrameItemsNeeded = 6;

// Decodes a frame text by `deviceModel` over the values held before. Fields that the frame
// does not set (minutes and seconds under an unknown model, tenths for a tenths byte of
// 100 or more) keep their earlier texts. Gives nothing for a frame of fewer than six items.
std::optional<ClockState> DecodeFrameText(const ClockState& before, QStringView frameText,
                                          int deviceModel);

// Caption of the game-clock display: minutes ":" seconds "." tenths.
QString GameClockCaption(const ClockState& state);
// Caption of the shot-clock display: seconds "." tenths.
QString ShotClockCaption(const ClockState& state);

// Hexadecimal text to integer: "0x" is put in front unless the text starts with exactly "0x";
// a text that does not convert gives 0.
int ParseHexText(QStringView text);

// Integer conversion with the rules of the platform's StrToIntEx: leading blanks, an optional
// sign, then with kStifSupportHex in `flags` "0x"/"0X" and hexadecimal digits, else decimal
// digits. Converts as many digits as there are; true when at least one digit was converted.
bool CallStrToIntEx(QStringView text, int flags, int& result);

}  // namespace quorvane::pipeline
