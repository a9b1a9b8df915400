/*
 * Draws the ground blocks around the player and runs the waves and the sounds that belong to them.
 * Each update centres a three by three set of blocks on the player's block and advances one cycle,
 * from which the texture scroll, the wave colour and the collision code's wave level are taken.
 * The constructor updates once, so the blocks are set before the first draw. Moving updates again
 * and then starts the sounds near the player; drawing only reads what the update left.
 */
#include "actor/prop/ac_field_background.h"

#include <cmath>
#include <cstdint>

#include "assets/data_file.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_environment.h"
#include "game/m_field_info.h"
#include "game/m_fieldgen.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "game/texanim.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr int8_t kDrawOffsets[9][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
// Starts with the player's own block, then its left and right neighbours. kSearchCounts takes a
// prefix of this table, so the order matters.
constexpr int8_t kSearchOffsets[9][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}};
// Indexed by the list argument: 0 searches the nine blocks, 1 the own block, 2 the own block and
// its two neighbours in the same row.
constexpr int32_t kSearchCounts[3] = {9, 1, 3};
constexpr float kCycle = 300.0f;

// The lift of the actor's own position, set by the first construction.
float background_lift = 0.0f;

// The identities of the two sounds at a kind-3 point.
const uint8_t kEveningSound = 0, kPointSound = 0;

// Splits a flat register number into group and index. It doesn't check debug_registers, so callers
// test that for null first.
int16_t debug_register(int32_t n) { return debug_reg(n / kDebugRegistersPerGroup, n % kDebugRegistersPerGroup); }

FieldBackground* background_of(Actor* actor) { return reinterpret_cast<FieldBackground*>(actor); }

// Returns a reference to a live position, the actor's own when there is no player; copy it before
// writing to the actor.
const Vec3f& player_position(FieldBackground* b, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    return player != nullptr ? player->world.pos : b->actor.world.pos;
}

// Null without a block array, outside the grid or where the block has no origin. The range test
// comes before the index is formed, so callers may pass neighbours beyond the edge, such as column
// -1.
field_block* block_at(int32_t column, int32_t row) {
    field_block* blocks = field_block_array();
    if (blocks == nullptr || column < 0 || row < 0 || column >= field_block_columns() || row >= field_block_rows())
        return nullptr;
    float x = 0.0f, z = 0.0f;
    if (!field_block_origin(&x, &z, column, row)) return nullptr;
    return &blocks[column + row * field_block_columns()];
}

float ground_at(float x, float y, float z) {
    const Vec3f at{x, y, z};
    return m_collision_bg_ground_height(nullptr, &at, 0.0f);
}

void point_sounds(FieldBackground* b, PlayState* play, int32_t column, int32_t row, int32_t kind, uint16_t sound,
                  float dz, int32_t list) {
    FieldPointPick picks[2];
    const Vec3f from = player_position(b, play);
    const int32_t n = field_background_nearest_points(picks, kind, column, row, list, &from);
    for (int32_t i = 0; i < n; i++) {
        const FieldSoundPoint& p = field_block_sound_points(picks[i].column, picks[i].row)[picks[i].point];
        // The ground is sampled at the point itself; dz moves only the sound along z.
        const Vec3f at{p.x, ground_at(p.x, p.y, p.z) + 40.0f, p.z + dz};
        // Six points per block give each point its own number, the same from frame to frame: with
        // 7 columns, point 3 of column 2, row 1 is 3 + 9 * 6 = 57. Added to the actor's address it
        // serves as the sound's identity.
        const int32_t key = picks[i].point + (picks[i].column + picks[i].row * field_block_columns()) * 6;
        sound_source_level_start(reinterpret_cast<const uint8_t*>(b) + key, sound, &at);
    }
}

void kind3_sounds(int32_t column, int32_t row) {
    int32_t u = 0, v = 0;
    if (!fieldgen_block_sound_point_unit(&u, &v, column, row)) return;
    const RtcDateTime& now = game_clock().now;
    const bool summer = now.month >= 5 && now.month <= 8;
    // The hours are inclusive, so the evening span lasts until 21:59 and the morning one until
    // 6:59.
    const bool dusk_or_dawn = (now.hour >= 18 && now.hour <= 21) || (now.hour >= 4 && now.hour <= 6);
    if (summer && dusk_or_dawn) {
        // Units are 40 wide, so + 40 is the unit's far corner and the + 20 further down its
        // centre: for u = 3, x is 160 and 140.
        Vec3f at{static_cast<float>(u * 40 + 40), 0.0f, static_cast<float>(v * 40 + 40)};
        at.y = m_collision_bg_ground_height_corner(&at, 0.0f);
        sound_source_level_start(&kEveningSound, 161, &at);
    }
    Vec3f at{static_cast<float>(u * 40 + 20), 0.0f, static_cast<float>(v * 40 + 20)};
    at.y = m_collision_bg_ground_height_corner(&at, 0.0f);
    sound_source_level_start(&kPointSound, 22, &at);
}

