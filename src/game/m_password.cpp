/*
 * Turns the fields of a gift code into 28 printable characters and back. password_make packs the
 * fields into 21 bytes, mixes them by substitution, key words, bit moves and modular powers, and
 * writes every six bits as one alphabet character; password_read undoes those steps in reverse
 * order. A successful read proves just that the characters belong to the alphabet, so the bytes
 * still have to go through password_unpack and the separate checks of sum, number, item and
 * addressee. The item check depends on password_item_data, whose gift list is installed from the
 * game data.
 */
#include "game/m_password.h"
#include "assets/data_tables.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "game/m_goods.h"
#include "game/m_land.h"
#include "game/m_room.h"
#include "game/player_records.h"

PasswordItemData password_item_data{nullptr, 0};

namespace {

// The gift list as the data file gives it: the codes and their number.
struct PasswordGiftList {
    const uint16_t* codes;
    int32_t count;
};
PasswordGiftList g_password_file_gifts{};

void password_file_gifts_loaded() {
    // Remembers the list this callback installed, so that when the data goes away it withdraws its
    // own pointer and leaves a list set by other code alone.
    static const uint16_t* installed = nullptr;
    if (g_password_file_gifts.codes != nullptr && g_password_file_gifts.count > 0) {
        password_item_data.gift_list = installed = g_password_file_gifts.codes;
        password_item_data.gift_count = g_password_file_gifts.count;
    } else if (installed != nullptr && password_item_data.gift_list == installed) {
        password_item_data.gift_list = installed = nullptr;
        password_item_data.gift_count = 0;
    }
}

} // namespace

void password_data_tables(void) {
    // The count counts the codes.
    data_type<PasswordGiftList>("PasswordGiftList", "ref:u16 i32#0");
    data_table("password_gift_list", "PasswordGiftList", g_password_file_gifts, password_file_gifts_loaded);
}

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// without it would be private to this file.
const uint8_t kPasswordMarker = '*';

namespace {

// Scrambler data. Positions are byte indexes of the 21-byte block; every selector lies outside
// what its step changes, so each step is undone with the selector it was made with.
constexpr int32_t kBlock = kPasswordRawBytes;
// For either key step, the byte whose low four bits pick the key word.
constexpr int32_t kKeyIndex[2] = {3, 6};
// Window 0 covers bytes 5 to 12 and window 1 bytes 8 to 19, so the selectors in bytes 0 and 1 stay
// outside both.
constexpr int32_t kWindowStart[2] = {5, 8};
constexpr int32_t kWindowLength[2] = {8, 12};
constexpr int32_t kWindowKey[2] = {0, 1};
constexpr int32_t kPowerSelector = 14;
constexpr int32_t kExponentSelector = 15;
constexpr int32_t kNinthBits = 20;
constexpr int32_t kScrambleSelector = 2;
constexpr int32_t kPrimes[4] = {13, 17, 19, 23};
constexpr int32_t kExponents[8] = {5, 7, 13, 17, 19, 23, 25, 29}; // prime to every (p - 1)(q - 1)
// Bits of rotation per unit of the scramble selector, by variant. Selector 9 is variant 2 and
// rotates by 9 x 13 = 117.
constexpr int32_t kScrambleStep[4] = {7, 11, 13, 3};
// Every row is a permutation of 0 to 7 that ends in 0, so bit 7 of a window byte stays where it
// is.
constexpr int32_t kOffsets[4][8] = {
    {1, 2, 3, 4, 5, 6, 7, 0}, {3, 5, 7, 1, 2, 4, 6, 0}, {7, 6, 5, 4, 3, 2, 1, 0}, {2, 4, 6, 1, 3, 5, 7, 0}};
// Eight positions per row, none of them a selector of this step or the ninth-bit byte.
constexpr int32_t kPowerRows[16][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7},         {8, 9, 10, 11, 12, 13, 16, 17}, {18, 19, 0, 2, 4, 6, 8, 10},
    {1, 3, 5, 7, 9, 11, 13, 17},      {12, 16, 18, 19, 0, 5, 9, 3},   {2, 7, 11, 13, 17, 19, 1, 6},
    {4, 8, 12, 16, 0, 10, 18, 13},    {5, 6, 7, 8, 9, 10, 11, 12},    {13, 16, 17, 18, 19, 3, 4, 1},
    {0, 9, 18, 7, 16, 5, 12, 3},      {10, 11, 1, 2, 17, 19, 6, 8},   {3, 13, 4, 12, 5, 11, 6, 10},
    {19, 18, 17, 16, 13, 12, 11, 10}, {9, 8, 7, 6, 5, 4, 3, 2},       {1, 0, 19, 12, 7, 4, 16, 11},
    {2, 3, 5, 8, 13, 17, 18, 0}};
