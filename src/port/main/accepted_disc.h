// The disc image this build accepts, as the packager configured it at build time; the
// defaults are placeholders without a digest.
#pragma once

#include <cstdint>
#include <string_view>

namespace hmts::disc {

struct AcceptedDiscConfig {
    std::string_view game_id;
    std::uint8_t disc_number = 0;
    std::uint8_t version = 0;
    std::string_view digest_hex;     // XXH3-128, high half first, as xxhsum prints it
    std::string_view other_game_ids; // other releases of the game, separated by ','
};

AcceptedDiscConfig build_accepted_disc();

} // namespace hmts::disc