void background_ct(Actor* actor, PlayState* play) {
    // On the first construction the lift is still 0 here, so the actor starts at the player's
    // height and is raised by 1000 from the next update on. The lift is shared and not reset, so
    // later constructions are raised at once.
    field_background_update(background_of(actor), play);
    background_lift = 1000.0f;
}

void background_dt(Actor*, PlayState*) {}

void background_move(Actor* actor, PlayState* play) {
    FieldBackground* b = background_of(actor);
    field_background_update(b, play);
    int32_t column = 0, row = 0;
    const Vec3f& at = player_position(b, play);
    if (field_pos_to_block(&column, &row, &at) && block_at(column, row) != nullptr) {
        // A shore block looks for kind 2 points in three blocks and shifts the sound by 175 in z;
        // another block looks for kind 1 points in nine.
        if (field_block_has_any_flag(column, row, kShoreBlock))
            point_sounds(b, play, column, row, 2, 28, 175.0f, 2);
        else
            point_sounds(b, play, column, row, 1, 11, 0.0f, 0);
        kind3_sounds(column, row);
    }
    // A request register: a value set there is cleared again on the next move. debug_register
    // returns a copy, so the write goes through debug_reg.
    if (debug_registers != nullptr && debug_register(1095) != 0)
        debug_reg(1095 / kDebugRegistersPerGroup, 1095 % kDebugRegistersPerGroup) = 0;
}

// ---- Draw ----------------------------------------------------------------------------------------
// The box of a block, (0, 0, 0)-(10240, 2000, 10240) in model units, and the sub-list that culls by it.
constexpr GfxVertex box_vertex(int16_t x, int16_t y, int16_t z) { return {x, y, z, 0, 0, 0, {0, 0, 0, 0}}; }
// At the 0.0625 scale of draw_block the box is 640 by 640 world units and 125 high. It has to
// enclose the block's model, or visible ground could be culled.
const GfxVertex kBox[8] = {box_vertex(0, 0, 0),        box_vertex(0, 0, 10240),       box_vertex(0, 2000, 0),
                           box_vertex(0, 2000, 10240), box_vertex(10240, 0, 0),       box_vertex(10240, 0, 10240),
                           box_vertex(10240, 2000, 0), box_vertex(10240, 2000, 10240)};
const GfxCommand kBoxList[5] = {{0xD9FCFFFFu, 0, 0},
                                gfx_command(0x01008010u, 0, kBox),
                                {0x03000000u, 0x0000000Eu, 0},
                                {0xD9FFFFFFu, 0x00030000u, 0},
                                {kGfxEndList, 0, 0}};

const TexAnimScroll2 kDefaultScroll = {{{0, 0, 32, 32}, {0, 0, 32, 32}}};
// Used for a block without an animation of its own, so texanim_set_segments gets a table either
// way.
const TexAnimEntry kDefaultTexAnim[] = {{-4, 1, &kDefaultScroll}};

void both(PlayState* play, GraphList a, GraphList b, uint32_t w0, uint32_t w1) {
    gfx_list_append(graph_list(play->state.graph, a), w0, w1, nullptr);
    gfx_list_append(graph_list(play->state.graph, b), w0, w1, nullptr);
}

void set_list_segment(TwoEndArena* list, uint32_t segment, const void* shown, uint64_t commands) {
    gfx_list_append(list, gfx_segment(segment, shown, commands * sizeof(GfxCommand), GfxShows::list));
}

void call(TwoEndArena* list, const void* model) { gfx_list_append(list, kGfxCallList, gfx_addr32(model), model); }

