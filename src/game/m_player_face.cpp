// The player's face and clothing textures: the face set and sun palettes of the face, the stock
// patterns and own designs of the clothing, and their double-buffered banks in the play state's
// bank list.
#include "game/m_player_lib.h"

#include <cstring>

#include "game/common_block.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/original_design.h"

// The bank variables are indexes into the play state's bank_list.slots, with -1 for no bank.
int32_t player_face_bank = -1;
int32_t player_face_palette_bank[2] = {-1, -1};
int32_t player_cloth_bank[2] = {-1, -1};
int32_t player_cloth_palette_bank[2] = {-1, -1};
// Each select names the half of its pair now in use. A load flips it first and then fills the
// other half, so data the previous frame was drawn with stay intact.
int32_t player_cloth_select = 0;
int32_t player_face_palette_select = 0;

namespace {

constexpr int32_t kFaceResource = 23;
constexpr int32_t kPatternPaletteResource = 9;
constexpr int32_t kPatternTextureResource = 22;
// A face set is 3584 bytes of textures followed by a 32-byte palette. The textures are 14 blocks
// of 256 bytes: 8 eyes, then 6 mouths.
constexpr uint32_t kFaceSetBytes = 3616;
constexpr uint32_t kFaceTextureBytes = 3584;
constexpr uint32_t kPatternBytes = 512;
constexpr uint32_t kPaletteBytes = 32;
constexpr int32_t kBankLimit = 69;
constexpr uint32_t kDesignsOffset = kPrDesigns;

constexpr int16_t kKindFace = 52, kKindClothTexture = 14, kKindClothPalette = 15;

const uint8_t* record() { return common_data.rt.player_record; }

// When the resource isn't loaded (base 0) or there is no destination, the destination keeps its
// old contents.
void read_resource(int32_t resource, uint32_t offset, void* destination, uint32_t length) {
    const uint32_t base = data_resource_aram(resource);
    if (base == 0 || destination == nullptr) return;
    engine_services().QC_QKRAram_copyToMain(base + offset, destination, length);
}

// The range check turns -1 into null, but an index below the count is accepted whatever kind of
// bank it names, so old indexes must not outlive their list.
uint8_t* bank_data(PlayState* play, int32_t index) {
    if (play == nullptr || index < 0 || index >= play->bank_list.count) return nullptr;
    return play->bank_list.slots[index].data;
}

// This is the 16-bit index that player_lib_set_player_cloth stores; without a record pattern 0 is
// worn.
int32_t worn_pattern() {
    const uint8_t* r = record();
    if (r == nullptr) return 0;
    uint16_t index;
    std::memcpy(&index, r + 0x1088, sizeof index);
    return index;
}

// A bank of a kind at `distance` places after the first of its kind; -1 when the list refused it.
int32_t remember(int32_t added, int32_t distance) { return added < 0 ? -1 : added + distance; }

// Loads both texture and palette although one is kept, because pattern_texture_load does nothing
// unless it has both destinations. The buffers start zeroed, so a failed load gives a bank of
// zeros.
void add_pattern_bank(PlayState* play, int32_t* slot, int32_t kind, int32_t distance, bool palette) {
    SceneBankList* list = &play->bank_list;
    const int32_t pattern = worn_pattern();
    uint8_t texture[kPatternBytes] = {}, colours[kPaletteBytes] = {};
    pattern_texture_load(texture, colours, pattern);
    const int32_t added =
        player_lib_bank_add(list, kind, palette ? colours : texture, palette ? kPaletteBytes : kPatternBytes, 0);
    *slot = remember(added, distance);
}

} // namespace

// Yields 0 to 63 in four groups of 16. With r[0x14] nonzero and r[0x15] = 3 the sum is 8 + 3 + 48
// = 59; a zero stung mark makes it 43, and a zero new-player flag as well makes it 11.
int32_t m_player_face_set_index(void) {
    const uint8_t* r = record();
    const int32_t f = r != nullptr ? (r[0x14] != 0 ? 1 : 0) : 0;
    const int32_t t = r != nullptr ? r[0x15] & 7 : 0;
    int32_t index = 8 * f + t + 48;
    if (common_data.rt.player.player_stung_mark == 0) index -= 16;
    if (common_data.rt.player.new_player_flag == 0) index -= 32;
    return index;
}

// level must be 1 or more. The base is the palette of set 63, at 63 * 3616 + 3584 = 231392, so
// level 1 of combination 0 lands at 231424, just past the 64 sets. Each combination takes eight
// palettes: level 8 of combination 0 is followed by level 1 of combination 1.
int32_t player_lib_sun_palette_offset(int32_t level) {
    const uint8_t* r = record();
    const int32_t f = r != nullptr ? (r[0x14] != 0 ? 1 : 0) : 0;
    const int32_t t = r != nullptr ? r[0x15] & 7 : 0;
    int32_t combination = t + 8 * f + 16;
    if (common_data.rt.player.player_stung_mark == 0) combination -= 16;
    return static_cast<int32_t>(63 * kFaceSetBytes + kFaceTextureBytes) + (level + 8 * combination) * 32;
}

