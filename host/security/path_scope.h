// A compiled path scope: an allowed and a forbidden set of glob patterns, each behind its own lock, and
// the path check that the Fs operations and the asset protocol run for every path they touch.
#pragma once

#include "host/base/result.h"
#include "host/security/glob_pattern.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::security {

// The refusal of a path outside the scope; the path follows, as the caller gave it (after its base
// folder was joined in), never its canonical form.
inline constexpr std::string_view kScopeRefusalPrefix = "path not allowed on the configured scope: ";

// The refusal of a path with a ".." component, raised while a call is decoded.
inline constexpr std::string_view kParentComponentRefusal =
    "cannot traverse directory, rewrite the path without the use of `../`";

// Refuses (Refused, kParentComponentRefusal) a path text that has a ".." component anywhere, whether or
// not it would stay inside an allowed folder. "..." and "a..b" are ordinary names.
Result<void> refuseParentComponents(std::string_view path);

// The path rebuilt from its components: one '/' between components, no empty or "." components, no
// trailing separator; the root stays "/".
std::string rebuildPath(std::filesystem::path const& path);

class PathScope {
  public:
    // Compiles the (already variable-free) entries in order. For each allowed entry both its text and,
    // where one exists, its canonical form are added: the longest leading part without wildcards is
    // resolved to its canonical absolute form (it must exist) and the rest of the entry appended, so that
    // "$HOME/**" still admits the home folder's files when the home path runs through a symbolic link.
    // Refuses (InvalidInput, naming the entry) an entry that does not compile.
    static Result<PathScope> create(std::vector<std::string> const& allowed,
                                    std::vector<std::string> const& forbidden = {});

    // The path check. A path that exists (a dangling symbolic link included) is matched in its canonical
    // form, and a failing canonicalisation refuses it; a path that does not exist yet is matched as the
    // canonical form of its deepest existing ancestor with the missing components appended, so that a
    // new file below a symbolic link that leads outside the scope is refused too (a ".." among the
    // missing components refuses). Then the forbidden set refuses, and the allowed set admits. An empty
    // path and a path holding a NUL character are refused. Refuses with kScopeRefusalPrefix + the path
    // as given. Any thread.
    Result<void> check(std::filesystem::path const& path) const;

    // The check, answering the form that it matched: an absolute path without links in it (the
    // canonical form, or that of the deepest existing ancestor with the missing names appended). An
    // operation opens that form again without following links (openWithoutLinks), so a link swapped in
    // after the check makes the open fail instead of leading out of the scope. Any thread.
    Result<std::string> resolve(std::filesystem::path const& path) const;

    // An entry of a folder, for the operations that change the entry itself (remove, rename): the form
    // of the folder it is in, as resolve gives it, and its own name. A link is such an entry, not what it
    // leads to.
    struct Entry {
        std::string folder;
        std::string name;
        std::string form() const { return folder == "/" ? "/" + name : folder + "/" + name; }
    };
    // Checks the path as check does (so a link must lead inside the scope), then the entry's own place:
    // its folder's form with its name appended must be inside the scope too. The path's last component
    // names the entry; a path without one (the root) is refused. Refuses with kScopeRefusalPrefix + the
    // path as given. Any thread.
    Result<Entry> resolveEntry(std::filesystem::path const& path) const;

    // Grows the allowed set by dropped paths: a file (or anything but a folder) as that path alone; a
    // folder as itself and its direct entries, not recursively. Each is added in the form given and in
    // its canonical form, with wildcard characters of the names taken literally. A path that cannot be
    // added (relative, holding a NUL character, missing, not canonicalisable) is skipped. Returns the
    // paths that were added. Any thread.
    std::vector<std::filesystem::path> grow(std::span<std::filesystem::path const> dropped);

    // The allowed set's pattern texts, in order.
    std::vector<std::string> allowedPatterns() const;

  private:
    struct PatternSet {
        mutable std::mutex mutex;
        std::vector<GlobPattern> patterns;

        bool matchesAny(std::string_view path) const;
    };

    // Whether a form to match passes the forbidden set and then the allowed set.
    bool admits(std::string const& form) const;

    PathScope() : m_allowed(std::make_unique<PatternSet>()), m_forbidden(std::make_unique<PatternSet>()) {}

    // Held by pointer so that the scope can move while each set keeps its own lock.
    std::unique_ptr<PatternSet> m_allowed;
    std::unique_ptr<PatternSet> m_forbidden;
};

} // namespace host::security