// The words differ in length and key_step repeats them as needed. None may be empty, because the
// length is used as a divisor.
const char* const kKeyWords[2][16] = {
    {"Kq7", "mUv2", "pRt9x", "Zw", "bEe4L", "nO", "Xc8yT", "s3", "Gh5jQ", "aV", "Wm6", "rT2kP", "uY", "Fd9", "Lp4Zq",
     "oI"},
    {"t8Rz", "Qm", "yP3", "eW7kN", "Ju", "cX5", "Vb", "Hn2q", "gD", "K9sL", "wE", "fA6", "Mz3Tp", "iR", "Bq8", "Sd4"}};
// All 64 characters differ, which makes the reading unambiguous. The digits 0 and 1 are absent,
// which leaves alphabet_index free to read them as O and l.
constexpr char kAlphabet[65] = "Qw8eRt3yUiOpAs2DfGhJk4LzXc7VbNm9qWErTY5uIoPaSdF6gHjKlZx#CvBn%M&@";

// Multiplying by an odd number is reversible modulo 256. For example 1 becomes 167 + 89 = 256,
// stored as 0, and unsubstitute gives (0 - 89) x 23 = -2047, which is 1 again modulo 256.
uint8_t substitute(uint8_t b) { return static_cast<uint8_t>(b * 167 + 89); }
uint8_t unsubstitute(uint8_t b) { return static_cast<uint8_t>((b - 89) * 23); } // 167 x 23 = 1 mod 256

// Adds the repeated key word to the block, or subtracts it when sign is -1; calling it again with
// the opposite sign restores the bytes.
void key_step(uint8_t* block, int32_t row, int32_t sign) {
    const char* key = kKeyWords[row][block[kKeyIndex[row]] & 15];
    const int32_t length = static_cast<int32_t>(std::strlen(key));
    for (int32_t i = 0, k = 0; i < kBlock; i++) {
        // The selector must keep its value for the undo. Skipping it does not advance k, so the
        // key letters line up the same way in both directions.
        if (i == kKeyIndex[row]) continue;
        block[i] = static_cast<uint8_t>(block[i] + sign * static_cast<uint8_t>(key[k]));
        k = (k + 1) % length;
    }
}

// Bit k of each window byte moves k's offset further on (backwards when undoing).
void transpose(uint8_t* block, int32_t part, bool undo) {
    const int32_t start = kWindowStart[part], length = kWindowLength[part];
    const int32_t* offsets = kOffsets[block[kWindowKey[part]] & 3];
    // The bits are gathered in a separate zeroed buffer, since writing in place would overwrite
    // bits that are still to be read.
    uint8_t out[kBlock] = {};
    for (int32_t i = 0; i < length; i++)
        for (int32_t k = 0; k < 8; k++) {
            // Undoing goes the rest of the way round the window. With offset 3 in a window of 12,
            // byte 2 moves to 5, and 5 + 9 = 14 wraps back to 2. An offset of 0 gives a full turn,
            // which the modulo below cancels.
            const int32_t shift = undo ? length - offsets[k] % length : offsets[k];
            const int32_t to = (i + shift) % length;
            out[to] = static_cast<uint8_t>(out[to] | (block[start + i] & (1u << k)));
        }
    std::memcpy(block + start, out, static_cast<size_t>(length));
}

// Raises by squaring, one exponent bit at a time. The moduli from primes_of are at most 19 x 23 =
// 437, so the products stay far inside 32 bits.
int32_t power_mod(int32_t base, int32_t exponent, int32_t n) {
    int32_t result = 1;
    base %= n;
    while (exponent > 0) {
        if (exponent & 1) result = result * base % n;
        base = base * base % n;
        exponent >>= 1;
    }
    return result;
}

