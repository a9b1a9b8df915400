// The field item layer's static tables: unit offsets, jitter, shake budgets, the classification of
// item codes into draw kinds and the four variants.
#include "bg_item/bg_item_common.h"
#include "bg_item/bg_item_service.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/m_collision_bg.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <string>

// Maps an item code to what the layer needs to draw it: a kind, a variant within that kind and the
// x and z offsets inside a block. Small classifiers give plain kind numbers for the low and tree
// codes, and the festive variant then renumbers them for its longer table. The draw-kind tables
// are filled from data files, whose records are checked here before use, and the jitter marks are
// set again after each fill. Kind numbers index both the draw-kind tables and the focus sets, so a
// change in numbering has to be made in all of them together.
const float field_item_unit_centres[16] = {20,  60,  100, 140, 180, 220, 260, 300,
                                           340, 380, 420, 460, 500, 540, 580, 620};
// Left edges at 40 * unit, against centres at 40 * unit + 20: unit 3 starts at 120 and is centred
// on 140.
const float field_item_unit_edges[16] = {0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400, 440, 480, 520, 560, 600};
// The x and z tables are read with the same index, so their entries form pairs. No offset exceeds
// 10, which keeps an item well inside the 20 between a unit's centre and its edge.
const float field_item_jitter_x[16] = {7.5f, 0,  -5,    5, -5,    -7.5f, 2.5f, -2.5f,
                                       7.5f, 10, -2.5f, 5, -2.5f, 5,     7.5f, -2.5f};
const float field_item_jitter_z[16] = {-5, 0, 5, 0, -5, 2.5f, 0, 5, -2.5f, 0, 7.5f, 5, 7.5f, -7.5f, -2.5f, -5};

// The length is the highest kind plus one: 0 to 122 here, and 0 to 124 for the festive table,
// which has two kinds more.
field_item_draw_kind field_item_draw_kinds_plain[123];
field_item_draw_kind field_item_draw_kinds_cherry[123];
field_item_draw_kind field_item_draw_kinds_winter[123];
field_item_draw_kind field_item_draw_kinds_xmas[125];
const uint8_t* field_item_hole_palettes[2] = {nullptr, nullptr};

