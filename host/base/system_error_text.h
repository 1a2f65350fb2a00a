// The text of a failed system call as every error of the host tells it: the system's message, then the
// error's number.
//
//     systemErrorText(ENOENT)                 // "No such file or directory (os error 2)"
//     systemErrorText(gerror->message, code)  // a library's message with the code it gave
#pragma once

#include <string>
#include <string_view>

namespace host {

// The system's message for `code` (errno), then " (os error <code>)".
std::string systemErrorText(int code);

// `message` without trailing white space, then " (os error <code>)": for a message that came with its
// code from elsewhere than the system's table.
std::string systemErrorText(std::string_view message, int code);

} // namespace host
