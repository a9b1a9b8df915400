/*
 * Converts single characters between UTF-8 and the game's 8-bit codes. Constant tables serve the
 * decoding direction, one for ASCII and one for U+00C0..U+00FF. The reverse table is built on
 * first use by running the decoder over the same characters, so a change to the constant tables
 * carries over to both directions.
 */
#include "port/input/game_charset.h"

#include <cstring>

namespace {

// Pairs of ASCII character and game code, -1 where the game has none. Other printable characters
// keep their value: 0x41 gives 65, while 0x2B gives 180.
constexpr int kAsciiOverrides[][2] = {
    {0x23, 209}, {0x24, -1}, {0x2A, -1}, {0x2B, 180}, {0x2F, 174}, {0x3B, 208}, {0x5B, -1}, {0x5C, 222},
    {0x5D, -1},  {0x5E, -1}, {0x60, -1}, {0x7B, -1},  {0x7C, -1},  {0x7D, -1},  {0x7E, 42},
};

struct AsciiTable {
    int codes[128];
    constexpr AsciiTable() : codes() {
        for (int c = 0; c < 128; ++c) codes[c] = (c >= 0x20 && c <= 0x7E) ? c : -1;
        for (const auto& o : kAsciiOverrides) codes[o[0]] = o[1];
    }
};
constexpr AsciiTable kAscii;

// U+00C0..U+00FF.
constexpr int kLatin1[64] = {
    3,   4,   5,   6,   2,   7,   162, 8,   9,   10,  11,  12, 13,  14,  15,  16,  17,  18,  19,  20,  21,  22,
    23,  -1,  24,  25,  26,  27,  28,  150, 30,  29,  31,  35, 36,  91,  93,  94,  163, 96,  123, 124, 125, 126,
    129, 130, 131, 132, 134, 135, 136, 137, 138, 139, 140, -1, 141, 142, 143, 145, 146, 147, 149, 148,
};

struct Utf8Table {
    char slots[256][3] = {};
    Utf8Table() {
        // No two characters share a code in the present tables; if they came to, counting down
        // would let the lower one win, as the later write replaces the earlier.
        for (int n = 255; n >= 32; --n) {
            if (n >= 127 && n <= 160) continue;
            char bytes[2];
            int len = 1;
            if (n < 128) {
                bytes[0] = static_cast<char>(n);
            } else {
                bytes[0] = static_cast<char>(0xC0 | (n >> 6));
                bytes[1] = static_cast<char>(0x80 | (n & 0x3F));
                len = 2;
            }
            int used = 0;
            const int code = pc_game_char_from_utf8(std::string_view(bytes, len), &used);
            if (code < 0 || code > 255) continue;
            std::memset(slots[code], 0, 3);
            std::memcpy(slots[code], bytes, len);
        }
    }
};

const Utf8Table& utf8_table() {
    static const Utf8Table table;
    return table;
}

} // namespace

int pc_game_char_from_utf8(std::string_view text, int* bytes_used) {
    int used_local = 0;
    int& used = bytes_used ? *bytes_used : used_local;
    if (text.empty()) {
        used = 0;
        return -1;
    }
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) {
        used = 1;
        return kAscii.codes[first];
    }
    // 0xC0 and 0xC1 are left out because they could begin only overlong forms of ASCII.
    if (first >= 0xC2 && first <= 0xDF && text.size() >= 2) {
        const auto second = static_cast<unsigned char>(text[1]);
        if (second >= 0x80 && second <= 0xBF) {
            used = 2;
            // Joins five bits of the first byte with six of the second: 0xC3 0xA9 gives 0xE9, and
            // entry 0xE9 - 0xC0 = 41 holds code 124.
            const unsigned c = ((first & 0x1Fu) << 6) | (second & 0x3Fu);
            if (c == 0xA1) return 0;
            if (c == 0xBF) return 1;
            if (c >= 0xC0 && c <= 0xFF) return kLatin1[c - 0xC0];
            return -1;
        }
    }
    // Broken or longer sequences use up one byte. A caller that advances by the bytes used gets
    // through a three-byte character in three failed calls and is in step for the next one.
    used = 1;
    return -1;
}

std::string_view pc_game_text_to_utf8(std::uint8_t code) {
    const char* slot = utf8_table().slots[code];
    return std::string_view(slot, strnlen(slot, 3));
}

void pc_game_char_utf8_table(char (&out)[768]) { std::memcpy(out, utf8_table().slots, sizeof(out)); }
