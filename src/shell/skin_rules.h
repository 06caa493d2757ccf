#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace quorvane::shell {

// How many skins the program carries; they are numbered from 1.
inline constexpr int kSkinCount = 33;

// The colours of one skin, each as 0xRRGGBB, and the corner radius of its frames in pixels.
struct SkinColours {
    QString name;
    quint32 window = 0;
    quint32 panel = 0;
    quint32 text = 0;
    quint32 muted = 0;
    quint32 button = 0;
    quint32 buttonText = 0;
    quint32 accent = 0;
    quint32 border = 0;
    quint32 field = 0;
    quint32 fieldText = 0;
    int radius = 0;

    bool operator==(const SkinColours&) const = default;
};

// The stored bytes of skin `number`, 1 to kSkinCount; empty for any other number.
QByteArray EmbeddedSkinBytes(int number);

// Reads a skin: "key: value" lines, "#" comment lines; none when a colour is missing or
// malformed or the radius is not 0 to 12.
std::optional<SkinColours> ParseSkin(QByteArrayView bytes);

// The style sheet of a skin. It names each kind of control by its exact class, so the clock
// displays and clock fields, which are classes of their own, keep their faces, and it sets
// no font: every caption keeps the face and size it was given. Check boxes and radio buttons
// get indicators of their own, edged in the caption colour and filled with the accent when
// checked.
QString SkinStyleSheet(const SkinColours& skin);

}  // namespace quorvane::shell
