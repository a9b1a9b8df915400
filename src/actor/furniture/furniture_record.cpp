/*
 * Keeps the furniture records by number and turns item codes into numbers and back. Loaded data
 * tables reach furniture_records_loaded, which replaces the named procedure sets by real ones and
 * hands the result to furniture_install_records; that copies the records and attaches a set by
 * number where none is given. The lookups read those copies. Numbers without a record, or any
 * number before an install, get one shared default record, so callers use the result without a
 * null test.
 */
#include "actor/furniture/furniture_record.h"

#include "actor/furniture/furniture_procs.h"
#include "assets/data_tables.h"
#include "actor/furniture/furniture_manager.h"
#include "game/keyframe.h"
#include <string>

namespace {

// Borrowed, not copied: the table given to furniture_install_records has to outlive its use here,
// until the next install replaces the pointer.
const uint8_t* g_top_kinds = nullptr;

// One unit, no procedures; its second opaque list is the placeholder model the game data gives
// (table furniture_placeholder_model; none without it).
FurnitureRecord furniture_default = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 15.7f, 0.01f, 4, 0, 0, 0, 0, 0, 0, nullptr,
};

// Indexed by size kind. Half a unit is 20 and a whole one 40, so a two-unit row has 60 on the side
// of its second unit: row 0 reaches towards -z, where kSecond puts that unit at anchor - 16.
constexpr FurnitureEdgeSpan kEdgeSpans[6] = {
    {60.0f, 20.0f, 20.0f, 20.0f, 0.1f, 0.05f}, {20.0f, 60.0f, 20.0f, 20.0f, 0.05f, 0.1f},
    {20.0f, 20.0f, 60.0f, 20.0f, 0.1f, 0.05f}, {20.0f, 20.0f, 20.0f, 60.0f, 0.05f, 0.1f},
    {20.0f, 20.0f, 20.0f, 20.0f, 0.1f, 0.1f},  {40.0f, 40.0f, 40.0f, 40.0f, 0.05f, 0.05f},
};

} // namespace

// The installed records with their procedure sets attached by number (a record that names its
// own procedures keeps them).
static FurnitureRecord g_attached[kFurnitureNumbers];
// Decides whether g_attached[n] counts: an install with a null entry leaves the old copy there and
// only clears this flag.
static bool g_has_record[kFurnitureNumbers];

void furniture_install_records(const FurnitureRecord* const* records, const uint8_t* top_kinds) {
    g_top_kinds = top_kinds;
    for (int32_t n = 0; n < kFurnitureNumbers; n++) {
        g_has_record[n] = records != nullptr && records[n] != nullptr;
        if (!g_has_record[n]) continue;
        g_attached[n] = *records[n];
        if (g_attached[n].procs == nullptr) g_attached[n].procs = furniture_procs_of(static_cast<uint16_t>(n));
    }
}

const FurnitureRecord* furniture_default_record(void) { return &furniture_default; }

const FurnitureRecord* furniture_record(uint16_t number) {
    if (number < kFurnitureNumbers && g_has_record[number]) return &g_attached[number];
    return &furniture_default;
}

int32_t furniture_top_kind(int32_t number) {
    if (number < 0 || number >= kFurnitureNumbers || g_top_kinds == nullptr) return 0;
    return g_top_kinds[number];
}

bool furniture_is_code(uint16_t code) { return (code >> 12) == 1 || (code >> 12) == 3; }

// The integer division drops the facing bits. 0x1000 is 4096, and 4096 / 4 - 1024 gives 0; 0x3000
// is 12288, and 12288 / 4 - 2048 gives 1024, so the second range carries on after 1023. The result
// can pass the last furniture number, so range-check it before indexing a table.
int32_t furniture_number_of_code(uint16_t code) {
    switch (code >> 12) {
    case 1: return code / 4 - 1024;
    case 3: return code / 4 - 2048;
    default: return -1;
    }
}

// Both codes must be furniture first; otherwise two unrelated other codes would match, as both
// give number -1.
bool furniture_items_same(uint16_t a, uint16_t b) {
    return furniture_is_code(a) && furniture_is_code(b) && furniture_number_of_code(a) == furniture_number_of_code(b);
}

