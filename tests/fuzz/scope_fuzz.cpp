// Fuzzes the glob matcher and the path check. The first input byte picks the mode; the rest is split
// at the first NUL into a pattern and a path (glob mode) or is a path below a small fixed tree with a
// link that leads out of the allowed folder (check mode). Both must never crash, and:
// - a literal pattern matches its own text, and "**" matches everything;
// - a path the check admits resolves (itself, or its deepest existing ancestor) inside the allowed folder.
#include "host/security/glob_pattern.h"
#include "host/security/path_scope.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using host::security::GlobPattern;
using host::security::PathScope;

struct Tree {
    fs::path root;
    fs::path allowed;
    PathScope* scope = nullptr;

    Tree() {
        std::string pattern = (fs::temp_directory_path() / "kelsor-fuzz-XXXXXX").string();
        root = fs::canonical(::mkdtemp(pattern.data()));
        allowed = root / "allowed";
        fs::create_directories(allowed / "sub");
        fs::create_directories(root / "outside");
        std::ofstream(allowed / "a.txt") << "a";
        std::ofstream(root / "outside/secret") << "s";
        fs::create_symlink(root / "outside", allowed / "link");
        fs::create_symlink(root / "outside/secret", allowed / "file-link");
        fs::create_symlink(allowed / "a.txt", allowed / "inner-link");
        static auto created = PathScope::create({GlobPattern::escape(allowed.string()) + "/**"});
        scope = &created.value();
        // libFuzzer ends the run with exit(), so the tree is removed then.
        static fs::path const toRemove = root;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(toRemove, ignored);
        });
    }
};

bool inside(fs::path const& path, fs::path const& folder) {
    std::string const text = path.string();
    std::string const base = folder.string();
    return text == base ||
           (text.size() > base.size() && text.compare(0, base.size(), base) == 0 && text[base.size()] == '/');
}

void checkMode(std::string_view relative) {
    static Tree tree;
    fs::path const path = tree.root.string() + "/" + std::string(relative);
    if (!tree.scope->check(path))
        return;
    if (relative.find('\0') != std::string_view::npos)
        std::abort(); // a NUL must always be refused
    std::error_code error;
    fs::path existing = path;
    while (fs::symlink_status(existing, error).type() == fs::file_type::not_found && existing.has_relative_path())
        existing = existing.parent_path();
    fs::path const canonical = fs::canonical(existing, error);
    if (error || !inside(canonical, tree.allowed))
        std::abort();
}

void globMode(std::string_view input) {
    std::size_t const split = input.find('\0');
    std::string_view const patternText = input.substr(0, split);
    std::string_view const path = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    if (auto pattern = GlobPattern::compile(patternText))
        (void)pattern->matches(path);
    if (!GlobPattern::literal(path).matches(path))
        std::abort();
    if (!GlobPattern::literal(patternText).matches(patternText))
        std::abort();
    static GlobPattern const everything = GlobPattern::compile("**").value();
    if (!everything.matches(path))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    std::string_view const input(reinterpret_cast<char const*>(data) + 1, size - 1);
    if (data[0] & 1)
        checkMode(input);
    else
        globMode(input);
    return 0;
}
