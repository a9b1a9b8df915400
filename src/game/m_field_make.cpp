/*
 * Builds the current field for a scene and releases it again. field_make has field_info_new
 * allocate a zeroed field, bind an item array to each block, fill the blocks from type rows,
 * models and layouts, and add actor records; field_make then publishes the result in field_current
 * and runs the steps that need a finished field. field_release frees it, so it has to run between
 * two builds. The rest creates a new town's stored blocks and items, swaps the ground textures and
 * palettes with the season, and describes and checks the game data all of this reads.
 */
#include "game/m_event_talk.h"
#include "game/m_lighthouse.h"
#include "game/m_shop.h"
#include "game/m_field_make.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "framework/log/log.h"

#include "actor/furniture/furniture_manager.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/game_data_tables.h"
#include "game/gfx_list.h"
#include "game/module_entry_points.h"
#include "game/m_growth_place.h"
#include "game/m_house.h"
#include "game/m_morning_item.h"
#include "game/m_npc_schedule.h"
#include "game/m_police.h"
#include "game/m_post_office.h"
#include "game/m_town_eval.h"
#include "game/m_collision_bg.h"
#include "game/m_bgm.h"
#include "game/m_growth.h"
#include "game/m_island.h"
#include "game/m_time.h"
#include "game/m_clock.h"
#include "game/m_field_item.h"
#include "game/m_field_near.h"
#include "game/m_fieldgen.h"
#include "game/m_room.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/texanim.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <initializer_list>
#include <utility>

namespace {

// Null until field_install_game_data runs, so the builders and the texture code test it before
// reading a table.
const FieldGameData* g_data = nullptr;

// Both values wait here from field_set_slot_config until the next field_make reads them.
uint8_t g_slot_count = 0;
uint16_t g_buffer_size = 0;
// The unit recorded for actor code 0xD00D.
int32_t g_marked[4] = {-1, -1, -1, -1};
// The all-empty layout the town's border blocks share.
uint16_t g_empty_layout[256];

// The item arrays and layers a build allocated (freed at release).
constexpr int kMaxOwned = 72;
// Holds just the arrays from new_items. Item arrays that lie in the save data never enter it, so
// the release loop cannot free them.
void* g_owned[kMaxOwned];
int32_t g_owned_count = 0;

// Loaded at the start of field_make_blocks and emptied at its end. Blocks therefore copy what they
// need from a layout and keep no pointer into it.
FieldLayoutIndex g_layouts{};

// Indexed by block kind, 0 to 107, through field_kind_flags_of. Kinds 98 and 99 are the two that
// carry 0x200000, the bit field_island_columns searches for.
constexpr uint32_t kKindFlags[108] = {
    0x1000,     0x801000,  0x1000,     0x1000,     0x1000,     0x1000,     0x1000,     0x1000,    0x1000,     0x2400,
    0x2400,     0x420,     0x10400,    0x840480,   0x1,        0x40,       0x40,       0x40,      0x40,       0x40,
    0x40,       0x40,      0x8001C0,   0x8001C0,   0x8400C0,   0x8400C0,   0x8001C0,   0x8400C0,  0x8400C0,   0x10400C0,
    0x10001C0,  0x10001C0, 0x10400C0,  0x10400C0,  0x20000C0,  0x20000C0,  0x20000C0,  0x20001C0, 0x20001C0,  0x0,
    0x840080,   0x1040080, 0x2040080,  0x4040080,  0x8040080,  0x10040080, 0x20040080, 0x800280,  0x1000280,  0x2000280,
    0x4000280,  0x8000280, 0x10000280, 0x20000280, 0x4040,     0x4040,     0x4040,     0x4040,    0x4040,     0x4040,
    0x4040,     0x1040,    0x1040,     0x800,      0x840880,   0x402,      0x4,        0x410,     0x8,        0x808080,
    0x1008080,  0x2008080, 0x4008080,  0x8008080,  0x10008080, 0x20008080, 0x1000,     0x801080,  0x1040,     0x1400,
    0x1800,     0x1800,    0x800A80,   0x0,        0x20000,    0x80800,    0x800680,   0x10002C0, 0x8002C0,   0x8002C0,
    0x10002C0,  0x10002C0, 0x8002C0,   0x8002C0,   0x500800,   0x500800,   0x500800,   0x500800,  0x80300800, 0x300800,
    0x40000800, 0x500800,  0x500800,   0x500800,   0x500800,   0x10002C0,  0x10002C0,  0x10002C0,
};

// Ground texture destinations.
constexpr uint16_t kTextureSizes[kFieldGroundTextures] = {2048, 2048, 2048, 1024, 512,  2048, 2048, 2048, 1024,
                                                          512,  512,  2048, 2048, 2048, 2048, 2048, 32,   32,
                                                          32,   1024, 256,  1024, 1024, 2048, 1024, 512,  512};
// Entries of 1 are copied on each call of field_apply_ground_textures, entries of 0 (textures 8-10
// and 22-24) just when its `first` argument is nonzero, so a season refresh leaves those six
// alone.
constexpr uint8_t kRefreshMask[kFieldGroundTextures] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1,
                                                        1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1};
// These three tables turn a term, 0 to 17, into a 32-byte palette row. Term 10 gives row 4 here,
// row 4 in kTermSecond and row 5 in kTermFirst. field_data_sizes takes the largest entry of each,
// so raising one also raises the table length demanded of the game data.
constexpr uint8_t kTermPalette[18] = {9, 10, 11, 0, 1, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9};
constexpr uint8_t kTermSecond[18] = {8, 8, 8, 0, 1, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8};
constexpr uint8_t kTermFirst[18] = {10, 12, 13, 0, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10};

// The 27 textures lie here end to end and need 33,632 bytes together. Each size is a multiple of
// 32, so aligning the store aligns every buffer in it; a size that is not would shift all later
// buffers off that alignment.
alignas(32) uint8_t g_texture_store[41504];

// Finds a buffer by summing the sizes before it: texture 3 starts at 3 * 2048 = 6144.
uint8_t* texture_buffer(int i) {
    uint32_t offset = 0;
    for (int k = 0; k < i; k++) offset += kTextureSizes[k];
    return g_texture_store + offset;
}

} // namespace

// The pointers stay fixed while the bytes behind them change with the season, so display lists
// that name a buffer need no patching.
uint8_t* const field_ground_texture_buffers[kFieldGroundTextures] = {
    texture_buffer(0),  texture_buffer(1),  texture_buffer(2),  texture_buffer(3),  texture_buffer(4),
    texture_buffer(5),  texture_buffer(6),  texture_buffer(7),  texture_buffer(8),  texture_buffer(9),
    texture_buffer(10), texture_buffer(11), texture_buffer(12), texture_buffer(13), texture_buffer(14),
    texture_buffer(15), texture_buffer(16), texture_buffer(17), texture_buffer(18), texture_buffer(19),
    texture_buffer(20), texture_buffer(21), texture_buffer(22), texture_buffer(23), texture_buffer(24),
    texture_buffer(25), texture_buffer(26)};
