// The police box's item display and the post office's letter display.
#include "bg_item/bg_police_item.h"

#include "assets/data_tables.h"
#include "bg_item/bg_item_common.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_post_office.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

// Indexed by icon kind itself. Kinds start at 1, hence the extra element: the draw reads index k +
// 1 for chain k and does not reach element 0.
police_display_model police_display_models[kPoliceIconKinds + 1];
police_display_model letter_display_model;
uint8_t police_night_flag = 0;

// Both tables name their record type by the string that the first call declares. Its two
// "ref:GfxCommand" fields stand for material and geometry in struct order, so a change to the
// struct has to be matched here.
void police_item_data_tables(void) {
    data_type<police_display_model>("police_display_model", "ref:GfxCommand ref:GfxCommand");
    data_table("police_display_models", "police_display_model", police_display_models);
    data_table("letter_display_model", "police_display_model", letter_display_model);
}

namespace {

void empty(Actor*, PlayState*) {}

constexpr int32_t kLostAndFoundSlots = 20;

// Uniform scale of 0.01 with the translation in the fourth row, so the position itself is not
// scaled.
Matrix4f placement(float x, float y, float z) {
    return {{{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {x, y, z, 1.0f}}};
}

// Converts the matrix through the matrix stack, with push and pop leaving the caller's top as it
// was. The list refers to the fixed-point copy allocated from the graph, not to m, so m may be a
// local that dies right after the call. When that allocation gives null, the sync is still
// appended but no matrix command is.
void put_matrix(GraphContext* graph, TwoEndArena* list, const Matrix4f* m) {
    mtxstk_push();
    mtxstk_load(m);
    Q64Mtx* fixed = mtxstk_alloc_fixed(graph);
    mtxstk_pop();
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    if (fixed != nullptr) gfx_list_append(list, 0xDA380003u, gfx_addr32(fixed), fixed);
}

} // namespace

// Only move and draw do work here. The chains are built from move, not from a constructor.
const ActorProfile police_item_profile = {78,
                                          kPartStructures,
                                          0x30,
                                          0,
                                          3,
                                          sizeof(police_item_display),
                                          &empty,
                                          &empty,
                                          &police_item_display_move,
                                          &police_item_display_draw,
                                          nullptr};
const ActorProfile letter_display_profile = {
    82,     kPartStructures,      0x30,   0, 3, sizeof(letter_display), &letter_display_ct, &empty,
    &empty, &letter_display_draw, nullptr};

// Sorts one 16 by 16 block of units into a linked chain per icon kind, threaded through the
// entries array by relative offsets. A view without items skips the scan and leaves every chain
// empty, yet active is still set.
void police_item_display_build(police_item_display* display, int32_t slot) {
    const field_block_view& v = display->near.views[slot];
    uint16_t heads[kPoliceIconKinds] = {};
    // 256 ends a walk by itself: added to an index of 1 or more it gives at least 257, outside the
    // range the draw accepts.
    for (police_display_entry& e : display->entries) e.next = 256;
    // Entry 0 stays unused because a head of 0 means an empty chain. With at most 256 units, the
    // counter fits the 257 entries.
    int32_t counter = 1;
    for (int32_t i = 0; i < 256 && v.items != nullptr; i++) {
        const uint16_t code = v.items[i];
        if (code < 0xF128 || code > 0xF147) continue;
        // The unit's code holds a position in the lost-and-found list, not an item: 0xF12A gives
        // position 2, and the item is looked up in the save.
        const int32_t n = code - 0xF128;
        // Positions past the list's 20 slots have no item.
        if (n >= kLostAndFoundSlots) continue;
        const uint16_t item = common_data.save.lost_and_found[n];
        if (item == 0) continue;
        const int32_t k = item_icon_kind(item);
        if (k < 1 || k > kPoliceIconKinds) continue;
        // The low four bits of i pick the centre along x and the high bits the one along z: i = 37
        // is x unit 5, z unit 2.
        Vec3f p = {v.x + field_item_unit_centres[i & 15], 0.0f, v.z + field_item_unit_centres[i >> 4]};
        p.y = m_collision_bg_ground_height_flat(&p, 0.0f) - 1.0f;
        police_display_entry& e = display->entries[counter];
        e.matrix = placement(p.x, p.y, p.z);
        // New entries go in front, linked by the distance to the old head. If entries 1 and 3
        // share a kind, entry 1 gets 0 - 1 = -1 and entry 3 gets 1 - 3 = -2, so the walk goes 3,
        // 1, 0 and stops.
        e.next = heads[k - 1] - counter;
        heads[k - 1] = static_cast<uint16_t>(counter);
        counter++;
    }
    for (int32_t k = 0; k < kPoliceIconKinds; k++) display->heads[k] = heads[k];
    display->active = 1;
}

// Does nothing until the field's items or the near blocks change. Without a player the views are
// not rebound and the earlier ones are used.
void police_item_display_move(Actor* actor, PlayState* play) {
    auto* display = reinterpret_cast<police_item_display*>(actor);
    if (!field_items_changed() && !field_near_blocks_changed()) return;
    if (const Actor* player = player_lib_get_actor(play))
        field_bind_views(&display->near, &player->world.pos, "bg_police_item");
    // Cleared before the rebuild so that nothing is drawn when no view qualifies.
    display->active = 0;
    for (int32_t s = 0; s < 4; s++)
        if (display->near.views[s].column >= 0 && display->near.views[s].items != nullptr)
            police_item_display_build(display, s);
}

void police_item_display_draw(Actor* actor, PlayState* play) {
    auto* display = reinterpret_cast<police_item_display*>(actor);
    if (!display->active) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    for (int32_t k = 0; k < kPoliceIconKinds; k++) {
        if (display->heads[k] == 0) continue;
        const police_display_model& model = police_display_models[k + 1];
        // The material is set once per kind, ahead of the whole chain; each entry then adds only
        // its matrix and the geometry.
        gfx_list_call(list, model.material);
        for (int32_t e = display->heads[k]; e > 0 && e < 257; e += display->entries[e].next) {
            put_matrix(graph, list, &display->entries[e].matrix);
            gfx_list_call(list, model.geometry);
        }
    }
}

// 25200 is 7 * 3600 and 68399 is one second short of 19 * 3600: 25199 gives 1, 25200 and 68399
// give 0, 68400 gives 1.
uint8_t police_night_of_seconds(int32_t seconds) { return seconds < 25200 || seconds > 68399 ? 1 : 0; }

// Samples the clock once, so the flag does not follow the time while the display exists. The
// letter count is left to the first draw.
void letter_display_ct(Actor* actor, PlayState*) {
    auto* letters = reinterpret_cast<letter_display*>(actor);
    police_night_flag = police_night_of_seconds(game_clock().day_seconds);
    letters->count_pending = 1;
}

void letter_display_draw(Actor* actor, PlayState* play) {
    auto* letters = reinterpret_cast<letter_display*>(actor);
    // Counted once and then kept, so later draws do not ask the post office again.
    if (letters->count_pending) {
        letters->count = static_cast<uint8_t>(post_office_count());
        letters->count_pending = 0;
    }
    if (letters->count == 0) return;
    static const float kX[12] = {80, 120, 160, 200, 240, 0, 0, 0, 0, 0, 0, 0};
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    gfx_list_call(list, letter_display_model.material);
    // Letters past the twelfth have no position.
    for (int32_t k = 0; k < letters->count && k < 12; k++) {
        const Matrix4f m = placement(kX[k], 60.0f, 60.0f);
        put_matrix(graph, list, &m);
        gfx_list_call(list, letter_display_model.geometry);
    }
}