void draw_block(FieldBackground* b, const FieldBackgroundBlock& r, PlayState* play) {
    const field_block* block = block_at(r.column, r.row);
    // The update fills in nine entries even at the edge of the map; those without a block are
    // dropped here.
    if (block == nullptr) return;
    const void* list_a = field_block_display_a(r.column, r.row);
    const void* list_b = field_block_display_b(r.column, r.row);
    uint8_t texanim_param = 0;
    const auto* animation = static_cast<const TexAnimEntry*>(field_block_display_c(&texanim_param, r.column, r.row));
    GraphContext* graph = play->state.graph;
    TwoEndArena* background = graph_list(graph, kListPreShadow);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    mtxstk_translate(r.x, r.y, r.z, 0);
    mtxstk_scale(0.0625f, 0.0625f, 0.0625f, kMtxCompose);
    gfx_setup_translucent(graph);
    gfx_setup_pre_shadow(graph);
    // One matrix serves both lists, as the two parts of a block share its place and scale.
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) {
        gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(m), m);
        gfx_list_append(background, kGfxLoadModelMatrix, gfx_addr32(m), m);
    }
    texanim_set_segments(play, animation != nullptr ? animation : kDefaultTexAnim);
    const uint8_t light_kind = common_data.rt.lighting_kind;
    if (light_kind == 1 || light_kind == 2) env_apply_light_colour(play);
    const bool shore = (block->kind_flags & kShoreBlock) != 0;
    bool colour_ready = true;
    if (shore) {
        constexpr uint32_t kColourCommands = 2;
        auto* colour = static_cast<GfxCommand*>(
            two_end_arena_alloc_tail(graph_list(graph, kListOpaque), kColourCommands * sizeof(GfxCommand)));
        // Without room for the colour, segment 12 is not set for this block, so its background
        // list is skipped below rather than drawn with whatever the segment held.
        colour_ready = colour != nullptr;
        if (colour_ready) {
            const uint8_t* c = b->wave_colour;
            // Packs one byte per channel, red highest: 144, 128, 96, 255 becomes 0x908060FF.
            colour[0] = gfx_command(0xFB000000u,
                                    uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3], nullptr);
            colour[1] = gfx_command(kGfxEndList, 0, nullptr);
            set_list_segment(background, 12, colour, kColourCommands);
        }
    }
    // A debug view: 2 hides the background list of each block, 1 only that of blocks with flag
    // 0x200000, 3 the translucent list. Without registers it is 0 and hides nothing.
    const int16_t view = debug_registers != nullptr ? debug_register(3245) : 0;
    if (colour_ready && !(view == 2 || (view == 1 && (block->kind_flags & 0x200000))) && list_a != nullptr) {
        // The block's list of the file: its record bounds the walk.
        set_list_segment(background, 10, list_a, data_file_bytes_at(list_a) / sizeof(GfxCommand));
        call(background, field_background_cull_wrapper);
    }
    if (shore) {
        GfxCommand* first = gfx_two_tile_scroll(graph, 0, 0, 2 * b->scroll_a, 32, 32, 1, 0, 2 * b->scroll_b, 32, 64);
        GfxCommand* second = gfx_two_tile_scroll(graph, 0, 0, 2 * b->scroll_a, 32, 32, 1, 0, 2 * b->scroll_b, 32, 32);
        // The translucent list of a shore block needs both scrolls, so it is left out when either
        // can't be allocated. The background list is already queued by then.
        if (first == nullptr || second == nullptr) return;
        set_list_segment(translucent, 11, first, kGfxTwoTileScrollCommands);
        set_list_segment(translucent, 13, second, kGfxTwoTileScrollCommands);
    }
    if (view == 3 || list_b == nullptr) return;
    if (field_current_id() == 0x3005) {
        const Vec3f lamp{160.0f, 70.0f, 180.0f};
        m_actor_lights_translucent(&lamp, play);
    }
    call(translucent, list_b);
}

void background_draw(Actor* actor, PlayState* play) {
    FieldBackground* b = background_of(actor);
    both(play, kListPreShadow, kListTranslucent, 0xCE000000u, 144);
    // The same command follows the block loop with its low bit cleared. Keep the two paired, or
    // the setting would carry over into whatever is appended to these lists later.
    both(play, kListPreShadow, kListTranslucent, 0xD5020001u, 0);
    for (const FieldBackgroundBlock& r : b->blocks) draw_block(b, r, play);
    both(play, kListPreShadow, kListTranslucent, 0xD5020000u, 0);
}

} // namespace

// Runs the box list, then the list bound to segment 10, so draw_block must set that segment before
// each call.
const GfxCommand field_background_cull_wrapper[3] = {
    gfx_command(kGfxCallList, 0, kBoxList), {kGfxCallList, 0x0A000000u, 0}, {kGfxEndList, 0, 0}};

const ActorProfile field_background_profile = {
    kFieldBackgroundProfile, kPartScenery,     0x30u,  0, 3, sizeof(FieldBackground), &background_ct, &background_dt,
    &background_move,        &background_draw, nullptr};

