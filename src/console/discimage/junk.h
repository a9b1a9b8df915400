// The console's pseudo-random disc padding: a lagged Fibonacci generator (lags 521 and
// 32) seeded with 17 big-endian words. A packed padding run carries the seed of the
// 32 KiB sector it starts in: the run at disc offset d is that seed's stream skipped by
// d % 0x8000, continuing across sector ends without a new seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor::discimage {

class JunkGenerator {
public:
    static constexpr size_t kSeedWords = 17;
    static constexpr size_t kSeedBytes = kSeedWords * 4;
    static constexpr uint64_t kSectorSize = 0x8000;

    // seed: 68 bytes, 17 big-endian words.
    void seed(std::span<const uint8_t, kSeedBytes> seed);
    void skip(uint64_t count);
    void generate(std::span<uint8_t> out);

private:
    static constexpr size_t kLong = 521;
    static constexpr size_t kShort = 32;
    void step();

    std::array<uint32_t, kLong> words_{}; // the state, each word's bytes big-endian in memory
    size_t pos_ = 0;                      // byte position in words_
};

} // namespace vantor::discimage
