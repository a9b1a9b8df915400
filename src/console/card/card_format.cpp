/*
 * Encodes and checks the system blocks of a raw card image directly in their stored bytes.
 * Multi-byte values go through big-endian loads and stores, and directory entries are swapped to
 * host order when loaded and back when stored. Changing a block and sealing it are separate steps:
 * edit entries or counters first, then call update_checksums, since the sums cover those bytes.
 * The block map keeps one 16-bit link per data block, where 0 means free and kChainEnd closes a
 * chain.
 */
#include "console/card/card_format.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <ctime>

namespace vantor::card {

namespace {

constexpr int64_t kUnixAt2000 = 946'684'800;
constexpr char kFlashIds[2][13] = {"TALBEK_SLOTA", "TALBEK_SLOTB"};

int64_t system_card_time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff already includes daylight saving.
    return static_cast<int64_t>(now) + local.tm_gmtoff - kUnixAt2000;
}

std::atomic<CardTimeSource> g_time_source{nullptr};

// A code of the wrong length counts as not set and matches everything, so an empty game code finds
// entries of every game; only a code of exactly the given length is compared.
bool matches_code(const char* stored, std::string_view code, size_t length) {
    return code.size() != length || std::memcmp(stored, code.data(), length) == 0;
}

} // namespace

Checksums compute_checksums(const uint8_t* bytes, size_t words) {
    uint16_t sum = 0;
    uint16_t inverse = 0;
    for (size_t i = 0; i < words; ++i) {
        uint16_t word = load_be16(bytes + i * 2);
        sum = static_cast<uint16_t>(sum + word);
        inverse = static_cast<uint16_t>(inverse + (0xFFFF - word));
    }
    // Zero and 0xFFFF collapse to one stored value. One word 0x0000 gives sum 0 and inverse
    // 0xFFFF, which becomes 0; one word 0x1234 gives 0x1234 and 0xEDCB.
    if (sum == 0xFFFF) sum = 0;
    if (inverse == 0xFFFF) inverse = 0;
    return {sum, inverse};
}

bool is_valid_card_size(uint32_t size_mbit) {
    switch (size_mbit) {
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
    case 128: return true;
    default: return false;
    }
}

int64_t current_card_time() {
    CardTimeSource source = g_time_source.load();
    return source ? source() : system_card_time();
}

void set_card_time_source(CardTimeSource source) { g_time_source.store(source); }

uint8_t newer_copy(uint16_t counter0, uint16_t counter1) {
    // Counters 65535 and 0 differ by 1, so copy 1 wins across the wrap; 5 and 4 differ by 0xFFFF,
    // which is -1 as signed, so copy 0 wins. Equal counters choose copy 1.
    return static_cast<int16_t>(static_cast<uint16_t>(counter1 - counter0)) >= 0 ? 1 : 0;
}

// The swap is its own inverse, so load and store share it. Single-byte fields and character arrays
// have no byte order and are left out; a new multi-byte field must be added here.
void swap_dir_entry(CardDirEntry& e) {
    if constexpr (std::endian::native == std::endian::little) {
        e.mod_time = __builtin_bswap32(e.mod_time);
        e.image_offset = __builtin_bswap32(e.image_offset);
        e.icon_format = __builtin_bswap16(e.icon_format);
        e.icon_speed = __builtin_bswap16(e.icon_speed);
        e.first_block = __builtin_bswap16(e.first_block);
        e.block_count = __builtin_bswap16(e.block_count);
        e.reserved_ffff = __builtin_bswap16(e.reserved_ffff);
        e.comment_offset = __builtin_bswap32(e.comment_offset);
    }
}

CardDirEntry make_dir_entry() {
    CardDirEntry e;
    std::memset(&e, 0, sizeof e);
    return e;
}

CardDirEntry load_dir_entry(const uint8_t* stored) {
    CardDirEntry e;
    std::memcpy(&e, stored, sizeof e);
    swap_dir_entry(e);
    return e;
}