// Repeats kTextureSizes value for value. The buffers are laid out and filled from kTextureSizes,
// so a change has to be made in both.
const uint16_t field_ground_texture_sizes[kFieldGroundTextures] = {2048, 2048, 2048, 1024, 512,  2048, 2048, 2048, 1024,
                                                                   512,  512,  2048, 2048, 2048, 2048, 2048, 32,   32,
                                                                   32,   1024, 256,  1024, 1024, 2048, 1024, 512,  512};
// One 32-byte row for each of the five ground palette tables, overwritten by
// field_apply_ground_textures.
uint8_t field_ground_palette_buffers[5][32];

void field_install_game_data(const FieldGameData* data) { g_data = data; }

namespace {

// The record the data file fills. It is separate from g_data, which may point to another record.
FieldGameData g_file_data{};

// The second argument tells whether the file's own record is the one installed at the moment; the
// installer is passed along as the function that would make it so.
void field_file_data_loaded() { game_data_loaded(g_file_data, g_data == &g_file_data, field_install_game_data); }

} // namespace

namespace {

// How far the field reads behind each table of its game data: the palettes by the largest term
// index of their tables, the town generation's fixed sizes.
bool field_data_sizes(const void* record, std::string& reason) {
    const auto& d = *static_cast<const FieldGameData*>(record);
    // Tests length alone: a null table passes, because the copying code skips null textures and
    // palettes itself. The first table that is too short sets the reason and ends the whole check.
    const auto needs = [&](const void* p, uint64_t bytes, const char* what) {
        if (p == nullptr || data_file_bytes_at(p) >= bytes) return true;
        reason = std::string(what) + " needs " + std::to_string(bytes) + " bytes, it has " +
                 std::to_string(data_file_bytes_at(p));
        return false;
    };
    // Largest row index each group of palette tables is read at. With the present term tables
    // these come out as palette 11, second 8 and first 13.
    uint32_t palette = 0, second = 0, first = 0;
    for (int i = 0; i < 18; i++) {
        palette = std::max<uint32_t>(palette, kTermPalette[i]);
        second = std::max<uint32_t>(second, kTermSecond[i]);
        first = std::max<uint32_t>(first, kTermFirst[i]);
    }
    palette = std::max<uint32_t>(palette, 4); // scene 38's palette
    for (int set = 0; set < 3; set++)
        for (int snow = 0; snow < 2; snow++)
            for (int i = 0; i < kFieldGroundTextures; i++)
                if (!needs(d.ground_textures[set][snow][i], kTextureSizes[i], "a ground texture")) return false;
    for (const uint8_t* p : d.ground_palettes)
        if (!needs(p, 32 * (palette + 1), "a ground palette table")) return false;
    // Mirrors the offsets in field_palette_set_fill. The seasonal colours are three runs 480 bytes
    // apart, so the last read ends at 960 + 32 * 12 = 1344. The first palette table is read at
    // rows a, a + 9 and a + 18, so with a at most 8 it needs 27 rows, or 864 bytes.
    if (!needs(d.season_colours, 480 * 2 + 32 * (palette + 1), "the seasonal colours") ||
        !needs(d.palette_first, 32 * (second + 18 + 1), "the first palette table") ||
        !needs(d.palette_second, 32 * (second + 1), "the second palette table"))
        return false;
    // Rows 0 to 13 are reachable through kTermFirst, which makes 448 bytes per table.
    for (const uint8_t* p : d.palette_further)
        if (!needs(p, 32 * (first + 1), "a further palette table")) return false;
    // Four bytes for each of the 108 kinds, one byte per cell of the 7 by 10 town grid, and ten
    // templates of that same grid size.
    return needs(d.edge_profiles, 108 * 4, "the edge profiles") && needs(d.base_grid, 70, "the base grid") &&
           needs(d.templates, 10 * 70, "the templates");
}

// The segments a model's lists call hold lists: segment 10 holds the first list itself, and a
// segment its texture animation sets to a texture holds no commands.
bool field_model_segments(const void* record, std::string& reason) {
    const auto& m = *static_cast<const FieldModelRecord*>(record);
    const auto* first = static_cast<const GfxCommand*>(m.display[0]);
    const auto* second = static_cast<const GfxCommand*>(m.display[1]);
    // Segment 10 points at this very list while it is drawn, so a call to it from inside would
    // make the list call itself without end.
    if (gfx_list_calls_segment(first, 10)) {
        reason = "its first display list calls segment 10, which holds that list";
        return false;
    }
    // Both lists are tested against the model's texture animation, since either could call a
    // segment the animation has pointed at a texture.
    const GfxCommand* const lists[] = {first, second};
    return texanim_lists_call_no_texture(static_cast<const TexAnimEntry*>(m.display[2]), lists, reason);
}

// The ground's buffers are field make's to fill with the season's textures and palettes: the
// ground lists of the file name them (their texture and palette loads read the season's copy),
// but no file writes into them.
bool ground_buffer_kept(const void*, std::string& reason) {
    // Refuses every time, whatever the record holds, so a file may refer to these names but never
    // supply their contents.
    reason = "the ground's textures and palettes are copied there from the field's texture sets";
    return false;
}

// The names under which the ground lists of the file reach the ground's buffers.
void declare_ground_buffers() {
    // Declares field_ground_texture_0 to field_ground_texture_26. The number is the index into the
    // buffer table, so reordering the textures would silently change what a file's lists refer to.
    for (int i = 0; i < kFieldGroundTextures; i++) {
        const std::string name = "field_ground_texture_" + std::to_string(i);
        data_table_declare(name.c_str(), "u8", field_ground_texture_buffers[i], kTextureSizes[i], nullptr);
        data_table_check(name.c_str(), ground_buffer_kept);
    }
    for (int k = 0; k < 5; k++) {
        const std::string name = "field_ground_palette_" + std::to_string(k);
        data_table_declare(name.c_str(), "u8", field_ground_palette_buffers[k], sizeof field_ground_palette_buffers[k],
                           nullptr);
        data_table_check(name.c_str(), ground_buffer_kept);
    }
}

} // namespace

