// Compiling path scopes, checking paths against them and growing them by dropped files.
#include "host/security/path_scope.h"

#include <algorithm>
#include <system_error>

namespace host::security {

namespace fs = std::filesystem;

namespace {

bool hasWildcard(std::string_view component) {
    // These are the three characters that GlobPattern gives a meaning to.
    return component.find_first_of("*?[") != std::string_view::npos;
}

// The canonical form of an entry, or an empty text when it has none (or it equals the entry).
std::string canonicalFormOf(std::string const& entry) {
    // Only an absolute leading part can be resolved: a relative one would depend on the current folder.
    if (entry.empty() || entry.front() != '/')
        return {};
    std::size_t prefixEnd = 0; // the literal leading part is entry[0, prefixEnd)
    std::size_t position = 1;
    while (true) {
        std::size_t const slash = entry.find('/', position);
        std::string_view const component =
            std::string_view(entry).substr(position, slash == std::string::npos ? std::string::npos : slash - position);
        if (hasWildcard(component))
            break;
        prefixEnd = slash == std::string::npos ? entry.size() : slash;
        if (slash == std::string::npos)
            break;
        position = slash + 1;
    }
    std::string const prefix = prefixEnd == 0 ? std::string("/") : entry.substr(0, prefixEnd);
    std::error_code error;
    fs::path const canonical = fs::canonical(prefix, error);
    // A prefix that does not exist has no canonical form, so only the entry's own text is
    // compiled.
    if (error)
        return {};
    // The canonical path is escaped so that wildcard characters in real names stay literal.
    std::string form = GlobPattern::escape(rebuildPath(canonical));
    std::string_view rest = std::string_view(entry).substr(prefixEnd);
    // Without this, a root prefix followed by "/rest" would give "//rest".
    if (form == "/" && !rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    form.append(rest);
    return form == entry ? std::string() : form;
}

// What the check matches: the canonical form of the path or of its deepest existing ancestor, with the
// missing components appended. Fails when the form cannot be found safely.
Result<std::string> formToMatch(fs::path const& path) {
    std::error_code error;
    fs::path existing = path;
    // A relative path is joined to the current folder before any test, so the form matched is
    // always absolute.
    if (existing.is_relative()) {
        fs::path const current = fs::current_path(error);
        if (error)
            return makeError(ErrorKind::Refused, error.message());
        existing = current / existing;
    }
    std::vector<fs::path> missing;
    while (true) {
        // symlink_status, not status: a dangling link exists, and writing through it would create its
        // target wherever it points, so it must go through canonicalisation (which refuses it).
        fs::file_status const status = fs::symlink_status(existing, error);
        // symlink_status reports not_found together with an error for a missing path, so the error
        // only refuses for other types.
        if (status.type() != fs::file_type::not_found) {
            if (error)
                return makeError(ErrorKind::Refused, error.message());
            break;
        }
        // Reaching the root without finding an existing ancestor refuses.
        if (!existing.has_relative_path())
            return makeError(ErrorKind::Refused, "no existing ancestor");
        missing.push_back(existing.filename());
        existing = existing.parent_path();
    }
    fs::path resolved = fs::canonical(existing, error);
    if (error)
        return makeError(ErrorKind::Refused, error.message());
    // Missing names were collected deepest first, so they are appended in reverse. A ".." cannot
    // be resolved below a folder that does not exist, and "." or an empty name (from a trailing
    // '/') adds nothing.
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        if (*name == "..")
            return makeError(ErrorKind::Refused, "parent component below a missing folder");
        if (name->empty() || *name == ".")
            continue;
        resolved /= *name;
    }
    return rebuildPath(resolved);
}

} // namespace

Result<void> refuseParentComponents(std::string_view path) {
    std::size_t start = 0;
    // `<=` makes the last component, even an empty one after a trailing '/', get tested; "a/.." is
    // refused, "a/..." is not.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return makeError(ErrorKind::Refused, std::string(kParentComponentRefusal));
        start = end + 1;
    }
    return {};
}

std::string rebuildPath(fs::path const& path) {
    std::string const& text = path.native();
    std::string rebuilt;
    rebuilt.reserve(text.size());
    // Example: "//a/./b/" becomes "/a/b", "/" stays "/", and "./a" becomes "a".
    bool const absolute = !text.empty() && text.front() == '/';
    if (absolute)
        rebuilt.push_back('/');
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view const component = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        // A '/' goes before each component except the first one after the root.
        if (!rebuilt.empty() && rebuilt.back() != '/')
            rebuilt.push_back('/');
        rebuilt.append(component);
    }
    return rebuilt;
}

bool PathScope::PatternSet::matchesAny(std::string_view path) const {
    // grow may append to the set from another thread, so every read takes the lock.
    std::lock_guard lock(mutex);
    return std::any_of(patterns.begin(), patterns.end(), [&](GlobPattern const& p) { return p.matches(path); });
}

