/*
 * Sets the application's default font to the caption families and installs the toolkit's Chinese
 * translation, both for the whole application.
 */
#include "shell/caption_face.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace quorvane::shell {

QStringList CaptionFamilies() {
    return {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")};
}

void UseCaptionFace() {
    QFont font = QApplication::font();
    font.setFamilies(CaptionFamilies());
    QApplication::setFont(font);
}

bool UseChineseToolkitTexts() {
    // One translation for the whole run, owned by the application.
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that does not load is freed here; one that loads stays with the application
        // even if installing it fails.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace quorvane::shell
