/*
 * Reads the skins compiled into the program and turns one into a style sheet. EmbeddedSkinBytes
 * registers the resource set on its first in-range call and returns the raw file of a skin.
 * ParseSkin first gathers every "key: value" line into a hash. It then demands all ten colours and
 * a radius from 0 to 12, rejecting the whole skin if any is missing or malformed. SkinStyleSheet
 * fills a fixed template's placeholders with "#rrggbb" colours, the radius, a capped check-box
 * radius and a check-mark image. The image is chosen by which of two fixed mark colours contrasts
 * more with the accent.
 */
#include "shell/skin_rules.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <algorithm>
#include <cmath>

// Registers the skin set compiled into the program; outside any namespace, as the resource
// compiler's registration function is.
static void RegisterSkinResources() {
    // Q_INIT_RESOURCE calls the registration function generated for the resource file named
    // "skins".
    Q_INIT_RESOURCE(skins);
}

namespace quorvane::shell {

namespace {

// ParseSkin rejects any radius above this.
constexpr int kMaxRadius = 12;
// A check box keeps square corners up to this radius, so that it never looks like a radio button.
constexpr int kMaxCheckBoxRadius = 3;

// Accepts exactly '#' plus six characters that parse as hex, so "#1a2b3c" gives 0x1a2b3c while
// "#abc" or "1a2b3c" give none.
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
    // The colour is zero-padded to six digits, so 0x00ff00 becomes "#00ff00" rather than "#ff00".
    return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0'));
}

// Contrast ratio of two colours 0xRRGGBB by their relative luminance, from 1 (alike) to 21.
double Contrast(quint32 a, quint32 b) {
    const auto luminance = [](quint32 colour) {
        const auto channel = [](quint32 value) {
            const double c = (value & 0xff) / 255.0;
            // Each 0–255 channel is scaled to 0–1 and linearised; the luminance weights green most
            // and blue least.
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour >> 16) + 0.7152 * channel(colour >> 8) +
               0.0722 * channel(colour);
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 offset keeps the ratio finite for black: white against black gives 1.05 / 0.05 =
    // 21, while equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The check mark, drawn by scripts/draw-check-marks, that stands out more from the accent.
QString CheckMark(quint32 accent) {
    constexpr quint32 kDarkMark = 0x141414;
    constexpr quint32 kLightMark = 0xffffff;
    // On a tie the light mark wins. A white accent has contrast 1 with the light mark and much
    // more with 0x141414, so it gets the dark mark.
    return Contrast(accent, kDarkMark) > Contrast(accent, kLightMark)
               ? QStringLiteral(":/skins/check-mark-dark.png")
               : QStringLiteral(":/skins/check-mark-light.png");
}

}  // namespace

QByteArray EmbeddedSkinBytes(int number) {
    // This check comes before registration, so out-of-range numbers never touch the resource
    // system.
    if (number < 1 || number > kSkinCount) {
        return QByteArray();
    }
    // The static initialiser runs the registration exactly once, even if several threads arrive
    // together.
    static const bool registered = (RegisterSkinResources(), true);
    Q_UNUSED(registered);
    // The number is zero-padded to two digits, so skin 7 is read from ":/skins/07.skin".
    QFile file(QStringLiteral(":/skins/%1.skin").arg(number, 2, 10, QLatin1Char('0')));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<SkinColours> ParseSkin(QByteArrayView bytes) {
    QHash<QByteArray, QByteArray> values;
    // trimmed() also strips a trailing '\r', so files with CRLF line ends parse the same.
    for (const QByteArray& rawLine : bytes.toByteArray().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // No colon, or a colon first (an empty key), rejects the whole skin; a key given twice
        // keeps its last value.
        if (colon <= 0) {
            return std::nullopt;
        }
        values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }

    SkinColours skin;
    // The name is optional: a missing one leaves it empty.
    skin.name = QString::fromUtf8(values.value("name"));
    const std::pair<const char*, quint32*> colours[] = {
        {"window", &skin.window}, {"panel", &skin.panel},
        {"text", &skin.text},     {"muted", &skin.muted},
        {"button", &skin.button}, {"button-text", &skin.buttonText},
        {"accent", &skin.accent}, {"border", &skin.border},
        {"field", &skin.field},   {"field-text", &skin.fieldText},
    };
    for (const auto& [key, target] : colours) {
        // A missing key yields an empty value, which ParseColour rejects.
        const std::optional<quint32> colour = ParseColour(values.value(key));
        if (!colour) {
            return std::nullopt;
        }
        *target = *colour;
    }
    bool ok = false;
    // A missing or non-numeric radius leaves ok false.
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
.QCheckBox::indicator, .QRadioButton::indicator {
    width: 12px; height: 12px; border: 1px solid %text%; background-color: %field%;
}
.QCheckBox::indicator { border-radius: %checkBoxRadius%px; }
.QRadioButton::indicator { border-radius: 7px; }
.QCheckBox::indicator:hover, .QRadioButton::indicator:hover { border-color: %accent%; }
.QCheckBox::indicator:checked {
    border-color: %accent%; background-color: %accent%; image: url(%checkMark%);
}
.QRadioButton::indicator:checked {
    border-color: %accent%;
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
        stop: 0 %accent%, stop: 0.5 %accent%, stop: 0.58 %field%, stop: 1 %field%);
}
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
    // Every placeholder ends in '%', so "%field%" never matches inside "%fieldText%" and the list
    // order does not matter.
    for (const auto& [placeholder, colour] : colours) {
        result.replace(placeholder, Css(colour));
    }
    // The check-box radius is capped, so radius 8 gives 3 while radius 2 stays 2.
    return result.replace(QLatin1StringView("%checkMark%"), CheckMark(skin.accent))
        .replace(QLatin1StringView("%checkBoxRadius%"),
                 QString::number(std::min(skin.radius, kMaxCheckBoxRadius)))
        .replace(QLatin1StringView("%radius%"), QString::number(skin.radius));
}

}  // namespace quorvane::shell
