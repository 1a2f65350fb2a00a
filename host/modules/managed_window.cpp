// The "manage" sub-operations and the "createWebview" options.
#include "host/modules/managed_window.h"

#include "host/modules/message_fields.h"
#include "host/shell/window_icon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cctype>

namespace host::modules {

namespace {

using nlohmann::json;

constexpr char kPayload[] = "payload";

Error payloadType(std::string_view expected, json const& payload) {
    return makeError(ErrorKind::InvalidInput, invalidType(kPayload, expected, payload));
}

Error payloadValue(std::string_view expected) {
    return makeError(ErrorKind::InvalidInput, invalidValue(kPayload, expected));
}

Result<bool> booleanPayload(json const& payload) {
    if (!payload.is_boolean())
        return payloadType("a boolean", payload);
    return payload.get<bool>();
}

Result<std::string> stringPayload(json const& payload) {
    if (!payload.is_string())
        return payloadType("a string", payload);
    return payload.get<std::string>();
}

// A finite number in `object[field]`.
std::optional<double> numberIn(json const& object, char const* field) {
    auto const found = object.find(field);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    double const value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

Result<Extent> sizePayload(json const& payload) {
    constexpr char kExpected[] = "a size {width, height}";
    if (!payload.is_object())
        return payloadType(kExpected, payload);
    auto const width = numberIn(payload, "width");
    auto const height = numberIn(payload, "height");
    if (!width || !height || *width <= 0 || *height <= 0)
        return payloadValue("a size {width, height} of positive numbers");
    return Extent{*width, *height};
}

Result<std::optional<Extent>> optionalSizePayload(json const& payload) {
    if (payload.is_null())
        return std::optional<Extent>();
    auto size = sizePayload(payload);
    if (!size)
        return size.error();
    return std::optional<Extent>(*size);
}

Result<Point> pointPayload(json const& payload) {
    if (!payload.is_object())
        return payloadType("a position {x, y}", payload);
    auto const x = numberIn(payload, "x");
    auto const y = numberIn(payload, "y");
    if (!x || !y)
        return payloadValue("a position {x, y} of numbers");
    return Point{*x, *y};
}

Result<std::optional<AttentionKind>> attentionPayload(json const& payload) {
    if (payload.is_null())
        return std::optional<AttentionKind>();
    if (!payload.is_string())
        return payloadType("null or a string", payload);
    std::string const kind = payload.get<std::string>();
    if (kind == "critical")
        return std::optional<AttentionKind>(AttentionKind::Critical);
    if (kind == "informational")
        return std::optional<AttentionKind>(AttentionKind::Informational);
    return payloadValue("null, `critical` or `informational`");
}

Result<assets::RgbaIcon> iconPayload(json const& payload) {
    constexpr char kExpected[] = "an icon {width, height, rgba}";
    if (!payload.is_object())
        return payloadType(kExpected, payload);
    auto const width = payload.find("width");
    auto const height = payload.find("height");
    auto const rgba = payload.find("rgba");
    if (width == payload.end() || height == payload.end() || rgba == payload.end() || !width->is_number_unsigned() ||
        !height->is_number_unsigned() || !rgba->is_array())
        return payloadValue("an icon {width, height, rgba} with whole sizes and an array of byte numbers");
    assets::RgbaIcon icon;
    icon.width = static_cast<std::uint32_t>(std::min<std::uint64_t>(width->get<std::uint64_t>(), UINT32_MAX));
    icon.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(height->get<std::uint64_t>(), UINT32_MAX));
    icon.rgba.reserve(rgba->size());
    for (json const& byte : *rgba) {
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255)
            return payloadValue("an icon whose rgba holds byte numbers from 0 to 255");
        icon.rgba.push_back(static_cast<unsigned char>(byte.get<std::uint64_t>()));
    }
    if (icon.width == 0 || icon.height == 0)
        return payloadValue("an icon of at least one pixel");
    if (auto checked = shell::checkWindowIcon(icon); !checked)
        return checked.error();
    return icon;
}

Result<std::string> cursorPayload(json const& payload) {
    auto name = stringPayload(payload);
    if (!name)
        return name;
    if (std::find(std::begin(kCursorNames), std::end(kCursorNames), *name) == std::end(kCursorNames))
        return payloadValue("a CSS cursor name such as `default`, `pointer` or `text`");
    return name;
}

long physical(double logical, double scale) { return std::lround(logical * scale); }

json monitorAnswer(MonitorInfo const& monitor) {
    double const scale = monitor.scaleFactor;
    return json{{"name", monitor.name ? json(*monitor.name) : json(nullptr)},
                {"position", {{"x", physical(monitor.position.x, scale)}, {"y", physical(monitor.position.y, scale)}}},
                {"size",
                 {{"width", physical(monitor.size.width, scale)}, {"height", physical(monitor.size.height, scale)}}},
                {"scaleFactor", scale}};
}

json optionalMonitorAnswer(std::optional<MonitorInfo> const& monitor) {
    return monitor ? monitorAnswer(*monitor) : json(nullptr);
}

// A change's outcome: null once done, or its error.
Result<json> done(Result<void> const& changed) {
    if (!changed)
        return changed.error();
    return json(nullptr);
}

template <typename T, typename Change> Result<json> withPayload(Result<T> decoded, Change change) {
    if (!decoded)
        return decoded.error();
    return done(change(*decoded));
}

Result<json> toggleMaximize(ManagedWindow& window) {
    return done(window.isMaximized() ? window.unmaximize() : window.maximize());
}

} // namespace

