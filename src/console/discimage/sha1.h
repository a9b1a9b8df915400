// SHA-1 digests (through the system's libcrypto), as the WIA and RVZ containers store them
// over their headers, tables and purged data.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vantor::discimage {

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest sha1(std::span<const uint8_t> bytes);

// Whether `stored` (20 bytes) is the digest of `bytes`.
bool sha1_matches(std::span<const uint8_t> bytes, const uint8_t* stored);

} // namespace vantor::discimage
