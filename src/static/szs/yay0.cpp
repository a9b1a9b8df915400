#include <memory>

#include "framework/bytes/byte_order.h"
#include "static/szs/szs.h"

namespace szs {
namespace {

using nimbrel::bytes::load_be16;
using nimbrel::bytes::load_be32;

} // namespace

Result decode_yay0(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip) {
    if (src_size < kHeaderSize || kind_of(src, src_size) != Kind::yay0) return {Status::bad_header, 0};
    const auto* base = static_cast<const uint8_t*>(src);
    size_t link = load_be32(base + 8);
    size_t bytes = load_be32(base + 12);
    if (link < kHeaderSize || bytes < kHeaderSize || link > src_size || bytes > src_size)
        return {Status::bad_header, 0};

    auto output = std::make_unique<detail::Output>();
    output->start(load_be32(base + 4), skip, out_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(out_size),
                  false);
    output->set(static_cast<uint8_t*>(out), out_size);
    const auto result = [&](Status s) { return Result{s, output->delivered()}; };

    size_t mask_at = kHeaderSize;
    uint32_t mask = 0;
    uint32_t bits = 0;
    while (!output->done()) {
        if (bits == 0) {
            if (src_size - mask_at < 4 || mask_at > src_size) return result(Status::source_overrun);
            mask = load_be32(base + mask_at);
            mask_at += 4;
            bits = 32;
        }
        if (mask & 0x80000000u) {
            if (bytes >= src_size) return result(Status::source_overrun);
            output->put(base[bytes++]);
        } else {
            if (src_size - link < 2) return result(Status::source_overrun);
            const uint32_t v = load_be16(base + link);
            link += 2;
            const uint32_t distance = (v & 0xFFF) + 1;
            uint32_t count = v >> 12;
            if (count == 0) {
                if (bytes >= src_size) return result(Status::source_overrun);
                count = base[bytes++] + 18u;
            } else {
                count += 2;
            }
            if (distance > output->pos()) return result(Status::reference_before_start);
            if (count > output->decoded_size() - output->pos()) return result(Status::count_past_end);
            output->copy(distance, count);
        }
        mask <<= 1;
        --bits;
    }
    return result(Status::ok);
}

} // namespace szs
