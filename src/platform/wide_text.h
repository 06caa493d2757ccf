#pragma once

namespace quorvane::platform {

// The code page that stands for the program's ANSI code page.
inline constexpr int kAnsiCodePage = 0;

// The UTF-16 units before the first zero unit.
int WideTextLength(const char16_t* wide);

// Converts the UTF-16 text at `wide`, up to and with its zero unit, into code page `codePage`
// (0 is the program's ANSI code page, 936; 65001 is UTF-8). Without an output (`out` null or
// `outSize` 0) gives the number of bytes the converted text takes with its zero byte; with an
// output writes them there and gives their number. Gives 0 for a code page that is not
// available, for a null text, and for an output too small. Characters the code page lacks
// become "?".
int WideCharToMultiByte(int codePage, const char16_t* wide, char* out, int outSize);

}  // namespace quorvane::platform
