// Controller identities: reading one from a connected gamepad, matching a stored one against
// it, serial normalisation and the hexadecimal id texts of the input files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/pad/pad_types.h"

namespace vantor::pad {

// Removes every ':' and '-' and lower-cases A..Z.
std::string pad_normalize_serial(std::string_view serial);

// 0 no match, 1 same serial, vendor and product under another guid, 2 same guid.
std::int32_t pad_identity_score(const ControllerIdentity& stored, const ControllerIdentity& candidate);
// The same with the candidate's port replaced (an adapter port is told by where it is plugged).
std::int32_t pad_identity_score_at(const ControllerIdentity& stored, const ControllerIdentity& candidate,
                                   std::optional<std::int32_t> candidate_port);

// Unsigned hexadecimal text in 32 bits, read like the C library's strtoul in base 16: leading
// white space, one sign (a minus negates modulo 2^32), an optional 0x prefix, then digits up to
// the first other character. Throws std::invalid_argument "invalid stoul argument" when no
// digit is found and std::out_of_range "stoul argument out of range" beyond 32 bits.
std::uint32_t parse_hex_u32(std::string_view text);

struct GuidIds {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};
// The USB ids SDL reads out of a GUID text; zero when it holds none.
GuidIds guid_ids(const std::string& guid);

// The identity of the open gamepad behind a router source; none when the source has none.
std::optional<ControllerIdentity> pad_controller_identity(std::uint64_t source);

namespace detail {
// The same, kept per source for the run of the connection (no allocation once read).
const ControllerIdentity* cached_identity(std::uint64_t source);
void forget_identities();
} // namespace detail

} // namespace vantor::pad