namespace {

// Jittered kinds (flag 2) of the plain numbering and of the festive one. The marks are the
// program's: they are set again whenever a data file has filled or cleared a draw-kind table.
void mark_jittered_kinds() {
    for (field_item_draw_kind* t :
         {field_item_draw_kinds_plain, field_item_draw_kinds_cherry, field_item_draw_kinds_winter})
        for (int k : {6, 92, 93, 94}) t[k].flags = 2;
    // The festive numbers are the plain ones after renumbering: 6 stays, and 92 to 94 become 94 to
    // 96.
    for (int k : {6, 94, 95, 96}) field_item_draw_kinds_xmas[k].flags = 2;
}
// Runs the marking once at program start, so the flags are present even if no data file ever fills
// the tables.
struct JitterFlags {
    JitterFlags() { mark_jittered_kinds(); }
};
const JitterFlags jitter_flags;

// One byte per kind, 1 for the kinds in the set. Both arrays have the festive length, so the plain
// one has two spare entries at its end.
struct FocusSets {
    uint8_t plain[125]{};
    uint8_t xmas[125]{};
    FocusSets() {
        auto mark = [](uint8_t* s, int a, int b) {
            for (int k = a; k <= b; k++) s[k] = 1;
        };
        for (int k : {5, 7, 8}) plain[k] = xmas[k] = 1;
        mark(plain, 24, 32);
        mark(plain, 40, 43);
        mark(plain, 51, 53);
        mark(plain, 61, 63);
        // The festive ranges are the plain ones renumbered, with the two inserted kinds added:
        // 24-32 grows to 24-33 to take in 33, and 51-53 becomes 52-55 to take in 55.
        mark(xmas, 24, 33);
        mark(xmas, 41, 44);
        mark(xmas, 52, 55);
        mark(xmas, 63, 65);
    }
};
const FocusSets focus_sets;

// Class-0 codes 0x000-0x082: kind, variant, x from the unit-edge table.
struct Class0 {
    int16_t kind;
    uint8_t variant;
    bool edge;
};

Class0 low_code(int32_t c) {
    auto range = [c](int a, int b) { return c >= a && c <= b; };
    // Kind 122 is the one that draws nothing. These codes are listed first, and codes missing from
    // every range below end at the same kind.
    if (c == 0x000 || c == 0x006 || c == 0x00B || c == 0x00D || c == 0x00F || c == 0x05C || c == 0x06F)
        return {122, 0, false};
    if (range(0x001, 0x004)) return {static_cast<int16_t>(c - 1), 0, false};
    if (c == 0x005) return {4, 0, true};
    if (c == 0x007) return {5, 0, true};
    if (range(0x008, 0x00A)) return {6, static_cast<uint8_t>(c - 8), false};
    if (c == 0x00C) return {7, 0, true};
    if (c == 0x00E) return {8, 0, true};
    if (c == 0x010) return {9, 0, false};
    // Three runs of 25 codes, with the variant as the place within the run. Adding or subtracting
    // 25 therefore moves a code to the neighbouring run and keeps its variant: 0x02C and 0x045 are
    // both kind 13, variant 2.
    if (range(0x011, 0x029)) return {11, static_cast<uint8_t>(c - 0x011), false};
    if (range(0x02A, 0x042)) return {13, static_cast<uint8_t>(c - 0x02A), false};
    if (range(0x043, 0x05B)) return {13, static_cast<uint8_t>(c - 0x043), false};
    if (c == 0x05D) return {15, 0, false};
    // These share kind 26 with the ordinary grown tree 0x804, so a tree holding something looks no
    // different until it is shaken. The same goes for kinds 53 and 63 below, which match 0x861 and
    // 0x868.
    if (range(0x05E, 0x061) || c == 0x069) return {26, 0, false};
    if (c == 0x062) return {10, 0, false};
    if (range(0x063, 0x067)) return {static_cast<int16_t>(16 + c - 0x063), static_cast<uint8_t>(c - 0x063), false};
    if (c == 0x068) return {21, 0, false};
    // Draws with the same five kinds and variants as 0x063-0x067: 0x065 and 0x06C both give kind
    // 18, variant 2.
    if (range(0x06A, 0x06E)) return {static_cast<int16_t>(16 + c - 0x06A), static_cast<uint8_t>(c - 0x06A), false};
    if (range(0x070, 0x073)) return {static_cast<int16_t>(44 + c - 0x070), 0, false};
    if (range(0x074, 0x077)) return {static_cast<int16_t>(54 + c - 0x074), 0, false};
    if (range(0x078, 0x07A) || c == 0x082) return {53, 0, false};
    if (range(0x07B, 0x07E)) return {static_cast<int16_t>(64 + c - 0x07B), 0, false};
    if (range(0x07F, 0x081)) return {63, 0, false};
    return {122, 0, false};
}

// Codes 0x800-0x86A by their offset from 0x800.
Class0 tree_code(int32_t o) {
    auto range = [o](int a, int b) { return o >= a && o <= b; };
    // The five fruit sets: stages 22-25, three grown trees 26, the fruit tree.
    struct Set {
        int first;
        int16_t fruit;
    };
    if (range(0x00, 0x04)) return {static_cast<int16_t>(22 + o), 0, false};
    // Each set spans eight codes. Shaking 0x80C (offset 0x0C, kind 27) leaves 0x809 (offset 0x09,
    // kind 26), so the fruit disappears from the drawing while the tree stays.
    for (Set s : {Set{0x05, 27}, Set{0x0D, 28}, Set{0x15, 29}, Set{0x1D, 30}, Set{0x25, 31}}) {
        if (range(s.first, s.first + 3)) return {static_cast<int16_t>(22 + o - s.first), 0, false};
        if (range(s.first + 4, s.first + 6)) return {26, 0, false};
        if (o == s.first + 7) return {s.fruit, 0, false};
    }
    // Sets of five codes: four stages, then one grown tree that shares kind 32 across all four
    // sets.
    for (int first : {0x2D, 0x32, 0x37, 0x4F}) {
        if (range(first, first + 3)) return {static_cast<int16_t>(22 + o - first), 0, false};
        if (o == first + 4) return {32, 0, false};
    }
    if (range(0x3C, 0x44)) return {33, 0, false};
    // Nine codes form three variants of three kinds: offset 0x49 is the fourth past 0x45, giving
    // kind 35, variant 1.
    if (range(0x45, 0x4D))
        return {static_cast<int16_t>(34 + (o - 0x45) % 3), static_cast<uint8_t>((o - 0x45) / 3), false};
    if (o == 0x4E) return {37, 0, false};
    if (range(0x54, 0x57)) return {static_cast<int16_t>(38 + o - 0x54), 0, false};
    if (range(0x58, 0x5A)) return {42, 0, false};
    if (o == 0x5B) return {43, 0, false};
    if (range(0x5C, 0x60)) return {static_cast<int16_t>(48 + o - 0x5C), 0, false};
    if (o == 0x61) return {53, 0, false};
    if (range(0x62, 0x66)) return {static_cast<int16_t>(58 + o - 0x62), 0, false};
    // 0x867 still holds an item and 0x868 is bare, yet both are drawn alike.
    if (range(0x67, 0x68)) return {63, 0, false};
    if (o == 0x69) return {68, 0, false};
    return {121, 0, false}; // 0x86A
}

// The festive layer's renumbering of a plain kind.
int16_t festive_kind(int16_t k) {
    // Two kinds are inserted, at 33 and 55, so later ones move up: 32 stays, 33 becomes 34, 53
    // becomes 54 and 54 becomes 56. No plain kind maps to 33 or 55; only code overrides reach
    // them.
    if (k <= 32) return k;
    if (k <= 53) return static_cast<int16_t>(k + 1);
    return static_cast<int16_t>(k + 2);
}

const Vec3f kSparklePlain = {13.0f, 33.0f, 10.0f};
const Vec3f kSparkleCherry = {12.0f, 27.0f, 10.0f};

} // namespace

