#include "shell/skin_rules.h"

#include <QFile>
#include <QHash>
#include <QList>

// Registers the skin set compiled into the program; outside any namespace, as the resource
// compiler's registration function is.
static void RegisterSkinResources() {
    Q_INIT_RESOURCE(skins);
}

namespace quorvane::shell {

namespace {

constexpr int kMaxRadius = 12;

std::optional<quint32> ParseColour(const QByteArray& text) {
    if (text.size() != 7 || text.at(0) != '#') {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = text.mid(1).toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<quint32>(value);
}

QString Css(quint32 colour) {
    return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0'));
}

}  // namespace

QByteArray EmbeddedSkinBytes(int number) {
    if (number < 1 || number > kSkinCount) {
        return QByteArray();
    }
    static const bool registered = (RegisterSkinResources(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/skins/%1.skin").arg(number, 2, 10, QLatin1Char('0')));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<SkinColours> ParseSkin(QByteArrayView bytes) {
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray& rawLine : bytes.toByteArray().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            return std::nullopt;
        }
        values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }

    SkinColours skin;
    skin.name = QString::fromUtf8(values.value("name"));
    const std::pair<const char*, quint32*> colours[] = {
        {"window", &skin.window}, {"panel", &skin.panel},
        {"text", &skin.text},     {"muted", &skin.muted},
        {"button", &skin.button}, {"button-text", &skin.buttonText},
        {"accent", &skin.accent}, {"border", &skin.border},
        {"field", &skin.field},   {"field-text", &skin.fieldText},
    };
    for (const auto& [key, target] : colours) {
        const std::optional<quint32> colour = ParseColour(values.value(key));
        if (!colour) {
            return std::nullopt;
        }
        *target = *colour;
    }
    bool ok = false;
    skin.radius = values.value("radius").toInt(&ok);
    if (!ok || skin.radius < 0 || skin.radius > kMaxRadius) {
        return std::nullopt;
    }
    return skin;
}

QString SkinStyleSheet(const SkinColours& skin) {
    // Exact-class selectors (".Class") match no subclass; our own classes are named with their
    // namespace, "::" written as "--".
    const QString sheet = QStringLiteral(R"(
.QPushButton {
    background-color: %button%; color: %buttonText%;
    border: 1px solid %border%; border-radius: %radius%px; padding: 2px 6px;
}
.QPushButton:hover { border-color: %accent%; }
.QPushButton:pressed { background-color: %accent%; color: %window%; }
.QPushButton:disabled { background-color: %panel%; color: %muted%; }
.QGroupBox {
    background-color: %panel%; border: 1px solid %border%; border-radius: %radius%px;
}
.QLabel, .QCheckBox, .QRadioButton { color: %text%; }
.QLabel:disabled, .QCheckBox:disabled, .QRadioButton:disabled { color: %muted%; }
.quorvane--shell--PortComboBox {
    background-color: %field%; color: %fieldText%;
    border: 1px solid %border%; border-radius: %radius%px; padding: 0px 4px;
}
.quorvane--shell--PortComboBox:disabled { color: %muted%; }
.quorvane--shell--PortComboBox QAbstractItemView {
    background-color: %field%; color: %fieldText%;
    selection-background-color: %accent%; selection-color: %window%;
}
.quorvane--shell--EditField, .quorvane--shell--MultiLineEditField {
    background-color: %field%; color: %fieldText%;
    border: 1px solid %border%; border-radius: %radius%px;
    selection-background-color: %accent%; selection-color: %window%;
}
)");
    QString result = sheet;
    const std::pair<QLatin1StringView, quint32> colours[] = {
        {QLatin1StringView("%window%"), skin.window},
        {QLatin1StringView("%panel%"), skin.panel},
        {QLatin1StringView("%text%"), skin.text},
        {QLatin1StringView("%muted%"), skin.muted},
        {QLatin1StringView("%button%"), skin.button},
        {QLatin1StringView("%buttonText%"), skin.buttonText},
        {QLatin1StringView("%accent%"), skin.accent},
        {QLatin1StringView("%border%"), skin.border},
        {QLatin1StringView("%field%"), skin.field},
        {QLatin1StringView("%fieldText%"), skin.fieldText},
    };
    for (const auto& [placeholder, colour] : colours) {
        result.replace(placeholder, Css(colour));
    }
    return result.replace(QLatin1StringView("%radius%"), QString::number(skin.radius));
}

}  // namespace quorvane::shell
