// The Dialog module's calls read into plain requests, and the answers of the file dialogs, so that the
// platform's dialogs only show what they are given and hand back what the user chose.
#pragma once

#include "host/base/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host::modules {

enum class MessageKind { Info, Warning, Error };

// "messageDialog", "askDialog" and "confirmDialog".
struct MessageDialogRequest {
    std::string message;
    std::optional<std::string> title; // absent: the dialog takes its window's title
    MessageKind kind = MessageKind::Info;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot: "png"
};

// "openDialog" and "saveDialog".
struct FileDialogRequest {
    std::optional<std::string> title;
    std::optional<std::filesystem::path> defaultPath;
    std::vector<FileFilter> filters;
    bool multiple = false;  // open only
    bool directory = false; // open only: choose folders
};

// Reads `message` (string), `title` and `type` ("info", "warning", "error"; absent: "info") of a
// message-like dialog call. Refuses a missing or ill-typed field with the decoder's texts, and an
// unknown type.
Result<MessageDialogRequest> decodeMessageDialog(nlohmann::json const& message);

// Reads the `options` object of a file dialog call (absent or null: no options). `defaultPath` must be
// a string, `filters` an array of {name, extensions}, `multiple` and `directory` booleans; the save
// dialog ignores the last two. Refuses ill-typed fields with the decoder's texts.
Result<FileDialogRequest> decodeFileDialog(nlohmann::json const& message);

// What an open or save dialog answers: null when nothing was chosen; with `multiple`, the array of the
// chosen paths; otherwise the first one. Paths are written as absolute paths.
nlohmann::json fileDialogAnswer(FileDialogRequest const& request, std::vector<std::filesystem::path> const& chosen);

} // namespace host::modules
