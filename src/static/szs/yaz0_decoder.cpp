#include <memory>

#include "static/szs/szs.h"

namespace szs {

Status Yaz0Decoder::start(const void* header, size_t size, uint32_t skip, uint32_t limit, bool windowed) {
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
    const Status starved = final ? Status::source_overrun : Status::need_input;
    for (;;) {
        if (out_.done()) return Status::ok;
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
            if (!out_.room()) return Status::output_full;
            out_.put(*in++);
        } else {
            if (in_end - in < 2) return starved;
            const uint32_t b1 = in[0];
            const uint32_t nibble = b1 >> 4;
            const ptrdiff_t item = nibble != 0 ? 2 : 3;
            if (in_end - in < item) return starved;
            const uint32_t distance = ((b1 & 0x0F) << 8 | in[1]) + 1;
            const uint32_t count = nibble != 0 ? nibble + 2 : in[2] + 18u;
            if (distance > out_.pos()) return Status::reference_before_start;
            if (!clip_counts_ && count > out_.decoded_size() - out_.pos()) return Status::count_past_end;
            in += item;
            distance_ = distance;
            pending_ = count;
        }
        code_ <<= 1;
        --bits_;
    }
}

Result decode_yaz0(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip) {
    auto decoder = std::make_unique<Yaz0Decoder>();
    if (decoder->start(src, src_size, skip, out_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(out_size),
                       false) != Status::ok)
        return {Status::bad_header, 0};
    decoder->set_output(static_cast<uint8_t*>(out), out_size);
    const auto* in = static_cast<const uint8_t*>(src) + kHeaderSize;
    const Status status = decoder->run(in, static_cast<const uint8_t*>(src) + src_size, true);
    return {status, decoder->delivered()};
}

} // namespace szs