void store_dir_entry(const CardDirEntry& entry, uint8_t* stored) {
    CardDirEntry e = entry;
    swap_dir_entry(e);
    std::memcpy(stored, &e, sizeof e);
}

// Builds the status record from an entry in host order. Offsets are not stored but laid out one
// after another from image_offset: banner, its palette, icons, shared icon palette, then data.
// With image_offset 0, banner format 1 and icon_format 5, the banner palette is at 3072, icons at
// 3584 and 4608, the icon palette at 5632 and data at 6144.
void fill_status(const CardDirEntry& e, CardStatusRecord& out) {
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.file_name, e.file_name, sizeof out.file_name);
    out.length = static_cast<uint32_t>(e.block_count) * kBlockSize;
    out.time = e.mod_time;
    std::memcpy(out.game_code, e.game_code, sizeof out.game_code);
    std::memcpy(out.maker_code, e.maker_code, sizeof out.maker_code);
    out.banner_format = e.banner_flags;
    out.icon_address = e.image_offset;
    out.icon_formats = e.icon_format;
    out.icon_speeds = e.icon_speed;
    out.comment_address = e.comment_offset;
    if (e.image_offset == 0xFFFFFFFF) {
        out.banner_offset = out.banner_palette_offset = out.icon_palette_offset = 0xFFFFFFFF;
        for (uint32_t& offset : out.icon_offsets) offset = 0xFFFFFFFF;
        out.data_offset = e.comment_offset + 64;
        return;
    }
    uint32_t running = e.image_offset;
    out.banner_offset = running;
    switch (e.banner_flags & 3) {
    case 1:
        out.banner_palette_offset = running + 3072;
        running += 3584;
        break;
    case 2:
        out.banner_palette_offset = running + 6144;
        running += 6144;
        break;
    default: out.banner_palette_offset = running; break;
    }
    bool shared_palette = false;
    for (int i = 0; i < 8; ++i) {
        out.icon_offsets[i] = running;
        // Two bits per icon, lowest pair first. Format 1 icons share one 512-byte palette after
        // the last icon; formats 0 and 3 take no space, so the next icon repeats the same offset.
        switch ((e.icon_format >> (2 * i)) & 3) {
        case 1:
            running += 1024;
            shared_palette = true;
            break;
        case 2: running += 2048; break;
        default: break;
        }
    }
    if (shared_palette) {
        out.icon_palette_offset = running;
        running += 512;
    } else {
        out.icon_palette_offset = 0xFFFFFFFF;
    }
    out.data_offset = running;
}

// Copies back only five presentation fields; name, codes, length and time in the record are
// ignored, so a status change cannot rename or resize a file.
void apply_status(const CardStatusRecord& in, CardDirEntry& e) {
    e.banner_flags = in.banner_format;
    e.image_offset = in.icon_address;
    e.icon_format = in.icon_formats;
    e.icon_speed = in.icon_speeds;
    e.comment_offset = in.comment_address;
}

// Header ---------------------------------------------------------------------------------

Checksums CardHeader::stored_checksums() const { return {load_be16(&bytes[508]), load_be16(&bytes[510])}; }

void CardHeader::update_checksums() {
    Checksums c = computed_checksums();
    store_be16(&bytes[508], c.sum);
    store_be16(&bytes[510], c.inverse);
}

// XORs the first 32 bytes as four big-endian 64-bit words, so the flash id bytes, the format time
// and the fields up to byte 31 all feed the serial.
uint64_t CardHeader::serial_number() const {
    uint64_t serial = 0;
    for (int word = 0; word < 4; ++word) {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = value << 8 | bytes[word * 8 + i];
        serial ^= value;
    }
    return serial;
}