// Returns -1 when the list is missing, full or out of room. On success the result is the index
// found for the kind, not that of the new slot, which is why callers add a distance.
int32_t player_lib_bank_add(SceneBankList* list, int32_t kind, const uint8_t* source, uint32_t length,
                            int32_t from_disc) {
    if (list == nullptr || list->count >= kBankLimit || list->current == nullptr) return -1;
    // Rounds up to a multiple of 32 so that the next bank starts at the same alignment: 33 becomes
    // 64, and 512 stays 512. The slot keeps the unrounded size.
    const uint32_t rounded = (length + 31u) & ~31u;
    if (list->end != nullptr && list->current + rounded > list->end) return -1;
    SceneBankSlot& s = list->slots[list->count];
    s = {};
    s.id = static_cast<int16_t>(kind);
    s.data = s.destination = list->current;
    s.size = length;
    // Disc data reach here already read into main memory.
    (void)from_disc;
    // A null source reserves the space and leaves it unwritten, as for the face banks, which are
    // filled later by the load functions.
    if (source != nullptr) std::memcpy(list->current, source, length);
    list->count++;
    list->current += rounded;
    return scene_ftr_find(list, static_cast<int16_t>(kind));
}

// Belongs with a fresh bank list: an index kept from an old list could pass the range check and
// name another bank.
void player_lib_banks_reset(void) {
    player_face_bank = -1;
    player_face_palette_bank[0] = player_face_palette_bank[1] = -1;
    player_cloth_bank[0] = player_cloth_bank[1] = -1;
    player_cloth_palette_bank[0] = player_cloth_palette_bank[1] = -1;
    player_cloth_select = 0;
    player_face_palette_select = 0;
}

int32_t player_lib_object_bank_id(void) {
    const uint8_t* r = record();
    return r != nullptr && r[0x14] == 1 ? 51 : 8;
}

// Derived from the object bank id, so the skeleton and the registered model can't disagree.
const Skeleton* player_lib_skeleton(void) { return m_player_skeletons[player_lib_object_bank_id() == 51 ? 1 : 0]; }

void player_lib_register_model_bank(PlayState*) {
    m_player_profile.bank_id = static_cast<int16_t>(player_lib_object_bank_id());
}
void player_lib_register_cloth_texture(PlayState* play, int32_t slot, int32_t distance) {
    add_pattern_bank(play, &player_cloth_bank[slot & 1], kKindClothTexture, distance, false);
}
void player_lib_register_cloth_palette(PlayState* play, int32_t slot, int32_t distance) {
    add_pattern_bank(play, &player_cloth_palette_bank[slot & 1], kKindClothPalette, distance, true);
}
void player_lib_register_face_bank(PlayState* play) {
    player_face_bank = remember(player_lib_bank_add(&play->bank_list, kKindFace, nullptr, kFaceTextureBytes, 0), 0);
}
// distance comes before slot here, the reverse of the cloth functions.
void player_lib_register_face_palette(PlayState* play, int32_t distance, int32_t slot) {
    player_face_palette_bank[slot & 1] =
        remember(player_lib_bank_add(&play->bank_list, kKindFace, nullptr, kPaletteBytes, 0), distance);
}

// The order fixes the distances. If the first texture is slot n, the cloth banks run texture n,
// palette n+1, texture n+2, palette n+3, so the second of each kind is 2 on. The face and its
// palettes share one kind at n+4, n+5 and n+6, hence distances 0, 1 and 2. Each palette must also
// directly follow its texture for player_lib_cloth_palette_data.
void player_lib_register_banks(PlayState* play) {
    player_lib_register_model_bank(play);
    player_lib_register_cloth_texture(play, 0, 0);
    player_lib_register_cloth_palette(play, 0, 0);
    player_lib_register_cloth_texture(play, 1, 2);
    player_lib_register_cloth_palette(play, 1, 2);
    player_lib_register_face_bank(play);
    player_lib_register_face_palette(play, 1, 0);
    player_lib_register_face_palette(play, 2, 1);
}

// Copies the textures alone from the set, then has the palette loaded separately, since it may
// come from the sun palettes instead.
void player_lib_load_face_textures(PlayState* play) {
    uint8_t* bank = bank_data(play, player_face_bank);
    if (bank != nullptr)
        read_resource(kFaceResource, static_cast<uint32_t>(m_player_face_set_index()) * kFaceSetBytes, bank,
                      kFaceTextureBytes);
    player_lib_load_face_palette(play);
}