// Describes the field's data structures to the data file loader. Each string spells out the
// members of its struct in order and width, so a change to a struct must be repeated in its
// string.
void field_data_tables(void) {
    data_type<FieldTypeRow>("FieldTypeRow", "u16 u16 u8 u8");
    data_type<FieldModelSoundPoint>("FieldModelSoundPoint", "u16 u8 u8");
    // A model's first display list is called through segment 10, its second directly; its third
    // reference is its texture-animation list.
    data_type<FieldModelRecord>("FieldModelRecord", "u16 ref:GfxCommand ref:GfxCommand ref:TexAnimEntry u8 u32 u32 "
                                                    "u32[256] FieldModelSoundPoint[6]");
    data_type_check("FieldModelRecord", field_model_segments);
    data_type<FieldActorListEntry>("FieldActorListEntry", "u16 i32 i32 u8 u8 u8 i16 u32");
    // A scene's actor list ends with code 0xFFFF.
    data_type_terminator("FieldActorListEntry", [](const void* e, uint32_t) {
        // Returns 0 on the end entry and 1 on others. field_make_actor_records walks the list with
        // no count, so a list without code 0xFFFF would be read past its end.
        return static_cast<const FieldActorListEntry*>(e)->code == 0xFFFF ? 0u : 1u;
    });
    data_type<FieldSceneRecord>("FieldSceneRecord", "u16 u8 u8 u16[70] ref:FieldActorListEntry u32");
    // The 52 scenes; the type rows and models with their counts; the demonstration town's 70
    // layouts; the ground textures by set, snow and texture; the palette tables; the edge profiles
    // (4 bytes per kind), the base grid and the templates (70 bytes each) as u8 records.
    data_type<FieldGameData>("FieldGameData",
                             "ref:FieldSceneRecord{52} ref:FieldTypeRow i32#1 ref:FieldModelRecord i32#3 ref:u16{70} "
                             "ref:u8[162] ref:u8[5] ref:u8 ref:u8 ref:u8 ref:u8[4] ref:u8 ref:u8 ref:u8");
    // The plain u8 references in the description carry no length, so this check supplies the
    // minimum sizes that the readers depend on.
    data_type_check("FieldGameData", field_data_sizes);
    data_table("field_game_data", "FieldGameData", g_file_data, field_file_data_loaded);
    // Makes the ground buffers known by name, so that model lists in the file can refer to them.
    declare_ground_buffers();
}
const FieldGameData* field_game_data(void) { return g_data; }

// Kinds outside the table give no flags. That covers 255, which fieldmake_decode_town_blocks
// stores for a cell it cannot resolve.
uint32_t field_kind_flags_of(int32_t kind) { return kind >= 0 && kind < 108 ? kKindFlags[kind] : 0; }

// Layout resources.
const uint8_t* FieldLayoutIndex::record(uint16_t layout) const {
    if (buffer == nullptr) return nullptr;
    // A number below `first` falls back to record 0, one past the end gives null. With first =
    // 416, layout 420 is record 4, layout 10 is record 0, and with 20 records layout 436 is null.
    const uint32_t i = layout < first ? 0 : layout - first;
    return i < count ? buffer + i * kFieldLayoutRecordBytes : nullptr;
}

// A record is one 16-bit word, then 256 item codes, then four single bytes at offset 514. The
// codes must already have been swapped by field_layout_load; unit is 0 to 255, counted as ux + 16
// * uz, and is not checked here.
uint16_t field_layout_code(const uint8_t* record, int32_t unit) {
    uint16_t v;
    std::memcpy(&v, record + 2 + 2 * unit, 2);
    return v;
}

// Copies a layout resource into memory and makes its codes readable. With a null `allocate` the
// buffer comes from the game arena; the same argument must later go to field_layout_free. The
// index is cleared first, so after a failure record() returns null for every number.
bool field_layout_load(FieldLayoutIndex* index, int32_t resource, uint16_t first, void* (*allocate)(uint32_t)) {
    *index = {};
    index->first = first;
    const uint32_t size = data_resource_size(resource);
    if (size == 0) return false;
    // Rounds up to a multiple of 32, so 100 becomes 128. The copy below moves the rounded length,
    // which is why the buffer is allocated at that length too.
    const uint32_t rounded = (size + 31) & ~31u;
    auto* buffer =
        static_cast<uint8_t*>(allocate != nullptr ? allocate(rounded) : game_arena_alloc_aligned(rounded, 32));
    if (buffer == nullptr) return false;
    engine_services().QC_QKRAram_copyToMain(data_resource_aram(resource), buffer, rounded);
    index->buffer = buffer;
    // Counts from the true size, so neither the padding nor an incomplete last record can be
    // looked up.
    index->count = size / kFieldLayoutRecordBytes;
    for (uint32_t r = 0; r < index->count; r++) {
        uint8_t* rec = buffer + r * kFieldLayoutRecordBytes;
        // Swaps the bytes of the first word and the 256 codes, 514 bytes in all. The four bytes
        // after them are read one at a time and must stay in place.
        for (int w = 0; w < 257; w++) std::swap(rec[2 * w], rec[2 * w + 1]);
    }
    return true;
}

// Frees the buffer only if it came from the game arena; memory from a caller's allocator stays the
// caller's. The index is emptied either way, so it can be freed twice without harm.
void field_layout_free(FieldLayoutIndex* index, void* (*allocate)(uint32_t)) {
    if (index->buffer != nullptr && allocate == nullptr) game_arena_free(index->buffer);
    *index = {};
}

// Points straight into the save data, so writes through the result change the saved room. Null for
// a house outside 0-3 or a room outside 0-2.
uint8_t* field_house_room_record(int32_t house, int32_t room) {
    if (house < 0 || house > 3 || room < 0 || room > 2) return nullptr;
    return common_data.save.houses[house] + 0x38 + room * kRoomRecordBytes;
}

uint8_t* field_cottage_room_record(void) { return common_data.save.island + 0x418 + 8; }

namespace {

int32_t current_scene() { return static_cast<int32_t>(common_data.save.header.scene); }

// Scenes whose items live in a saved room record. bind_items, build_block and field_info_new all
// rely on this one test, so a scene added here is bound to the save and no longer filled from its
// layout.
bool is_house_scene(int32_t s) { return (s >= 20 && s <= 22) || (s >= 40 && s <= 45) || s == 47; }

// house_no is read as signed and falls back to house 0 outside 0-3. A value such as 0xE012, whose
// top four bits select a villager's room elsewhere in this code, is negative here and so gives 0
// as well.
int32_t current_house() {
    const int16_t h = static_cast<int16_t>(common_data.rt.house_no);
    return h < 0 || h > 3 ? 0 : h;
}

// Returns 256 zeroed item codes and records them for field_release. Null means that the table of
// owned arrays or the arena is full.
uint16_t* new_items() {
    if (g_owned_count >= kMaxOwned) return nullptr;
    auto* p = static_cast<uint16_t*>(game_arena_alloc(512));
    if (p == nullptr) return nullptr;
    std::memset(p, 0, 512);
    g_owned[g_owned_count++] = p;
    return p;
}

// Layers start 552 bytes apart although the codes of one take 512, so layer 2 begins at byte 1104.
// Stepping by the item array size would land inside the previous layer's record.
uint16_t* room_layer(uint8_t* room, int32_t n) { return reinterpret_cast<uint16_t*>(room + n * 552); }

// Decides where each block's items live: in the saved town, in a saved room, or in fresh arrays
// owned by this field. Edits to the first two go directly into the save, and only the third kind
// is filled from layouts later.
void bind_items(field_info* f, int32_t scene) {
    const int32_t n = f->columns * f->rows;
    if (scene == kFieldTownScene) {
        int32_t island[2];
        field_island_columns(island);
        field_bind_town_items(f->blocks, f->columns, f->rows, island);
        return;
    }
    if (is_house_scene(scene)) {
        uint8_t* room = scene == 47 ? field_cottage_room_record()
                                    : field_house_room_record(current_house(), field_house_room_of_scene(scene));
        // Every block of a house scene shares the room's layer 0; layers 1 to 3 become the field's
        // upper layers 0 to 2.
        for (int32_t i = 0; i < n; i++) f->blocks[i].items = room_layer(room, 0);
        for (int32_t k = 0; k < 3; k++) f->layers->layer[k] = room_layer(room, k + 1);
        return;
    }
    for (int32_t i = 0; i < n; i++) {
        uint16_t* items = new_items();
        // Blocks from here on keep null items, which build_block and field_make_actor_records test
        // for.
        if (items == nullptr) break;
        f->blocks[i].items = items;
    }
    // These two scenes get one extra item layer. field_make_blocks fills it for scene 6 in a
    // villager's room; otherwise it starts empty.
    if (scene == 6 || scene == 13) f->layers->layer[0] = new_items();
}

} // namespace

