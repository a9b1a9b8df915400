// The raw card image's system blocks: header, directory and block map, each one 8192-byte
// block kept in file byte order (big-endian), with their checksum pairs and update counters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/card/card_types.h"
#include "framework/bytes/byte_order.h"

namespace vantor::card {

using Block = std::array<uint8_t, kBlockSize>;

inline constexpr uint16_t kChainEnd = 0xFFFF;
// Highest block a chain may name.
inline constexpr uint32_t kLastChainBlock = 4086;
inline constexpr uint32_t kCounterBias = 0xFFFFFF40;

struct Checksums {
    uint16_t sum = 0;
    uint16_t inverse = 0;
    bool operator==(const Checksums&) const = default;
};

// Sum and inverse sum of big-endian words; a result of 0xFFFF is stored as 0.
Checksums compute_checksums(const uint8_t* bytes, size_t words);

using nimbrel::bytes::load_be16;
using nimbrel::bytes::load_be32;
using nimbrel::bytes::store_be16;
using nimbrel::bytes::store_be32;

bool is_valid_card_size(uint32_t size_mbit);

// Card time: local seconds since 2000-01-01. Tests may replace the source (null restores it).
using CardTimeSource = int64_t (*)();
int64_t current_card_time();
void set_card_time_source(CardTimeSource source);

// Which of two copies is current: copy 1 unless copy 0's counter is newer. The counters wrap
// at 65536, so "newer" is decided on their 16-bit difference.
uint8_t newer_copy(uint16_t counter0, uint16_t counter1);

class CardHeader {
public:
    CardHeader() { bytes.fill(0xFF); }
    Block bytes;

    uint16_t size_mbit() const { return load_be16(&bytes[34]); }
    uint16_t encoding() const { return load_be16(&bytes[36]); }
    Checksums stored_checksums() const;
    Checksums computed_checksums() const { return compute_checksums(bytes.data(), 254); }
    bool checksums_valid() const { return stored_checksums() == computed_checksums(); }
    void update_checksums();
    uint64_t serial_number() const;

    // The header of a freshly formatted card for slot 0 or 1.
    static CardHeader formatted(uint16_t slot, uint16_t size_mbit, uint16_t encoding, uint64_t format_time);
};

class CardDirectory {
public:
    CardDirectory() { init(); }
    Block bytes;

    void init();
    uint16_t counter() const { return load_be16(&bytes[8186]); }
    void set_counter(uint16_t value) { store_be16(&bytes[8186], value); }
    void update_checksums();
    bool checksums_valid() const;

    bool is_used(int index) const { return bytes[static_cast<size_t>(index) * 64] != 0xFF; }
    CardDirEntry entry(int index) const { return load_dir_entry(&bytes[static_cast<size_t>(index) * 64]); }
    void set_entry(int index, const CardDirEntry& e) { store_dir_entry(e, &bytes[static_cast<size_t>(index) * 64]); }
    void clear_entry(int index);
    const char* raw_name(int index) const { return reinterpret_cast<const char*>(&bytes[index * 64 + 8]); }

    // Index of the first used entry with the name and, when set, the codes; none else.
    std::optional<int> find(std::string_view name, std::string_view game_code, std::string_view maker_code) const;
    // Index of the first used entry at or after `start` matching the codes when set.
    std::optional<int> next_matching(int start, std::string_view game_code, std::string_view maker_code) const;
    // The first unused entry becomes a zeroed entry with the name and the codes when set.
    std::optional<int> add_entry(std::string_view name, std::string_view game_code, std::string_view maker_code);
    int unused_count() const;
};

class CardBlockMap {
public:
    CardBlockMap() { init(2048); }
    Block bytes;

    void init(uint32_t block_count);
    uint16_t counter() const { return load_be16(&bytes[4]); }
    void set_counter(uint16_t value) { store_be16(&bytes[4], value); }
    uint16_t free_count() const { return load_be16(&bytes[6]); }
    void set_free_count(uint16_t value) { store_be16(&bytes[6], value); }
    uint16_t last_allocated() const { return load_be16(&bytes[8]); }
    void set_last_allocated(uint16_t value) { store_be16(&bytes[8], value); }
    void update_checksums();
    bool checksums_valid() const;

    // Chain entry of a block; the end mark for a block without an entry.
    uint16_t next_block(uint32_t block) const;
    void set_next(uint32_t block, uint16_t value) { store_be16(&bytes[block * 2], value); }

    // A free block among the card's data blocks, searched from after the last allocated block
    // and then from block 5; the search never leaves 5 .. block_count - 1.
    std::optional<uint16_t> find_free(uint32_t after, uint32_t block_count) const;
    // Allocates a chain of n blocks; its first block, or none (the map is then partly changed).
    std::optional<uint16_t> allocate(uint32_t n, uint32_t block_count);
    // Frees a chain from its first block; stops at the end mark or a block outside the data
    // area, and counts only blocks that were taken.
    void free_chain(uint16_t first, uint32_t block_count);
};

// Data blocks that chain entries can address for a card of this many blocks.
inline bool is_data_block(uint32_t block, uint32_t block_count) {
    return block >= kSystemBlocks && block < block_count && block <= kLastChainBlock;
}

} // namespace vantor::card
