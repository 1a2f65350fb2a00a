// Decoding and running the Fs operations.
#include "host/modules/fs_module.h"

#include "host/modules/message_fields.h"
#include "host/modules/program_starter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace host::modules {

namespace fs = std::filesystem;

namespace {

Error refusal(std::string text) {
    return makeError(ErrorKind::InvalidInput, std::move(text));
}

Error failure(std::string_view what, fs::path const& path, std::error_code const& error) {
    return makeError(ErrorKind::Io,
                     "failed to " + std::string(what) + " `" + path.string() + "`: " + systemErrorText(error.value()));
}

Error failure(std::string_view what, fs::path const& path, int code) {
    return failure(what, path, std::error_code(code, std::system_category()));
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    auto const byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    while (i < text.size()) {
        unsigned char const lead = byte(i);
        std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (byte(i + k) & 0x3F);
        }
        constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Reads a path field, refuses ".." components, and joins the base folder in front.
Result<fs::path> decodePath(MessageFields const& fields, std::string_view field, std::optional<fs::path> const& base) {
    auto text = fields.string(field);
    if (!text)
        return text.error();
    if (auto checked = security::refuseParentComponents(*text); !checked)
        return checked.error();
    // An absolute path replaces the base folder, as joining does; the scope check still applies to it.
    return base ? *base / *text : fs::path(*text);
}

Result<std::optional<fs::path>> decodeBase(nlohmann::json const& options, security::PathVariables const& variables) {
    MessageFields const fields(options);
    auto name = fields.optionalString("baseDir");
    if (!name)
        return name.error();
    if (!*name)
        return std::optional<fs::path>();
    bool known = false;
    for (std::string_view const variable : security::kPathVariables)
        known = known || **name == variable;
    if (!known)
        return refusal(invalidValue("baseDir", "one of `$HOME`, `$APPDATA`, `$DOCUMENT`, `$DOWNLOAD`"));
    auto folder = variables.folderOf(**name);
    if (!folder)
        return makeError(ErrorKind::NotFound, "the folder of " + **name + " is not known");
    return std::optional<fs::path>(*folder);
}

Result<std::vector<unsigned char>> decodeContents(MessageFields const& fields) {
    auto value = fields.value("contents");
    if (!value)
        return value.error();
    nlohmann::json const& contents = **value;
    if (!contents.is_array())
        return refusal(invalidType("contents", "an array of byte numbers", contents));
    std::vector<unsigned char> bytes;
    bytes.reserve(contents.size());
    for (nlohmann::json const& item : contents) {
        if (!item.is_number_integer() || item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255)
            return refusal(invalidValue("contents", "an array of byte numbers from 0 to 255"));
        bytes.push_back(static_cast<unsigned char>(item.get<std::int64_t>()));
    }
    return bytes;
}

Result<std::string> readWhole(fs::path const& path) {
    int const descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return failure("read file", path, errno);
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t const count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            int const code = errno;
            ::close(descriptor);
            return failure("read file", path, code);
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return bytes;
}

Result<void> writeWhole(fs::path const& path, std::vector<unsigned char> const& bytes, bool append) {
    int const flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int const descriptor = ::open(path.c_str(), flags, 0666);
    if (descriptor < 0)
        return failure("write file", path, errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t const count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            int const code = errno;
            ::close(descriptor);
            return failure("write file", path, code);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::close(descriptor) != 0)
        return failure("write file", path, errno);
    return {};
}

// One entry per item of `folder`, sorted by name. Links are listed but never followed, so a recursive
// listing neither loops nor wanders out of the folder.
Result<nlohmann::json> listFolder(fs::path const& folder, bool recursive) {
    std::error_code error;
    fs::directory_iterator iterator(folder, error);
    if (error)
        return failure("read folder", folder, error);
    std::vector<fs::directory_entry> entries;
    for (; iterator != fs::directory_iterator(); iterator.increment(error)) {
        if (error)
            return failure("read folder", folder, error);
        entries.push_back(*iterator);
    }
    if (error)
        return failure("read folder", folder, error);
    std::sort(entries.begin(), entries.end(),
              [](fs::directory_entry const& a, fs::directory_entry const& b) { return a.path() < b.path(); });
    nlohmann::json list = nlohmann::json::array();
    for (fs::directory_entry const& entry : entries) {
        nlohmann::json item = nlohmann::json::object();
        std::string const path = entry.path().string();
        std::string const name = entry.path().filename().string();
        // A name that is not UTF-8 cannot travel as JSON text.
        bool const readable = isValidUtf8(path);
        item["path"] = readable ? nlohmann::json(path) : nlohmann::json(nullptr);
        item["name"] = readable ? nlohmann::json(name) : nlohmann::json(nullptr);
        std::error_code typeError;
        if (recursive && entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
            auto children = listFolder(entry.path(), true);
            if (!children)
                return children.error();
            item["children"] = std::move(*children);
        }
        list.push_back(std::move(item));
    }
    return list;
}

} // namespace

Result<FsRequest> decodeFsRequest(std::string const& operation, nlohmann::json const& message,
                                  security::PathVariables const& variables) {
    MessageFields const fields(message);
    auto options = fields.optionalObject("options");
    if (!options)
        return options.error();
    MessageFields const optionFields(*options);
    auto base = decodeBase(*options, variables);
    if (!base)
        return base.error();

    FsRequest request;
    request.operation = operation;
    bool const twoPaths = operation == "copyFile" || operation == "renameFile";
    auto path = decodePath(fields, twoPaths ? "source" : "path", *base);
    if (!path)
        return path.error();
    request.path = std::move(*path);
    if (twoPaths) {
        auto destination = decodePath(fields, "destination", *base);
        if (!destination)
            return destination.error();
        request.destination = std::move(*destination);
    }
    if (operation == "writeFile") {
        auto contents = decodeContents(fields);
        if (!contents)
            return contents.error();
        request.contents = std::move(*contents);
        auto append = optionFields.optionalBoolean("append");
        if (!append)
            return append.error();
        request.append = append->value_or(false);
    }
    if (operation == "readDir" || operation == "createDir" || operation == "removeDir") {
        auto recursive = optionFields.optionalBoolean("recursive");
        if (!recursive)
            return recursive.error();
        request.recursive = recursive->value_or(false);
    }
    return request;
}

Result<nlohmann::json> runFsRequest(FsRequest const& request, security::PathScope const& scope) {
    if (auto checked = scope.check(request.path); !checked)
        return checked.error();
    if (!request.destination.empty()) {
        if (auto checked = scope.check(request.destination); !checked)
            return checked.error();
    }
    std::string const& operation = request.operation;
    fs::path const& path = request.path;
    std::error_code error;

    if (operation == "readFile") {
        auto bytes = readWhole(path);
        if (!bytes)
            return bytes.error();
        nlohmann::json array = nlohmann::json::array();
        array.get_ref<nlohmann::json::array_t&>().reserve(bytes->size());
        for (char const c : *bytes)
            array.push_back(static_cast<unsigned char>(c));
        return array;
    }
    if (operation == "readTextFile") {
        auto bytes = readWhole(path);
        if (!bytes)
            return bytes.error();
        if (!isValidUtf8(*bytes))
            return makeError(ErrorKind::InvalidInput,
                             "failed to read file `" + path.string() + "`: not valid UTF-8 text");
        return nlohmann::json(std::move(*bytes));
    }
    if (operation == "writeFile") {
        if (auto written = writeWhole(path, request.contents, request.append); !written)
            return written.error();
        return nlohmann::json(nullptr);
    }
    if (operation == "readDir")
        return listFolder(path, request.recursive);
    if (operation == "copyFile") {
        fs::copy_file(path, request.destination, fs::copy_options::overwrite_existing, error);
        if (error)
            return failure("copy file", path, error);
        return nlohmann::json(nullptr);
    }
    if (operation == "renameFile") {
        fs::rename(path, request.destination, error);
        if (error)
            return failure("rename file", path, error);
        return nlohmann::json(nullptr);
    }
    if (operation == "createDir") {
        if (request.recursive) {
            fs::create_directories(path, error);
        } else if (!fs::create_directory(path, error) && !error) {
            // The standard call reports an existing folder as nothing done; a plain mkdir refuses it.
            error = std::make_error_code(std::errc::file_exists);
        }
        if (error)
            return failure("create folder", path, error);
        return nlohmann::json(nullptr);
    }
    if (operation == "removeDir") {
        fs::file_status const status = fs::symlink_status(path, error);
        if (error)
            return failure("remove folder", path, error);
        if (!fs::is_directory(status))
            return failure("remove folder", path, ENOTDIR);
        // remove_all removes links without following them, so nothing outside the folder goes.
        if (request.recursive)
            fs::remove_all(path, error);
        else
            fs::remove(path, error);
        if (error)
            return failure("remove folder", path, error);
        return nlohmann::json(nullptr);
    }
    if (operation == "removeFile") {
        fs::file_status const status = fs::symlink_status(path, error);
        if (error)
            return failure("remove file", path, error);
        if (fs::is_directory(status))
            return failure("remove file", path, EISDIR);
        fs::remove(path, error);
        if (error)
            return failure("remove file", path, error);
        return nlohmann::json(nullptr);
    }
    if (operation == "exists") {
        bool const found = fs::exists(path, error);
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            return failure("look up", path, error);
        return nlohmann::json(found);
    }
    return makeError(ErrorKind::InvalidInput, unknownOperation(operation, kFsOperations));
}

} // namespace host::modules