// Finds the first two cells in row 8 whose kind has flag 0x200000. With none found both columns
// stay 0, and callers take two equal columns to mean that there is no island. It reads the decoded
// flags, so fieldmake_decode_town_blocks must have run since the town's blocks last changed.
void field_island_columns(int32_t* columns) {
    columns[0] = columns[1] = 0;
    int32_t found = 0;
    for (int32_t c = 0; c < 7 && found < 2; c++)
        if (field_town_kind_flags[c + 7 * 8] & 0x200000) columns[found++] = c;
}

void field_bind_town_items(field_block* blocks, int32_t columns, int32_t rows, const int32_t* island_columns) {
    // The border blocks all share this array, so it is cleared on each bind to drop anything
    // written into it before.
    std::memset(g_empty_layout, 0, sizeof g_empty_layout);
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c = 0; c < columns; c++) {
            field_block& b = blocks[c + r * columns];
            // The save keeps just the inner 5 by 6 blocks, row by row: column 3, row 2 is entry (2
            // - 1) * 5 + (3 - 1) = 7. Row 8 holds the two island blocks, and every other cell gets
            // the shared empty layout.
            if (c >= 1 && c <= 5 && r >= 1 && r <= 6)
                b.items = common_data.save.town_items[(r - 1) * 5 + (c - 1)];
            else if (r == 8 && island_columns[0] != island_columns[1] && c == island_columns[0])
                b.items = island_block_items(0);
            else if (r == 8 && island_columns[0] != island_columns[1] && c == island_columns[1])
                b.items = island_block_items(1);
            else
                b.items = g_empty_layout;
        }
}

void field_bind_flag_bitmaps(field_block* blocks, uint16_t id, int32_t columns, int32_t rows,
                             const int32_t* island_columns) {
    // Fields with an id of 0x1000 or more, such as houses and villagers' rooms, get no flag
    // bitmaps; their pointers stay null from the zeroed blocks.
    if (id > 0x0FFF) return;
    if (current_scene() == kFieldTownScene && columns == 7 && rows == 10) {
        for (int32_t r = 1; r <= 6; r++)
            for (int32_t c = 1; c <= 5; c++)
                blocks[c + r * columns].unit_flags = common_data.save.unit_flags[(r - 1) * 5 + (c - 1)];
        if (island_columns[0] != island_columns[1]) {
            blocks[island_columns[0] + 8 * columns].unit_flags = island_block_flags(0);
            blocks[island_columns[1] + 8 * columns].unit_flags = island_block_flags(1);
        }
        return;
    }
    // Other fields in the id range use the same saved bitmaps by plain block number, stopping at
    // the 30 the save has.
    const int32_t n = columns * rows < 30 ? columns * rows : 30;
    for (int32_t i = 0; i < n; i++) blocks[i].unit_flags = common_data.save.unit_flags[i];
}

// Derives the kind and flags of all 70 town cells from the saved block numbers. The low 14 bits
// are the type row; a row outside the table gives kind 255 and no flags. Run it again after
// town_blocks changes, or the island search and other readers see the old town.
void fieldmake_decode_town_blocks(void) {
    for (int32_t cell = 0; cell < 70; cell++) {
        const uint16_t row = common_data.save.town_blocks[cell] & 0x3FFF;
        uint8_t kind = 255;
        if (g_data != nullptr && g_data->type_rows != nullptr && row < g_data->type_row_count)
            kind = g_data->type_rows[row].kind;
        field_town_kinds[cell] = kind;
        field_town_kind_flags[cell] = field_kind_flags_of(kind);
    }
}

