/*
 * Unpacks Yaz0 data, where a code byte announces eight items, highest bit first: a set bit is a
 * literal, a clear bit a back-reference of two or three bytes. decode_yaz0 handles a whole block,
 * through the direct loop when nothing is skipped and otherwise through a Yaz0Decoder. The decoder
 * can also be fed in pieces: call start, then set_output, then run, again with more input or fresh
 * output as its status asks. Between calls its members hold the unfinished group and the
 * unfinished match.
 */
#include <algorithm>
#include <bit>
#include <memory>

#include "static/szs/fast_copy.h"
#include "static/szs/szs.h"

namespace szs {
namespace {

// The whole block into one destination, no skip: the same items and checks as the streaming
// decoder, with literal groups and back-references moved in words.
Result decode_yaz0_direct(const uint8_t* in, const uint8_t* in_end, uint8_t* out, uint32_t total) {
    uint8_t* o = out;
    uint8_t* const o_end = out + total;
    const auto fail = [&](Status s) { return Result{s, static_cast<size_t>(o - out)}; };
    // Far from both ends a group's eight items need no bound checks: the input holds the 25
    // bytes a group takes at most and 8 more for a literal run's word move; the output has room
    // for eight of the longest matches and a word's overshoot, so no count runs past the
    // decoded size either.
    constexpr ptrdiff_t kGroupInput = 1 + 8 * 3 + 8;
    constexpr ptrdiff_t kGroupOutput = 8 * kMaxCount + 32;
    while (o < o_end) {
        if (in_end - in >= kGroupInput && o_end - o >= kGroupOutput) {
            uint32_t code = *in++;
            if (code == 0xFF) {
                // Groups of eight literals; a second one right behind moves with it.
                std::memcpy(o, in, 8);
                // A second full group needs 17 more bytes after the first code byte, well inside
                // kGroupInput, so this peek and the move need no check of their own.
                if (in[8] == 0xFF) {
                    std::memcpy(o + 8, in + 9, 8);
                    o += 16;
                    in += 17;
                    continue;
                }
                o += 8;
                in += 8;
                continue;
            }
            for (uint32_t left = 8;;) {
                // A run of literals in one word move (the input has 8 bytes to spare).
                const auto literals = static_cast<uint32_t>(std::countl_one(static_cast<uint8_t>(code)));
                // Eight bytes are written whatever the run's length; o advances only by the real
                // literals, and later items overwrite the surplus.
                std::memcpy(o, in, 8);
                o += literals;
                in += literals;
                left -= literals;
                if (left == 0) break;
                // Drops the run and the clear bit that ended it. For code 0xE5, three literals go
                // first, the shift by four leaves 0x50 in the low byte, and four items remain
                // after this match is counted.
                code <<= literals + 1;
                --left;
                const uint32_t b1 = in[0];
                const uint32_t nibble = b1 >> 4;
                const uint32_t distance = ((b1 & 0x0F) << 8 | in[1]) + 1;
                uint32_t count = nibble + 2;
                if (nibble == 0) {
                    count = in[2] + 18u;
                    // The long form takes three bytes: one here and two below.
                    ++in;
                }
                in += 2;
                // Still needed on the unchecked path: the room test bounds where a copy ends, not
                // how far back it starts.
                if (distance > static_cast<uint32_t>(o - out)) return fail(Status::reference_before_start);
                detail::copy_match_roomy(o, distance, count);
                o += count;
                if (left == 0) break;
            }
            continue;
        }
        if (in >= in_end) return fail(Status::source_overrun);
        uint32_t code = *in++;
        // Eight literals can still move together here if both sides hold eight bytes; otherwise
        // they go one by one below, so a truncated source still yields its last bytes.
        if (code == 0xFF && in_end - in >= 8 && o_end - o >= 8) {
            std::memcpy(o, in, 8);
            o += 8;
            in += 8;
            continue;
        }
        // Stops in mid-group once the output is full; the remaining code bits are ignored.
        for (int item = 0; item < 8 && o < o_end; ++item, code <<= 1) {
            if (code & 0x80) {
                if (in >= in_end) return fail(Status::source_overrun);
                *o++ = *in++;
                continue;
            }
            if (in_end - in < 2) return fail(Status::source_overrun);
            const uint32_t b1 = in[0];
            const uint32_t nibble = b1 >> 4;
            // The first byte's high nibble decides the item's size, so two bytes must be present
            // before it is read and the third is checked afterwards. Bytes 0x20 0x03 mean count 4
            // at distance 4.
            const ptrdiff_t size = nibble != 0 ? 2 : 3;
            if (in_end - in < size) return fail(Status::source_overrun);
            const uint32_t distance = ((b1 & 0x0F) << 8 | in[1]) + 1;
            const uint32_t count = nibble != 0 ? nibble + 2 : in[2] + 18u;
            const auto pos = static_cast<uint32_t>(o - out);
            if (distance > pos) return fail(Status::reference_before_start);
            in += size;
            // Cut to the bytes left: the output ends at or before the decoded size.
            const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(o_end - o));
            detail::copy_match(o, distance, n, o_end);
            o += n;
        }
    }
    return {Status::ok, total};
}

} // namespace

