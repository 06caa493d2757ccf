#pragma once

#include <QString>

#include "pipeline/output_rule.h"

namespace quorvane::pipeline {

// The whole content of time.csv, time.xml and time.txt. Values go in unchanged, in the order
// time, ShotClock, status1, status2, timestatus, shotclockstatus.
QString TimeCsvDocument(const OutputRecord& record, const QString& status1, const QString& status2);
QString TimeXmlDocument(const OutputRecord& record, const QString& status1, const QString& status2);
QString TimeTxtDocument(const OutputRecord& record, const QString& status1, const QString& status2);

}  // namespace quorvane::pipeline