const FieldItemVariant field_item_variant_plain = {
    1, 4, 122, 122, 121, 68, field_item_draw_kinds_plain, false, false, kSparklePlain, focus_sets.plain};
const FieldItemVariant field_item_variant_cherry = {
    79, 36, 122, 122, 121, 68, field_item_draw_kinds_cherry, false, false, kSparkleCherry, focus_sets.plain};
const FieldItemVariant field_item_variant_winter = {
    80, 37, 122, 122, 121, 68, field_item_draw_kinds_winter, false, true, kSparklePlain, focus_sets.plain};
const FieldItemVariant field_item_variant_xmas = {
    81, 38, 124, 124, 123, 70, field_item_draw_kinds_xmas, true, true, kSparklePlain, focus_sets.xmas};

void field_item_data_tables(void) {
    data_type<field_item_model_part>("field_item_model_part", "u8 u8 u8");
    // A model's display lists by index and its parts are arrays of references, one record each.
    data_type<const GfxCommand*>("field_item_segment", "ref:GfxCommand");
    data_type<const field_item_model_part*>("field_item_part_ref", "ref:field_item_model_part");
    // The part count counts the parts, the shadow's vertex count its vertices and its flags; a
    // part's material and geometry index the display lists.
    data_type<field_item_model>("field_item_model", "ref:field_item_segment i32#2 ref:field_item_part_ref i32#4 "
                                                    "ref:GfxVertex f32 ref:u8 ref:field_item_model_part");
    data_type_check("field_item_model", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const field_item_model*>(record);
        // The bytes left in the file from the list onward bound how many display lists there can
        // be, since the record has no count of its own for them.
        const uint64_t segments = data_file_bytes_at(m.segments) / sizeof(const GfxCommand*);
        const auto indexes_inside = [&](const field_item_model_part* part) {
            return part == nullptr || (part->material < segments && part->geometry < segments);
        };
        // The first part that is missing or names a list past the model's: the parts' list is
        // walked once for all the models that share it (a missing part counts as past any).
        static const char kParts = 0;
        // Gives one number per part, the larger of its two indexes, so a single comparison with
        // the number of lists covers both.
        const auto highest = [](const void* list, uint32_t i) -> uint32_t {
            const field_item_model_part* part = static_cast<const field_item_model_part* const*>(list)[i];
            return part == nullptr ? kDataValueMost : std::max(part->material, part->geometry);
        };
        const auto held = static_cast<uint32_t>(data_file_bytes_at(m.parts) / sizeof(m.parts[0]));
        // With 6 lists and parts whose highest indexes are 3, 5 and 6, the result is part 2. A
        // model using two parts passes and one using three is rejected. Capping the limit at
        // kDataValueMost keeps a missing part at or above it.
        const uint32_t p = data_file_first_at_least(
            &kParts, m.parts, held, highest, static_cast<uint32_t>(std::min<uint64_t>(segments, kDataValueMost)));
        // A negative part count is treated as 0 here; cast directly it would become a huge
        // unsigned number and reject the model.
        if (p < static_cast<uint32_t>(std::max(m.part_count, 0))) {
            reason = m.parts[p] == nullptr
                         ? "part " + std::to_string(p) + " is missing"
                         : "part " + std::to_string(p) + " names a display list past its " + std::to_string(segments);
            return false;
        }
        // A model may have no shadow part, but one that is present must obey the same index
        // limits.
        if (!indexes_inside(m.shadow_part)) {
            reason = "the shadow part names a display list past its " + std::to_string(segments);
            return false;
        }
        // Flags are optional, but when present there must be one for each vertex. A negative
        // vertex count turns huge in the cast and is rejected too.
        if (m.shadow_flags != nullptr &&
            data_file_bytes_at(m.shadow_flags) < static_cast<uint64_t>(m.shadow_vertex_count)) {
            reason = "fewer shadow flags than shadow vertices";
            return false;
        }
        return true;
    });
    data_type<field_item_draw_kind>("field_item_draw_kind", "ref:field_item_model u8");
    // A structure's shadow: its vertex count counts its vertices, one flag per vertex (or none)
    // marks those the scene's shadow direction moves, and its list draws them.
    data_type<structure_shadow_record>("structure_shadow_record", "i64#3 ref:u8 f32 ref:GfxVertex ref:GfxCommand");
    data_type_check("structure_shadow_record", [](const void* record, std::string& reason) {
        const auto& s = *static_cast<const structure_shadow_record*>(record);
        // Drawing reads one flag per vertex without a further bound, so a short array has to be
        // stopped here. A null array passes and means that no vertex is skewed.
        if (s.flags == nullptr || data_file_bytes_at(s.flags) >= static_cast<uint64_t>(s.vertex_count)) return true;
        reason = "fewer shadow flags than shadow vertices";
        return false;
    });
    // The callback marks all four tables whichever one was loaded. Repeating it is harmless
    // because it only assigns constants.
    data_table("field_item_draw_kinds_plain", "field_item_draw_kind", field_item_draw_kinds_plain, mark_jittered_kinds);
    data_table("field_item_draw_kinds_cherry", "field_item_draw_kind", field_item_draw_kinds_cherry,
               mark_jittered_kinds);
    data_table("field_item_draw_kinds_winter", "field_item_draw_kind", field_item_draw_kinds_winter,
               mark_jittered_kinds);
    data_table("field_item_draw_kinds_xmas", "field_item_draw_kind", field_item_draw_kinds_xmas, mark_jittered_kinds);
    data_table("field_item_hole_palettes", "ref:u8", field_item_hole_palettes);
    // Each is loaded as a palette of 16 entries.
    data_table_check("field_item_hole_palettes", [](const void* record, std::string& reason) {
        return data_file_holds(*static_cast<const uint8_t* const*>(record), kFieldItemPaletteBytes, reason);
    });
}

