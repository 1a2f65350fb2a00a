// The Fs module: ten file operations, every path of a call inside the file-system scope. A call is
// decoded on the main thread (where a ".." component is refused) and run on a worker, where each path
// passes the scope's path check right before the work.
#pragma once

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

inline constexpr std::string_view kFsModule = "Fs";
inline constexpr std::array<std::string_view, 10> kFsOperations = {
    "readFile",  "readTextFile", "writeFile",  "readDir",    "copyFile",
    "createDir", "removeDir",    "removeFile", "renameFile", "exists"};

struct FsRequest {
    std::string operation;               // one of kFsOperations
    std::filesystem::path path;          // the path, or copyFile's and renameFile's source; base folder joined in
    std::filesystem::path destination;   // copyFile and renameFile
    std::vector<unsigned char> contents; // writeFile
    bool recursive = false;              // readDir, createDir, removeDir
    bool append = false;                 // writeFile
};

// Decodes the message of `operation` (already one of kFsOperations). Refuses with the decoder's texts
// (missing or ill-typed fields, a bad base folder name, contents that are not bytes) and with
// kParentComponentRefusal for a path with a ".." component. Main thread.
Result<FsRequest> decodeFsRequest(std::string const& operation, nlohmann::json const& message,
                                  security::PathVariables const& variables);

// Checks every path of `request` against `scope` (the source first), then does the work. Answers: the
// bytes as an array of numbers (readFile), the text (readTextFile), the folder entries (readDir),
// true or false (exists), null otherwise. Fails with the scope's refusal or with "failed to <what>
// `<path>`: <system message> (os error N)". Any thread.
Result<nlohmann::json> runFsRequest(FsRequest const& request, security::PathScope const& scope);

} // namespace host::modules
