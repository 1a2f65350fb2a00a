// The "manage" sub-operations and the "createWebview" options.
#include "host/modules/managed_window.h"

#include "host/modules/message_fields.h"
#include "host/modules/refusals.h"
#include "host/assets/window_icon.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace host::modules {

namespace {

using nlohmann::json;

// The field name handed to invalidType and invalidValue for every payload refusal below, so each
// of those refusals names the payload.
constexpr char kPayload[] = "payload";

// Refusal for a payload of the wrong JSON type; `expected` describes the wanted shape, and the
// payload itself also goes to invalidType.
Error payloadType(std::string_view expected, json const& payload) {
    return makeError(ErrorKind::InvalidInput, invalidType(kPayload, expected, payload));
}

// Refusal for a payload of the right JSON type but an unusable value; unlike payloadType, no copy
// of the payload is handed on.
Error payloadValue(std::string_view expected) {
    return makeError(ErrorKind::InvalidInput, invalidValue(kPayload, expected));
}

// Only a JSON boolean passes: the number 1 or the string "true" is refused as the wrong type, not
// converted.
Result<bool> booleanPayload(json const& payload) {
    if (!payload.is_boolean())
        return payloadType("a boolean", payload);
    return payload.get<bool>();
}

// Any JSON string passes as it is, the empty one included; every other type is a type refusal.
Result<std::string> stringPayload(json const& payload) {
    if (!payload.is_string())
        return payloadType("a string", payload);
    return payload.get<std::string>();
}

// A finite number in `object[field]`.
std::optional<double> numberIn(json const& object, char const* field) {
    // Absent, non-numeric, NaN and infinite values all give nullopt, so callers cannot tell them
    // apart and refuse them all with one text.
    auto const found = object.find(field);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    // JSON integers convert to double here too, so 800 and 800.0 both pass.
    double const value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Both sides must be present, finite and above zero: {width: 800, height: 0} is a value refusal,
// while [800, 600] is a type refusal because it is not an object.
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

// JSON null becomes an empty optional, which setMinSize and setMaxSize receive as it is; any other
// value must pass sizePayload, and its refusal is returned unchanged.
Result<std::optional<Extent>> optionalSizePayload(json const& payload) {
    if (payload.is_null())
        return std::optional<Extent>();
    auto size = sizePayload(payload);
    if (!size)
        return size.error();
    return std::optional<Extent>(*size);
}

// Unlike a size, a position takes any finite numbers, zero and negatives included, so {x: -100, y:
// 0} passes.
Result<Point> pointPayload(json const& payload) {
    if (!payload.is_object())
        return payloadType("a position {x, y}", payload);
    auto const x = numberIn(payload, "x");
    auto const y = numberIn(payload, "y");
    if (!x || !y)
        return payloadValue("a position {x, y} of numbers");
    return Point{*x, *y};
}

// Null becomes an empty optional that reaches requestUserAttention; only the two exact lowercase
// strings are accepted, so "Critical" is a value refusal.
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

// A whole number of zero or more, however the JSON reader stored it (signed or unsigned).
std::optional<std::uint64_t> wholeNumber(json const& value) {
    // Unsigned is tested first because a value above INT64_MAX is held only as unsigned; a
    // negative integer fails the second test, and a float such as 2.0 is refused even though it is
    // whole.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

// Builds the icon from whole-number sizes and a flat array of byte numbers, then leaves the check
// of how sizes and bytes fit together to assets::checkWindowIcon.
Result<assets::RgbaIcon> iconPayload(json const& payload) {
    constexpr char kExpected[] = "an icon {width, height, rgba}";
    if (!payload.is_object())
        return payloadType(kExpected, payload);
    auto const width = payload.find("width");
    auto const height = payload.find("height");
    auto const rgba = payload.find("rgba");
    std::optional<std::uint64_t> const columns = width == payload.end() ? std::nullopt : wholeNumber(*width);
    std::optional<std::uint64_t> const rows = height == payload.end() ? std::nullopt : wholeNumber(*height);
    // A missing or non-whole size and a missing or non-array rgba all share this one refusal.
    if (!columns || !rows || rgba == payload.end() || !rgba->is_array())
        return payloadValue("an icon {width, height, rgba} with whole sizes and an array of byte numbers");
    if (*columns == 0 || *rows == 0)
        return payloadValue("an icon of at least one pixel");
    assets::RgbaIcon icon;
    // Sizes above UINT32_MAX are clamped to it so the cast cannot wrap; whether the clamped sizes
    // match rgba is left to checkWindowIcon.
    icon.width = static_cast<std::uint32_t>(std::min<std::uint64_t>(*columns, UINT32_MAX));
    icon.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(*rows, UINT32_MAX));
    // One reservation from the array length suffices, since each accepted item adds exactly one
    // byte.
    icon.rgba.reserve(rgba->size());
    for (json const& item : *rgba) {
        std::optional<std::uint64_t> const byte = wholeNumber(item);
        // The first item that is not a whole number from 0 to 255, such as 256, -1 or 1.5, refuses
        // the whole icon.
        if (!byte || *byte > 255)
            return payloadValue("an icon whose rgba holds byte numbers from 0 to 255");
        icon.rgba.push_back(static_cast<unsigned char>(*byte));
    }
    // The assembled icon is checked only after every byte is read, and the check's error is
    // returned as it is.
    if (auto checked = assets::checkWindowIcon(icon); !checked)
        return checked.error();
    return icon;
}

// The name must equal an entry of kCursorNames exactly, so a match is case-sensitive: "Pointer"
// never matches "pointer".
Result<std::string> cursorPayload(json const& payload) {
    auto name = stringPayload(payload);
    // A non-string payload returns stringPayload's type refusal unchanged.
    if (!name)
        return name;
    if (std::find(std::begin(kCursorNames), std::end(kCursorNames), *name) == std::end(kCursorNames))
        return payloadValue("a CSS cursor name such as `default`, `pointer` or `text`");
    return name;
}

// std::lround rounds halves away from zero: 101 logical at scale 1.5 is 151.5, which gives 152.
long physical(double logical, double scale) {
    return std::lround(logical * scale);
}

// Each monitor is converted with its own scale factor, not the window's: a position x of 1920 at
// scale 2 reports 3840.
json monitorAnswer(MonitorInfo const& monitor) {
    double const scale = monitor.scaleFactor;
    return json{
        {"name", monitor.name ? json(*monitor.name) : json(nullptr)},
        {"position", {{"x", physical(monitor.position.x, scale)}, {"y", physical(monitor.position.y, scale)}}},
        {"size", {{"width", physical(monitor.size.width, scale)}, {"height", physical(monitor.size.height, scale)}}},
        {"scaleFactor", scale}};
}

// An empty optional answers JSON null rather than an error.
json optionalMonitorAnswer(std::optional<MonitorInfo> const& monitor) {
    return monitor ? monitorAnswer(*monitor) : json(nullptr);
}

// A change's outcome: null once done, or its error.
Result<json> done(Result<void> const& changed) {
    if (!changed)
        return changed.error();
    return json(nullptr);
}

// `change` runs only when decoding succeeded, so a bad payload leaves the window untouched;
// otherwise the answer is the change's error or null.
template <typename T, typename Change> Result<json> withPayload(Result<T> decoded, Change change) {
    if (!decoded)
        return decoded.error();
    return done(change(*decoded));
}

// Reads the current state and applies the opposite change; the answer is that change's outcome.
Result<json> toggleMaximize(ManagedWindow& window) {
    return done(window.isMaximized() ? window.unmaximize() : window.maximize());
}

} // namespace

namespace {

// One "manage" call as a table row sees it: the window, the payload, and the scale that turns the
// window's logical pixels into the page's physical ones.
struct ManageCall {
    // References to the caller's window and payload; a ManageCall is a temporary that lives only
    // through one row's run call in manageWindow.
    ManagedWindow& window;
    json const& payload;
    // Fetched once per call from window.scaleFactor() before the row runs, so every position and
    // size in one answer uses the same scale.
    double scale;