namespace {

// Model records by model number, null where the game data has none.
const FieldModelRecord* g_models[kFieldModels];

// Rebuilt from g_data on each call, so newly installed data is picked up by the next build. If two
// records share a model number the earlier one wins.
void index_models() {
    std::memset(g_models, 0, sizeof g_models);
    if (g_data == nullptr || g_data->models == nullptr) return;
    for (int32_t i = 0; i < g_data->model_count; i++) {
        const uint16_t m = g_data->models[i].model;
        if (m < kFieldModels && g_models[m] == nullptr) g_models[m] = &g_data->models[i];
    }
}

constexpr uint16_t kFieldLastModel = kFieldModels - 1;
constexpr uint16_t kFieldLastLayout = 952;

// What gave a block's model or layout number: a type row, or the block itself where the scene
// gives its own.
struct FieldNumberFrom {
    // `whose` and `index` word the warning, while `record` also identifies the culprit, so the
    // same bad record is not logged on every build.
    const char* whose;
    int32_t index;
    const void* record;
};

const char kFieldModelWord[] = "model", kFieldLayoutWord[] = "layout";

// A model or layout number past the field's last: number 0 stands in, logged once for the record
// that gave it (`what`, one of the words above, tells which number).
uint16_t field_number_or_first(uint16_t value, uint16_t last, const char* what, const FieldNumberFrom& from) {
    // Layout 952 passes unchanged, while 953 becomes 0. The substitution happens on every call;
    // just the log message is limited to the first.
    if (value <= last) return value;
    if (data_file_first_notice(from.record, what))
        nimbrel::log::log("hmts::data", nimbrel::log::Level::warning,
                          "The field's {} {} ({}) names {} {}, past the last {}; {} 0 stands in", from.whose,
                          from.index, from.record, what, value, last, what);
    return 0;
}

// The caller must already have checked that the type rows exist and that t is below their count.
FieldNumberFrom field_type_row(uint16_t t) { return {"type row", t, &g_data->type_rows[t]}; }

// In these scenes the items are the saved ones. Copying a layout over them would wipe what the
// player has placed.
bool bound_items_scene(int32_t s) { return s == kFieldTownScene || is_house_scene(s); }

// Fills one block from its number: the type row gives kind, model and layout, then the field's id
// and the scene may replace the model, the layout or both. If the row, the model or the layout
// cannot be found the function returns early and the block stays zeroed apart from its items.
void build_block(field_block& b, int32_t c, int32_t r, uint16_t number, int32_t i, field_info* f, int32_t scene) {
    // The low 14 bits select the type row. The top two bits are carried through to b.type below.
    const uint16_t t = number & 0x3FFF;
    if (g_data == nullptr || g_data->type_rows == nullptr || t >= g_data->type_row_count) return;
    const FieldTypeRow& row = g_data->type_rows[t];
    uint16_t m = row.model, l = row.layout;
    FieldNumberFrom model_from = field_type_row(t), layout_from = model_from;
    const FieldNumberFrom block = {"block", i, &b};
    // Shops replace model and layout together, houses the model alone. The matching source is
    // updated too, so that a warning names the record really at fault.
    if (field_is_shop_id(f->id)) {
        m = static_cast<uint16_t>(shop_scene_block_type(scene));
        l = static_cast<uint16_t>(shop_scene_layout(scene));
        model_from = layout_from = block;
    } else if ((f->id & 0xF000) == 0x6000) {
        m = room_house_model(f->id, m);
        model_from = block;
    }
    // A second, independent choice that affects the layout alone and runs after the one above, so
    // it overrides a layout set there.
    if (scene == 48) {
        l = field_scene48_layout;
        // Applies when the top four bits of house_no are 14, for example 0xE012. A negative result
        // leaves the type row's layout in force.
        layout_from = block;
    } else if (f->id == 0x4000 && (common_data.rt.house_no >> 12) == 14) {
        const int32_t v = npc_room_layout_no(common_data.rt.house_no, 0);
        if (v >= 0) {
            l = static_cast<uint16_t>(v);
            layout_from = block;
        }
    } else if ((scene == 32 || scene == 33) && g_data->demo_layouts != nullptr) {
        // Scenes 32 and 33 take one layout per block, by the block's position in the grid and not
        // by its type row.
        l = g_data->demo_layouts[i];
        layout_from = {"demonstration block", i, &g_data->demo_layouts[i]};
    }
    // Must come before the lookup: g_models has exactly kFieldModels entries and is indexed
    // without a further check.
    m = field_number_or_first(m, kFieldLastModel, kFieldModelWord, model_from);
    l = field_number_or_first(l, kFieldLastLayout, kFieldLayoutWord, layout_from);
    const FieldModelRecord* model = g_models[m];
    const uint8_t* layout = g_layouts.record(l);
    if (model == nullptr || layout == nullptr) return;
    // Joins the number's top two bits to the model number in place of the type row. Block number
    // 0x4005 whose row gives model 20 becomes 0x4014.
    b.type = static_cast<uint16_t>((number >> 14) << 14 | m);
    b.display_a = model->display[0];
    b.display_b = model->display[1];
    b.display_c = model->display[2];
    b.display_param = model->param;
    // The kind comes from the type row even when a shop or house has supplied another model.
    b.kind = row.kind;
    b.kind_flags = field_kind_flags_of(row.kind);
    b.data_offset = model->data_start;
    b.data_size = model->data_end - model->data_start;
    for (int k = 0; k < 6; k++) {
        const FieldModelSoundPoint& sp = model->sound[k];
        // A block is 16 units of 40, so 640 across, and 20 moves the point to the middle of its
        // unit. In block column 2, ux 3 gives 1280 + 120 + 20 = 1420.
        b.sound[k] = {sp.code, static_cast<float>(640 * c + 40 * sp.ux + 20), 0.0f,
                      static_cast<float>(640 * r + 40 * sp.uz + 20)};
    }
    for (int u = 0; u < 256; u++) {
        b.attrs[u] = model->attrs[u];
        // Keeps bits 1 to 5 of the unit's attributes: 0x2A becomes 21.
        b.flat[u] = static_cast<uint8_t>((model->attrs[u] >> 1) & 31);
    }
    b.layout = l;
    b.record_flags = 0;
    if (!bound_items_scene(scene) && b.items != nullptr)
        for (int u = 0; u < 256; u++) b.items[u] = field_layout_code(layout, u);
    // The four bytes after the word and the 256 codes, at 2 + 512 = 514.
    std::memcpy(b.layout_bytes, layout + 514, 4);
    if (scene == 48 && b.items != nullptr) {
        // The cottage shows the island villager's own room with what its givers own of it.
        if (const uint16_t* room = npc_visit_room_items()) {
            std::memcpy(b.items, room, 256 * sizeof(uint16_t));
            // Works on the block's copy, after the room has been copied over the layout's codes.
            npc_visit_room_fix(b.items);
        }
        // Units (3, 8) and (4, 8) are set last, so neither the layout nor the copied room can
        // replace them.
        b.items[3 + 16 * 8] = 0x4080;
        b.items[4 + 16 * 8] = 0x4080;
    }
}

} // namespace

// Read by build_block, so it has to be set before scene 48 is built.
uint16_t field_scene48_layout = 0;
// Stays -1 until a field_make gets as far as a finished field.
int16_t field_floor_of_scene = -1;

// The offset comes to 0x24, byte 36 of `pending`. The value is used as stored;
// field_apply_ground_textures turns anything outside 0-2 into 0.
uint8_t field_town_ground_type(void) { return common_data.save.pending[0x24184 - 0x24160]; }
uint8_t field_island_ground_type(void) { return common_data.save.island[0x18E0]; }

// Builds each block of the field from `numbers`, which must hold columns * rows entries in row
// order. The items must be bound beforehand, because a block with null items gets no codes from
// its layout.
void field_make_blocks(field_info* f, const uint16_t* numbers) {
    const int32_t scene = current_scene();
    const bool npc = (f->id & 0xF000) == 0x4000;
    // Villagers' rooms use a layout resource of their own, numbered from 416, so layout 416 is its
    // record 0.
    field_layout_load(&g_layouts, npc ? 24 : 0, npc ? 416 : 0, nullptr);
    index_models();
    for (int32_t r = 0; r < f->rows; r++)
        for (int32_t c = 0; c < f->columns; c++) {
            const int32_t i = c + r * f->columns;
            build_block(f->blocks[i], c, r, numbers[i], i, f, scene);
        }
    if (npc) {
        // The room's second layout, number 1, goes into the extra layer that bind_items allocated
        // for scene 6. A negative number leaves that layer empty.
        if (scene == 6 && (common_data.rt.house_no >> 12) == 14 && f->layers->layer[0] != nullptr) {
            const int32_t v = npc_room_layout_no(common_data.rt.house_no, 1);
            const uint8_t* rec = v >= 0 ? g_layouts.record(static_cast<uint16_t>(v)) : nullptr;
            if (rec != nullptr)
                for (int u = 0; u < 256; u++) f->layers->layer[0][u] = field_layout_code(rec, u);
        }
        // Reads the loaded layouts, so it has to come before they are freed.
        npc_room_setup(&g_layouts, 416);
    }
    field_layout_free(&g_layouts, nullptr);
}