// Finds by trial the d for which e x d leaves 1 modulo m; for e = 5 and m = 264 that is 53, as 265
// = 264 + 1. The final return is not reached with the exponents and primes above, which always
// have an inverse.
int32_t inverse_mod(int32_t e, int32_t m) {
    for (int32_t d = 1; d < m; d++)
        if (e * d % m == 1) return d;
    return 1;
}

// Two distinct primes whose product lies in 256-511.
void primes_of(uint8_t selector, int32_t* p, int32_t* q) {
    const int32_t i = (selector >> 4) & 3;
    int32_t j = (selector >> 6) & 3;
    // The product must exceed 255 so that every byte value is a distinct number below it. 13 x 17
    // = 221 is too small, so 23 replaces the second prime and gives 299; when the first prime is
    // 23 itself, 19 is the partner.
    if (j == i || kPrimes[i] * kPrimes[j] <= 255) j = i == 3 ? 2 : 3;
    *p = kPrimes[i];
    *q = kPrimes[j];
}

// Encrypts eight bytes in the RSA manner: raised to e modulo n when making, and to the inverse of
// e modulo (p - 1)(q - 1) when undoing. Both selector bytes must hold the same values in both
// directions.
void power_step(uint8_t* block, bool undo) {
    const uint8_t selector = block[kPowerSelector];
    const int32_t* row = kPowerRows[selector & 15];
    int32_t p = 0, q = 0;
    primes_of(selector, &p, &q);
    const int32_t n = p * q, phi = (p - 1) * (q - 1);
    const int32_t e = kExponents[block[kExponentSelector] & 7];
    const int32_t exponent = undo ? inverse_mod(e, phi) : e;
    uint8_t ninth = 0;
    for (int32_t k = 0; k < 8; k++) {
        const int32_t at = row[k];
        // A result can be as large as n - 1 and so need nine bits. The low eight stay in the byte
        // and the ninth is kept as bit k of byte 20, from where the undo takes it back.
        const int32_t value = undo ? block[at] | (((block[kNinthBits] >> k) & 1) << 8) : block[at];
        const int32_t result = power_mod(value, exponent, n);
        block[at] = static_cast<uint8_t>(result);
        ninth = static_cast<uint8_t>(ninth | ((result >> 8) & 1) << k);
    }
    // Making overwrites whatever byte 20 held, so that byte cannot carry a field of the code.
    block[kNinthBits] = undo ? 0 : ninth;
}

// The 20 bytes other than the selector as one 160-bit number, least significant bit first.
void get_bits(const uint8_t* block, bool* bits) {
    for (int32_t i = 0, b = 0; i < kBlock; i++) {
        if (i == kScrambleSelector) continue;
        for (int32_t k = 0; k < 8; k++) bits[b++] = (block[i] >> k) & 1;
    }
}
void put_bits(uint8_t* block, const bool* bits) {
    for (int32_t i = 0, b = 0; i < kBlock; i++) {
        if (i == kScrambleSelector) continue;
        uint8_t v = 0;
        for (int32_t k = 0; k < 8; k++) v = static_cast<uint8_t>(v | (bits[b++] ? 1u << k : 0u));
        block[i] = v;
    }
}
void mirror(bool* bits) {
    for (int32_t i = 0; i < 80; i++) std::swap(bits[i], bits[159 - i]);
}
void invert(bool* bits) {
    for (int32_t i = 0; i < 160; i++) bits[i] = !bits[i];
}
void rotate(bool* bits, int32_t amount) {
    bool out[160];
    // The remainder of a negative number is negative in C++, so 160 is added before the second
    // modulo: -66 becomes 94.
    amount = ((amount % 160) + 160) % 160;
    for (int32_t i = 0; i < 160; i++) out[(i + amount) % 160] = bits[i];
    std::memcpy(bits, out, sizeof out);
}

// Mirrors, inverts and rotates the 160 bits as the selector's variant says. Mirroring and rotating
// do not commute, so the undo must run them in the opposite order.
void scramble(uint8_t* block, bool undo) {
    const int32_t v = block[kScrambleSelector] & 15, variant = v / 4;
    // Variants 1 and 3 rotate backwards. Selector 6 is variant 1, giving -6 x 11 = -66.
    const int32_t amount = (variant == 1 || variant == 3 ? -1 : 1) * v * kScrambleStep[variant];
    bool bits[160];
    get_bits(block, bits);
    const bool mirrored = variant == 0 || variant == 2, inverted = variant == 1 || variant == 2;
    if (!undo) {
        if (mirrored) mirror(bits);
        if (inverted) invert(bits);
        rotate(bits, amount);
    } else {
        rotate(bits, -amount);
        if (inverted) invert(bits);
        if (mirrored) mirror(bits);
    }
    put_bits(block, bits);
}