    // Logical to physical through physical(): x 10.5 at scale 2 gives 21.
    json position(Point point) const { return json{{"x", physical(point.x, scale)}, {"y", physical(point.y, scale)}}; }
    json size(Extent extent) const {
        return json{{"width", physical(extent.width, scale)}, {"height", physical(extent.height, scale)}};
    }
};

// A row pairs the sub-operation name with a plain function pointer, which is why every lambda in
// the table has no captures and the table can be constexpr.
struct ManageOperation {
    std::string_view name;
    Result<json> (*run)(ManageCall const& call);
};

// Wraps a query's JSON value as a successful Result so every row returns the same type.
Result<json> answer(json value) {
    return value;
}

// The one place that names the sub-operations, in the order of kWindowManageOperations: the queries,
// then the changes.
constexpr ManageOperation kManageOperations[] = {
    {"scaleFactor", [](ManageCall const& c) { return answer(c.scale); }},
    {"innerPosition", [](ManageCall const& c) { return answer(c.position(c.window.innerPosition())); }},
    {"outerPosition", [](ManageCall const& c) { return answer(c.position(c.window.outerPosition())); }},
    {"innerSize", [](ManageCall const& c) { return answer(c.size(c.window.innerSize())); }},
    {"outerSize", [](ManageCall const& c) { return answer(c.size(c.window.outerSize())); }},
    {"isFullscreen", [](ManageCall const& c) { return answer(c.window.isFullscreen()); }},
    {"isMinimized", [](ManageCall const& c) { return answer(c.window.isMinimized()); }},
    {"isMaximized", [](ManageCall const& c) { return answer(c.window.isMaximized()); }},
    {"isFocused", [](ManageCall const& c) { return answer(c.window.isFocused()); }},
    {"isDecorated", [](ManageCall const& c) { return answer(c.window.isDecorated()); }},
    {"isResizable", [](ManageCall const& c) { return answer(c.window.isResizable()); }},
    {"isMaximizable", [](ManageCall const& c) { return answer(c.window.isMaximizable()); }},
    {"isMinimizable", [](ManageCall const& c) { return answer(c.window.isMinimizable()); }},
    {"isClosable", [](ManageCall const& c) { return answer(c.window.isClosable()); }},
    {"isVisible", [](ManageCall const& c) { return answer(c.window.isVisible()); }},
    {"title", [](ManageCall const& c) { return answer(c.window.title()); }},
    {"currentMonitor", [](ManageCall const& c) { return answer(optionalMonitorAnswer(c.window.currentMonitor())); }},
    {"primaryMonitor", [](ManageCall const& c) { return answer(optionalMonitorAnswer(c.window.primaryMonitor())); }},
    {"availableMonitors",
     [](ManageCall const& c) {
         // Starts from an empty array, so when the window reports no monitors the answer is []
         // rather than null.
         json monitors = json::array();
         for (MonitorInfo const& monitor : c.window.availableMonitors())
             monitors.push_back(monitorAnswer(monitor));
         return answer(monitors);
     }},
    {"theme",
     [](ManageCall const& c) {
         // A missing theme answers null.
         auto const theme = c.window.theme();
         return answer(theme ? json(*theme) : json(nullptr));
     }},
    {"center", [](ManageCall const& c) { return done(c.window.center()); }},
    {"requestUserAttention",
     [](ManageCall const& c) {
         // The empty optional decoded from a null payload is passed to requestUserAttention as it
         // is.
         return withPayload(attentionPayload(c.payload),
                            [&](auto kind) { return c.window.requestUserAttention(kind); });
     }},
    {"setResizable",
     [](ManageCall const& c) {
         // Like every boolean setter row, a non-boolean payload is refused before the window is
         // touched.
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setResizable(on); });
     }},
    {"setMaximizable",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setMaximizable(on); });
     }},
    {"setMinimizable",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setMinimizable(on); });
     }},
    {"setClosable",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setClosable(on); });
     }},
    {"setTitle",
     [](ManageCall const& c) {
         // Any string, the empty one included, is passed to setTitle.
         return withPayload(stringPayload(c.payload), [&](std::string const& t) { return c.window.setTitle(t); });
     }},
    {"maximize", [](ManageCall const& c) { return done(c.window.maximize()); }},
    {"unmaximize", [](ManageCall const& c) { return done(c.window.unmaximize()); }},
    {"toggleMaximize", [](ManageCall const& c) { return toggleMaximize(c.window); }},
    {"minimize", [](ManageCall const& c) { return done(c.window.minimize()); }},
    {"unminimize", [](ManageCall const& c) { return done(c.window.unminimize()); }},
    {"show", [](ManageCall const& c) { return done(c.window.show()); }},
    {"hide", [](ManageCall const& c) { return done(c.window.hide()); }},
    {"close", [](ManageCall const& c) { return done(c.window.close()); }},
    {"setDecorations",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setDecorations(on); });
     }},
    {"setAlwaysOnTop",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setAlwaysOnTop(on); });
     }},
    {"setContentProtected",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setContentProtected(on); });
     }},
    {"setSize",
     [](ManageCall const& c) {
         // setSize needs a full positive size, while the two rows below also accept null.
         return withPayload(sizePayload(c.payload), [&](Extent e) { return c.window.setSize(e); });
     }},
    {"setMinSize",
     [](ManageCall const& c) {
         return withPayload(optionalSizePayload(c.payload), [&](auto e) { return c.window.setMinSize(e); });
     }},
    {"setMaxSize",
     [](ManageCall const& c) {
         return withPayload(optionalSizePayload(c.payload), [&](auto e) { return c.window.setMaxSize(e); });
     }},
    {"setPosition",
     [](ManageCall const& c) {
         // Same decoding as setCursorPosition: any finite x and y, negatives included.
         return withPayload(pointPayload(c.payload), [&](Point p) { return c.window.setPosition(p); });
     }},
    {"setFullscreen",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setFullscreen(on); });
     }},
    {"setFocus", [](ManageCall const& c) { return done(c.window.setFocus()); }},
    {"setIcon",
     [](ManageCall const& c) {
         // setIcon is reached only with an icon whose bytes were all read and that passed
         // checkWindowIcon.
         return withPayload(iconPayload(c.payload),
                            [&](assets::RgbaIcon const& icon) { return c.window.setIcon(icon); });
     }},
    {"setSkipTaskbar",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setSkipTaskbar(on); });
     }},
    {"setCursorGrab",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setCursorGrab(on); });
     }},
    {"setCursorVisible",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setCursorVisible(on); });
     }},
    {"setCursorIcon",
     [](ManageCall const& c) {
         // Only a name listed in kCursorNames reaches setCursorIcon.
         return withPayload(cursorPayload(c.payload),
                            [&](std::string const& name) { return c.window.setCursorIcon(name); });
     }},
    {"setCursorPosition",
     [](ManageCall const& c) {
         return withPayload(pointPayload(c.payload), [&](Point p) { return c.window.setCursorPosition(p); });
     }},
    {"setIgnoreCursorEvents",
     [](ManageCall const& c) {
         return withPayload(booleanPayload(c.payload), [&](bool on) { return c.window.setIgnoreCursorEvents(on); });
     }},
    {"startDragging", [](ManageCall const& c) { return done(c.window.startDragging()); }},
    {"print", [](ManageCall const& c) { return done(c.window.print()); }},
    {"__toggleMaximize",
     [](ManageCall const& c) {
         // A double press on a drag region of a window that cannot grow leaves it as it is.
         if (!c.window.isResizable() || !c.window.isMaximizable())
             return answer(nullptr);
         // Past the guard the row does exactly what toggleMaximize does.
         return toggleMaximize(c.window);
     }},
};

