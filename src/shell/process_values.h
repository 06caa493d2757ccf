#pragma once

#include <QString>

namespace quorvane::shell {

// Code page used to turn window titles into text; set once before any window exists.
extern int TitleCodePage;
// The device model in force: 1, 2, or what config.ini held at start-up (0 when nothing).
extern int CurrentDeviceModel;
// The port number saved in config.ini, as read at start-up.
extern QString SavedPortNumber;

}  // namespace quorvane::shell