int32_t alphabet_index(uint8_t c) {
    if (c == '0') c = 'O';
    if (c == '1') c = 'l';
    for (int32_t i = 0; i < 64; i++)
        if (static_cast<uint8_t>(kAlphabet[i]) == c) return i;
    return -1;
}

bool in_range(uint16_t v, uint16_t lo, uint16_t hi) { return v >= lo && v <= hi; }
// A piece of furniture's group: the class of its furniture index.
int32_t furniture_group(uint16_t item) { return ftr_index_class(ftr_item_to_index(item)); }
bool priced(uint16_t item) { return shop_item_price(item) > 0; }
// True when one of the group's lists 0 to 2 has the item and it also has a price above zero.
bool sold_in_group(uint16_t item, int32_t group) {
    return (shop_sells_item(item, group, 0) || shop_sells_item(item, group, 1) || shop_sells_item(item, group, 2)) &&
           priced(item);
}

// The item rule for the kinds other than 0 and 4. The top four bits give the item class: 1 and 3
// are judged by furniture group, 2 by its next four bits, and others are refused.
bool general_item_allowed(uint16_t item) {
    const int32_t cls = item >> 12;
    if (cls == 1 || cls == 3) {
        const int32_t g = furniture_group(item);
        return !((g >= 8 && g <= 11) || g == 16 || g == 24 || g == 27 || g == 28 || g == 31);
    }
    if (cls != 2) return false;
    switch ((item >> 8) & 0xF) {
    case 0: return item >= 0x20C0;
    case 2: return in_range(item, 0x2204, 0x2223) || in_range(item, 0x2244, 0x225B);
    case 3:
    case 13: return false;
    default: return true;
    }
}

bool kind4_item_allowed(uint16_t item) {
    const int32_t cls = item >> 12;
    if (cls == 1 || cls == 3) {
        // This range is decided here by its catalog code and does not fall through to the lists
        // further down.
        if (in_range(item, 0x17AC, 0x1BA7)) return sold_in_group(item_to_catalog_code(item), 2);
        const int32_t index = ftr_item_to_index(item);
        const bool special = in_range(item, 0x1D08, 0x1D87) || in_range(item, 0x30FC, 0x313B) ||
                             in_range(static_cast<uint16_t>(index), 1020, 1027) ||
                             in_range(static_cast<uint16_t>(index), 1103, 1126);
        if (special) return priced(item_to_catalog_code(item));
        for (int32_t list : {0, 1, 2, 3, 4, 5, 18})
            if (shop_sells_item(item, 0, list) && priced(item)) return true;
        return false;
    }
    if (cls != 2) return false;
    // The low six bits narrow the range 0x2200 to 0x223C to its two ends, 0x2200 to 0x2203 and
    // 0x2239 to 0x223C.
    const int32_t low = item & 0x3F;
    if (in_range(item, 0x2204, 0x222B) || in_range(item, 0x2244, 0x225B) || in_range(item, 0x2B00, 0x2B0F) ||
        (in_range(item, 0x2200, 0x223C) && (low <= 3 || (low >= 57 && low <= 60))))
        return priced(item);
    if (in_range(item, 0x2400, 0x24FE)) return sold_in_group(item, 2);
    switch ((item >> 8) & 0xF) {
    // The low six bits are moved onto 0x20C0 before the lookup, so 0x2005 is judged as 0x20C5.
    case 0: return sold_in_group(static_cast<uint16_t>(0x20C0 + low), 1);
    case 6: return sold_in_group(item, 3);
    case 7: return sold_in_group(item, 4);
    case 8: return priced(item);
    default: return false;
    }
}

constexpr uint16_t kKind1Values[32] = {0xD008, 0xD000, 0xD006, 0xD002, 0xD007, 0xD00C, 0xD00D, 0xD025,
                                       0xD00F, 0xD011, 0xD003, 0xD012, 0xD004, 0xD05D, 0xD01D, 0xD010,
                                       0xD026, 0xD037, 0xD001, 0xD03E, 0xD064, 0xD00E, 0xD06D, 0xD072,
                                       0xD070, 0xD071, 0xD06E, 0xD06F, 0xD07E, 0xD075, 0xD08D, 0xD08E};

} // namespace

