// The decoder loop: input and output move through windows of 4096 bytes, and the output block starts at
// the compressed length and doubles with realloc, which glibc turns into a page remap for large blocks.
#include "host/assets/brotli_stream.h"

#include <algorithm>
#include <brotli/decode.h>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace host::assets {
namespace {

constexpr std::size_t kWindowBytes = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

struct BlockDeleter {
    void operator()(unsigned char* block) const { std::free(block); }
};

} // namespace

std::optional<MallocBuffer> decodeBrotliStream(std::span<unsigned char const> stream) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder)
        return std::nullopt;

    std::size_t capacity = std::max<std::size_t>(stream.size(), 1);
    std::unique_ptr<unsigned char, BlockDeleter> block(static_cast<unsigned char*>(std::malloc(capacity)));
    if (!block)
        return std::nullopt;
    std::size_t size = 0;
    std::size_t consumed = 0;

    for (;;) {
        if (size == capacity) {
            std::size_t const grown = capacity * 2;
            auto* moved = static_cast<unsigned char*>(std::realloc(block.get(), grown));
            if (moved == nullptr)
                return std::nullopt;
            static_cast<void>(block.release());
            block.reset(moved);
            capacity = grown;
        }

        std::size_t const inputWindow = std::min(kWindowBytes, stream.size() - consumed);
        std::size_t availableIn = inputWindow;
        uint8_t const* nextIn = stream.data() + consumed;
        std::size_t const outputWindow = std::min(kWindowBytes, capacity - size);
        std::size_t availableOut = outputWindow;
        uint8_t* nextOut = block.get() + size;

        BrotliDecoderResult const result =
            BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        consumed += inputWindow - availableIn;
        size += outputWindow - availableOut;

        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes after the end of the stream mean it is not the stream that was stored.
            if (consumed != stream.size())
                return std::nullopt;
            if (size < capacity && size > 0) {
                // Shrinking keeps the block in place (or remaps it), so this copies nothing.
                if (auto* fitted = static_cast<unsigned char*>(std::realloc(block.get(), size))) {
                    static_cast<void>(block.release());
                    block.reset(fitted);
                }
            }
            return MallocBuffer(block.release(), size);
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            if (consumed == stream.size())
                return std::nullopt; // cut short
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

} // namespace host::assets