uint16_t furniture_item_with_facing(uint16_t code, int32_t facing) {
    if (!furniture_is_code(code)) return code;
    return static_cast<uint16_t>((code & ~3u) | (facing & 3));
}

int32_t furniture_item_size_class_of_record(uint16_t code) {
    if (!furniture_is_code(code)) return -1;
    switch (furniture_record(static_cast<uint16_t>(furniture_number_of_code(code)))->size_kind) {
    case 4: return 0;
    case 5: return 2;
    default: return 1;
    }
}

// The inverse of furniture_number_of_code: number 1265 with facing 2 gives 241 * 4 + 0x3000 + 2 =
// 13254. A number past the table gives 4232, which decodes to number 34 with facing 0, so the
// result is a furniture code for any input.
uint16_t furniture_code_of_number(uint16_t number, int32_t facing) {
    if (number >= kFurnitureNumbers) return 4232;
    const int32_t base = number < 1024 ? (number + 1024) * 4 : (number - 1024) * 4 + 0x3000;
    return static_cast<uint16_t>(base + (facing & 3));
}

// The bounds each start at a facing 0 code and end at a facing 3 code, so the variant does not
// depend on the facing and callers may pass a code built with facing 0.
int32_t furniture_item_variant(uint16_t code) {
    if (!furniture_is_code(code)) return 0;
    if (code >= 12540 && code <= 12603) return 5;
    if (code >= 5552 && code <= 6059) return 1;
    if (code >= 6060 && code <= 7111) return 2;
    if (code >= 7432 && code <= 7591) return 3;
    if (code >= 7916 && code <= 8015) return 4;
    return 0;
}

bool furniture_is_draw_exception(uint16_t number) {
    return number == 1030 || number == 1181 || (number >= 1231 && number <= 1233);
}

uint8_t furniture_draw_param(uint16_t number) {
    if (number == 65 || (number >= 288 && number <= 290)) return 11;
    if (number == 915 || number == 916) return 250;
    if (number >= 1020 && number <= 1027) return 96;
    if (number == 1228) return 20;
    return 127;
}

int32_t furniture_music_kind(uint16_t number) {
    static constexpr int8_t kPlayers894[8] = {2, 3, 4, 6, 7, 11, 12, 5};
    if (number >= 894 && number <= 901) return kPlayers894[number - 894];
    switch (number) {
    case 121: return 10;
    case 911: return 13;
    case 912: return 14;
    case 917: return 9;
    case 918: return 8;
    case 919: return 15;
    case 948: return 16;
    default: return 1;
    }
}

int32_t furniture_storage_sound(int32_t number, int32_t close) {
    if (number < 0 || number >= kFurnitureNumbers || close < 0 || close > 1) return -1;
    const uint16_t flags = furniture_record(static_cast<uint16_t>(number))->flags;
    if (flags & kFurnitureStorageA) return close ? 1071 : 1070;
    if (flags & (kFurnitureStorageB | kFurnitureStorageC)) return close ? 1069 : 1068;
    return -1;
}

// Only size kind 3 turns with the facing: facing 0 gives footprint 3 (second unit at a + 1),
// facing 1 gives 0 (a - 16). Other kinds cover the same units whichever way they face.
int32_t furniture_footprint_of(int32_t size_kind, int32_t facing) {
    if (size_kind != 3) return size_kind;
    static constexpr int8_t kTwoUnit[4] = {3, 0, 1, 2};
    return kTwoUnit[facing & 3];
}

// Room for four indexes is needed in out. Nothing is checked against the 16 by 16 grid, so the
// caller has to test each index.
int32_t furniture_footprint_units(int32_t footprint, int32_t anchor, int32_t* out) {
    static constexpr int8_t kSecond[4] = {-16, -1, 16, 1};
    out[0] = anchor;
    if (footprint >= 0 && footprint <= 3) {
        out[1] = anchor + kSecond[footprint];
        return 2;
    }
    if (footprint == 5) {
        out[1] = anchor + 1;
        out[2] = anchor + 16;
        out[3] = anchor + 17;
        return 4;
    }
    return 1;
}