// Fills 21 bytes: byte 0 holds flag, sub kind, check and kind, byte 1 the number, 2 to 9 the name,
// 10 to 17 the town, 18 and 19 the item with its high byte first, and byte 20 stays zero. Name and
// town are eight raw bytes without a terminator.
void password_pack(uint8_t* raw, int32_t kind, int32_t value, const uint8_t* name, const uint8_t* town, uint16_t item,
                   int32_t flag, int32_t number) {
    std::memset(raw, 0, kBlock);
    int32_t sub = 1;
    if (kind > 5) {
        kind = 4;
        sub = value;
    } else if (kind == 1) {
        sub = 0;
    } else if (kind == 2) {
        sub = value;
    } else if (kind == 3) {
        // A kind 3 value has three bits, split over two fields: 6 gives sub 2 and flag 1, and
        // password_unpack joins them to 6 again.
        sub = value & 3;
        flag = (value >> 2) & 1;
        number = 255;
    } else {
        number = 255;
    }
    std::memcpy(raw + 2, name, 8);
    std::memcpy(raw + 10, town, 8);
    raw[18] = static_cast<uint8_t>(item >> 8);
    raw[19] = static_cast<uint8_t>(item);
    raw[1] = static_cast<uint8_t>(number);
    uint32_t sum = static_cast<uint8_t>(number) + item;
    for (int32_t i = 2; i < 18; i++) sum += raw[i];
    // Kind 4, sub 1, flag 0 and a sum ending in binary 10 give 128 + 2 + 0 + 16 = 146.
    raw[0] = static_cast<uint8_t>((flag & 1) | (sub & 3) << 1 | (sum & 3) << 3 | (kind & 7) << 5);
}

void password_make(uint8_t* out, int32_t kind, int32_t value, const uint8_t* name, const uint8_t* town, uint16_t item,
                   int32_t flag, int32_t number) {
    uint8_t block[28];
    std::memset(block, 0, sizeof block);
    password_pack(block, kind, value, name, town, item, flag, number);
    for (int32_t i = 0; i < kBlock; i++) block[i] = substitute(block[i]);
    key_step(block, 0, -1);
    transpose(block, 0, false);
    power_step(block, false);
    scramble(block, false);
    transpose(block, 1, false);
    key_step(block, 1, 1);
    // 28 groups of six bits use up exactly the 168 bits of the block. Group 1 takes bits 6 and 7
    // of byte 0 and bits 0 to 3 of byte 1. No terminator is written.
    for (int32_t g = 0; g < kPasswordChars; g++) {
        int32_t v = 0;
        for (int32_t k = 0; k < 6; k++) {
            const int32_t bit = g * 6 + k;
            v |= ((block[bit / 8] >> (bit % 8)) & 1) << k;
        }
        out[g] = static_cast<uint8_t>(kAlphabet[v]);
    }
}

int32_t password_char_in_alphabet(uint8_t c) { return alphabet_index(c) >= 0 ? 1 : 0; }

int32_t password_read(uint8_t* raw, const uint8_t* text) {
    if (raw == nullptr || text == nullptr) return 0;
    uint8_t block[kBlock];
    std::memset(block, 0, sizeof block);
    for (int32_t g = 0; g < kPasswordChars; g++) {
        const int32_t v = alphabet_index(text[g]);
        // One character outside the alphabet fails the whole code, and raw is left untouched.
        if (v < 0) return 0;
        for (int32_t k = 0; k < 6; k++) {
            const int32_t bit = g * 6 + k;
            block[bit / 8] = static_cast<uint8_t>(block[bit / 8] | ((v >> k) & 1) << (bit % 8));
        }
    }
    key_step(block, 1, -1);
    transpose(block, 1, true);
    scramble(block, true);
    power_step(block, true);
    transpose(block, 0, true);
    key_step(block, 0, 1);
    for (int32_t i = 0; i < kBlock; i++) block[i] = unsubstitute(block[i]);
    // The power step overwrote this byte while the code was made, so what the undo leaves here is
    // no data; zero is what password_pack put there.
    block[kNinthBits] = 0;
    std::memcpy(raw, block, kBlock);
    return 1;
}

