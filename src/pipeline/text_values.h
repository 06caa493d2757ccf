#pragma once

#include <QString>
#include <QStringView>

namespace quorvane::pipeline {

// The integer value of a text: blanks around it are skipped, an optional sign and the decimal
// digits that follow are read, anything after the digits is ignored ("12ab" is 12, "1.5" is 1).
// The empty text and a text without a leading number give 0; values beyond 32 bits saturate.
int IntegerValueOfText(QStringView text);

// A text of exactly one character gets "0" in front of it; any other text comes back unchanged.
QString PadToTwoDigits(const QString& text);

}  // namespace quorvane::pipeline
