/*
 * Defines the process-wide values, each starting at zero or empty.
 */
#include "shell/process_values.h"

namespace quorvane::shell {

int TitleCodePage = 0;
int CurrentDeviceModel = 0;
QString SavedPortNumber;

}  // namespace quorvane::shell