Result<json> manageWindow(ManagedWindow& window, std::string_view operation, json const& payload) {
    double const scale = window.scaleFactor();
    auto const position = [scale](Point point) {
        return json{{"x", physical(point.x, scale)}, {"y", physical(point.y, scale)}};
    };
    auto const size = [scale](Extent extent) {
        return json{{"width", physical(extent.width, scale)}, {"height", physical(extent.height, scale)}};
    };
    ManagedWindow& w = window;
    using Run = std::function<Result<json>()>;
    // In the order of kWindowManageOperations: the queries, then the changes.
    std::pair<std::string_view, Run> const operations[] = {
        {"scaleFactor", [&] { return Result<json>(json(scale)); }},
        {"innerPosition", [&] { return Result<json>(position(w.innerPosition())); }},
        {"outerPosition", [&] { return Result<json>(position(w.outerPosition())); }},
        {"innerSize", [&] { return Result<json>(size(w.innerSize())); }},
        {"outerSize", [&] { return Result<json>(size(w.outerSize())); }},
        {"isFullscreen", [&] { return Result<json>(json(w.isFullscreen())); }},
        {"isMinimized", [&] { return Result<json>(json(w.isMinimized())); }},
        {"isMaximized", [&] { return Result<json>(json(w.isMaximized())); }},
        {"isFocused", [&] { return Result<json>(json(w.isFocused())); }},
        {"isDecorated", [&] { return Result<json>(json(w.isDecorated())); }},
        {"isResizable", [&] { return Result<json>(json(w.isResizable())); }},
        {"isMaximizable", [&] { return Result<json>(json(w.isMaximizable())); }},
        {"isMinimizable", [&] { return Result<json>(json(w.isMinimizable())); }},
        {"isClosable", [&] { return Result<json>(json(w.isClosable())); }},
        {"isVisible", [&] { return Result<json>(json(w.isVisible())); }},
        {"title", [&] { return Result<json>(json(w.title())); }},
        {"currentMonitor", [&] { return Result<json>(optionalMonitorAnswer(w.currentMonitor())); }},
        {"primaryMonitor", [&] { return Result<json>(optionalMonitorAnswer(w.primaryMonitor())); }},
        {"availableMonitors",
         [&] {
             json monitors = json::array();
             for (MonitorInfo const& monitor : w.availableMonitors())
                 monitors.push_back(monitorAnswer(monitor));
             return Result<json>(monitors);
         }},
        {"theme",
         [&] {
             auto const theme = w.theme();
             return Result<json>(theme ? json(*theme) : json(nullptr));
         }},
        {"center", [&] { return done(w.center()); }},
        {"requestUserAttention",
         [&] { return withPayload(attentionPayload(payload), [&](auto kind) { return w.requestUserAttention(kind); }); }},
        {"setResizable", [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setResizable(on); }); }},
        {"setMaximizable",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setMaximizable(on); }); }},
        {"setMinimizable",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setMinimizable(on); }); }},
        {"setClosable", [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setClosable(on); }); }},
        {"setTitle",
         [&] { return withPayload(stringPayload(payload), [&](std::string const& t) { return w.setTitle(t); }); }},
        {"maximize", [&] { return done(w.maximize()); }},
        {"unmaximize", [&] { return done(w.unmaximize()); }},
        {"toggleMaximize", [&] { return toggleMaximize(w); }},
        {"minimize", [&] { return done(w.minimize()); }},
        {"unminimize", [&] { return done(w.unminimize()); }},
        {"show", [&] { return done(w.show()); }},
        {"hide", [&] { return done(w.hide()); }},
        {"close", [&] { return done(w.close()); }},
        {"setDecorations",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setDecorations(on); }); }},
        {"setAlwaysOnTop",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setAlwaysOnTop(on); }); }},
        {"setContentProtected",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setContentProtected(on); }); }},
        {"setSize", [&] { return withPayload(sizePayload(payload), [&](Extent e) { return w.setSize(e); }); }},
        {"setMinSize",
         [&] { return withPayload(optionalSizePayload(payload), [&](auto e) { return w.setMinSize(e); }); }},
        {"setMaxSize",
         [&] { return withPayload(optionalSizePayload(payload), [&](auto e) { return w.setMaxSize(e); }); }},
        {"setPosition", [&] { return withPayload(pointPayload(payload), [&](Point p) { return w.setPosition(p); }); }},
        {"setFullscreen",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setFullscreen(on); }); }},
        {"setFocus", [&] { return done(w.setFocus()); }},
        {"setIcon",
         [&] {
             return withPayload(iconPayload(payload), [&](assets::RgbaIcon const& icon) { return w.setIcon(icon); });
         }},
        {"setSkipTaskbar",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setSkipTaskbar(on); }); }},
        {"setCursorGrab",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setCursorGrab(on); }); }},
        {"setCursorVisible",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setCursorVisible(on); }); }},
        {"setCursorIcon",
         [&] {
             return withPayload(cursorPayload(payload), [&](std::string const& name) { return w.setCursorIcon(name); });
         }},
        {"setCursorPosition",
         [&] { return withPayload(pointPayload(payload), [&](Point p) { return w.setCursorPosition(p); }); }},
        {"setIgnoreCursorEvents",
         [&] { return withPayload(booleanPayload(payload), [&](bool on) { return w.setIgnoreCursorEvents(on); }); }},
        {"startDragging", [&] { return done(w.startDragging()); }},
        {"print", [&] { return done(w.print()); }},
        {"__toggleMaximize",
         [&] {
             // A double press on a drag region of a window that cannot grow leaves it as it is.
             if (!w.isResizable() || !w.isMaximizable())
                 return Result<json>(json(nullptr));
             return toggleMaximize(w);
         }},
    };
    for (auto const& [name, run] : operations) {
        if (name == operation)
            return run();
    }
    return makeError(ErrorKind::InvalidInput, "unknown window operation `" + std::string(operation) + "`");
}