// Collects the names at compile time in table order, so a name's index in kWindowManageOperations
// is its row's index in kManageOperations.
constexpr auto manageOperationNames() {
    std::array<std::string_view, std::size(kManageOperations)> names{};
    for (std::size_t index = 0; index < names.size(); ++index)
        names[index] = kManageOperations[index].name;
    return names;
}

} // namespace

// The 54 must equal the number of table rows; any other count fails to compile, since
// manageOperationNames returns an array sized from the table.
constexpr std::array<std::string_view, 54> kWindowManageOperations = manageOperationNames();
// Pins the split between queries and changes: with theme at index 19 and center at 20,
// kWindowQueryCount must be 20, and moving a row across the split breaks the build.
static_assert(kWindowManageOperations[kWindowQueryCount - 1] == "theme" &&
                  kWindowManageOperations[kWindowQueryCount] == "center",
              "the queries come first");

// The refusal names the devtools allow list for "__toggleDevtools" and the window allow list for
// any other name; that name has no table row, so it is always refused.
std::string windowOperationRefusal(std::string_view name) {
    return notInAllowList(name == "__toggleDevtools" ? kDevtoolsAllowListName : kWindowAllowListName);
}

Result<json> manageWindow(ManagedWindow& window, std::size_t operation, json const& payload) {
    // An index past the table is refused the same way as an unknown name, with an empty name in
    // the text.
    if (operation >= std::size(kManageOperations))
        return makeError(ErrorKind::Refused, windowOperationRefusal(""));
    // The scale is read here, once, and shared with the row through ManageCall.
    return kManageOperations[operation].run(ManageCall{window, payload, window.scaleFactor()});
}

