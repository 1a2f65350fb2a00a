// The embedded front end: a read-only map from key ("/index.html") to one stored Brotli stream, with the
// content-security-policy hashes of its scripts. Usage:
//
//     AssetTable const& table = embeddedAssetTable();
//     if (auto page = table.get("/index.html")) show(page->data(), page->size());
#pragma once

#include "host/base/malloc_buffer.h"
#include "host/base/result.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::assets {

// One key, its stored (still compressed) bytes and the number of bytes they decode to. Keys that share a
// stream point at the same bytes.
struct AssetEntry {
    std::string_view key;
    std::span<unsigned char const> stream;
    std::size_t decodedSize;
};

// An entry of a table built in memory (test fixtures), owned by the table; its decoded size is measured
// when the table is built.
struct StoredAsset {
    std::string key;
    std::vector<unsigned char> stream;
};

enum class CspHashKind { Script, Style };

// A content-security-policy source expression such as "'sha256-…='", marked with what it admits.
struct CspHash {
    CspHashKind kind;
    std::string value;

    friend bool operator==(CspHash const&, CspHash const&) = default;
};

// HTML key -> the hashes of that page's own inline scripts.
using PageHashes = std::map<std::string, std::vector<std::string>, std::less<>>;

inline constexpr std::string_view kDuplicateAssetKeyText = "asset key given twice: ";

class AssetTable {
  public:
    // Wraps data that lives as long as the process (the generated read-only data). The entries need not
    // be sorted; their keys must be distinct and their decoded sizes right, which the generator guarantees.
    static AssetTable overReadOnlyData(std::span<AssetEntry const> entries,
                                       std::span<std::string_view const> scriptHashes);

    // Builds a table that owns its entries, decoding each stream once to learn its size (a stream that
    // does not decode stays in the table and is never served); refuses (InvalidInput) a key given twice.
    static Result<AssetTable> create(std::vector<StoredAsset> assets, std::vector<std::string> scriptHashes = {},
                                     PageHashes pageHashes = {});

    AssetTable(AssetTable&&) noexcept = default;
    AssetTable& operator=(AssetTable&&) noexcept = default;
    AssetTable(AssetTable const&) = delete;
    AssetTable& operator=(AssetTable const&) = delete;

    // Returns the decoded bytes of the entry whose key equals `key` byte for byte, in a buffer of exactly
    // their size; nothing when there is none or when its stream does not decode to its recorded size.
    // Decodes afresh on every call (there is no cache). Any thread.
    [[nodiscard]] std::optional<MallocBuffer> get(std::string_view key) const;

    // Returns the entry whose key equals `key`, without decoding it, or null. A binary search.
    [[nodiscard]] AssetEntry const* find(std::string_view key) const;

    // Returns every key with its stored bytes, in ascending byte order of the keys.
    [[nodiscard]] std::span<AssetEntry const> entries() const { return m_entries; }

    // Returns the script hashes (one per ".js" key, in ascending key order), followed by the hashes that
    // the page `htmlKey` holds of its own.
    [[nodiscard]] std::vector<CspHash> cspHashes(std::string_view htmlKey) const;

  private:
    AssetTable() = default;

    std::vector<AssetEntry> m_entries;
    std::vector<std::string> m_scriptHashes;
    PageHashes m_pageHashes;
    // Keys and streams of a table built in memory; the entries above point into it. Held behind a pointer
    // so that moving the table moves no string that an entry views.
    std::unique_ptr<std::vector<StoredAsset> const> m_owned;
};

} // namespace host::assets