Status Yaz0Decoder::start(const void* header, size_t size, uint32_t skip, uint32_t limit, bool windowed) {
    // Clears any group or match left from an earlier block; a stale pending_ would be copied
    // before the first code byte was read.
    code_ = bits_ = pending_ = distance_ = 0;
    if (size < kHeaderSize || kind_of(header, size) != Kind::yaz0) {
        out_.start(0, 0, 0, windowed);
        return Status::bad_header;
    }
    out_.start(decoded_size_of(header, size), skip, limit, windowed);
    return Status::ok;
}

void Yaz0Decoder::set_output(uint8_t* out, size_t capacity) { out_.set(out, capacity); }

Status Yaz0Decoder::run(const uint8_t*& in, const uint8_t* in_end, bool final) {
    // Running dry is an error only when the caller says no more input will come.
    const Status starved = final ? Status::source_overrun : Status::need_input;
    for (;;) {
        if (out_.done()) return Status::ok;
        // An unfinished match goes first, before any new input is read, because later items may
        // refer back to its bytes. copy returns how much it placed, and the rest stays in pending_
        // for the next call.
        if (pending_ != 0) {
            pending_ -= out_.copy(distance_, pending_);
            if (out_.done()) return Status::ok;
            if (pending_ != 0) return Status::output_full;
            continue;
        }
        if (bits_ == 0) {
            if (in >= in_end) return starved;
            code_ = *in++;
            bits_ = 8;
        }
        if (code_ & 0x80) {
            if (in >= in_end) return starved;
            // Tested before the literal is consumed, so after output_full the same byte is read
            // again.
            if (!out_.room()) return Status::output_full;
            out_.put(*in++);
        } else {
            if (in_end - in < 2) return starved;
            const uint32_t b1 = in[0];
            const uint32_t nibble = b1 >> 4;
            const ptrdiff_t item = nibble != 0 ? 2 : 3;
            // Nothing of a split back-reference is consumed: in stays on its first byte, and the
            // caller must present the one or two leftover bytes again ahead of the new input.
            if (in_end - in < item) return starved;
            const uint32_t distance = ((b1 & 0x0F) << 8 | in[1]) + 1;
            const uint32_t count = nibble != 0 ? nibble + 2 : in[2] + 18u;
            if (distance > out_.pos()) return Status::reference_before_start;
            in += item;
            // The match is only recorded here; the next turn of the loop copies it. Its code bit
            // is already used up by then, so a copy interrupted by a full output resumes without
            // decoding the item twice.
            distance_ = distance;
            pending_ = count;
        }
        code_ <<= 1;
        --bits_;
    }
}

Result decode_yaz0(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip) {
    if (skip == 0) {
        if (src_size < kHeaderSize || kind_of(src, src_size) != Kind::yaz0) return {Status::bad_header, 0};
        const uint32_t decoded = decoded_size_of(src, src_size);
        const auto total = static_cast<uint32_t>(std::min<size_t>(decoded, out_size));
        const auto* in = static_cast<const uint8_t*>(src);
        return decode_yaz0_direct(in + kHeaderSize, in + src_size, static_cast<uint8_t*>(out), total);
    }
    auto decoder = std::make_unique<Yaz0Decoder>();
    if (decoder->start(src, src_size, skip, out_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(out_size),
                       false) != Status::ok)
        return {Status::bad_header, 0};
    decoder->set_output(static_cast<uint8_t*>(out), out_size);
    const auto* in = static_cast<const uint8_t*>(src) + kHeaderSize;
    // The whole source is present, so final is true and a short block ends as source_overrun
    // instead of need_input.
    const Status status = decoder->run(in, static_cast<const uint8_t*>(src) + src_size, true);
    return {status, decoder->delivered()};
}

} // namespace szs
