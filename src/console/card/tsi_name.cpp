/*
 * Builds TSI file names from three parts and checks existing names by splitting them at fixed
 * offsets and building them again. The C entry point wraps the same builder, so both follow one
 * set of rules.
 */
#include "console/card/tsi_name.h"

#include <cstring>

namespace vantor::card {

namespace {

bool has_zero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The control-byte test must come first, since strchr would match a zero byte at its terminator.
// Bytes from 0x80 up pass, which keeps UTF-8 text intact.
bool is_refused(unsigned char c) { return c < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr; }

} // namespace

std::string tsi_file_name(std::string_view maker_code, std::string_view game_code, std::string_view save_name) {
    if (game_code.size() != 4 || maker_code.size() != 2 || save_name.size() > 32) return {};
    if (has_zero(game_code) || has_zero(maker_code) || has_zero(save_name)) return {};
    std::string name;
    // The fixed part is 2 + 1 + 4 + 1 + 4 = 12 bytes.
    name.reserve(12 + save_name.size());
    name.append(maker_code).append("-").append(game_code).append("-").append(save_name);
    for (char& c : name)
        if (is_refused(static_cast<unsigned char>(c))) c = '_';
    name.append(".tsi");
    return name;
}

bool is_canonical_tsi_name(std::string_view name) {
    size_t length = name.size();
    // 12 fixed bytes plus a save name of 1 to 32.
    if (length < 13 || length > 44) return false;
    if (name[2] != '-' || name[7] != '-' || name.substr(length - 4) != ".tsi") return false;
    return tsi_file_name(name.substr(0, 2), name.substr(3, 4), name.substr(8, length - 12)) == name;
}

} // namespace vantor::card

extern "C" uint64_t card_format_tsi_name(const char* game_code, const char* maker_code, const char* save_name,
                                         char* buffer, uint64_t capacity) {
    if (buffer && capacity > 0) buffer[0] = '\0';
    if (!game_code || !maker_code || !save_name) return 0;
    std::string name = vantor::card::tsi_file_name(maker_code, game_code, save_name);
    if (name.empty()) return 0;
    // The needed size is returned even when nothing was copied, so a caller can ask first and
    // allocate afterwards.
    uint64_t needed = name.size() + 1;
    if (buffer && capacity >= needed) std::memcpy(buffer, name.c_str(), needed);
    return needed;
}
