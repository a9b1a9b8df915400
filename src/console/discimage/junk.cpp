#include "console/discimage/junk.h"

#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <cstring>

namespace vantor::discimage {

using namespace nimbrel::bytes;

void JunkGenerator::seed(std::span<const uint8_t, kSeedBytes> seed) {
    for (size_t i = 0; i < kSeedWords; ++i) words_[i] = load_be32(seed.data() + 4 * i);
    for (size_t i = kSeedWords; i < kLong; ++i)
        words_[i] = (words_[i - 17] << 23) ^ (words_[i - 16] >> 9) ^ words_[i - 1];
    // The second output byte of each word comes from bits 18-25, not 16-23; move them into
    // place once so output is a plain big-endian copy of the words.
    for (uint32_t& w : words_) w = (w & 0xFF00FFFFu) | ((w >> 2) & 0x00FF0000u);
    for (int i = 0; i < 4; ++i) step();
    pos_ = 0;
}

void JunkGenerator::step() {
    for (size_t i = 0; i < kShort; ++i) words_[i] ^= words_[i + kLong - kShort];
    for (size_t i = kShort; i < kLong; ++i) words_[i] ^= words_[i - kShort];
}

void JunkGenerator::skip(uint64_t count) {
    constexpr uint64_t kBytes = kLong * 4;
    count += pos_;
    for (uint64_t n = count / kBytes; n > 0; --n) step();
    pos_ = size_t(count % kBytes);
}

void JunkGenerator::generate(std::span<uint8_t> out) {
    constexpr size_t kBytes = kLong * 4;
    auto byte_at = [this](size_t p) { return uint8_t(words_[p / 4] >> (24 - 8 * (p % 4))); };
    uint8_t* o = out.data();
    size_t left = out.size();
    while (left > 0) {
        size_t n = std::min(left, kBytes - pos_), i = 0;
        // Bytes up to a word boundary, whole words big-endian, then the rest.
        for (; i < n && (pos_ + i) % 4 != 0; ++i) o[i] = byte_at(pos_ + i);
        for (; i + 4 <= n; i += 4) {
            uint32_t w = words_[(pos_ + i) / 4];
            const uint8_t be[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
            std::memcpy(o + i, be, 4);
        }
        for (; i < n; ++i) o[i] = byte_at(pos_ + i);
        o += n;
        left -= n;
        pos_ += n;
        if (pos_ == kBytes) {
            step();
            pos_ = 0;
        }
    }
}

} // namespace vantor::discimage
