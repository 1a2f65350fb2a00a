// The Fs module: ten file operations, every path of a call inside the file-system scope. A call is
// decoded on the main thread (where a ".." component is refused) and run on a worker, where each path
// passes the scope's path check right before the work. The work opens the checked form of the path
// again without following any link and does everything through that descriptor (the *at calls), so a
// link swapped in after the check ends in a refusal, never in a file outside the scope.
#pragma once

#include "host/base/malloc_buffer.h"
#include "host/base/result.h"
#include "host/security/path_scope.h"
#include "host/security/path_variables.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host::modules {

// The operations, as the page names them and as the router reads them (readOperation), in one order.
enum class FsOperation {
    ReadFile,
    ReadTextFile,
    WriteFile,
    ReadDir,
    CopyFile,
    CreateDir,
    RemoveDir,
    RemoveFile,
    RenameFile,
    Exists
};
inline constexpr std::array<std::string_view, 10> kFsOperations = {
    "readFile",  "readTextFile", "writeFile",  "readDir",    "copyFile",
    "createDir", "removeDir",    "removeFile", "renameFile", "exists"};

struct FsRequest {
    FsOperation operation = FsOperation::Exists;
    std::filesystem::path path;          // the path, or copyFile's and renameFile's source; base folder joined in
    std::filesystem::path destination;   // copyFile and renameFile
    std::vector<unsigned char> contents; // writeFile
    bool recursive = false;              // readDir, createDir, removeDir
    bool append = false;                 // writeFile
};

// The most that one readFile or readTextFile reads: 128 MiB. A larger file is refused with
// kReadLimitText in its text, so the reply (about 3.6 bytes of text per byte read) stays bounded.
inline constexpr std::uint64_t kMaxFsReadBytes = std::uint64_t{128} << 20;
inline constexpr std::string_view kReadLimitText = "the limit of 134217728 bytes (128 MiB) for one read";

// What an operation answers: readFile's bytes, which the reply writes straight out as an array of
// numbers; readTextFile's bytes, already checked as UTF-8, which the reply writes straight out as a
// string; or a JSON value for every other operation.
struct FsAnswer {
    nlohmann::json value;
    MallocBuffer bytes;
    bool isBytes = false;
    bool isText = false;
};

// Decodes the message of `operation`. Refuses with the decoder's texts (missing or ill-typed fields, a
// bad base folder name, contents that are not bytes) and with kParentComponentRefusal for a path with a
// ".." component. Main thread.
Result<FsRequest> decodeFsRequest(FsOperation operation, nlohmann::json const& message,
                                  security::PathVariables const& variables);

// Checks every path of `request` against `scope` (the source first), then does the work. Answers: the
// bytes (readFile), the text (readTextFile), the folder entries (readDir), true or false (exists), null
// otherwise. Fails with the scope's refusal (also when a link stands where the check saw none) or with
// "failed to <what> `<path>`: <reason>", the reason being the system's message and "(os error N)", or
// a refusal of a file that is not a regular one, is larger than kMaxFsReadBytes, or reports a size of 0
// but is not empty. Reads only regular files and never blocks on a FIFO. Any thread.
Result<FsAnswer> runFsRequest(FsRequest const& request, security::PathScope const& scope);

} // namespace host::modules
