// Writing the generated asset table: a C++ file with the keys, stream sizes, decoded sizes and script
// hashes, an
// assembler file that pulls the streams and icon pixels into read-only data with ".incbin", and a header
// declaring the accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host::embed {

struct TableKey {
    std::string key;
    std::size_t stream; // index into TableData::streams
};

struct TableBlob {
    std::filesystem::path file;
    std::size_t size;
};

// A stored Brotli stream and the size of the content it decodes to, which lets serving decode straight
// into a buffer of that size.
struct TableStream {
    TableBlob blob;
    std::size_t decodedSize;
};

struct TableIcon {
    TableBlob pixels;
    std::uint32_t width;
    std::uint32_t height;
};

struct TableData {
    std::vector<TableKey> keys; // sorted by key bytes, distinct
    std::vector<TableStream> streams;
    std::vector<std::string> scriptHashes;
    TableIcon windowIcon;
    TableIcon trayIcon;
};

struct TableNames {
    std::string cppNamespace;  // namespace of the accessors, e.g. "host::assets"
    std::string symbolPrefix;  // prefix of the assembler symbols, unique per table
    std::string headerInclude; // how the C++ file includes the generated header
    std::string publicHeader;  // a hand-written header with the same declarations, or empty
};

struct TableSources {
    std::string header;
    std::string cpp;
    std::string assembly;
};

// Returns the three generated files for `data`. The assembler file names each blob by its path, which
// holds the blob's content hash, so any change of a blob changes the file and reassembles it.
[[nodiscard]] TableSources tableSources(TableData const& data, TableNames const& names);

} // namespace host::embed
