/*
 * Unpacks a whole Yaz0 buffer in one call into memory the caller must release with std::free; a
 * null result stands for bad input, no memory or a failed decode, and then *out_size is left as it
 * was.
 */
#include "assets/program_images.h"

#include "static/szs/szs.h"

#include <cstdlib>

void* yaz0_decode_alloc(const void* src, uint32_t src_size, uint32_t* out_size) {
    if (src == nullptr || src_size < szs::kHeaderSize || szs::kind_of(src, src_size) != szs::Kind::yaz0) return nullptr;
    const uint32_t expanded = szs::decoded_size_of(src, src_size);
    // An empty result still asks for one byte, since malloc(0) may return null and would read as a
    // failure.
    auto* out = static_cast<uint8_t*>(std::malloc(expanded == 0 ? 1 : expanded));
    if (out == nullptr) return nullptr;
    szs::Yaz0Decoder decoder;
    decoder.start(src, src_size, 0, expanded, false);
    decoder.set_output(out, expanded);
    const auto* in = static_cast<const uint8_t*>(src) + szs::kHeaderSize;
    if (decoder.run(in, static_cast<const uint8_t*>(src) + src_size, true) != szs::Status::ok ||
        decoder.delivered() != expanded) {
        std::free(out);
        return nullptr;
    }
    if (out_size) *out_size = expanded;
    return out;
}