CardHeader CardHeader::formatted(uint16_t slot, uint16_t size_mbit, uint16_t encoding, uint64_t format_time) {
    CardHeader header;
    const char* flash = kFlashIds[slot == 0 ? 0 : 1];
    // The format time seeds the generator and is also stored at bytes 12 to 19, so the id bytes
    // can be recomputed from the header; the constants, shifts and mask must stay as they are for
    // that to hold.
    uint64_t r = format_time;
    for (int i = 0; i < 12; ++i) {
        r = (r * 1103515245 + 12345) >> 16;
        header.bytes[i] = static_cast<uint8_t>(r % 256 + static_cast<uint8_t>(flash[i]));
        r = ((r * 1103515245 + 12345) >> 16) & 0x7FFF;
    }
    store_be32(&header.bytes[12], static_cast<uint32_t>(format_time >> 32));
    store_be32(&header.bytes[16], static_cast<uint32_t>(format_time));
    store_be32(&header.bytes[20], kCounterBias);
    store_be32(&header.bytes[24], 0);
    store_be32(&header.bytes[28], 0);
    store_be16(&header.bytes[32], 0);
    store_be16(&header.bytes[34], size_mbit);
    store_be16(&header.bytes[36], encoding);
    // Last, because the sums cover bytes 0 to 507, including the 0xFF filling from byte 38 on.
    header.update_checksums();
    return header;
}

// Directory ------------------------------------------------------------------------------

void CardDirectory::init() {
    bytes.fill(0xFF);
    set_counter(0);
    update_checksums();
}

void CardDirectory::update_checksums() {
    Checksums c = compute_checksums(bytes.data(), 4094);
    store_be16(&bytes[8188], c.sum);
    store_be16(&bytes[8190], c.inverse);
}

bool CardDirectory::checksums_valid() const {
    return compute_checksums(bytes.data(), 4094) == Checksums{load_be16(&bytes[8188]), load_be16(&bytes[8190])};
}

void CardDirectory::clear_entry(int index) { std::memset(&bytes[static_cast<size_t>(index) * 64], 0xFF, 64); }

std::optional<int> CardDirectory::find(std::string_view name, std::string_view game_code,
                                       std::string_view maker_code) const {
    if (name.size() > kNameLength) return std::nullopt;
    for (int i = 0; i < kDirEntries; ++i) {
        if (!is_used(i)) continue;
        const uint8_t* e = &bytes[static_cast<size_t>(i) * 64];
        const char* stored = reinterpret_cast<const char*>(e + 8);
        if (std::memcmp(stored, name.data(), name.size()) != 0) continue;
        // Keeps a prefix from matching: "SAVE" must be followed by a zero, so it does not find
        // "SAVE2". A name of full length has no terminator to test.
        if (name.size() < kNameLength && stored[name.size()] != 0) continue;
        if (!matches_code(reinterpret_cast<const char*>(e), game_code, 4)) continue;
        if (!matches_code(reinterpret_cast<const char*>(e + 4), maker_code, 2)) continue;
        return i;
    }
    return std::nullopt;
}

std::optional<int> CardDirectory::next_matching(int start, std::string_view game_code,
                                                std::string_view maker_code) const {
    for (int i = start < 0 ? 0 : start; i < kDirEntries; ++i) {
        if (!is_used(i)) continue;
        const char* e = reinterpret_cast<const char*>(&bytes[static_cast<size_t>(i) * 64]);
        if (matches_code(e, game_code, 4) && matches_code(e + 4, maker_code, 2)) return i;
    }
    return std::nullopt;
}

std::optional<int> CardDirectory::add_entry(std::string_view name, std::string_view game_code,
                                            std::string_view maker_code) {
    for (int i = 0; i < kDirEntries; ++i) {
        if (is_used(i)) continue;
        // The zeroed game code already makes the entry count as used, even when no code is given.
        // Longer names are cut at kNameLength, duplicates are not looked for, and the checksums
        // are left to the caller.
        CardDirEntry e = make_dir_entry();
        std::memcpy(e.file_name, name.data(), name.size() < kNameLength ? name.size() : kNameLength);
        if (game_code.size() == 4) std::memcpy(e.game_code, game_code.data(), 4);
        if (maker_code.size() == 2) std::memcpy(e.maker_code, maker_code.data(), 2);
        set_entry(i, e);
        return i;
    }
    return std::nullopt;
}