Result<json> manageWindow(ManagedWindow& window, std::string_view operation, json const& payload) {
    // Linear search over the 54 names; since both arrays share one order, the match's offset is
    // the row index.
    auto const found = std::find(kWindowManageOperations.begin(), kWindowManageOperations.end(), operation);
    if (found == kWindowManageOperations.end())
        return makeError(ErrorKind::Refused, windowOperationRefusal(operation));
    return manageWindow(window, static_cast<std::size_t>(found - kWindowManageOperations.begin()), payload);
}

namespace {

// The option readers of decodeWebviewOptions: each leaves `target` as it is when the option is absent.
Result<void> readFlag(MessageFields const& fields, std::string_view name, bool& target) {
    // The reader gives an error for a wrong type, an empty inner optional for an absent field, or
    // the boolean; only the boolean writes target, so WindowSettings' defaults survive.
    auto value = fields.optionalBoolean(name);
    if (!value)
        return value.error();
    if (*value)
        target = **value;
    return {};
}

// Reads `options` directly: an absent or null field is skipped, a non-number is a type refusal,
// and NaN, infinity or, when `positive`, zero or less is a value refusal.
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

// True when the text before the first colon is a scheme: a letter, then letters, digits, '+', '-'
// or '.'. So "https:x" passes, while "index.html" (no colon) and "1a:b" (starts with a digit)
// fail.
bool hasScheme(std::string const& url) {
    std::size_t const colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

// The fields are read in a fixed order (label, url, title, userAgent, the numbers, then the
// flags), and the first bad one is returned, so a message with two bad fields reports only the
// earlier one.
Result<config::WindowSettings> decodeWebviewOptions(nlohmann::json const& options) {
    MessageFields const fields(options);
    config::WindowSettings settings;
    // Only label goes through the required-string reader; every other option is read with an
    // optional reader.
    auto label = fields.string("label");
    if (!label)
        return label.error();
    settings.label = std::move(*label);

    auto url = fields.optionalString("url");
    if (!url)
        return url.error();
    if (*url) {
        // A value with a scheme, such as "https:x", is kept as an external address; anything else,
        // such as "index.html" or "/app/page", is kept as a local path.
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
    // Assigned as read, absent included, unlike title and url, which keep their defaults when
    // absent.
    settings.userAgent = *userAgent;

    // Width and height go to locals first because settings.width and settings.height are not
    // optionals; value_or below keeps their defaults when the option is absent.
    std::optional<double> width, height;
    struct Number {
        std::string_view name;
        std::optional<double>* target;
        bool positive;
    };
    // `positive` is true for the sizes and their limits and false for x and y, so a window may be
    // placed at negative coordinates but never sized 0.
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
    // The first failing number ends decoding, and the partly filled settings are dropped with it.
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
        {"resizable", &settings.resizable},
        {"maximizable", &settings.maximizable},
        {"minimizable", &settings.minimizable},
        {"closable", &settings.closable},
        {"fullscreen", &settings.fullscreen},
        {"maximized", &settings.maximized},
        {"focus", &settings.focus},
        {"visible", &settings.visible},
        {"decorations", &settings.decorations},
        {"alwaysOnTop", &settings.alwaysOnTop},
        {"skipTaskbar", &settings.skipTaskbar},
        {"center", &settings.center},
        {"fileDropEnabled", &settings.fileDropEnabled},
    };
    // A flag of the wrong type ends decoding with the reader's error; an absent flag keeps its
    // WindowSettings default.
    for (Flag const& flag : flags) {
        if (auto read = readFlag(fields, flag.name, *flag.target); !read)
            return read.error();
    }
    return settings;
}

} // namespace host::modules
