#include "acquisition/settings_file.h"

#include "platform/program_directory.h"

namespace quorvane::acquisition {

QString ConfigFilePath() {
    return platform::ProgramFilePath(u"config.ini");
}

QString ReadConfigValue(const QString&, const QString&) {
    return QString();
}

bool WriteConfigValue(const QString&, const QString&, const QString&) {
    return false;
}

}  // namespace quorvane::acquisition
