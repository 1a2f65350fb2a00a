// Lookup and decoding of the asset table: a sorted array searched by key bytes, decoded on each request
// into a buffer of the entry's recorded size.
#include "host/assets/asset_table.h"

#include "host/assets/brotli_stream.h"

#include <algorithm>
#include <utility>

namespace host::assets {
namespace {

// std::string_view compares through char_traits<char>, which orders bytes as unsigned char like memcmp.
bool keyLess(AssetEntry const& entry, std::string_view key) {
    return entry.key < key;
}

void sortByKey(std::vector<AssetEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](AssetEntry const& a, AssetEntry const& b) { return a.key < b.key; });
}

} // namespace

AssetTable AssetTable::overReadOnlyData(std::span<AssetEntry const> entries,
                                        std::span<std::string_view const> scriptHashes) {
    AssetTable table;
    // Copies the caller's entries, which point into process-lifetime data, then sorts them; unlike
    // create, no duplicate check is made here.
    table.m_entries.assign(entries.begin(), entries.end());
    sortByKey(table.m_entries);
    table.m_scriptHashes.assign(scriptHashes.begin(), scriptHashes.end());
    return table;
}

Result<AssetTable> AssetTable::create(std::vector<StoredAsset> assets, std::vector<std::string> scriptHashes,
                                      PageHashes pageHashes) {
    AssetTable table;
    // Every entry built below views a key and stream inside *owned, so that vector must not be
    // resized or changed after this loop.
    auto owned = std::make_unique<std::vector<StoredAsset>>(std::move(assets));
    table.m_entries.reserve(owned->size());
    for (auto const& asset : *owned)
        table.m_entries.push_back(AssetEntry{asset.key, asset.stream, decodedSizeOf(asset.stream).value_or(0)});
    sortByKey(table.m_entries);
    // Sorting puts equal keys next to each other, so one adjacent pass finds any duplicate: "/b",
    // "/a", "/a" sorts to "/a", "/a", "/b".
    auto const twice = std::adjacent_find(table.m_entries.begin(), table.m_entries.end(),
                                          [](AssetEntry const& a, AssetEntry const& b) { return a.key == b.key; });
    // Returning here drops `owned`, so no entry's views outlive their storage.
    if (twice != table.m_entries.end())
        return makeError(ErrorKind::InvalidInput, std::string(kDuplicateAssetKeyText) + std::string(twice->key));
    table.m_owned = std::move(owned);
    table.m_scriptHashes = std::move(scriptHashes);
    table.m_pageHashes = std::move(pageHashes);
    return table;
}

AssetEntry const* AssetTable::find(std::string_view key) const {
    // Binary search with keyLess, valid only because every constructor sorts m_entries by the same
    // byte order.
    auto const found = std::lower_bound(m_entries.begin(), m_entries.end(), key, keyLess);
    // lower_bound yields the first key not below `key`, which may differ: looking up "/a" among
    // "/ab", "/b" lands on "/ab".
    if (found == m_entries.end() || found->key != key)
        return nullptr;
    return &*found;
}

std::optional<MallocBuffer> AssetTable::get(std::string_view key) const {
    AssetEntry const* entry = find(key);
    if (entry == nullptr)
        return std::nullopt;
    return decodeBrotliStream(entry->stream, entry->decodedSize);
}

std::vector<CspHash> AssetTable::cspHashes(std::string_view htmlKey) const {
    std::vector<CspHash> hashes;
    hashes.reserve(m_scriptHashes.size());
    // Shared script hashes come first, then the page's own; an unknown htmlKey yields only the
    // shared ones, and duplicates are kept.
    for (auto const& value : m_scriptHashes)
        hashes.push_back(CspHash{CspHashKind::Script, value});
    if (auto const page = m_pageHashes.find(htmlKey); page != m_pageHashes.end()) {
        for (auto const& value : page->second)
            hashes.push_back(CspHash{CspHashKind::Script, value});
    }
    return hashes;
}

} // namespace host::assets
