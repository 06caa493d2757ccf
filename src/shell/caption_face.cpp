#include "shell/caption_face.h"

#include <QApplication>
#include <QFont>

namespace quorvane::shell {

QStringList CaptionFamilies() {
    return {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")};
}

void UseCaptionFace() {
    QFont font = QApplication::font();
    font.setFamilies(CaptionFamilies());
    QApplication::setFont(font);
}

}  // namespace quorvane::shell