void field_background_update(FieldBackground* b, PlayState* play) {
    // A copy, because without a player the reference is to the very position written next.
    const Vec3f at = player_position(b, play);
    b->actor.world.pos = {at.x, at.y + background_lift, at.z};
    int32_t column = 0, row = 0;
    field_pos_to_block(&column, &row, &at);
    for (int32_t i = 0; i < 9; i++) {
        FieldBackgroundBlock& r = b->blocks[i];
        r.column = column + kDrawOffsets[i][0];
        r.row = row + kDrawOffsets[i][1];
        field_block_origin(&r.x, &r.z, r.column, r.row);
        r.y = field_block_base_height(r.column, r.row);
        r.in_use = 1;
    }
    // Advances by the frame factor, so the speed of the waves doesn't depend on the frame rate.
    // The loop keeps the counter below 300 after a long step too.
    b->cycle_counter += static_cast<float>(play->state.graph->frame_factor);
    while (b->cycle_counter >= kCycle) b->cycle_counter -= kCycle;
    b->cycle_step = static_cast<int32_t>(b->cycle_counter);
    // One cycle is one full turn: step 75 is a quarter turn, where level is 0, and step 150 a half
    // turn, where it is -1.
    const float phase = static_cast<float>(b->cycle_step) / kCycle * 3.1415927f * 2.0f;
    const float level = angle_cos_radians(phase);
    const float reg = debug_registers != nullptr ? static_cast<float>(debug_register(3221)) : 0.0f;
    // The colour trails the level by 1.2 radians, about 57 of the 300 steps. Each unit of the
    // register shifts that by 0.01 radians.
    const float c = angle_cos_radians(phase - 1.2f + reg * 0.01f);
    // 0.42666668 is 128 / 300, so a cycle runs from -7 to -134 and wraps where the next value,
    // -135, would be exactly 128 from the start. Change kCycle and this factor together.
    b->scroll_a = -7 - static_cast<int32_t>(b->cycle_counter * 0.42666668f);
    // Level 1 gives 0, level 0 gives 32 and level -1 gives 64.
    b->scroll_b = static_cast<int32_t>(-32.0f * level + 32.0f);
    m_collision_bg_set_wave_level(level);
    // As c goes from 1 to -1, red runs from 144 to 186, green from 128 to 164 and blue from 96 to
    // 124, so the values stay within a byte.
    b->wave_colour[0] = static_cast<uint8_t>(static_cast<int32_t>(-21.0f * c + 21.0f + 144.0f));
    b->wave_colour[1] = static_cast<uint8_t>(static_cast<int32_t>(-18.0f * c + 18.0f + 128.0f));
    b->wave_colour[2] = static_cast<uint8_t>(static_cast<int32_t>(-14.0f * c + 14.0f + 96.0f));
    b->wave_colour[3] = 255;
}

// Collects the points of the wanted kind, then picks the nearest and the second nearest. Returns
// how many entries of out were written, 0 to 2; the rest are left as they were.
int32_t field_background_nearest_points(FieldPointPick out[2], int32_t kind, int32_t column, int32_t row, int32_t list,
                                        const Vec3f* from) {
    struct Candidate {
        FieldPointPick pick;
        float distance;
    };
    Candidate candidates[9 * 6];
    int32_t n = 0;
    // A list number outside 0 to 2 searches the nine blocks.
    const int32_t count = list >= 0 && list <= 2 ? kSearchCounts[list] : kSearchCounts[0];
    for (int32_t k = 0; k < count; k++) {
        const int32_t c = column + kSearchOffsets[k][0], r = row + kSearchOffsets[k][1];
        if (block_at(c, r) == nullptr) continue;
        const FieldSoundPoint* points = field_block_sound_points(c, r);
        for (int32_t i = 0; i < 6; i++) {
            if (points[i].code != kind) continue;
            const float dx = points[i].x - from->x, dz = points[i].z - from->z;
            // The distance is squared and ignores height; it is only compared, so no root is
            // needed. Nine blocks of six points fill the array at most.
            candidates[n++] = {{i, c, r}, dx * dx + dz * dz};
        }
    }
    if (n == 0) return 0;
    int32_t nearest = 0;
    for (int32_t i = 1; i < n; i++)
        if (candidates[i].distance < candidates[nearest].distance) nearest = i;
    out[0] = candidates[nearest].pick;
    int32_t second = -1;
    // The nearest is excluded by index, not by distance, so a point equally far away can still be
    // second. Distances 25, 9, 25 give index 1 as nearest and index 0 as second, since ties keep
    // the earlier point.
    for (int32_t i = 0; i < n; i++)
        if (i != nearest && (second < 0 || candidates[i].distance < candidates[second].distance)) second = i;
    if (second < 0) return 1;
    out[1] = candidates[second].pick;
    return 2;
}
