// The decoder: the whole stream and the whole output block go to libbrotli in one call, as its one-shot
// decoder does, so the only costs beside decoding are one allocation and the first touch of its pages.
#include "host/assets/brotli_stream.h"

#include <brotli/decode.h>
#include <cstdlib>
#include <memory>

namespace host::assets {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

Decoder makeDecoder() {
    return Decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
}

} // namespace

std::optional<MallocBuffer> decodeBrotliStream(std::span<unsigned char const> stream, std::size_t decodedSize) {
    Decoder decoder = makeDecoder();
    if (!decoder)
        return std::nullopt;
    // malloc(0) may give null; one byte keeps "no memory" apart from "empty".
    MallocBuffer block(std::malloc(decodedSize == 0 ? 1 : decodedSize), decodedSize);
    if (block.data() == nullptr)
        return std::nullopt;

    std::size_t availableIn = stream.size();
    uint8_t const* nextIn = stream.data();
    std::size_t availableOut = decodedSize;
    uint8_t* nextOut = block.data();
    BrotliDecoderResult const result =
        BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    // Anything but the whole stream filling the whole block means it is not the content that was stored:
    // bytes after its end, a stream cut short, or content longer (NEEDS_MORE_OUTPUT) or shorter than that.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0 || availableOut != 0)
        return std::nullopt;
    return block;
}

std::optional<std::size_t> decodedSizeOf(std::span<unsigned char const> stream) {
    Decoder decoder = makeDecoder();
    if (!decoder)
        return std::nullopt;
    unsigned char window[16384];
    std::size_t availableIn = stream.size();
    uint8_t const* nextIn = stream.data();
    std::size_t total = 0;
    for (;;) {
        std::size_t availableOut = sizeof window;
        uint8_t* nextOut = window;
        BrotliDecoderResult const result =
            BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        total += sizeof window - availableOut;
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return availableIn == 0 ? std::optional<std::size_t>(total) : std::nullopt;
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            return std::nullopt; // an error, or cut short (all input read, more needed)
    }
}

} // namespace host::assets
