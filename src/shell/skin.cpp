/*
 * Applies a numbered skin to the whole application. ApplySkin fetches the stored bytes and hands
 * them to AttachSkinResource, which parses them and sets the application palette and style sheet
 * from the skin's colours. When the block is empty or unreadable, it instead restores the look
 * captured before any skin was attached. EnsureSkinEngineLibrary captures that look once, so it
 * must run before any skin changes the palette; both other functions call it first.
 */
#include "shell/skin.h"

#include <QApplication>
#include <QPalette>
#include <optional>

#include "shell/skin_rules.h"

namespace quorvane::shell {

namespace {

struct Look {
    QPalette palette;
    QString styleSheet;
};

// A function-local static, filled only by the first EnsureSkinEngineLibrary call, so later skins
// never overwrite the look that is restored.
std::optional<Look>& UnskinnedLook() {
    static std::optional<Look> look;
    return look;
}

QPalette SkinPalette(const SkinColours& skin) {
    const auto colour = [](quint32 rgb) { return QColor::fromRgb(rgb); };
    const QColor button = colour(skin.button);
    // The positional roles are window text, button, light, dark, mid, text, bright text, base and
    // window, so field text and field colour become Text and Base.
    QPalette palette(colour(skin.text), button, button.lighter(130), button.darker(160),
                     button.darker(120), colour(skin.fieldText), colour(skin.window),
                     colour(skin.field), colour(skin.window));
    palette.setColor(QPalette::ButtonText, colour(skin.buttonText));
    palette.setColor(QPalette::AlternateBase, colour(skin.panel));
    palette.setColor(QPalette::Highlight, colour(skin.accent));
    palette.setColor(QPalette::HighlightedText, colour(skin.window));
    palette.setColor(QPalette::ToolTipBase, colour(skin.panel));
    palette.setColor(QPalette::ToolTipText, colour(skin.text));
    palette.setColor(QPalette::PlaceholderText, colour(skin.muted));
    // These overrides apply to the Disabled group only; the colours set above apply to every
    // group.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, colour(skin.muted));
    }
    return palette;
}

}  // namespace

void ApplySkin(int number) {
    EnsureSkinEngineLibrary();
    // A copy of the stored skin lives only for the call.
    const QByteArray copy = EmbeddedSkinBytes(number);
    // An out-of-range number or unreadable file gives an empty copy, passed as null so that
    // attaching restores the unskinned look.
    AttachSkinResource(copy.isEmpty() ? nullptr : copy.constData(), static_cast<int>(copy.size()));
}

void EnsureSkinEngineLibrary() {
    if (!UnskinnedLook()) {
        UnskinnedLook() = Look{QApplication::palette(), qApp->styleSheet()};
    }
}

void AttachSkinResource(const char* bytes, int byteCount) {
    EnsureSkinEngineLibrary();
    // ParseSkin runs only on a non-null, non-empty block; anything else counts as unreadable.
    const std::optional<SkinColours> skin = bytes != nullptr && byteCount > 0
                                                ? ParseSkin(QByteArrayView(bytes, byteCount))
                                                : std::nullopt;
    if (!skin) {
        QApplication::setPalette(UnskinnedLook()->palette);
        qApp->setStyleSheet(UnskinnedLook()->styleSheet);
        return;
    }
    QApplication::setPalette(SkinPalette(*skin));
    qApp->setStyleSheet(SkinStyleSheet(*skin));
}

}  // namespace quorvane::shell