// Unknown profiles get the plain variant, so the result is never null.
const FieldItemVariant* field_item_variant_of(int16_t profile) {
    switch (profile) {
    case 79: return &field_item_variant_cherry;
    case 80: return &field_item_variant_winter;
    case 81: return &field_item_variant_xmas;
    default: return &field_item_variant_plain;
    }
}

// Number of shakes a code starts with: 0 for an empty unit, 1 to 3 by tree stage, 255 for any code
// not listed. So 0x801 gives 1, 0x802 gives 2 and 0x803 gives 3.
uint8_t field_item_shake_budget_of(uint16_t code) {
    if (code == 0) return 0;
    static const uint16_t one[] = {0x801, 0x806, 0x80E, 0x816, 0x81E, 0x826, 0x82E,
                                   0x833, 0x838, 0x850, 0x855, 0x85E, 0x864};
    for (uint16_t c : one) {
        if (c == code) return 1;
        if (c + 1 == code) return 2; // each stage-2 tree follows its stage-1 code
    }
    static const uint16_t three[][2] = {{0x803, 0x804}, {0x808, 0x80C}, {0x810, 0x814}, {0x818, 0x81C}, {0x820, 0x824},
                                        {0x828, 0x82C}, {0x830, 0x831}, {0x835, 0x836}, {0x83A, 0x83B}, {0x852, 0x853},
                                        {0x857, 0x85B}, {0x860, 0x861}, {0x866, 0x868}, {0x05E, 0x061}, {0x069, 0x069},
                                        {0x078, 0x07A}, {0x07F, 0x082}};
    for (const auto& r : three)
        if (code >= r[0] && code <= r[1]) return 3;
    return 255;
}