int32_t password_read_letter(const uint8_t* body, uint8_t* raw) {
    if (body == nullptr || raw == nullptr || body[0] != kPasswordMarker) return 0;
    int32_t at = -1;
    for (int32_t i = 0; i < 32 && at < 0; i++)
        if (body[i] == kPasswordLineBreak) at = i;
    // The second line break must stand 15 places after the first, with 14 code characters between
    // them. The last character read is body[at + 29], which has to lie inside the 192.
    if (at < 0 || at + 15 + kPasswordLineChars >= 192 || body[at + 15] != kPasswordLineBreak) return 0;
    uint8_t code[kPasswordChars];
    std::memcpy(code, body + at + 1, kPasswordLineChars);
    std::memcpy(code + kPasswordLineChars, body + at + 16, kPasswordLineChars);
    return password_read(raw, code);
}

void password_letter_body(uint8_t* body, const uint8_t* code) {
    std::memset(body, ' ', 192);
    body[0] = kPasswordMarker;
    body[1] = kPasswordLineBreak;
    std::memcpy(body + 2, code, kPasswordLineChars);
    body[16] = kPasswordLineBreak;
    std::memcpy(body + 17, code + kPasswordLineChars, kPasswordLineChars);
}

void password_unpack(const uint8_t* raw, PasswordFields* f) {
    if (raw == nullptr || f == nullptr) return;
    f->kind = static_cast<uint8_t>(raw[0] >> 5);
    f->check = static_cast<uint8_t>((raw[0] >> 3) & 3);
    std::memcpy(f->name, raw + 2, 8);
    std::memcpy(f->town, raw + 10, 8);
    f->item = static_cast<uint16_t>(raw[18] << 8 | raw[19]);
    f->sub_kind = static_cast<uint8_t>((raw[0] >> 1) & 3);
    if (f->kind == 1 || f->kind == 2) {
        f->flag = raw[0] & 1;
        f->number = raw[1];
    } else {
        // Kinds other than 1 and 2 have no number. The 255 agrees with what password_pack stores
        // for kinds 0, 3, 4 and 5, so the sum still matches, and a flag of 255 makes
        // password_fields_valid return 0.
        f->flag = 255;
        f->number = 255;
        if (f->kind == 3) f->sub_kind = static_cast<uint8_t>((raw[0] & 1) << 2 | f->sub_kind);
    }
}

// Returns 0 for a match and 1 for a failure, the reverse of the other checks here. Null and the
// kinds 6 and 7 count as failures.
int32_t password_check_sum(const PasswordFields* f) {
    if (f == nullptr || f->kind > 5) return 1;
    uint32_t sum = f->number + f->item;
    for (uint8_t c : f->name) sum += c;
    for (uint8_t c : f->town) sum += c;
    return (sum & 3) != f->check ? 1 : 0;
}

int32_t password_fields_valid(const PasswordFields* f) {
    if (f == nullptr) return 0;
    // The flag chooses the range of the number; with flag 1 it stays within the 32 entries of
    // kKind1Values.
    return (f->flag == 0 && f->number < 236) || (f->flag == 1 && f->number < 32);
}

int32_t password_item_allowed(const PasswordFields* f) {
    if (f == nullptr) return 0;
    // A code without an item passes for every kind, before the gift list or the item rules are
    // asked.
    if (f->item == kPasswordNoItem) return 1;
    if (f->kind == 0) {
        for (int32_t i = 0; i < password_item_data.gift_count; i++)
            if (password_item_data.gift_list[i] == f->item) return 1;
        return 0;
    }
    return f->kind == 4 ? kind4_item_allowed(f->item) : general_item_allowed(f->item);
}

int32_t password_for_current_player(const PasswordFields* f) { return password_for_player(f, player_current()); }

int32_t password_for_player(const PasswordFields* f, const uint8_t* player) {
    if (f == nullptr || player == nullptr) return 0;
    return std::memcmp(f->name, player + kPrName, 8) == 0 && mLd_same_town_name(f->town, player + kPrTownName);
}

// A number outside 0 to 31 gives the first entry instead of reading past the table.
uint16_t password_kind1_value(int32_t number) { return kKind1Values[number >= 0 && number < 32 ? number : 0]; }