void player_lib_load_face_palette(PlayState* play) {
    // Flipped before the load, so player_lib_face_palette_data returns the newly filled half from
    // here on.
    player_face_palette_select ^= 1;
    uint8_t* palette = bank_data(play, player_face_palette_bank[player_face_palette_select]);
    if (palette == nullptr) return;
    const uint8_t* r = record();
    // Read as a signed byte: 0xFF becomes -1, which fails the level > 0 test and uses the set's
    // own palette.
    const int32_t level = r != nullptr ? static_cast<int8_t>(r[0x23C8]) : 0;
    const uint32_t offset = level > 0 && common_data.rt.player.new_player_flag == 0
                                ? static_cast<uint32_t>(player_lib_sun_palette_offset(level))
                                : static_cast<uint32_t>(m_player_face_set_index()) * kFaceSetBytes + kFaceTextureBytes;
    read_resource(kFaceResource, offset, palette, kPaletteBytes);
    player_lib_swap_palette(palette);
}

// Changes what is shown; the pattern stored in the record is left alone.
void player_lib_change_cloth(PlayState* play, int32_t pattern) {
    player_cloth_select ^= 1;
    pattern_texture_load(bank_data(play, player_cloth_bank[player_cloth_select]),
                         bank_data(play, player_cloth_palette_bank[player_cloth_select]), pattern);
}

// Patterns 0 to 255 come from the resources and 256 to 263 from the eight designs in the player
// record. A number outside that range, or a missing destination, leaves both buffers as they were.
void pattern_texture_load(uint8_t* texture, uint8_t* palette, int32_t pattern) {
    if (pattern < 0 || pattern > 263 || texture == nullptr || palette == nullptr) return;
    if (player_lib_is_stock_pattern(pattern)) {
        // Both resources are flat arrays indexed by pattern: pattern 3 has its texture at 1536 and
        // its palette at 96.
        read_resource(kPatternTextureResource, static_cast<uint32_t>(pattern) * kPatternBytes, texture, kPatternBytes);
        read_resource(kPatternPaletteResource, static_cast<uint32_t>(pattern) * kPaletteBytes, palette, kPaletteBytes);
        player_lib_swap_palette(palette);
        return;
    }
    const uint8_t* r = record();
    if (r == nullptr) return;
    // Pattern 256 is design 0 and 263 is design 7. The design stores a palette number, not
    // colours, so the colours come from design_palette and skip the swap used for resource data.
    const auto* design = reinterpret_cast<const original_design*>(r + kDesignsOffset +
                                                                  static_cast<uint32_t>(pattern - 256) * kDesignBytes);
    std::memcpy(texture, design->image, kPatternBytes);
    std::memcpy(palette, design_palette(design->palette), kPaletteBytes);
}

int32_t player_lib_is_stock_pattern(int32_t pattern) { return pattern < 256 ? 1 : 0; }

void player_lib_set_cloth_item(uint8_t* cloth, uint16_t item) {
    // Item 0x2405 gives pattern 5. Items below 0x2400 or above 0x24FE fall back to pattern 0,
    // while the item itself is stored unchanged after the index.
    const int32_t pattern = item - 0x2400;
    const uint16_t index = static_cast<uint16_t>(pattern >= 0 && pattern <= 254 ? pattern : 0);
    std::memcpy(cloth, &index, sizeof index);
    std::memcpy(cloth + 2, &item, sizeof item);
}

void player_lib_set_player_cloth(uint8_t* r, uint16_t item) { player_lib_set_cloth_item(r + 0x1088, item); }

uint8_t* player_lib_face_bank_data(PlayState* play) { return bank_data(play, player_face_bank); }
uint8_t* player_lib_face_palette_data(PlayState* play) {
    return bank_data(play, player_face_palette_bank[player_face_palette_select]);
}
uint8_t* player_lib_cloth_data(PlayState* play) { return bank_data(play, player_cloth_bank[player_cloth_select]); }
// Doesn't use the palette bank index: it relies on the palette lying straight after its 512-byte
// texture, which holds because 512 needs no rounding and the two are registered back to back.
uint8_t* player_lib_cloth_palette_data(PlayState* play) {
    uint8_t* cloth = player_lib_cloth_data(play);
    return cloth != nullptr ? cloth + kPatternBytes : nullptr;
}

uint8_t* player_lib_eye_texture(PlayState* play, int32_t index) {
    uint8_t* face = player_lib_face_bank_data(play);
    return face != nullptr && index >= 0 && index < 8 ? face + index * 256 : nullptr;
}
// Mouths follow the eight eyes, so mouth 2 is at (8 + 2) * 256 = 2560 and mouth 5 ends at 3584,
// the end of the bank.
uint8_t* player_lib_mouth_texture(PlayState* play, int32_t index) {
    uint8_t* face = player_lib_face_bank_data(play);
    return face != nullptr && index >= 0 && index < 6 ? face + (8 + index) * 256 : nullptr;
}
