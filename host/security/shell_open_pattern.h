// The shell-open pattern: the one gate for every address that the host opens outside itself (Shell
// "open" and the "open_url" command). It admits an address that begins with "mailto:", "tel:", "http://"
// or "https://" (lower case), then at least one Unicode word character, then at least one more
// character that is not a line feed; anything may follow.
//
//     auto pattern = ShellOpenPattern::compile();  // once, at start
//     if (!pattern->admits(address)) refuse();
#pragma once

#include "host/base/result.h"

#include <memory>
#include <string_view>

namespace host::security {

class ShellOpenPattern {
  public:
    static constexpr std::string_view kPatternText = "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";

    // Compiles kPatternText with ICU, whose \w is the Unicode word class (letters, marks, decimal digits,
    // connector punctuation, join controls), in UNIX_LINES mode so that '.' excludes only the line feed.
    // Fails (InvalidInput) with ICU's message when it does not compile.
    static Result<ShellOpenPattern> compile();

    // Searches the pattern in `address` (UTF-8; ill-formed bytes read as U+FFFD) with an unanchored find,
    // never a whole-text match: the leading '^' ties it to the start and there is no end anchor, so a
    // line feed later in the address is admitted. An address holding a NUL character is never admitted:
    // every opener hands the address on as a C string, which would end at the NUL and open something
    // the pattern never saw. Any thread: each call uses a matcher of its own.
    bool admits(std::string_view address) const;

  private:
    struct Compiled;
    explicit ShellOpenPattern(std::shared_ptr<Compiled const> compiled) : m_compiled(std::move(compiled)) {}

    // Shared and immutable: ICU patterns are safe to use from several threads at once.
    std::shared_ptr<Compiled const> m_compiled;
};

} // namespace host::security
