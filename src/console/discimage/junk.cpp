#include "console/discimage/junk.h"

#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <cstring>

namespace vantor::discimage {

using namespace nimbrel::bytes;

void JunkGenerator::seed(std::span<const uint8_t, kSeedBytes> seed) {
    std::array<uint32_t, kLong> words;
    for (size_t i = 0; i < kSeedWords; ++i) words[i] = load_be32(seed.data() + 4 * i);
    for (size_t i = kSeedWords; i < kLong; ++i) words[i] = (words[i - 17] << 23) ^ (words[i - 16] >> 9) ^ words[i - 1];
    // The second output byte of each word comes from bits 18-25, not 16-23; move them into
    // place once, and keep the words as big-endian bytes: the steps only xor whole words, so
    // output is a plain copy of the state.
    for (size_t i = 0; i < kLong; ++i)
        store_be32(&words_[i], (words[i] & 0xFF00FFFFu) | ((words[i] >> 2) & 0x00FF0000u));
    for (int i = 0; i < 4; ++i) step();
    pos_ = 0;
}

void JunkGenerator::step() {
    // xor is the same on either byte order.
    uint32_t* w = words_.data();
    for (size_t i = 0; i < kShort; ++i) w[i] ^= w[i + kLong - kShort];
    // Each word takes the one kShort before it: whole runs of kShort words at a time.
    size_t i = kShort;
    for (; i + kShort <= kLong; i += kShort)
        for (size_t k = 0; k < kShort; ++k) w[i + k] ^= w[i + k - kShort];
    for (; i < kLong; ++i) w[i] ^= w[i - kShort];
}

void JunkGenerator::skip(uint64_t count) {
    constexpr uint64_t kBytes = kLong * 4;
    count += pos_;
    for (uint64_t n = count / kBytes; n > 0; --n) step();
    pos_ = size_t(count % kBytes);
}

void JunkGenerator::generate(std::span<uint8_t> out) {
    constexpr size_t kBytes = kLong * 4;
    uint8_t* o = out.data();
    size_t left = out.size();
    while (left > 0) {
        const size_t n = std::min(left, kBytes - pos_);
        std::memcpy(o, reinterpret_cast<const uint8_t*>(words_.data()) + pos_, n);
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
