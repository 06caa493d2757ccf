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

}  // namespace quorvane::shell
