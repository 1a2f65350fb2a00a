// Reading Dialog calls and writing the file dialogs' answers.
#include "host/modules/dialog_requests.h"

#include "host/modules/message_fields.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <utility>

namespace host::modules {

namespace {

// Maps the page's `type` text to a MessageKind by exact comparison, so "Info" or "WARNING" is
// refused by decodeMessageDialog.
constexpr std::array<std::pair<std::string_view, MessageKind>, 3> kMessageKinds = {
    {{"info", MessageKind::Info}, {"warning", MessageKind::Warning}, {"error", MessageKind::Error}}};

// An absent or null `filters` gives an empty list, not a refusal. Otherwise the first bad element
// ends the read with InvalidInput and drops every filter read so far: a non-array, a non-object
// item, a missing or non-string name, or bad extensions.
Result<std::vector<FileFilter>> readFilters(nlohmann::json const& options) {
    std::vector<FileFilter> filters;
    auto const found = options.find("filters");
    if (found == options.end() || found->is_null())
        return filters;
    constexpr char kExpected[] = "an array of {name, extensions}";
    if (!found->is_array())
        return makeError(ErrorKind::InvalidInput, invalidType("filters", kExpected, *found));
    for (nlohmann::json const& item : *found) {
        if (!item.is_object())
            return makeError(ErrorKind::InvalidInput, invalidType("filters", kExpected, item));
        MessageFields const fields(item);
        auto name = fields.string("name");
        if (!name)
            return name.error();
        // The result refers to the field's JSON rather than holding a copy, hence the double
        // dereference below; a missing field is refused by MessageFields itself.
        auto extensions = fields.value("extensions");
        if (!extensions)
            return extensions.error();
        FileFilter filter{std::move(*name), {}};
        if (!(*extensions)->is_array())
            return makeError(ErrorKind::InvalidInput, invalidType("extensions", "an array of strings", **extensions));
        for (nlohmann::json const& extension : **extensions) {
            if (!extension.is_string())
                return makeError(ErrorKind::InvalidInput, invalidType("extensions", "an array of strings", extension));
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

} // namespace

Result<MessageDialogRequest> decodeMessageDialog(nlohmann::json const& message) {
    MessageFields const fields(message);
    auto text = fields.string("message");
    if (!text)
        return text.error();
    auto title = fields.optionalString("title");
    if (!title)
        return title.error();
    auto type = fields.optionalString("type");
    if (!type)
        return type.error();
    // The kind starts as Info, so an absent `type` keeps that kind.
    MessageDialogRequest request{std::move(*text), std::move(*title), MessageKind::Info};
    if (*type) {
        auto const known = std::find_if(kMessageKinds.begin(), kMessageKinds.end(),
                                        [&](auto const& kind) { return kind.first == **type; });
        if (known == kMessageKinds.end())
            return makeError(ErrorKind::InvalidInput, invalidValue("type", "one of `info`, `warning`, `error`"));
        request.kind = known->second;
    }
    return request;
}

Result<FileDialogRequest> decodeFileDialog(nlohmann::json const& message) {
    // Every later field is read from this `options` object, not from the call message; readFilters
    // is handed the same object and looks up `filters` in it itself.
    auto options = MessageFields(message).optionalObject("options");
    if (!options)
        return options.error();
    MessageFields const fields(*options);
    FileDialogRequest request;
    auto title = fields.optionalString("title");
    if (!title)
        return title.error();
    request.title = std::move(*title);
    auto defaultPath = fields.optionalString("defaultPath");
    if (!defaultPath)
        return defaultPath.error();
    // An empty defaultPath string is treated like an absent one, so `request.defaultPath` stays
    // unset.
    if (*defaultPath && !(*defaultPath)->empty())
        request.defaultPath = std::filesystem::path(**defaultPath);
    auto filters = readFilters(*options);
    if (!filters)
        return filters.error();
    request.filters = std::move(*filters);
    auto multiple = fields.optionalBoolean("multiple");
    if (!multiple)
        return multiple.error();
    // An absent boolean falls back to false; a present non-boolean was refused by the line above.
    request.multiple = multiple->value_or(false);
    auto directory = fields.optionalBoolean("directory");
    if (!directory)
        return directory.error();
    request.directory = directory->value_or(false);
    return request;
}

nlohmann::json fileDialogAnswer(FileDialogRequest const& request, std::vector<std::filesystem::path> const& chosen) {
    if (chosen.empty())
        return nullptr;
    // A path that std::filesystem::absolute cannot make absolute (error set) is kept as given.
    // Either way lexically_normal drops "." and "name/.." pieces, so "/home/u/./docs/../a.txt" is
    // answered as "/home/u/a.txt".
    auto const absolute = [](std::filesystem::path const& path) {
        std::error_code error;
        std::filesystem::path made = std::filesystem::absolute(path, error);
        return (error ? path : made).lexically_normal().string();
    };
    // Without `multiple`, only the first chosen path is answered, even when the platform handed
    // back several.
    if (!request.multiple)
        return absolute(chosen.front());
    nlohmann::json paths = nlohmann::json::array();
    for (std::filesystem::path const& path : chosen)
        paths.push_back(absolute(path));
    return paths;
}

} // namespace host::modules
