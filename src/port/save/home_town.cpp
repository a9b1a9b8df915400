/*
 * Loads the home town from a chain of places into the live save and the three kept blocks, and
 * writes it back under guards. A load first builds a separate LoadedTownSave, fills in empty
 * design and letter storage, and only then copies it into the game. The result is kept in the
 * shared HomeState, which later decides whether a save may go ahead. Saving therefore needs
 * allocated blocks, permission in save_allowed and a home state that is neither invalid nor an I/O
 * failure.
 */
#include "port/save/home_town.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/os/system_calls.h"
#include "port/save/game_services.h"
#include "port/save/save_host.h"
#include "port/save/save_store.h"
#include "port/save/town_image.h"
#include "port/save/travel.h"

namespace hmts::save {
namespace {

HomeState g_home;
// Owned heap blocks, null until pc_keep_blocks_alloc and again after reset_save_layer. The order
// must match kKeepSizes and the kKeep index constants.
uint8_t* g_keep[3] = {nullptr, nullptr, nullptr};
constexpr uint32_t kKeepSizes[3] = {kKeepOriginalSize, kKeepMailSize, kKeepDiarySize};

bool all_zero(const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Writes the land id and the game's checksum over a blank-filled native block.
void seal_native_block(uint8_t* block, uint32_t size, uint16_t land_id) {
    // The land id goes in before the sum so that the checksum covers it.
    std::memcpy(block + 2, &land_id, 2);
    const uint16_t zero = 0;
    // The checksum word must be zero while it is summed. With the negated sum stored there, the
    // native words of the block add up to 0 modulo 65536.
    std::memcpy(block, &zero, 2);
    const uint16_t sum = game().common_block_checksum(block, size, 0);
    std::memcpy(block, &sum, 2);
}

// An index out of range falls back to block 0: both -1 and 3 give 0.
int32_t clamp_index(int32_t index) { return index >= 3 || index < 0 ? 0 : index; }

void set_unusable_path(const char* path) {
    std::snprintf(g_home.unusable_path, sizeof g_home.unusable_path, "%s", path);
}

// One place of the home town's chain: a file that is there but cannot be used ends the chain
// and is the one to name.
int32_t load_home_candidate(const char* path) {
    const int32_t r = pc_load_town_into_game(path);
    // A missing file is not recorded, because the chain goes on to the next place.
    if (r == kResultInvalid || r == kResultIo) set_unusable_path(path);
    return r;
}

} // namespace

HomeState& home_state() { return g_home; }
uint8_t* keep_block(int32_t index) { return g_keep[clamp_index(index)]; }
uint32_t keep_block_size(int32_t index) { return kKeepSizes[clamp_index(index)]; }

void reset_save_layer() {
    g_home = HomeState{};
    for (uint8_t*& block : g_keep) {
        std::free(block);
        // Cleared so that the next allocation makes a new block instead of skipping this one.
        block = nullptr;
    }
    reset_travel_state();
    reset_save_paths();
}

} // namespace hmts::save

using namespace hmts::save;

extern "C" {

// Sets only the names and the designs. Other bytes keep their values, so the caller provides
// zeroed memory.
void pc_keep_original_blank(struct keep_original* block) {
    std::memset(block->names, ' ', sizeof block->names);
    for (auto& group : block->designs)
        for (auto& design : group) game().design_blank(design);
}

void pc_keep_mail_blank(struct keep_mail* block) {
    std::memset(block->names, ' ', sizeof block->names);
    for (auto& group : block->letters)
        for (auto& letter : group) game().mail_clear(letter);
}

void pc_keep_diary_blank(struct keep_diary* block) {
    for (auto& group : block->entries)
        for (auto& entry : group) game().diary_entry_clear(entry);
}

void pc_keep_block_reset(int32_t index) {
    // Unlike the read and write below, a bad index does nothing here instead of falling back to
    // block 0.
    if (index < 0 || index > 2 || g_keep[index] == nullptr) return;
    std::memset(g_keep[index], 0, kKeepSizes[index]);
    if (index == kKeepOriginal) pc_keep_original_blank(reinterpret_cast<struct keep_original*>(g_keep[index]));
    if (index == kKeepMail) pc_keep_mail_blank(reinterpret_cast<struct keep_mail*>(g_keep[index]));
    if (index == kKeepDiary) pc_keep_diary_blank(reinterpret_cast<struct keep_diary*>(g_keep[index]));
}

void pc_keep_blocks_alloc(void) {
    for (int i = 0; i < 3; ++i) {
        // A block that exists keeps its contents, so repeated calls do no harm. If malloc fails
        // the entry stays null, the reset skips it, and users of the blocks must check for that.
        if (g_keep[i] != nullptr) continue;
        g_keep[i] = static_cast<uint8_t*>(std::malloc(kKeepSizes[i]));
        pc_keep_block_reset(i);
    }
}

void pc_keep_blocks_reset_all(void) {
    for (int i = 0; i < 3; ++i) pc_keep_block_reset(i);
}

bool pc_keep_block_read(void* destination, uint32_t length, int32_t index) {
    index = clamp_index(index);
    if (g_keep[index] == nullptr) return false;
    // Copies the smaller of the two sizes; a longer destination keeps its old bytes past the end
    // of the block.
    std::memcpy(destination, g_keep[index], length < kKeepSizes[index] ? length : kKeepSizes[index]);
    return true;
}

bool pc_keep_block_write(const void* source, uint32_t length, int32_t index) {
    index = clamp_index(index);
    if (g_keep[index] == nullptr) return false;
    // A source shorter than the block leaves the rest of the block as it was.
    std::memcpy(g_keep[index], source, length < kKeepSizes[index] ? length : kKeepSizes[index]);
    return true;
}

// After kResultOk the caller owns the buffers in the result and must hand them to
// pc_save_release_loaded.
int32_t pc_save_load_town(const char* path, LoadedTownSave* result) {
    const int32_t r = pc_save_load_with_recovery(path, result);
    if (r != kResultOk) return r;
    uint16_t land_id;
    // The land id comes from the town just loaded, which ties the newly blanked blocks to that
    // town.
    std::memcpy(&land_id, reinterpret_cast<const uint8_t*>(result->save) + kSaveLandInfoId, 2);
    // Only a block of nothing but zeros is filled in; one nonzero byte keeps it as loaded. The
    // file on disk is not changed.
    if (all_zero(result->keep_original, kKeepOriginalSize)) {
        pc_keep_original_blank(result->keep_original);
        seal_native_block(reinterpret_cast<uint8_t*>(result->keep_original), kKeepOriginalSize, land_id);
        OSReport("[PC] TSI: initialized all-zero Tamsel design storage to TS blanks in memory\n");
    }
    // Reached only when no copy without damage was left: letters start empty rather than as
    // records of zeros.
    if (all_zero(result->keep_mail, kKeepMailSize)) {
        pc_keep_mail_blank(result->keep_mail);
        seal_native_block(reinterpret_cast<uint8_t*>(result->keep_mail), kKeepMailSize, land_id);
        OSReport("[PC] TSI: initialized all-zero letter storage to blanks in memory\n");
    }
    return r;
}

int32_t pc_read_town_identity(const char* path, uint8_t identity[12]) {
    LoadedTownSave loaded{};
    const int32_t r = pc_save_load_town(path, &loaded);
    if (r != kResultOk) return r;
    // The identity is written only on success, so a failed read leaves the caller's 12 bytes
    // alone.
    std::memcpy(identity, reinterpret_cast<const uint8_t*>(loaded.save) + kSaveLandInfo, 12);
    pc_save_release_loaded(&loaded);
    return r;
}

int32_t pc_load_town_into_game(const char* path) {
    LoadedTownSave loaded{};
    const int32_t r = pc_save_load_town(path, &loaded);
    if (r != kResultOk) return r;
    pc_keep_blocks_alloc();
    // Checked before the live save is touched, so a failed allocation leaves the current town
    // whole.
    if (g_keep[0] == nullptr || g_keep[1] == nullptr || g_keep[2] == nullptr) {
        pc_save_release_loaded(&loaded);
        return kResultIo;
    }
    uint8_t* live = game().live_save();
    // Copies the whole slot, which is larger than Save_t, so the data behind the record comes
    // along.
    std::memcpy(live, loaded.save, kSlotSize);
    std::memcpy(g_keep[kKeepMail], loaded.keep_mail, kKeepMailSize);
    std::memcpy(g_keep[kKeepOriginal], loaded.keep_original, kKeepOriginalSize);
    std::memcpy(g_keep[kKeepDiary], loaded.keep_diary, kKeepDiarySize);
    uint16_t word;
    std::memcpy(&word, live + kSaveRandomWord, 2);
    // The mirror must follow the word in the live save just replaced, or it would still hold the
    // previous town's value.
    game().set_random_word_mirror(word);
    pc_save_release_loaded(&loaded);
    return kResultOk;
}

bool pc_import_home_town_legacy(void) {
    pc_save_make_dirs();
    const char* main = pc_save_main_path();
    static const char* const kNames[] = {"save/card_a/Hollowmeresave_RIZA.tsi",
                                         "save/card_a/8Z-ERAR-Hollowmeresave_RIZA.tsi", "save/Hollowmeresave_RIZA.tsi"};
    // The legacy path goes first, then the names as relative paths, then the same names resolved
    // beside the executable. The first import that succeeds ends the search.
    if (pc_import_legacy_save_set(pc_save_legacy_path(), main)) return true;
    for (const char* name : kNames)
        if (pc_import_legacy_save_set(name, main)) return true;
    for (const char* name : kNames) {
        char beside_exe[PC_SAVE_PATH_MAX];
        if (save_host().resolve_executable_path(name, beside_exe, sizeof beside_exe) &&
            pc_import_legacy_save_set(beside_exe, main))
            return true;
    }
    return false;
}

int32_t pc_load_home_town_fallbacks(void) {
    // The main path is tried again because the import may just have created it.
    int32_t r = load_home_candidate(pc_save_main_path());
    // Only a missing file moves the search on. A damaged main file stops here, so an older town
    // elsewhere does not quietly take its place.
    if (r != kResultMissing) return r;
    char other[PC_SAVE_PATH_MAX];
    if (!save_host().resolve_data_path("save/card_a/8Z-ERAR-Hollowmeresave_RIZA.tsi", other, sizeof other))
        return kResultIo;
    r = load_home_candidate(other);
    if (r != kResultMissing) return r;
    char first[PC_SAVE_PATH_MAX];
    if (pc_card_find_first_town(0, first, sizeof first)) return load_home_candidate(first);
    return kResultMissing;
}

int32_t pc_load_home_town_main(void) {
    if (!pc_save_prepare_paths()) return kResultIo;
    pc_save_make_dirs();
    // Tried before the import, so legacy files are looked at only when no main file exists.
    const int32_t r = load_home_candidate(pc_save_main_path());
    if (r != kResultMissing) return r;
    pc_import_home_town_legacy();
    return pc_load_home_town_fallbacks();
}

bool pc_load_home_town(void) {
    // Withdrawn on every load, even a successful one; pc_save_town_to refuses until it is granted
    // again.
    g_home.save_allowed = false;
    g_home.save_step = 0;
    g_home.unusable_path[0] = '\0';
    int32_t r = pc_load_home_town_main();
    // A town that was loaded or found damaged earlier and is now missing counts as an I/O failure,
    // not as a first start. That keeps a vanished file from being answered with a new town.
    if (r == kResultMissing && g_home.home_state != kResultMissing) r = kResultIo;
    // No candidate names a file when the town has vanished or the paths could not be prepared. The
    // literal covers the case where the main path is still empty.
    if ((r == kResultInvalid || r == kResultIo) && g_home.unusable_path[0] == '\0')
        set_unusable_path(pc_save_main_path()[0] != '\0' ? pc_save_main_path() : "save/card_a/Hollowmeresave_RIZA.tsi");
    g_home.home_state = r;
    g_home.home_loaded = r == kResultOk;
    g_home.damage_mark = (r == kResultInvalid || r == kResultIo) ? 2 : 0;
    game().set_damage_mark(g_home.damage_mark);
    game().clear_title_marker();
    if (r != kResultOk) {
        game().common_block_header_reset(reinterpret_cast<Save_t*>(game().live_save()));
        return false;
    }
    return true;
}

bool pc_save_town_to(const char* path) {
    // Invalid and I/O states refuse, so a file that could not be read is not overwritten. The
    // missing state is let through, which allows a new town its first save.
    if (path == nullptr || !g_home.save_allowed || g_home.home_state == kResultInvalid ||
        g_home.home_state == kResultIo || g_keep[0] == nullptr || g_keep[1] == nullptr || g_keep[2] == nullptr)
        return false;
    pc_save_make_dirs();
    uint8_t* live = game().live_save();
    live[kSaveSavedFlag] = 1;
    const uint32_t version = 6;
    std::memcpy(live + kSaveVersion, &version, 4);
    auto* save = reinterpret_cast<Save_t*>(live);
    // The flag and version are set before the header is filled, and the header before the image is
    // written, so the file holds all of them.
    game().common_block_header_fill(save);
    if (!pc_save_write_image(path, save, reinterpret_cast<const struct keep_mail*>(g_keep[kKeepMail]),
                             reinterpret_cast<const struct keep_original*>(g_keep[kKeepOriginal]),
                             reinterpret_cast<const struct keep_diary*>(g_keep[kKeepDiary])))
        return false;
    // Saving elsewhere leaves the home state alone. After a save to the main path, a later missing
    // file is recognised as a town that vanished.
    if (std::strcmp(path, pc_save_main_path()) == 0) {
        g_home.home_loaded = true;
        g_home.home_state = kResultOk;
    }
    return true;
}

bool pc_save_home_town(void) {
    if (!pc_save_prepare_paths()) return false;
    // A visitor's live town is the other town: written here it would replace the home town.
    if (pc_is_travel_arrival()) {
        OSReport("[PC] TSI save: the live town is a visited town; the home town is not overwritten\n");
        return false;
    }
    return pc_save_town_to(pc_save_main_path());
}

} // extern "C"
