/*
 * Reads a town save image into memory and builds one for writing. Loading checks everything on the
 * big-endian bytes as stored: the entry, one of two slots, the place of the letter, design and
 * diary blocks, and that the byte-order conversion loses nothing. Only then does it convert in
 * place and hand out pointers into the single body buffer. Assembling runs the other way,
 * converting copies of the live records first and computing checksums over the converted bytes.
 * The check of an assembled body applies the loader's tests without converting anything.
 */
#include "port/save/town_image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/os/system_calls.h"
#include "port/save/be_bytes.h"
#include "port/save/record_bswap.h"

namespace hmts::save {
namespace {

// Body offsets of the two blocks whose place differs between layouts. The diary is absent because
// both layouts keep it at kKeepDiaryOffset.
struct AuxOrder {
    uint32_t original;
    uint32_t mail;
};
constexpr AuxOrder kCurrentOrder{kKeepOriginalOffset, kKeepMailOffset};
constexpr AuxOrder kEarlierOrder{kAuxStart, kLegacyKeepMailOffset};

bool all_zero(const uint8_t* p, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Reads the slot in file order, so it must run before pc_bswap_save converts it. The whole-slot
// checksum comes last, after the cheap field tests.
bool slot_passes(const uint8_t* slot) {
    const uint32_t version = pc_be32_load(slot + kSaveVersion);
    if (version != 5 && version != 6) return false;
    if (std::memcmp(slot + kSaveGameCode, "QHWE", 4) != 0) return false;
    // Stored big-endian, the id has its high byte first: 0x3012 passes, 0x3112 does not.
    if (slot[kSaveLandId] != 0x30) return false;
    if (pc_be16_load(slot + kSaveLandId) != pc_be16_load(slot + kSaveLandInfoId)) return false;
    return pc_save_checksum(slot, kSlotSize, 0) == 0;
}

enum class BlockVerdict { ok, bad, zero };

BlockVerdict check_block(const uint8_t* body, uint32_t offset, uint32_t size, bool zero_is_damage) {
    // Tested before a byte is read; a block that ends exactly at kSlotSize is still accepted.
    if (offset + size > kSlotSize) return BlockVerdict::bad;
    if (pc_save_checksum(body + offset, size, 0) != 0) return BlockVerdict::bad;
    // A block of nothing but zeros checks out, yet it is what a crash leaves behind, not a
    // set of empty letters or designs.
    if (zero_is_damage && all_zero(body + offset, size)) return BlockVerdict::zero;
    return BlockVerdict::ok;
}

// ok when all three pass; zero when the only fault is an all-zero letter or design block.
BlockVerdict check_order(const uint8_t* body, const AuxOrder& order) {
    const BlockVerdict verdicts[3] = {
        check_block(body, order.original, kKeepOriginalSize, true),
        check_block(body, order.mail, kKeepMailSize, true),
        check_block(body, kKeepDiaryOffset, kKeepDiarySize, false),
    };
    BlockVerdict result = BlockVerdict::ok;
    // Bad outranks zero: {zero, bad, ok} gives bad, while {zero, ok, ok} gives zero.
    for (BlockVerdict v : verdicts) {
        if (v == BlockVerdict::bad) return BlockVerdict::bad;
        if (v == BlockVerdict::zero) result = BlockVerdict::zero;
    }
    return result;
}

// Finds the block order; `zero_only` tells whether an order failed only for all-zero blocks.
bool find_aux_order(const uint8_t* body, uint16_t land_id, bool accept_zero, uint32_t offsets[3], bool* zero_only) {
    // The land id that assembling puts in the letter block's bytes 2 and 3 is only a hint. It
    // decides which layout is tried first, and so which wins if both would pass.
    const bool current_first = pc_be16_load(body + kKeepMailOffset + 2) == land_id;
    const AuxOrder orders[2] = {current_first ? kCurrentOrder : kEarlierOrder,
                                current_first ? kEarlierOrder : kCurrentOrder};
    const AuxOrder* zero_order = nullptr;
    // An all-zero candidate is remembered, not taken at once, so a layout that passes in full wins
    // even when it is tried second.
    for (const AuxOrder& order : orders) {
        const BlockVerdict v = check_order(body, order);
        if (v == BlockVerdict::ok) {
            offsets[kKeepOriginal] = order.original;
            offsets[kKeepMail] = order.mail;
            offsets[kKeepDiary] = kKeepDiaryOffset;
            return true;
        }
        if (v == BlockVerdict::zero && zero_order == nullptr) zero_order = &order;
    }
    // Set when at least one layout failed only for zeros, even if the other was bad. A full pass
    // returns earlier and leaves the flag alone.
    if (zero_only != nullptr) *zero_only = zero_order != nullptr;
    if (zero_order != nullptr && accept_zero) {
        offsets[kKeepOriginal] = zero_order->original;
        offsets[kKeepMail] = zero_order->mail;
        offsets[kKeepDiary] = kKeepDiaryOffset;
        return true;
    }
    return false;
}

// A file that simply ends early is invalid; a read error is an I/O result, which
// pc_save_combine_results ranks above damage.
int32_t short_read_result(std::FILE* f) { return std::ferror(f) ? kResultIo : kResultInvalid; }

// Converts the copy inside the body, so the live record keeps its own byte order. The 0 passed to
// convert means towards the file; loading passes 1.
void store_block(uint8_t* body, uint32_t offset, const void* record, uint32_t size, void (*convert)(void*, int32_t)) {
    uint8_t* block = body + offset;
    std::memcpy(block, record, size);
    convert(block, 0);
}

// The checksum sits in the block's first two bytes and is zeroed first so that its old value does
// not count. Any other change to the block must come before this call.
void seal_block(uint8_t* block, uint32_t size) {
    pc_be16_store(block, 0);
    pc_be16_store(block, pc_save_checksum(block, size, 0));
}

} // namespace

int32_t load_image(const char* path, LoadedTownSave* result, const LoadOptions& options, LoadInfo* info) {
    if (info != nullptr) *info = LoadInfo{};
    if (path == nullptr || result == nullptr) return kResultIo;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return errno == ENOENT ? kResultMissing : kResultIo;
    const int32_t r = load_image_stream(f, result, options, info);
    std::fclose(f);
    return r;
}

// On success the result owns the body until pc_save_release_loaded; on failure the result is left
// untouched. The stream stays open for the caller to close.
int32_t load_image_stream(std::FILE* f, LoadedTownSave* result, const LoadOptions& options, LoadInfo* info) {
    if (info != nullptr) *info = LoadInfo{};
    if (f == nullptr || result == nullptr) return kResultIo;
    CardDirEntry entry;
    if (std::fread(&entry, sizeof entry, 1, f) != 1) return short_read_result(f);
    if (!pc_card_entry_is_game_file(&entry, kTownFileName) || pc_be16_load(entry.block_count) != kBlockCount)
        return kResultInvalid;
    auto* body = static_cast<uint8_t*>(std::malloc(kBodySize));
    if (body == nullptr) return kResultIo;
    if (std::fread(body, kBodySize, 1, f) != 1) {
        const int32_t r = short_read_result(f);
        std::free(body);
        return r;
    }

    // From here on every failure has to free the body, which has no owner until the result is
    // filled in.
    auto fail = [&](int32_t r) {
        std::free(body);
        return r;
    };
    uint8_t* slot = pc_save_select_slot(body);
    if (slot == nullptr) return fail(kResultInvalid);

    uint32_t offsets[3];
    bool zero_only = false;
    // The slot is still in file order here, hence the big-endian read.
    const uint16_t land_id = pc_be16_load(slot + kSaveLandInfoId);
    if (!find_aux_order(body, land_id, options.accept_zero_aux, offsets, &zero_only)) {
        if (zero_only) {
            OSReport("[PC] TSI: all-zero letter or design block treated as damaged\n");
            // load_with_recovery starts its second pass, which accepts all-zero blocks, only if
            // some copy raised this flag.
            if (info != nullptr) info->zero_aux = true;
        } else {
            OSReport("[PC] TSI: auxiliary checksums invalid; refusing destructive recovery\n");
        }
        return fail(kResultInvalid);
    }
    // Must precede the date repair and the conversions below, while all four records still hold
    // the bytes from the file.
    if (pc_bswap_verify(slot, kSaveSize) != 0 ||
        pc_bswap_verify_keep_mail(body + offsets[kKeepMail], kKeepMailSize) != 0 ||
        pc_bswap_verify_keep_original(body + offsets[kKeepOriginal], kKeepOriginalSize) != 0 ||
        pc_bswap_verify_keep_diary(body + offsets[kKeepDiary], kKeepDiarySize) != 0) {
        OSReport("[PC] TSI: byte-order conversion is not lossless; load aborted\n");
        return fail(kResultInvalid);
    }
    pc_repair_shifted_dates(slot);
    // The 28 bytes include the terminator, so a longer comment that merely begins with this text
    // does not match.
    static constexpr char kLegacyComment[28] = "Hollowmeresave (HM PC Port)";
    const bool legacy = std::memcmp(body, kLegacyComment, sizeof kLegacyComment) == 0;
    pc_bswap_save(slot, 1, legacy ? 1 : 0);
    uint32_t version;
    // Already converted, so a plain copy gives the number; a big-endian load would be wrong here.
    std::memcpy(&version, slot + kSaveVersion, 4);
    // A version 5 save has its date copied to the version 6 position, after conversion so that
    // both are in host order.
    if (version == 5) std::memcpy(slot + kSaveDateV6, slot + kSaveDate, sizeof(RtcDateTime));
    pc_bswap_keep_mail(body + offsets[kKeepMail], 1);
    pc_bswap_keep_original(body + offsets[kKeepOriginal], 1);
    pc_bswap_keep_diary(body + offsets[kKeepDiary], 1);

    result->body = body;
    result->save = reinterpret_cast<Save_t*>(slot);
    result->keep_mail = reinterpret_cast<struct keep_mail*>(body + offsets[kKeepMail]);
    result->keep_original = reinterpret_cast<struct keep_original*>(body + offsets[kKeepOriginal]);
    result->keep_diary = reinterpret_cast<struct keep_diary*>(body + offsets[kKeepDiary]);
    return kResultOk;
}

// Tests the main slot alone, which is enough because assembling copies it byte for byte into the
// backup slot. All-zero letter or design blocks are accepted, as in the loader's last resort.
int32_t check_assembled_body(const uint8_t* body) {
    if (body == nullptr) return kResultInvalid;
    const uint8_t* slot = body + kMainSlotOffset;
    if (!slot_passes(slot)) return kResultInvalid;
    uint32_t offsets[3];
    if (!find_aux_order(body, pc_be16_load(slot + kSaveLandInfoId), true, offsets, nullptr)) return kResultInvalid;
    if (pc_bswap_verify(slot, kSaveSize) != 0 ||
        pc_bswap_verify_keep_mail(body + offsets[kKeepMail], kKeepMailSize) != 0 ||
        pc_bswap_verify_keep_original(body + offsets[kKeepOriginal], kKeepOriginalSize) != 0 ||
        pc_bswap_verify_keep_diary(body + offsets[kKeepDiary], kKeepDiarySize) != 0)
        return kResultInvalid;
    return kResultOk;
}

} // namespace hmts::save

using namespace hmts::save;

extern "C" {

// Returns a pointer into the body, not a new buffer. The backup slot is looked at only when the
// main one fails.
uint8_t* pc_save_select_slot(uint8_t* body) {
    if (body == nullptr) return nullptr;
    if (slot_passes(body + kMainSlotOffset)) return body + kMainSlotOffset;
    if (slot_passes(body + kBackupSlotOffset)) {
        OSReport("[PC] TSI: main invalid, using embedded backup\n");
        return body + kBackupSlotOffset;
    }
    OSReport("[PC] TSI: neither main nor embedded backup passes TS validation\n");
    return nullptr;
}

// All-zero letter or design blocks are refused here, and the offsets are filled in only when it
// returns true.
bool pc_save_check_aux_blocks(const uint8_t* body, uint16_t land_id, uint32_t offsets[3]) {
    if (body == nullptr || offsets == nullptr) return false;
    if (find_aux_order(body, land_id, false, offsets, nullptr)) return true;
    OSReport("[PC] TSI: auxiliary checksums invalid; refusing destructive recovery\n");
    return false;
}

int32_t pc_save_load_image(const char* path, LoadedTownSave* result) {
    return load_image(path, result, LoadOptions{}, nullptr);
}

// The body is the only allocation; the save, letter, design and diary pointers lead into it and
// must not be used or freed afterwards.
void pc_save_release_loaded(LoadedTownSave* loaded) {
    if (loaded == nullptr) return;
    std::free(loaded->body);
    *loaded = LoadedTownSave{};
}

// The caller frees the returned body with std::free. Null means a missing argument or no memory.
uint8_t* pc_save_assemble_image(CardDirEntry* entry, const Save_t* save, const struct keep_mail* mail,
                                const struct keep_original* original, const struct keep_diary* diary) {
    if (entry == nullptr || save == nullptr || mail == nullptr || original == nullptr || diary == nullptr)
        return nullptr;
    // Zeroed memory gives the gaps between blocks a fixed content in the file.
    auto* body = static_cast<uint8_t*>(std::calloc(1, kBodySize));
    if (body == nullptr) return nullptr;
    const auto* live = reinterpret_cast<const uint8_t*>(save);

    // The first 64 bytes are the comment: the title without its terminator, 8 bytes of land info
    // at 32, then zeros from 40 to 63.
    std::memcpy(body, kCommentTitle, sizeof kCommentTitle - 1);
    std::memcpy(body + 32, live + kSaveLandInfo, 8);
    std::memset(body + 40, 0, 24);

    store_block(body, kKeepMailOffset, mail, kKeepMailSize, pc_bswap_keep_mail);
    uint16_t land_id;
    std::memcpy(&land_id, live + kSaveLandInfoId, 2);
    // Goes in after the conversion, which would otherwise act on it, and before the seal, so that
    // the checksum covers it.
    pc_be16_store(body + kKeepMailOffset + 2, land_id);
    seal_block(body + kKeepMailOffset, kKeepMailSize);

    store_block(body, kKeepOriginalOffset, original, kKeepOriginalSize, pc_bswap_keep_original);
    seal_block(body + kKeepOriginalOffset, kKeepOriginalSize);
    store_block(body, kKeepDiaryOffset, diary, kKeepDiarySize, pc_bswap_keep_diary);
    seal_block(body + kKeepDiaryOffset, kKeepDiarySize);

    // The whole save area: the record, then bytes that are stored as they are. The checksum
    // makes the whole slot sum to 0, as the slot test reads it.
    uint8_t* slot = body + kMainSlotOffset;
    std::memcpy(slot, save, kSlotSize);
    pc_bswap_save(slot, 0, 0);
    pc_be16_store(slot + kSaveChecksum, 0);
    pc_be16_store(slot + kSaveChecksum, pc_save_checksum(slot, kSlotSize, 0));
    // Copied only once the checksum is stored, so the backup slot passes the same tests as the
    // main one.
    std::memcpy(body + kBackupSlotOffset, slot, kSlotSize);

    pc_save_build_header(entry, kTownFileName, kBodySize, 0xFFFFFFFFu, 0, 0, 0);
    return body;
}

} // extern "C"