// Copies a scene's actor list into the records of the blocks concerned. Run it after the blocks
// are built, since one actor is placed by looking through the block's items.
void field_make_actor_records(field_block* blocks, int32_t columns, int32_t rows, const FieldActorListEntry* list) {
    if (list == nullptr) return;
    for (; list->code != 0xFFFF; list++) {
        int32_t c = list->column, r = list->row;
        // With a kind mask, the block is searched for by kind and replaces the column and row
        // given in the list. If the field has no such block the actor is left out.
        if (list->kind_mask != 0 && !field_find_block_of_kind(&c, &r, list->kind_mask)) continue;
        if (c < 0 || r < 0 || c >= columns || r >= rows) continue;
        field_block& b = blocks[c + r * columns];
        uint8_t ux = list->ux, uz = list->uz;
        // Actor 0xD00D stands two units beyond the first 0x580C item in its block. Found at u =
        // 83, which is ux 3, uz 5, it goes to ux 5, uz 5, and that unit is remembered for
        // field_marked_unit. Without the item the position from the list is kept.
        if (list->code == 0xD00D && b.items != nullptr) {
            for (int32_t u = 0; u < 256; u++)
                if (b.items[u] == 0x580C) {
                    ux = static_cast<uint8_t>((u & 15) + 2);
                    uz = static_cast<uint8_t>(u >> 4);
                    g_marked[0] = c;
                    g_marked[1] = r;
                    g_marked[2] = ux;
                    g_marked[3] = uz;
                    break;
                }
        }
        // Actor 0xD07F is added when event_player_flag_a holds, unless player_event_told_32 and
        // event_window_today hold as well.
        if (list->code == 0xD07F && !(event_player_flag_a() && !(player_event_told_32() && event_window_today())))
            continue;
        // Code 0 marks a free record. If the block has none left, the actor is dropped without a
        // message.
        for (FieldActorRecord& rec : b.records)
            if (rec.code == 0) {
                rec = {list->code, ux, uz, list->argument, 0, list->value};
                break;
            }
    }
}

// The four outputs are written in any case, -1 if no unit was ever recorded, so test the result
// before using them. It is true just in the field with id 0.
bool field_marked_unit(int32_t* column, int32_t* row, int32_t* ux, int32_t* uz) {
    *column = g_marked[0];
    *row = g_marked[1];
    *ux = g_marked[2];
    *uz = g_marked[3];
    return field_current != nullptr && field_current->id == 0 && g_marked[0] >= 0;
}

bool field_is_marked_unit(int32_t column, int32_t row, int32_t ux, int32_t uz) {
    return field_current != nullptr && field_current->id == 0 && g_marked[0] == column && g_marked[1] == row &&
           g_marked[2] == ux && g_marked[3] == uz;
}

// Has no effect on the field already built. field_make limits the count to 4, the number of
// buffers a field can hold.
void field_set_slot_config(uint8_t slot_count, uint16_t buffer_size) {
    g_slot_count = slot_count;
    g_buffer_size = buffer_size;
}

// Allocates and builds a complete field for the scene but does not publish it. Returns null, with
// its own allocations freed, if the scene is out of range, the data is absent or the field, layers
// or blocks cannot be allocated. The caller owns the result.
field_info* field_info_new(int32_t scene, uint16_t buffer_size, uint8_t slot_count) {
    if (g_data == nullptr || g_data->scenes == nullptr || scene < 0 || scene >= kFieldScenes) return nullptr;
    const FieldSceneRecord& rec = g_data->scenes[scene];
    auto* f = static_cast<field_info*>(game_arena_alloc(sizeof(field_info)));
    if (f == nullptr) return nullptr;
    std::memset(f, 0, sizeof *f);
    f->columns = rec.columns;
    f->rows = rec.rows;
    f->slot_count = slot_count;
    f->buffer_size = buffer_size;
    f->layers = static_cast<field_room_layers*>(game_arena_alloc(sizeof(field_room_layers)));
    const uint32_t block_bytes = sizeof(field_block) * rec.columns * rec.rows;
    f->blocks = static_cast<field_block*>(game_arena_alloc(block_bytes));
    if (f->layers == nullptr || f->blocks == nullptr) {
        if (f->layers != nullptr) game_arena_free(f->layers);
        if (f->blocks != nullptr) game_arena_free(f->blocks);
        game_arena_free(f);
        return nullptr;
    }
    std::memset(f->layers, 0, sizeof(field_room_layers));
    // Later steps depend on this: null items, null flag bitmaps and record code 0 all mean "none".
    std::memset(f->blocks, 0, block_bytes);
    f->id = rec.id;
    if (is_house_scene(scene)) {
        // Writes the correction back, so code that reads house_no directly during this build
        // agrees with the id chosen here.
        if (static_cast<int16_t>(common_data.rt.house_no) < 0) common_data.rt.house_no = 0;
        f->id = static_cast<uint16_t>(0x6000 + current_house());
    }
    f->reserved = rec.reserved;
    for (field_slot& s : f->slots) s = {255, 255, 0};
    for (int32_t& r : f->remap) r = -1;
    // From here the previous field's arrays are no longer tracked, so field_release must already
    // have freed them.
    g_owned_count = 0;
    // Queries during the build see the record being built.
    field_info* previous = field_current;
    field_current = f;
    // Order matters: items are bound first, the blocks then copy their layouts into them, and the
    // actor records search the result.
    bind_items(f, scene);
    field_make_blocks(f, scene == kFieldTownScene ? common_data.save.town_blocks : rec.blocks);
    field_make_actor_records(f->blocks, f->columns, f->rows, rec.actors);
    for (int32_t i = 0; i < slot_count && i < 4; i++) f->buffers[i] = game_arena_alloc_aligned(buffer_size, 16);
    // Points the palettes into the storage of field_current, which is why the new field must be
    // current here. Filling does nothing unless this has run.
    field_palette_set_init(f->palettes);
    field_palette_set_fill(f->palettes);
    int32_t island[2];
    field_island_columns(island);
    field_bind_flag_bitmaps(f->blocks, f->id, f->columns, f->rows, island);
    // The old field is put back, leaving it to the caller to publish the new one.
    field_current = previous;
    return f;
}

