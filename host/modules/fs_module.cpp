// Decoding and running the Fs operations.
#include "host/modules/fs_module.h"

#include "host/modules/message_fields.h"

#include "host/base/file_descriptor.h"
#include "host/base/system_error_text.h"
#include "host/base/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace host::modules {

namespace fs = std::filesystem;

namespace {

// Mistakes in what the page sent become InvalidInput refusals; system failures go through
// failure() as Io instead.
Error refusal(std::string text) {
    return makeError(ErrorKind::InvalidInput, std::move(text));
}

// Builds "failed to <what> `<path>`: " followed by the system's text for the code. For example,
// "read file" on "/tmp/a" with ENOENT gives "failed to read file `/tmp/a`: " and then the text for
// ENOENT.
Error failure(std::string_view what, fs::path const& path, std::error_code const& error) {
    return makeError(ErrorKind::Io,
                     "failed to " + std::string(what) + " `" + path.string() + "`: " + systemErrorText(error.value()));
}

// The errno form wraps the code in system_category, so both forms produce one text.
Error failure(std::string_view what, fs::path const& path, int code) {
    return failure(what, path, std::error_code(code, std::system_category()));
}

// Reads a path field, refuses ".." components, and joins the base folder in front.
Result<fs::path> decodePath(MessageFields const& fields, std::string_view field, std::optional<fs::path> const& base) {
    // The page's text is checked before joining, so the refusal concerns only what the page sent,
    // never the base folder in front of it.
    auto text = fields.string(field);
    if (!text)
        return text.error();
    if (auto checked = security::refuseParentComponents(*text); !checked)
        return checked.error();
    // An absolute path replaces the base folder, as joining does; the scope check still applies to it.
    return base ? *base / *text : fs::path(*text);
}

// An absent baseDir gives an empty optional, and paths are then used as given. A name outside
// kPathVariables is refused as InvalidInput. A known name whose folder PathVariables cannot supply
// is NotFound instead.
Result<std::optional<fs::path>> decodeBase(nlohmann::json const& options, security::PathVariables const& variables) {
    MessageFields const fields(options);
    auto name = fields.optionalString("baseDir");
    if (!name)
        return name.error();
    if (!*name)
        return std::optional<fs::path>();
    // The comparison is exact, so "$home" is not a known variable.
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

// Contents arrive as a JSON array of integers, one per byte: [72, 105] becomes the two bytes of
// "Hi". A float such as 1.0, a negative number or 256 refuses the whole array.
Result<std::vector<unsigned char>> decodeContents(MessageFields const& fields) {
    auto value = fields.value("contents");
    if (!value)
        return value.error();
    nlohmann::json const& contents = **value;
    if (!contents.is_array())
        return refusal(invalidType("contents", "an array of byte numbers", contents));
    std::vector<unsigned char> bytes;
    // Reserving by element count is exact, because each accepted item adds one byte.
    bytes.reserve(contents.size());
    for (nlohmann::json const& item : contents) {
        // is_number_integer is tested first, so get<std::int64_t> is only applied to integer
        // values.
        if (!item.is_number_integer() || item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255)
            return refusal(invalidValue("contents", "an array of byte numbers from 0 to 255"));
        bytes.push_back(static_cast<unsigned char>(item.get<std::int64_t>()));
    }
    return bytes;
}

// The refusal is the scope prefix followed directly by the path's native text, without quoting.
Error scopeRefusal(fs::path const& given) {
    return makeError(ErrorKind::Refused, std::string(security::kScopeRefusalPrefix) + given.native());
}

// A failing open: ELOOP means that a link stands where the scope check saw none (or swapped in since),
// which is the scope's refusal; anything else is the system's failure.
Error openFailure(std::string_view what, fs::path const& given, int code) {
    return code == ELOOP ? scopeRefusal(given) : failure(what, given, code);
}

// InvalidInput rather than Io, because the page named something that exists but is no regular
// file; fileTypeName gives the word for its type from the mode.
Error notRegular(std::string_view what, fs::path const& given, mode_t mode) {
    return makeError(ErrorKind::InvalidInput, "failed to " + std::string(what) + " `" + given.string() +
                                                  "`: not a regular file (a " + fileTypeName(mode) + ")");
}

// Splits a checked form into its folder and its last name.
std::pair<std::string, std::string> splitForm(std::string const& form) {
    // "/home/u/a.txt" splits into "/home/u" and "a.txt", and "/a" into "/" and "a" (slash at 0). A
    // form ending in "/" gives an empty name.
    std::size_t const slash = form.rfind('/');
    return {slash == 0 ? std::string("/") : form.substr(0, slash), form.substr(slash + 1)};
}

// The descriptor and the status openRegularAt fills in, so callers read size, mode, device and
// inode of the very file they opened.
struct OpenedFile {
    UniqueFd fd;
    struct stat status {};
};

// Opens the regular file at the checked form `form` for `flags`, or refuses (`given` names it).
Result<OpenedFile> openRegularFile(std::string_view what, fs::path const& given, std::string const& form, int flags,
                                   mode_t mode = 0) {
    // An empty last name means the form ends in "/", which is reported as EISDIR.
    auto const [folderForm, name] = splitForm(form);
    if (name.empty())
        return failure(what, given, EISDIR);
    // The folder is opened first and the last name opened relative to that descriptor, so the file
    // reached is the one inside the folder actually opened.
    UniqueFd const folder = openWithoutLinks(folderForm, O_PATH | O_DIRECTORY);
    if (!folder)
        return openFailure(what, given, errno);
    OpenedFile opened;
    opened.fd = openRegularAt(folder.get(), name, flags, opened.status, mode);
    if (!opened.fd) {
        int const code = errno;
        // EINVAL is taken to mean the name exists but is not a regular file, and the mode
        // openRegularAt stored in `status` names its type in the message.
        if (code == EINVAL)
            return notRegular(what, given, opened.status.st_mode);
        return openFailure(what, given, code);
    }
    return opened;
}

// A regular file reports its size; a kernel file reports 0 and then produces bytes, perhaps without end.
Result<void> refuseUnknownSize(std::string_view what, fs::path const& given, OpenedFile const& file) {
    // A nonzero size is taken as it is; only a reported size of 0 costs a probe read.
    if (file.status.st_size != 0)
        return {};
    char probe[64]; // some kernel files answer only reads of whole 8-byte records
    // pread at offset 0 leaves the descriptor's position where it was, so the copy that follows
    // still reads from the start.
    ssize_t const count = ::pread(file.fd.get(), probe, sizeof probe, 0);
    if (count < 0)
        return failure(what, given, errno);
    // Bytes behind a reported size of 0 mean the length cannot be bounded; copyWhole copies
    // exactly the reported size, so it would otherwise write an empty file.
    if (count > 0)
        return makeError(ErrorKind::InvalidInput, "failed to " + std::string(what) + " `" + given.string() +
                                                      "`: the file reports a size of 0 but is not empty, so its "
                                                      "size is not known (a kernel file)");
    return {};
}

// resolve turns the page's path into the checked form or refuses it. readRegularFile then reads at
// most kMaxFsReadBytes and reports an errno, a refusal kind or the bytes.
Result<MallocBuffer> readBytes(fs::path const& given, security::PathScope const& scope) {
    auto form = scope.resolve(given);
    if (!form)
        return form.error();
    // `error` holds an errno when opening or reading failed; it is looked at before `refusal`.
    BoundedRead read = readRegularFile(*form, kMaxFsReadBytes);
    if (read.error)
        return openFailure("read file", given, read.error);
    std::string const start = "failed to read file `" + given.string() + "`: ";
    switch (read.refusal) {
    case ReadRefusal::None:
        return std::move(read.bytes);
    case ReadRefusal::NotRegular:
        return notRegular("read file", given, read.mode);
    case ReadRefusal::TooLarge:
        return makeError(ErrorKind::InvalidInput, start + "the file has " + std::to_string(read.size) +
                                                      " bytes, more than " + std::string(kReadLimitText));
    case ReadRefusal::UnknownSize:
        return makeError(ErrorKind::InvalidInput,
                         start + "the file reports a size of 0 but is not empty, so its size is not known (a kernel file)");
    }
    // Reached only if `refusal` holds a value outside the enumerators handled above.
    return failure("read file", given, EINVAL);
}

// Loops because write may take fewer bytes than asked, and EINTR retries. With 25 bytes and a
// first write of 10, the next call writes 15 bytes starting at offset 10.
Result<void> writeAll(int fd, unsigned char const* data, std::size_t size, std::string_view what,
                      fs::path const& given) {
    std::size_t written = 0;
    while (written < size) {
        ssize_t const count = ::write(fd, data + written, size - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failure(what, given, errno);
        written += static_cast<std::size_t>(count);
    }
    return {};
}

// The file is created with mode 0666 (before the umask) through openRegularFile, so a link or a
// non-regular file is refused before any byte changes. With append, O_APPEND puts every write at
// the end and nothing is truncated.
Result<void> writeWhole(fs::path const& given, std::string const& form, std::vector<unsigned char> const& bytes,
                        bool append) {
    auto file = openRegularFile("write file", given, form, O_WRONLY | O_CREAT | (append ? O_APPEND : 0), 0666);
    if (!file)
        return file.error();
    // Emptied only once it is known to be a regular file (O_TRUNC would act before that).
    if (!append && ::ftruncate(file->fd.get(), 0) != 0)
        return failure("write file", given, errno);
    if (auto written = writeAll(file->fd.get(), bytes.data(), bytes.size(), "write file", given); !written)
        return written;
    // The close is checked too, since some write errors are only reported when the descriptor is
    // closed.
    if (!file->fd.close())
        return failure("write file", given, errno);
    return {};
}

// The source is opened and its size checked before the destination is created, so a refused source
// leaves no new file behind. A newly created destination takes the source's permission bits
// (masked with 07777).
Result<void> copyWhole(fs::path const& source, std::string const& sourceForm, fs::path const& destination,
                       std::string const& destinationForm) {
    auto from = openRegularFile("copy file", source, sourceForm, O_RDONLY);
    if (!from)
        return from.error();
    if (auto known = refuseUnknownSize("copy file", source, *from); !known)
        return known;
    auto to = openRegularFile("copy file", destination, destinationForm, O_WRONLY | O_CREAT,
                              from->status.st_mode & 07777);
    if (!to)
        return to.error();
    // Same device and inode means both paths name one file; truncating it would wipe the source,
    // so the copy is refused with EEXIST before ftruncate.
    if (to->status.st_dev == from->status.st_dev && to->status.st_ino == from->status.st_ino)
        return failure("copy file", source, EEXIST);
    if (::ftruncate(to->fd.get(), 0) != 0)
        return failure("copy file", destination, errno);
    // As many bytes as the source reported when it was opened, however it changes meanwhile.
    auto left = static_cast<std::uint64_t>(from->status.st_size);
    // The buffer is the file's size but at most 1 MiB. A 300-byte source gets 300 bytes; a 5 MiB
    // source reuses 1 MiB five times. A zero-size source gets an empty buffer and the loop never
    // runs.
    std::vector<unsigned char> buffer(std::min<std::uint64_t>(left, 1 << 20));
    while (left > 0) {
        ssize_t const count = ::read(from->fd.get(), buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failure("copy file", source, errno);
        // End of file before `left` reaches zero means the source shrank; the copy ends with what
        // was read.
        if (count == 0)
            break;
        if (auto written = writeAll(to->fd.get(), buffer.data(), static_cast<std::size_t>(count), "copy file",
                                    destination);
            !written)
            return written;
        left -= static_cast<std::uint64_t>(count);
    }
    if (!to->fd.close())
        return failure("copy file", destination, errno);
    return {};
}

// The names in the folder `folder` (without "." and ".."), sorted; fails with errno.
Result<std::vector<std::string>> namesIn(int folder, int& code) {
    // "." is reopened on a descriptor of its own because fdopendir takes over the one it is given,
    // while `folder` stays the caller's. On failure, `code` holds the errno and the error text is
    // empty.
    UniqueFd own(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own) {
        code = errno;
        return makeError(ErrorKind::Io, "");
    }
    // The stream takes the descriptor over once it is made.
    struct CloseFolder {
        void operator()(DIR* stream) const { ::closedir(stream); }
    };
    std::unique_ptr<DIR, CloseFolder> const directory(::fdopendir(own.get()));
    if (!directory) {
        code = errno;
        return makeError(ErrorKind::Io, "");
    }
    // Released only once fdopendir has succeeded; until then UniqueFd still owns the descriptor.
    own.release();
    std::vector<std::string> names;
    while (true) {
        // errno is cleared before each readdir: a null return means either the end or an error,
        // and only errno tells which.
        errno = 0;
        dirent const* entry = ::readdir(directory.get());
        if (!entry)
            break;
        std::string_view const name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    code = errno;
    if (code != 0)
        return makeError(ErrorKind::Io, "");
    // std::sort orders names by their bytes, so a listing comes out in the same order every time.
    std::sort(names.begin(), names.end());
    return names;
}

// One entry per item of the folder open as `folder` (its path as the page gave it: `shown`), sorted by
// name. Links are listed but never followed, so a recursive listing neither loops nor wanders out.
Result<nlohmann::json> listFolder(int folder, fs::path const& shown, bool recursive, fs::path const& given) {
    // Failing to read the names is reported under `given`, the page's top path; a subfolder that
    // cannot be opened is reported under its own shown path.
    int code = 0;
    auto names = namesIn(folder, code);
    if (!names)
        return failure("read folder", given, code);
    nlohmann::json list = nlohmann::json::array();
    for (std::string const& name : *names) {
        nlohmann::json item = nlohmann::json::object();
        fs::path const path = shown / name;
        // A name that is not UTF-8 cannot travel as JSON text.
        bool const readable = isValidUtf8(path.native());
        // A non-UTF-8 name is still listed, with null path and name, so the entry count matches
        // the folder.
        item["path"] = readable ? nlohmann::json(path.native()) : nlohmann::json(nullptr);
        item["name"] = readable ? nlohmann::json(name) : nlohmann::json(nullptr);
        struct stat status {};
        // The stat does not follow links, so a link to a folder gets no children. Without
        // `recursive`, nothing is stat'ed and no entry has "children".
        if (recursive && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
            UniqueFd const child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child)
                return failure("read folder", path, errno);
            // The child's shown path is the prefix of its entries: shown "docs" and name "a" give
            // children such as "docs/a/b".
            auto children = listFolder(child.get(), path, true, given);
            if (!children)
                return children.error();
            item["children"] = std::move(*children);
        }
        list.push_back(std::move(item));
    }
    return list;
}

// Creates every missing folder of the checked form `form`, walking it from the root without following
// a link. An existing folder is fine; a link or a file in the way fails.
Result<void> createFolders(fs::path const& given, std::string const& form) {
    // The walk starts at "/"; relative_path drops the root, so the components are the names below
    // it.
    UniqueFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return failure("create folder", given, errno);
    for (fs::path const& component : fs::path(form).relative_path()) {
        std::string const name = component.native();
        if (name.empty() || name == ".")
            continue;
        // EEXIST is accepted for anything already there, including a file; a file then makes the
        // O_DIRECTORY open below fail.
        if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
            return failure("create folder", given, errno);
        // Should this open yield the link itself rather than fail, the fstat below sees a link and
        // refuses.
        UniqueFd next(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            return openFailure("create folder", given, errno);
        struct stat status {};
        if (::fstat(next.get(), &status) != 0)
            return failure("create folder", given, errno);
        if (S_ISLNK(status.st_mode))
            return scopeRefusal(given);
        // The next component is made inside the folder just opened.
        folder = std::move(next);
    }
    return {};
}

// Removes everything inside the folder open as `folder`, through descriptors only: a link is removed
// as a link, and a folder is entered only when it is no link. Returns 0 or the errno.
int removeContents(int folder) {
    // Depth first: each subfolder is emptied, then removed. Names that vanish meanwhile (ENOENT)
    // are skipped. The first other error stops the removal and is returned, leaving the remaining
    // entries in place.
    int code = 0;
    auto names = namesIn(folder, code);
    if (!names)
        return code;
    for (std::string const& name : *names) {
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return errno;
        }
        if (S_ISDIR(status.st_mode)) {
            UniqueFd const child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child) {
                if (int const inner = removeContents(child.get()); inner != 0)
                    return inner;
                if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                    return errno;
                continue;
            }
            // ELOOP or ENOTDIR from the O_NOFOLLOW open means the name is no longer a folder.
            if (errno != ELOOP && errno != ENOTDIR)
                return errno;
            // Swapped for a link or a file meanwhile: removed as what it is now.
        }
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            return errno;
    }
    return 0;
}

// The checked entry (its folder's form and last name), that folder opened without links, and the
// entry's own status, not following a link. `exists` false means only that the name is absent
// (ENOENT).
struct OpenedEntry {
    security::PathScope::Entry entry;
    UniqueFd folder;
    struct stat status {};
    bool exists = false;
};

// Checks `given` as an entry of its folder and opens that folder without following links.
Result<OpenedEntry> openEntry(std::string_view what, fs::path const& given, security::PathScope const& scope) {
    // resolveEntry checks the path as an entry of its folder, so the last name may itself be a
    // link or missing; callers decide with `status` and `exists`.
    auto entry = scope.resolveEntry(given);
    if (!entry)
        return entry.error();
    OpenedEntry opened{std::move(*entry), UniqueFd(), {}, false};
    opened.folder = openWithoutLinks(opened.entry.folder, O_PATH | O_DIRECTORY);
    if (!opened.folder)
        return openFailure(what, given, errno);
    if (::fstatat(opened.folder.get(), opened.entry.name.c_str(), &opened.status, AT_SYMLINK_NOFOLLOW) == 0)
        opened.exists = true;
    else if (errno != ENOENT)
        return failure(what, given, errno);
    return opened;
}

} // namespace

// The options are read first, so a bad baseDir is refused before any path field. CopyFile and
// RenameFile read "source" and "destination", every other operation "path". Contents and append
// are read only for WriteFile, recursive only for ReadDir, CreateDir and RemoveDir; other fields
// are ignored.
Result<FsRequest> decodeFsRequest(FsOperation operation, nlohmann::json const& message,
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
    bool const twoPaths = operation == FsOperation::CopyFile || operation == FsOperation::RenameFile;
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
    if (operation == FsOperation::WriteFile) {
        auto contents = decodeContents(fields);
        if (!contents)
            return contents.error();
        request.contents = std::move(*contents);
        auto append = optionFields.optionalBoolean("append");
        if (!append)
            return append.error();
        request.append = append->value_or(false);
    }
    if (operation == FsOperation::ReadDir || operation == FsOperation::CreateDir ||
        operation == FsOperation::RemoveDir) {
        auto recursive = optionFields.optionalBoolean("recursive");
        if (!recursive)
            return recursive.error();
        request.recursive = recursive->value_or(false);
    }
    return request;
}

// Every branch resolves or checks its paths against `scope` before acting on the file system.
Result<FsAnswer> runFsRequest(FsRequest const& request, security::PathScope const& scope) {
    fs::path const& path = request.path;
    // An answer made of a JSON value alone, with an empty byte buffer.
    auto const answer = [](nlohmann::json value) { return FsAnswer{std::move(value), MallocBuffer(), false}; };

    switch (request.operation) {
    case FsOperation::ReadFile: {
        auto bytes = readBytes(path, scope);
        if (!bytes)
            return bytes.error();
        // The bytes travel in the buffer, not in the JSON value; ReadFile and ReadTextFile differ
        // only in the flags after it (true here; false, true for text).
        return FsAnswer{nlohmann::json(), std::move(*bytes), true};
    }
    case FsOperation::ReadTextFile: {
        auto bytes = readBytes(path, scope);
        if (!bytes)
            return bytes.error();
        // Checked here once; the reply escapes the bytes as they are, without a copy into a string.
        if (!isValidUtf8(std::string_view(reinterpret_cast<char const*>(bytes->data()), bytes->size())))
            return makeError(ErrorKind::InvalidInput,
                             "failed to read file `" + path.string() + "`: not valid UTF-8 text");
        return FsAnswer{nlohmann::json(), std::move(*bytes), false, true};
    }
    case FsOperation::CopyFile: {
        // Both paths are resolved before either file is opened, so a destination outside the scope
        // refuses without touching the source.
        auto source = scope.resolve(path);
        if (!source)
            return source.error();
        auto destination = scope.resolve(request.destination);
        if (!destination)
            return destination.error();
        if (auto copied = copyWhole(path, *source, request.destination, *destination); !copied)
            return copied.error();
        return answer(nullptr);
    }
    case FsOperation::RenameFile: {
        // Both entries go through the scope before anything else; a missing source is reported
        // only after the destination has passed too.
        auto source = openEntry("rename file", path, scope);
        if (!source)
            return source.error();
        auto destination = openEntry("rename file", request.destination, scope);
        if (!destination)
            return destination.error();
        if (!source->exists)
            return failure("rename file", path, ENOENT);
        if (S_ISLNK(source->status.st_mode)) {
            // A link moves as it is, its target text unchanged; a relative one then leads somewhere
            // else, and that place must be inside the scope as well.
            std::string target(4096, '\0');
            ssize_t const length = ::readlinkat(source->folder.get(), source->entry.name.c_str(), target.data(),
                                                target.size());
            if (length < 0)
                return failure("rename file", path, errno);
            target.resize(static_cast<std::size_t>(length));
            // A relative target is read against the destination's folder, where the link will
            // live. Target "notes.txt" moved into "/home/u/docs" leads to
            // "/home/u/docs/notes.txt", which must exist and pass scope.check.
            fs::path const leadsTo = target.starts_with('/') ? fs::path(target)
                                                             : fs::path(destination->entry.folder) / target;
            // It must still lead to something there: a dangling link could be neither used nor removed.
            std::error_code missing;
            if (target.empty() || !fs::exists(leadsTo, missing) || !scope.check(leadsTo))
                return scopeRefusal(request.destination);
        }
        // renameat works from the two opened folders by name, so neither path is looked up again
        // from the root; an existing destination is replaced as rename does.
        if (::renameat(source->folder.get(), source->entry.name.c_str(), destination->folder.get(),
                       destination->entry.name.c_str()) != 0)
            return failure("rename file", path, errno);
        return answer(nullptr);
    }
    case FsOperation::WriteFile: {
        auto form = scope.resolve(path);
        if (!form)
            return form.error();
        if (auto written = writeWhole(path, *form, request.contents, request.append); !written)
            return written.error();
        return answer(nullptr);
    }
    case FsOperation::ReadDir: {
        auto form = scope.resolve(path);
        if (!form)
            return form.error();
        // The page's path is passed both as the shown prefix of the entries and as the path named
        // in failures.
        UniqueFd const folder = openWithoutLinks(*form, O_RDONLY | O_DIRECTORY);
        if (!folder)
            return openFailure("read folder", path, errno);
        auto list = listFolder(folder.get(), path, request.recursive, path);
        if (!list)
            return list.error();
        return answer(std::move(*list));
    }
    case FsOperation::CreateDir: {
        auto form = scope.resolve(path);
        if (!form)
            return form.error();
        // Recursive creation walks from the root and accepts existing folders. Otherwise only the
        // last name is made, and an existing one fails with mkdirat's EEXIST.
        if (request.recursive) {
            if (auto created = createFolders(path, *form); !created)
                return created.error();
            return answer(nullptr);
        }
        auto const [folderForm, name] = splitForm(*form);
        // An empty last name (a form ending in "/") is answered as already existing.
        if (name.empty())
            return failure("create folder", path, EEXIST);
        UniqueFd const folder = openWithoutLinks(folderForm, O_PATH | O_DIRECTORY);
        if (!folder)
            return openFailure("create folder", path, errno);
        if (::mkdirat(folder.get(), name.c_str(), 0777) != 0)
            return failure("create folder", path, errno);
        return answer(nullptr);
    }
    case FsOperation::RemoveDir: {
        auto entry = openEntry("remove folder", path, scope);
        if (!entry)
            return entry.error();
        if (!entry->exists)
            return failure("remove folder", path, ENOENT);
        // The status was taken without following links, so a link to a folder fails here with
        // ENOTDIR and is never emptied.
        if (!S_ISDIR(entry->status.st_mode))
            return failure("remove folder", path, ENOTDIR);
        char const* name = entry->entry.name.c_str();
        if (request.recursive) {
            // O_NOFOLLOW: if the folder was swapped for a link after the check, the open fails
            // rather than emptying what the link leads to.
            UniqueFd const folder(::openat(entry->folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder)
                return openFailure("remove folder", path, errno);
            if (int const code = removeContents(folder.get()); code != 0)
                return failure("remove folder", path, code);
        }
        // Without `recursive`, unlinkat fails for a non-empty folder, and the system's error is
        // reported.
        if (::unlinkat(entry->folder.get(), name, AT_REMOVEDIR) != 0)
            return failure("remove folder", path, errno);
        return answer(nullptr);
    }
    case FsOperation::RemoveFile: {
        auto entry = openEntry("remove file", path, scope);
        if (!entry)
            return entry.error();
        if (!entry->exists)
            return failure("remove file", path, ENOENT);
        // Only folders are refused; a link, socket or other entry is unlinked as an entry, a link
        // without its target.
        if (S_ISDIR(entry->status.st_mode))
            return failure("remove file", path, EISDIR);
        if (::unlinkat(entry->folder.get(), entry->entry.name.c_str(), 0) != 0)
            return failure("remove file", path, errno);
        return answer(nullptr);
    }
    case FsOperation::Exists: {
        auto form = scope.resolve(path);
        if (!form)
            return form.error();
        // ENOENT or ENOTDIR answer false. Any other errno, ELOOP included, goes to openFailure,
        // which turns ELOOP into the scope's refusal.
        UniqueFd const found = openWithoutLinks(*form, O_PATH);
        if (found)
            return answer(true);
        if (errno == ENOENT || errno == ENOTDIR)
            return answer(false);
        return openFailure("look up", path, errno);
    }
    }
    // Not reached: every operation has its branch above (the compiler checks that).
    return makeError(ErrorKind::InvalidInput, unknownOperation("", kFsOperations));
}

} // namespace host::modules
