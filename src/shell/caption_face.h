#pragma once

#include <QStringList>

namespace quorvane::shell {

// The faces every caption, edit field and message box asks for, best first: faces that hold the
// Chinese characters of the captions (setup installs WenQuanYi Zen Hei). The clock faces choose
// their own.
QStringList CaptionFamilies();

// Makes the caption faces the application's default font, so every window and box built
// afterwards draws its captions with them. Needs the application object.
void UseCaptionFace();

// Gives the texts that the toolkit draws itself (the buttons of message boxes: "确定", "取消",
// "是", "否") in Chinese, as the rest of the program speaks. Needs the application object; false
// when the translation is not installed, and the toolkit's own English texts stay.
bool UseChineseToolkitTexts();

}  // namespace quorvane::shell
