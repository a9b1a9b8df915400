/*
 * Unpacks a Yay0 block, whose mask words, two-byte back-references and single bytes are read
 * through three separate cursors. A set mask bit takes one byte from the byte cursor; a clear bit
 * takes a back-reference, which may also draw its length from the byte cursor. decode_yay0 checks
 * the header and both offsets, then uses the direct loop when nothing is skipped and
 * detail::Output otherwise. Both loops end when the output is complete, even if source remains,
 * and failures carry the count of bytes delivered so far.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/bytes/byte_order.h"
#include "static/szs/fast_copy.h"
#include "static/szs/szs.h"

namespace szs {
namespace {

using nimbrel::bytes::load_be16;
using nimbrel::bytes::load_be32;

// The whole block into one destination, no skip: the same items and checks as the general
// path below, with back-references moved in words.
Result decode_yay0_direct(const uint8_t* base, size_t src_size, size_t link, size_t bytes, uint8_t* out,
                          uint32_t total) {
    uint8_t* o = out;
    uint8_t* const o_end = out + total;
    const auto fail = [&](Status s) { return Result{s, static_cast<size_t>(o - out)}; };
    size_t mask_at = kHeaderSize;
    while (o < o_end) {
        // mask_at moves on only after four bytes were found here, so it stays within src_size and
        // the subtraction does not wrap.
        if (src_size - mask_at < 4 || mask_at > src_size) return fail(Status::source_overrun);
        uint32_t mask = load_be32(base + mask_at);
        mask_at += 4;
        for (int item = 0; item < 32 && o < o_end; ++item, mask <<= 1) {
            // Eight set bits at the top mean eight literals in a row, moved at once if source and
            // output both have eight bytes left. Near either end the single-item path below takes
            // over with its own checks.
            if ((mask & 0xFF000000u) == 0xFF000000u && item <= 24 && src_size - bytes >= 8 && bytes <= src_size &&
                o_end - o >= 8) {
                std::memcpy(o, base + bytes, 8);
                o += 8;
                bytes += 8;
                // The loop header adds the eighth step to both item and mask, hence seven here.
                item += 7;
                mask <<= 7;
                continue;
            }
            if (mask & 0x80000000u) {
                if (bytes >= src_size) return fail(Status::source_overrun);
                *o++ = base[bytes++];
                continue;
            }
            if (src_size - link < 2) return fail(Status::source_overrun);
            const uint32_t v = uint32_t{base[link]} << 8 | base[link + 1];
            link += 2;
            const uint32_t distance = (v & 0xFFF) + 1;
            uint32_t count = v >> 12;
            // The top four bits hold the length: 0x3005 gives count 5 at distance 6. Zero means a
            // longer match whose length comes from the byte cursor, so an extra byte of 2 gives
            // 20.
            if (count == 0) {
                if (bytes >= src_size) return fail(Status::source_overrun);
                count = base[bytes++] + 18u;
            } else {
                count += 2;
            }
            const auto pos = static_cast<uint32_t>(o - out);
            if (distance > pos) return fail(Status::reference_before_start);
            // Cut to the bytes left: the output ends at or before the decoded size.
            const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(o_end - o));
            detail::copy_match(o, distance, n, o_end);
            o += n;
        }
    }
    return {Status::ok, total};
}

} // namespace

Result decode_yay0(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip) {
    if (src_size < kHeaderSize || kind_of(src, src_size) != Kind::yay0) return {Status::bad_header, 0};
    const auto* base = static_cast<const uint8_t*>(src);
    size_t link = load_be32(base + 8);
    size_t bytes = load_be32(base + 12);
    // An offset equal to src_size passes, since a cursor with nothing to read is harmless until an
    // item needs it; the loops check before each read.
    if (link < kHeaderSize || bytes < kHeaderSize || link > src_size || bytes > src_size)
        return {Status::bad_header, 0};
    if (skip == 0) {
        const uint32_t decoded = load_be32(base + 4);
        const auto total = static_cast<uint32_t>(std::min<size_t>(decoded, out_size));
        return decode_yay0_direct(base, src_size, link, bytes, static_cast<uint8_t*>(out), total);
    }

    auto output = std::make_unique<detail::Output>();
    // Clamped before the cast, which would otherwise turn an out_size of exactly 4 GiB into 0.
    output->start(load_be32(base + 4), skip, out_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(out_size),
                  false);
    output->set(static_cast<uint8_t*>(out), out_size);
    const auto result = [&](Status s) { return Result{s, output->delivered()}; };

    size_t mask_at = kHeaderSize;
    uint32_t mask = 0;
    uint32_t bits = 0;
    while (!output->done()) {
        // Refilled only when another item is needed, so output ending on a word's last bit does
        // not demand a further mask word.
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
            output->copy(distance, count); // cut where the output ends
        }
        mask <<= 1;
        --bits;
    }
    return result(Status::ok);
}

} // namespace szs