namespace {

// The option readers of decodeWebviewOptions: each leaves `target` as it is when the option is absent.
Result<void> readFlag(MessageFields const& fields, std::string_view name, bool& target) {
    auto value = fields.optionalBoolean(name);
    if (!value)
        return value.error();
    if (*value)
        target = **value;
    return {};
}

Result<void> readNumber(nlohmann::json const& options, std::string_view name, std::optional<double>& target,
                        bool positive) {
    auto const found = options.find(name);
    if (found == options.end() || found->is_null())
        return {};
    if (!found->is_number())
        return makeError(ErrorKind::InvalidInput, invalidType(name, "a number", *found));
    double const value = found->get<double>();
    if (!std::isfinite(value) || (positive && value <= 0))
        return makeError(ErrorKind::InvalidInput,
                         invalidValue(name, positive ? "a positive finite number" : "a finite number"));
    target = value;
    return {};
}

bool hasScheme(std::string const& url) {
    std::size_t const colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

Result<config::WindowSettings> decodeWebviewOptions(nlohmann::json const& options) {
    MessageFields const fields(options);
    config::WindowSettings settings;
    auto label = fields.string("label");
    if (!label)
        return label.error();
    settings.label = std::move(*label);

    auto url = fields.optionalString("url");
    if (!url)
        return url.error();
    if (*url) {
        settings.url = hasScheme(**url) ? config::WindowUrl{config::WindowUrl::Kind::External, **url}
                                        : config::WindowUrl{config::WindowUrl::Kind::LocalPath, **url};
    }
    auto title = fields.optionalString("title");
    if (!title)
        return title.error();
    if (*title)
        settings.title = **title;
    auto userAgent = fields.optionalString("userAgent");
    if (!userAgent)
        return userAgent.error();
    settings.userAgent = *userAgent;

    std::optional<double> width, height;
    struct Number {
        std::string_view name;
        std::optional<double>* target;
        bool positive;
    };
    Number const numbers[] = {
        {"width", &width, true},
        {"height", &height, true},
        {"x", &settings.x, false},
        {"y", &settings.y, false},
        {"minWidth", &settings.minWidth, true},
        {"minHeight", &settings.minHeight, true},
        {"maxWidth", &settings.maxWidth, true},
        {"maxHeight", &settings.maxHeight, true},
    };
    for (Number const& number : numbers) {
        if (auto read = readNumber(options, number.name, *number.target, number.positive); !read)
            return read.error();
    }
    settings.width = width.value_or(settings.width);
    settings.height = height.value_or(settings.height);

    struct Flag {
        std::string_view name;
        bool* target;
    };
    Flag const flags[] = {
        {"resizable", &settings.resizable},     {"maximizable", &settings.maximizable},
        {"minimizable", &settings.minimizable}, {"closable", &settings.closable},
        {"fullscreen", &settings.fullscreen},   {"maximized", &settings.maximized},
        {"focus", &settings.focus},             {"visible", &settings.visible},
        {"decorations", &settings.decorations}, {"alwaysOnTop", &settings.alwaysOnTop},
        {"skipTaskbar", &settings.skipTaskbar}, {"center", &settings.center},
        {"fileDropEnabled", &settings.fileDropEnabled},
    };
    for (Flag const& flag : flags) {
        if (auto read = readFlag(fields, flag.name, *flag.target); !read)
            return read.error();
    }
    return settings;
}

} // namespace host::modules