const FurnitureEdgeSpan& furniture_edge_span(int32_t size_kind) {
    return kEdgeSpans[size_kind >= 0 && size_kind <= 5 ? size_kind : 4];
}

namespace {

// A procedure set as the data file names it: the furniture number whose set it is (the sets
// themselves are the program's).
struct FurnitureProcsName {
    uint16_t number;
};

// The data file's record table and top kinds, and whether the hook installed them.
const FurnitureRecord* furniture_records[kFurnitureNumbers];
uint8_t furniture_top_kinds[kFurnitureNumbers];
bool g_file_in_place = false;
// The file's records with the procedure sets they name in place of the names.
FurnitureRecord g_file_records[kFurnitureNumbers];
const FurnitureRecord* g_file_record_table[kFurnitureNumbers];

// Runs for either table and rebuilds everything from both. The names are resolved in the copies,
// so furniture_records still holds names and a second run can resolve them again. Empty tables
// undo an earlier install.
void furniture_records_loaded() {
    bool any = false;
    for (int32_t n = 0; n < kFurnitureNumbers && !any; n++)
        any = furniture_records[n] != nullptr || furniture_top_kinds[n] != 0;
    if (any) {
        for (int32_t n = 0; n < kFurnitureNumbers; n++) {
            g_file_record_table[n] = nullptr;
            if (furniture_records[n] == nullptr) continue;
            g_file_records[n] = *furniture_records[n];
            if (const FurnitureProcs* named = g_file_records[n].procs)
                g_file_records[n].procs =
                    furniture_procs_of(reinterpret_cast<const FurnitureProcsName*>(named)->number);
            g_file_record_table[n] = &g_file_records[n];
        }
        furniture_install_records(g_file_record_table, furniture_top_kinds);
        g_file_in_place = true;
    } else if (g_file_in_place) {
        // Records installed by another caller since then have a different top-kind table and are
        // left alone.
        if (g_top_kinds == furniture_top_kinds) furniture_install_records(nullptr, nullptr);
        g_file_in_place = false;
    }
}

} // namespace

// The layout strings follow the struct members in order and type, so a change to one of these
// structs needs the same change here.
void furniture_record_data_tables(void) {
    data_type<FurnitureSkeleton>("FurnitureSkeleton", "ref:Skeleton ref:KeyAnimation");
    data_type_check("FurnitureSkeleton", [](const void* record, std::string& reason) {
        const auto& s = *static_cast<const FurnitureSkeleton*>(record);
        return keyframe_data_pair(s.skeleton, s.animation, kFurnitureJoints, reason);
    });
    // The frame count counts the frames.
    data_type<FurnitureTextureAnim>("FurnitureTextureAnim", "ref:ref i32#0");
    // The procedure sets are the program's: a file names one by a furniture number that has one.
    data_type<FurnitureProcsName>("FurnitureProcs", "u16");
    data_type_check("FurnitureProcs", [](const void* record, std::string& reason) {
        const uint16_t number = static_cast<const FurnitureProcsName*>(record)->number;
        if (number < kFurnitureNumbers && furniture_procs_of(number) != nullptr) return true;
        reason = "furniture " + std::to_string(number) + " has no procedure set";
        return false;
    });
    // A record without procedures (null) takes the set of its number.
    data_type<FurnitureRecord>("FurnitureRecord",
                               "ref:GfxCommand[4] ref ref ref:FurnitureSkeleton ref:FurnitureTextureAnim "
                               "f32 f32 u8 u8 u8 u8 u8 u8 u16 ref:FurnitureProcs");
    data_table("furniture_records", "ref:FurnitureRecord", furniture_records, &furniture_records_loaded);
    data_table("furniture_top_kinds", "u8", furniture_top_kinds, &furniture_records_loaded);
    data_table("furniture_placeholder_model", "ref:GfxCommand", furniture_default.dl_opaque_b);
}