// Works out place_kind: 0 in the field with id 0, 1 in the player's own house or scene 47, 2 in
// the field with id 0x4000, 3 elsewhere. The player's own house does not count while
// event_player_flag_b holds.
void field_place_kind_update(void) {
    uint8_t kind = 3;
    const uint16_t id = field_current_id();
    const uint8_t p = common_data.rt.player_no;
    // Two bits per player give the house number. With a map of 0x1B, player 0 has house 3 and
    // player 1 has house 2.
    const int32_t own_house = (common_data.save.house_map >> (2 * p)) & 3;
    if (field_current != nullptr && id == 0)
        kind = 0;
    else if ((p < 4 && id == 0x6000 + own_house && !event_player_flag_b()) || current_scene() == 47)
        kind = 1;
    else if (id == 0x4000)
        kind = 2;
    common_data.rt.place_kind = kind;
}

namespace {

// Wears one column of units along the whole height of the town, 16 units in each of rows 1 to 6.
void wear_column(int32_t c, int32_t ux) {
    for (int32_t r = 1; r <= 6; r++) {
        uint32_t* attrs = field_block_unit_attrs(c, r);
        if (attrs == nullptr) continue;
        for (int32_t uz = 0; uz < 16; uz++) m_collision_bg_attr_wear(&attrs[ux + 16 * uz]);
    }
}

void sound_scene(PlayState* play, int32_t scene, uint16_t id) {
    static constexpr uint8_t kEventVariation[] = {1, 2, 5, 4, 3}; // scenes 35-39
    // For this transition the sound scene is left as it is; scenes 35-39 just ask for their
    // variation, scene 37 for example for variation 5.
    if (play != nullptr && play->transition_type == 6) {
        if (scene >= 35 && scene <= 39) bgm_request_variation(kEventVariation[scene - 35]);
        return;
    }
    const uint16_t kind = id & 0xF000;
    if (kind == 0x3000 || kind == 0x4000 || kind == 0x6000) {
        if (scene >= 35 && scene <= 39) {
            bgm_set_sound_scene(15);
            bgm_request_variation(kEventVariation[scene - 35]);
        } else if (scene == 50) {
            bgm_set_sound_scene(16);
        } else {
            bgm_set_sound_scene(event_player_flag_b() ? 10 : 2);
        }
    } else if (id == 0) {
        // Leaves the current sound scene playing.
        if (scene == 33) return;
        // event_player_flag_b takes precedence over event_player_flag_c.
        bgm_set_sound_scene(event_player_flag_b() ? 9 : (event_player_flag_c() ? 8 : 1));
    } else if (scene == 19 || scene == 27 || scene == 28 || scene == 34) {
        bgm_set_sound_scene(3);
    } else if (scene == 15 || scene == 16 || scene == 49) {
        bgm_set_sound_scene(4);
    } else {
        bgm_set_sound_scene(0);
    }
}

} // namespace

// Builds the field for the scene in the save header and makes it current. field_release has to
// come first, because the old pointer is simply overwritten here.
void field_make(PlayState* play) {
    const int32_t scene = current_scene();
    // Nonzero `first` copies all 27 textures, including those a season refresh skips. This needs
    // no current field, so it can run before the build.
    field_apply_ground_textures(1, field_town_ground_type());
    field_current = field_info_new(scene, g_buffer_size, g_slot_count < 4 ? g_slot_count : 4);
    m_collision_bg_move_clear_all(); // a new field starts without boats or moving objects
    furniture_ready_flag = 0;        // set again by the room's furniture manager
    field_init_record_flags();
    field_near_thresholds_init();
    field_reset_slot_requests();
    field_place_kind_update();
    // The resets above happen even if the build failed; everything below needs a field.
    if (field_current == nullptr) return;
    if (scene == kFieldTownScene && field_current->id == 0) {
        // The outermost units of the inner town: the first column of block column 1 and the last
        // of block column 5.
        wear_column(1, 0);
        wear_column(5, 15);
        // Wears the 2 by 2 units at ux 7-8, uz 0-1 of block (3, 3).
        if (uint32_t* attrs = field_block_unit_attrs(3, 3))
            for (int32_t u : {7, 8, 7 + 16, 8 + 16}) m_collision_bg_attr_wear(&attrs[u]);
    }
    // Uses the place_kind computed a few lines above, so field_place_kind_update has to stay ahead
    // of it.
    if (common_data.rt.place_kind == 0) fieldgen_town_edge_fix();
    RtcDateTime now;
    // Read once, so that the growth and December steps work from the same moment.
    rtc_now(&now);
    upland_tree_fix();
    town_growth_on_field_build(&now);
    if (scene == kFieldTownScene) december_variants_step(now);
    if (scene == 32 || scene == 33) field_set_item_in_block(2060, 5, 5, 14, 8);
    npc_day_setup(scene);
    field_floor_of_scene = static_cast<int16_t>(room_floor_of_scene());
    sound_scene(play, scene, field_current->id);
}

// Frees the current field and all it owns. With no field it still records last_field and resets
// the slot requests.
void field_release(void) {
    common_data.rt.last_field = field_current_id();
    const int32_t prev = common_data.rt.previous_scene, now = current_scene();
    // Resets the music variation when leaving scenes 35-39, but not when the next scene is in that
    // range too.
    if (field_current != nullptr && (field_current->id & 0xF000) == 0x3000 && prev >= 35 && prev <= 39 &&
        (now < 35 || now > 39))
        bgm_request_variation(0);
    if (field_current != nullptr) {
        // These arrays are separate allocations that the blocks only point to; saved items are not
        // among them. The field itself goes last, as its members are needed until then.
        for (int32_t i = 0; i < g_owned_count; i++) game_arena_free(g_owned[i]);
        g_owned_count = 0;
        for (void*& b : field_current->buffers)
            if (b != nullptr) game_arena_free(b);
        game_arena_free(field_current->layers);
        game_arena_free(field_current->blocks);
        game_arena_free(field_current);
    }
    field_current = nullptr;
    field_reset_slot_requests();
}

// Creates a new town in the save: block numbers, decoded kinds, and the starting items of the town
// and island, overwriting what was there. If the layouts cannot be loaded it stops after the kinds
// and leaves the items as they were.
void field_make_new_town(void* (*allocate)(uint32_t size)) {
    uint16_t numbers[70];
    const bool have_rows = g_data != nullptr && g_data->type_rows != nullptr;
    fieldgen_generate(numbers, have_rows ? g_data->type_rows : nullptr, have_rows ? g_data->type_row_count : 0);
    std::memcpy(common_data.save.town_blocks, numbers, sizeof numbers);
    // Must precede field_island_columns below, which looks for the island in the decoded flags.
    fieldmake_decode_town_blocks();
    FieldLayoutIndex index;
    if (!field_layout_load(&index, 0, 0, allocate)) return;
    // Gives null for a cell whose type row is out of range; the loops then leave that block's
    // items unchanged.
    auto layout_of = [&](int32_t cell) -> const uint8_t* {
        const uint16_t t = numbers[cell] & 0x3FFF;
        if (!have_rows || t >= g_data->type_row_count) return nullptr;
        const uint16_t l =
            field_number_or_first(g_data->type_rows[t].layout, kFieldLastLayout, kFieldLayoutWord, field_type_row(t));
        return index.record(l);
    };
    // Just the inner 5 by 6 blocks have saved items. Cells are numbered seven to a row, saved
    // blocks five to a row, hence the two index formulas.
    for (int32_t r = 1; r <= 6; r++)
        for (int32_t c = 1; c <= 5; c++)
            if (const uint8_t* rec = layout_of(c + 7 * r))
                for (int u = 0; u < 256; u++)
                    common_data.save.town_items[(r - 1) * 5 + (c - 1)][u] = field_layout_code(rec, u);
    int32_t island[2];
    field_island_columns(island);
    for (int32_t k = 0; k < 2; k++)
        if (island[0] != island[1])
            if (const uint8_t* rec = layout_of(island[k] + 7 * 8))
                for (int u = 0; u < 256; u++) island_block_items(k)[u] = field_layout_code(rec, u);
    field_layout_free(&index, allocate);
}