bool field_item_code_drawable(uint16_t code) {
    if (code < 1 || code > 0x3FFF) return false;
    // Within class 0, codes 0x900-0x9FF are excluded. The class test is needed because a code such
    // as 0x1900 has the same middle digit and stays drawable.
    return !(code < 0x1000 && ((code >> 8) & 15) == 9);
}

field_item_code_record field_item_code_record_of(uint16_t code, uint32_t attribute_word,
                                                 const FieldItemVariant* variant) {
    const FieldItemVariant* v = variant != nullptr ? variant : &field_item_variant_plain;
    // Starts as the default kind, centred on both axes; codes that no branch below recognises are
    // returned like this.
    field_item_code_record r{0, v->default_kind, field_item_unit_centres, field_item_unit_centres};
    const int32_t cls = code >> 12;
    if (cls == 0) {
        const int32_t bits = (code >> 8) & 15;
        Class0 c{v->default_kind, 0, false};
        // Stays true only for codes that went through a classifier. The default kind is already in
        // the variant's own numbering, so renumbering it again would move it past the end of the
        // festive table.
        bool plain_kind = true;
        if (bits == 0) {
            // Codes past 0x082 have no record: not drawn.
            c = code <= 0x082 ? low_code(code) : Class0{122, 0, false};
            // Kinds 11 and 13 each have an alternative directly after them, chosen by the ground
            // attribute: 0x02A gives 13 normally and 14 on group b ground.
            if ((c.kind == 11 || c.kind == 13) && m_collision_bg_attr_group_b(attribute_word))
                c.kind = static_cast<int16_t>(c.kind + 1);
        } else if (bits == 8) {
            // The middle digit is 8 here, so the subtraction cannot go negative.
            c = code - 0x800 <= 0x6A ? tree_code(code - 0x800) : Class0{122, 0, false};
        } else {
            plain_kind = false;
        }
        if (plain_kind) {
            if (v->festive) {
                c.kind = c.kind == 122 ? 124 : c.kind == 121 ? 123 : festive_kind(c.kind);
                // The code overrides follow the renumbering because 33 and 55 are festive numbers
                // already; set earlier, 33 would be shifted to 34.
                if (code == 0x060) c.kind = 33;
                if (code == 0x082) c.kind = 55;
                // In the festive table 0x008, 0x009 and 0x00A all use variant 0, where the plain
                // ones use 0, 1 and 2.
                if (code == 0x009 || code == 0x00A) c.variant = 0;
            }
            r.kind = c.kind;
            r.variant = c.variant;
            if (c.edge) r.x_offsets = field_item_unit_edges;
        }
        return r;
    }
    // Classes 1 to 3 take their icon kind offset by the variant's base, which moves with the
    // numbering. Classes from 4 up keep the default kind.
    if (cls >= 1 && cls <= 3) r.kind = static_cast<int16_t>(item_icon_kind(code) + v->goods_base);
    return r;
}
