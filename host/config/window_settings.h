// One window's record in the host configuration: the 33 keys in their record order, each defaulted to
// the value the platform layer uses when the key is absent.
#pragma once

#include <optional>
#include <string>

namespace host::config {

// A window's page: a local path under the app origin, or an absolute address.
struct WindowUrl {
    enum class Kind { LocalPath, External };
    Kind kind = Kind::LocalPath;
    std::string value = "index.html";

    friend bool operator==(WindowUrl const&, WindowUrl const&) = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };

// The title a window gets when its record names none.
inline constexpr char kGenericWindowTitle[] = "Host Window";

// Sizes and positions are logical pixels of the client area. The optional pairs (x/y, minWidth/minHeight,
// maxWidth/maxHeight) act only when both members are present; see the accessors below.
struct WindowSettings {
    std::string label = "main";
    WindowUrl url{};
    std::optional<std::string> userAgent;
    bool fileDropEnabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = kGenericWindowTitle;
    bool fullscreen = false;
    bool focus = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool alwaysOnTop = false;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<Theme> theme;
    TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;

    struct Pair {
        double first;
        double second;
    };
    // Each returns the pair only when both members are set; a half-set pair is ignored.
    std::optional<Pair> position() const { return pairOf(x, y); }
    std::optional<Pair> minSize() const { return pairOf(minWidth, minHeight); }
    std::optional<Pair> maxSize() const { return pairOf(maxWidth, maxHeight); }

private:
    static std::optional<Pair> pairOf(std::optional<double> a, std::optional<double> b) {
        if (a && b)
            return Pair{*a, *b};
        return std::nullopt;
    }
};

// The web view's extra engine arguments when a window sets none. Kept as configuration text; see where
// the Linux web view reads it for why it has no effect there.
inline constexpr char kDefaultAdditionalBrowserArgs[] =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

} // namespace host::config