Result<PathScope> PathScope::create(std::vector<std::string> const& allowed,
                                    std::vector<std::string> const& forbidden) {
    PathScope scope;
    auto add = [](PatternSet& set, std::string const& text) -> Result<void> {
        auto pattern = GlobPattern::compile(text);
        if (!pattern)
            return makeError(ErrorKind::InvalidInput, "scope entry cannot be compiled: " + pattern.error().text);
        set.patterns.push_back(std::move(*pattern));
        return {};
    };
    // Both lists go through the same steps, so a forbidden entry gets its canonical form added as
    // well.
    for (auto const* list : {&allowed, &forbidden}) {
        PatternSet& set = list == &allowed ? *scope.m_allowed : *scope.m_forbidden;
        for (std::string const& entry : *list) {
            if (auto added = add(set, entry); !added)
                return added.error();
            // The canonical form is added after the entry's own text; an empty result means there
            // is none, or it equals the entry.
            if (std::string const canonical = canonicalFormOf(entry); !canonical.empty()) {
                if (auto added = add(set, canonical); !added)
                    return added.error();
            }
        }
    }
    return scope;
}

Result<void> PathScope::check(fs::path const& path) const {
    auto resolved = resolve(path);
    if (!resolved)
        return resolved.error();
    return {};
}

Result<std::string> PathScope::resolve(fs::path const& path) const {
    std::string const& given = path.native();
    auto const refusal = [&] { return makeError(ErrorKind::Refused, std::string(kScopeRefusalPrefix) + given); };
    // The system calls behind the check and behind the operation read a path only up to a NUL, so a
    // path holding one would be matched in one form and used in another.
    if (given.empty() || given.find('\0') != std::string::npos)
        return refusal();
    auto form = formToMatch(path);
    if (!form)
        return refusal();
    if (!admits(*form))
        return refusal();
    return std::move(*form);
}

Result<PathScope::Entry> PathScope::resolveEntry(fs::path const& path) const {
    std::string const& given = path.native();
    auto const refusal = [&] { return makeError(ErrorKind::Refused, std::string(kScopeRefusalPrefix) + given); };
    if (auto checked = check(path); !checked)
        return checked.error();
    std::error_code error;
    // The absolute path is built without resolving links, so the last name stays the entry itself
    // even when it is a link.
    fs::path absolute = path.is_relative() ? fs::current_path(error) / path : path;
    if (error)
        return refusal();
    fs::path const rebuilt(rebuildPath(absolute));
    std::string name = rebuilt.filename().string();
    // The root rebuilds to "/", whose file name is empty, so it is refused here, as is a final
    // "..".
    if (name.empty() || name == "..")
        return refusal();
    // The folder gets the same form that resolve would give it.
    auto folder = formToMatch(rebuilt.parent_path());
    if (!folder)
        return refusal();
    Entry entry{std::move(*folder), std::move(name)};
    // Example: "/data/link" leading to "/data/x" passes check on "/data/x", and "/data/link"
    // itself must also be admitted.
    if (!admits(entry.form()))
        return refusal();
    return entry;
}

bool PathScope::admits(std::string const& form) const {
    // The forbidden set is consulted first, so a forbidden match wins over any allowed one.
    return !m_forbidden->matchesAny(form) && m_allowed->matchesAny(form);
}

std::vector<fs::path> PathScope::grow(std::span<fs::path const> dropped) {
    std::vector<fs::path> added;
    for (fs::path const& path : dropped) {
        std::string const& text = path.native();
        if (!path.is_absolute() || text.find('\0') != std::string::npos)
            continue;
        std::error_code error;
        // status follows links, so a dangling link is skipped and a link to a folder counts as a
        // folder.
        fs::file_status const status = fs::status(path, error);
        if (error || !fs::exists(status))
            continue;
        fs::path const canonical = fs::canonical(path, error);
        if (error)
            continue;
        bool const folder = fs::is_directory(status);
        std::vector<GlobPattern> patterns;
        // The form as given comes first, then the canonical one.
        for (std::string const& form : {rebuildPath(path), rebuildPath(canonical)}) {
            // A literal pattern's text is the escaped form, so a canonical form equal to the given
            // one is not added twice.
            if (!patterns.empty() && patterns.front().text() == GlobPattern::escape(form))
                continue;
            patterns.push_back(GlobPattern::literal(form));
            if (folder) {
                std::string const entries = GlobPattern::escape(form) + (form == "/" ? "*" : "/*");
                patterns.push_back(std::move(GlobPattern::compile(entries).value())); // escaped + "/*" compiles
            }
        }
        {
            // The patterns are compiled before the lock is taken, so it is held only while they
            // are appended.
            std::lock_guard lock(m_allowed->mutex);
            for (GlobPattern& pattern : patterns)
                m_allowed->patterns.push_back(std::move(pattern));
        }
        added.push_back(path);
    }
    return added;
}

std::vector<std::string> PathScope::allowedPatterns() const {
    std::lock_guard lock(m_allowed->mutex);
    // Texts are copied under the lock, so the result does not change when grow later appends.
    std::vector<std::string> texts;
    for (GlobPattern const& pattern : m_allowed->patterns)
        texts.push_back(pattern.text());
    return texts;
}

} // namespace host::security