// Loads the villagers' layouts for the length of one call. If loading fails nothing is refreshed.
void field_refresh_npc_layouts(void* (*allocate)(uint32_t size)) {
    FieldLayoutIndex index;
    if (!field_layout_load(&index, 24, 416, allocate)) return;
    npc_refresh_layouts(&index, 416);
    field_layout_free(&index, allocate);
}

// Gives `n` blocks of row 8, from `column` on, the models of the current town_blocks numbers while
// the town is the field in use. Items, kind, layout and actor records are left alone.
void field_rebuild_island_blocks(int32_t column, int32_t n) {
    if (field_current == nullptr || current_scene() != kFieldTownScene || g_data == nullptr) return;
    index_models();
    for (int32_t c = column; c < column + n && c < field_current->columns; c++) {
        const uint16_t number = common_data.save.town_blocks[c + 7 * 8];
        const uint16_t t = number & 0x3FFF;
        if (g_data->type_rows == nullptr || t >= g_data->type_row_count) continue;
        const uint16_t m =
            field_number_or_first(g_data->type_rows[t].model, kFieldLastModel, kFieldModelWord, field_type_row(t));
        const FieldModelRecord* model = g_models[m];
        if (model == nullptr) continue;
        // The save has seven cells per row, whereas the field is indexed by its own column count.
        field_block& b = field_current->blocks[c + 8 * field_current->columns];
        b.type = static_cast<uint16_t>((number >> 14) << 14 | m);
        b.display_a = model->display[0];
        b.display_b = model->display[1];
        b.display_c = model->display[2];
        b.display_param = model->param;
        b.data_offset = model->data_start;
        b.data_size = model->data_end - model->data_start;
        for (int k = 0; k < 6; k++)
            b.sound[k] = {model->sound[k].code, static_cast<float>(640 * c + 40 * model->sound[k].ux + 20), 0.0f,
                          static_cast<float>(640 * 8 + 40 * model->sound[k].uz + 20)};
        for (int u = 0; u < 256; u++) {
            b.attrs[u] = model->attrs[u];
            b.flat[u] = static_cast<uint8_t>((model->attrs[u] >> 1) & 31);
        }
    }
}

namespace {

// Keeps the index within the 18-entry term tables; any other term counts as 0.
int32_t term_index() {
    int32_t term = game_clock().term;
    if (term < 0 || term > 17) term = 0;
    return term;
}

} // namespace

// Copies the season's textures and palettes into the fixed ground buffers. `first` nonzero copies
// every texture, zero just those in kRefreshMask; the palettes are copied both times.
void field_apply_ground_textures(int32_t first, int32_t ground_type) {
    const int32_t scene = current_scene();
    // Scene 33 ignores the given type and picks one at random: 0.7 * 3 is 2.1, so type 2.
    if (scene == 33) ground_type = static_cast<int32_t>(random_float01() * 3.0f);
    if (ground_type < 0 || ground_type > 2) ground_type = 0;
    int32_t season = game_clock().season;
    if (season < 0 || season > 3) season = 0;
    // Season 3 selects the snow textures, except in scene 38, which also has a fixed palette row,
    // 4.
    const int32_t snow = scene != 38 && season == 3 ? 1 : 0;
    if (g_data != nullptr)
        for (int i = 0; i < kFieldGroundTextures; i++) {
            const uint8_t* src = g_data->ground_textures[ground_type][snow][i];
            if (src != nullptr && (first || kRefreshMask[i]))
                std::memcpy(field_ground_texture_buffers[i], src, kTextureSizes[i]);
        }
    const int32_t t = scene == 38 ? 4 : kTermPalette[term_index()];
    if (g_data != nullptr)
        for (int k = 0; k < 5; k++)
            if (g_data->ground_palettes[k] != nullptr)
                std::memcpy(field_ground_palette_buffers[k], g_data->ground_palettes[k] + 32 * t, 32);
}

// Aims the 11 entries at the current field's own storage and blanks them. The set is therefore
// valid no longer than that field.
void field_palette_set_init(uint8_t** set) {
    if (field_current == nullptr) return;
    for (int i = 0; i < 11; i++) {
        set[i] = field_current->palette_store[i];
        std::memset(set[i], 0, 32);
    }
}

// Copies the rows for the current term into the 11 palettes. For term 10, palette 1 is read at 480
// + 32 * 4 = 608, palette 4 at 32 * (4 + 9) = 416 and palettes 7 to 10 at 32 * 5 = 160 of their
// own tables. A null table leaves its palette as it was.
void field_palette_set_fill(uint8_t** set) {
    if (g_data == nullptr || set == nullptr || set[0] == nullptr) return;
    const int32_t term = term_index();
    const int32_t c = current_scene() == 38 ? 4 : kTermPalette[term];
    const int32_t a = kTermSecond[term], e = kTermFirst[term];
    auto copy = [&](int i, const uint8_t* table, int32_t offset) {
        if (table != nullptr) std::memcpy(set[i], table + offset, 32);
    };
    for (int k = 0; k < 3; k++) copy(k, g_data->season_colours, 480 * k + 32 * c);
    copy(3, g_data->palette_first, 32 * a);
    copy(4, g_data->palette_first, 32 * (a + 9));
    copy(5, g_data->palette_first, 32 * (a + 18));
    copy(6, g_data->palette_second, 32 * a);
    for (int k = 0; k < 4; k++) copy(7 + k, g_data->palette_further[k], 32 * e);
}

// The term is updated first because the textures and palettes are chosen from the clock.
void field_refresh_season(void) {
    clock_update_term();
    if (field_current == nullptr) return;
    field_apply_ground_textures(0, field_town_ground_type());
    field_palette_set_fill(field_current->palettes);
}

void field_refresh_season_island(void) {
    // The island uses term 7 whatever the date, which selects palette row 2, together with its own
    // ground type. field_refresh_season goes back to the clock's own term and the town's ground.
    clock_set_term(7);
    if (field_current == nullptr) return;
    field_apply_ground_textures(0, field_island_ground_type());
    field_palette_set_fill(field_current->palettes);
}