int CardDirectory::unused_count() const {
    int count = 0;
    for (int i = 0; i < kDirEntries; ++i) count += is_used(i) ? 0 : 1;
    return count;
}

// Block map ------------------------------------------------------------------------------

void CardBlockMap::init(uint32_t block_count) {
    bytes.fill(0);
    set_counter(0);
    // With 2048 blocks this gives 2043 free; last allocated 4 makes the first search begin at
    // block 5.
    set_free_count(static_cast<uint16_t>(block_count - kSystemBlocks));
    set_last_allocated(kSystemBlocks - 1);
    update_checksums();
}

void CardBlockMap::update_checksums() {
    Checksums c = compute_checksums(bytes.data() + 4, 4094);
    store_be16(&bytes[0], c.sum);
    store_be16(&bytes[2], c.inverse);
}

bool CardBlockMap::checksums_valid() const {
    return compute_checksums(bytes.data() + 4, 4094) == Checksums{load_be16(&bytes[0]), load_be16(&bytes[2])};
}

uint16_t CardBlockMap::next_block(uint32_t block) const {
    // Links 0 to 4 would fall on bytes 0 to 9, where the checksums, counter, free count and last
    // allocated block live, so they are never read as links.
    if (block < kSystemBlocks || block > kLastChainBlock) return kChainEnd;
    return load_be16(&bytes[block * 2]);
}

std::optional<uint16_t> CardBlockMap::find_free(uint32_t after, uint32_t block_count) const {
    uint32_t end = block_count <= kLastChainBlock ? block_count : kLastChainBlock + 1;
    uint32_t start = after + 1;
    if (start < kSystemBlocks) start = kSystemBlocks;
    for (uint32_t b = start; b < end; ++b)
        if (next_block(b) == 0) return static_cast<uint16_t>(b);
    // Wraps to the blocks before the start. The block passed as after is included, so it must
    // already be marked taken when a chain is being extended.
    for (uint32_t b = kSystemBlocks; b < start && b < end; ++b)
        if (next_block(b) == 0) return static_cast<uint16_t>(b);
    return std::nullopt;
}

// Links blocks one by one behind the last allocation. The free count and last allocated block
// change only after the whole chain is built, so a shortage midway leaves links set but the count
// unchanged; a caller that wants to go back needs its own copy.
std::optional<uint16_t> CardBlockMap::allocate(uint32_t n, uint32_t block_count) {
    if (free_count() == 0 || n == 0) return std::nullopt;
    auto first = find_free(last_allocated(), block_count);
    if (!first) return std::nullopt;
    // Marked taken at once, or the next search could return it again.
    set_next(*first, kChainEnd);
    uint16_t last = *first;
    for (uint32_t i = 1; i < n; ++i) {
        auto next = find_free(last, block_count);
        if (!next) return std::nullopt;
        set_next(last, *next);
        set_next(*next, kChainEnd);
        last = *next;
    }
    set_free_count(static_cast<uint16_t>(free_count() - n));
    set_last_allocated(last);
    return first;
}

void CardBlockMap::free_chain(uint16_t first, uint32_t block_count) {
    uint32_t block = first;
    // Every step clears a taken entry, so even a looping chain ends; the bound is a backstop.
    for (uint32_t steps = 0; steps <= kLastChainBlock && is_data_block(block, block_count); ++steps) {
        uint16_t next = next_block(block);
        if (next == 0) break;
        set_next(block, 0);
        if (free_count() != 0xFFFF) set_free_count(static_cast<uint16_t>(free_count() + 1));
        block = next;
    }
}

} // namespace vantor::card
