/*
 * Sets the ground heights under each stall table, draws its models and, for kind 2, handles the
 * festival item. The constructor lays out that item and publishes a record in the service table;
 * the player's side reads it through festival_table_item, which looks for the item ahead, and
 * starts the countdown with festival_set_state. The move then runs the count down and overwrites
 * the item's unit at its end. These steps meet in the one shared record, which the destructor of
 * its publisher frees.
 */
#include "actor/structure/ac_festival_table.h"

#include "actor/structure/svc_bg_item.h"
#include "assets/data_tables.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"

#include <cstring>

FestivalTableModels festival_table_models[kFestivalTableKinds]{};

// The type goes in before the table that names it, and its three references follow the struct's
// field order.
void festival_table_data_tables(void) {
    data_type<FestivalTableModels>("FestivalTableModels", "ref:GfxCommand ref:GfxCommand ref:structure_shadow_record");
    data_table("festival_table_models", "FestivalTableModels", festival_table_models);
}

// Ground attribute 100 keeps the unit's own.
const StructureUnitHeights festival_table_heights_0[9] = {
    {100, 2, 0, 2, 2, 2, 1}, {100, 2, 2, 2, 2, 0, 1}, {100, 0, 0, 0, 0, 0, 0},
    {100, 2, 2, 0, 2, 2, 1}, {100, 2, 2, 2, 2, 2, 0}, {100, 2, 2, 2, 2, 0, 1},
    {100, 0, 0, 0, 0, 0, 0}, {100, 2, 2, 0, 2, 2, 1}, {100, 2, 2, 2, 0, 2, 1},
};
// The other diagonal: here entries 0 and 8, the corners (-40, -40) and (40, 40), have zero
// heights, where kind 0 has entries 2 and 6.
const StructureUnitHeights festival_table_heights_1[9] = {
    {100, 0, 0, 0, 0, 0, 0}, {100, 2, 0, 2, 2, 2, 1}, {100, 2, 2, 2, 2, 0, 1},
    {100, 2, 0, 2, 2, 2, 1}, {100, 2, 2, 2, 2, 2, 0}, {100, 2, 2, 2, 0, 2, 1},
    {100, 2, 2, 0, 2, 2, 1}, {100, 2, 2, 2, 0, 2, 1}, {100, 0, 0, 0, 0, 0, 0},
};
const StructureUnitHeights festival_table_heights_2[6] = {
    {100, 2, 2, 2, 2, 2, 0}, {100, 2, 2, 2, 2, 2, 0}, {100, 2, 2, 2, 2, 2, 0},
    {100, 2, 2, 2, 2, 2, 0}, {100, 2, 2, 2, 2, 2, 0}, {100, 2, 2, 2, 2, 2, 0},
};

namespace {

// Entry i is paired with entry i of the heights, so a reordering here must also be made in the
// height tables of kinds 0 and 1.
constexpr StructureOffset kFestivalDiagonalUnits[9] = {
    {-40.0f, -40.0f}, {0.0f, -40.0f},  {40.0f, -40.0f}, {-40.0f, 0.0f}, {0.0f, 0.0f},
    {40.0f, 0.0f},    {-40.0f, 40.0f}, {0.0f, 40.0f},   {40.0f, 40.0f},
};
constexpr StructureOffset kFestivalStraightUnits[6] = {
    {-40.0f, 0.0f}, {0.0f, 0.0f}, {40.0f, 0.0f}, {-40.0f, 40.0f}, {0.0f, 40.0f}, {40.0f, 40.0f},
};

// One unit step for each sixteenth of a turn, and the three looks (straight, then either side).
struct FestivalStep {
    int8_t dx, dz;
};
constexpr FestivalStep kFestivalSteps[16] = {
    {0, 1},  {1, 1},   {1, 1},   {1, 0},  {1, 0},  {1, -1}, {1, -1}, {0, -1},
    {0, -1}, {-1, -1}, {-1, -1}, {-1, 0}, {-1, 0}, {-1, 1}, {-1, 1}, {0, 1},
};
// Counted in sixteenths: two of them move on exactly one direction, so sixteenth 4 looks along (1,
// 0), (1, -1) and (1, 1).
constexpr int32_t kFestivalLooks[3] = {0, 2, -2};
// The square of 56, a little under the 56.6 between diagonal neighbours 40 apart: from a unit's
// exact centre a straight neighbour (1600) is in reach, a diagonal one (3200) is not.
constexpr float kFestivalReachSq = 3136.0f;

FestivalTableActor* festival_of(Actor* actor) { return reinterpret_cast<FestivalTableActor*>(actor); }

bool festival_kind_valid(int32_t kind) { return kind >= 0 && kind < kFestivalTableKinds; }

festival_table_item_record* festival_record() { return service_table_pointers().festival_table_service; }

void festival_set_heights(const Actor& actor, const StructureOffset* units, const StructureUnitHeights* heights,
                          int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        const Vec3f at{actor.home.pos.x + units[i].x, actor.home.pos.y, actor.home.pos.z + units[i].z};
        m_collision_bg_set_unit_heights(&at, heights[i], "ac_htable_ct", __LINE__);
    }
}

// Nothing is laid out when the player's pockets already hold the item. One unit on in x and z is
// the same unit as the record's corner at home + 40.
void festival_place_gift(const Actor& actor) {
    const uint8_t* player = player_current();
    if (player != nullptr && player_pocket_find_cond(player, kFestivalGiftItem, 0) >= 0) return;
    int32_t ux = 0, uz = 0;
    if (field_pos_to_unit(&ux, &uz, &actor.home.pos)) field_set_item_at_unit(kFestivalGiftItem, ux + 1, uz + 1, 1);
}

// Publishes the record unless one is out already; false when the arena has no room.
bool festival_publish(FestivalTableActor* t) {
    // A record already out counts as success but leaves published at 0, so this table will not
    // free it.
    if (festival_record() != nullptr) return true;
    auto* record = static_cast<festival_table_item_record*>(game_arena_alloc(sizeof(festival_table_item_record)));
    if (record == nullptr) return false;
    std::memset(record, 0, sizeof *record);
    record->item_ahead = &festival_table_item_ahead;
    const Vec3f& home = t->structure.actor.home.pos;
    const Vec3f corner{home.x + 40.0f, home.y, home.z + 40.0f};
    record->x = corner.x;
    record->y = m_collision_bg_ground_height_corner(&corner, 0.0f);
    record->z = corner.z;
    service_table_pointers().festival_table_service = record;
    t->published = 1;
    return true;
}

} // namespace

const ActorProfile festival_table_profile = {
    kFestivalTableProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kFestivalTableItem),
    3,
    kBuildingInstanceBytes,
    &festival_table_ct,
    &festival_table_dt,
    &festival_table_first_move,
    &festival_table_draw,
    &structure_proc_empty,
};

// The kind is the item's distance from 0x5846, so 0x5848 gives 2; a name outside the three stops
// at the default with no heights set. Heights, item and record are placed from home, so the shift
// of world.pos at the end leaves them alone.
void festival_table_ct(Actor* actor, PlayState*) {
    FestivalTableActor* t = festival_of(actor);
    t->kind = static_cast<int32_t>(actor->name_id) - kFestivalTableItem;
    t->published = 0;
    switch (t->kind) {
    case 0: festival_set_heights(*actor, kFestivalDiagonalUnits, festival_table_heights_0, 9); break;
    case 1: festival_set_heights(*actor, kFestivalDiagonalUnits, festival_table_heights_1, 9); break;
    case 2: festival_set_heights(*actor, kFestivalStraightUnits, festival_table_heights_2, 6); break;
    default: return;
    }
    if (t->kind != 2) return;
    festival_place_gift(*actor);
    if (!festival_publish(t)) return;
    actor->world.pos.z += 20.0f;
}

void festival_table_dt(Actor* actor, PlayState*) {
    FestivalTableActor* t = festival_of(actor);
    if (t->kind != 2 || !t->published) return;
    if (festival_table_item_record* record = festival_record()) {
        game_arena_free(record);
        // The slot is cleared along with the release, since the move and the player's calls take a
        // non-null slot for a live record.
        service_table_pointers().festival_table_service = nullptr;
    }
    t->published = 0;
}

void festival_table_first_move(Actor* actor, PlayState* play) {
    structure_first_move(reinterpret_cast<StructureActor*>(actor), play, kFestivalTableMarker, &festival_table_move);
}

void festival_table_move(Actor*, PlayState*) {
    festival_table_item_record* record = festival_record();
    if (record == nullptr || record->countdown == 0) return;
    // A count of 3 falls to 2 and then 1 on two calls; the third finds 1, writes 0xFFFF over the
    // unit and leaves 0.
    if (record->countdown == 1) {
        const Vec3f at{record->x, record->y, record->z};
        int32_t ux = 0, uz = 0;
        if (field_pos_to_unit(&ux, &uz, &at)) field_set_item_at_unit(0xFFFF, ux, uz, 1);
    }
    record->countdown--;
}

void festival_table_draw(Actor* actor, PlayState* play) {
    FestivalTableActor* t = festival_of(actor);
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    gfx_setup_shadow(graph);
    // Guards the index into the model table, as the constructor stores an out-of-range kind
    // unchanged.
    if (!festival_kind_valid(t->kind)) return;
    const FestivalTableModels& models = festival_table_models[t->kind];
    if (Q64Mtx* matrix = mtxstk_alloc_fixed(graph)) {
        TwoEndArena* opaque = graph_list(graph, kListOpaque);
        TwoEndArena* translucent = graph_list(graph, kListTranslucent);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
        gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
        if (models.opaque != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(models.opaque), models.opaque);
        if (models.translucent != nullptr)
            gfx_list_append(translucent, kGfxCallList, gfx_addr32(models.translucent), models.translucent);
    }
    if (models.shadow != nullptr) bg_item_services().draw_shadow(play, models.shadow, 1);
}

uint16_t festival_table_item_ahead(PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return 0;
    int32_t ux = 0, uz = 0;
    if (!field_pos_to_unit(&ux, &uz, &player->world.pos)) return 0;
    // The unsigned cast keeps the index within 0 to 15: an angle of -0x4000 becomes 0xC000 and
    // gives 12, the step (-1, 0).
    const int32_t sixteenth = static_cast<uint16_t>(player->shape_angle.y) >> 12;
    for (int32_t offset : kFestivalLooks) {
        const FestivalStep step = kFestivalSteps[(sixteenth + offset) & 15];
        Vec3f centre{};
        if (!field_unit_to_pos(&centre, ux + step.dx, uz + step.dz)) continue;
        const float dx = centre.x - player->world.pos.x, dz = centre.z - player->world.pos.z;
        if (dx * dx + dz * dz > kFestivalReachSq) continue;
        const uint16_t* item = field_item_ptr_at_pos(&centre);
        if (item != nullptr && *item == kFestivalGiftItem) return kFestivalGiftItem;
    }
    return 0;
}

// The position is written even when the look finds nothing and returns 0; without a record it
// stays untouched.
uint16_t festival_table_item(PlayState* play, Vec3f* position) {
    festival_table_item_record* record = festival_record();
    if (record == nullptr || record->item_ahead == nullptr) return 0;
    *position = {record->x, record->y, record->z};
    return record->item_ahead(play);
}

void festival_set_state(int32_t state) {
    if (festival_table_item_record* record = festival_record()) record->countdown = static_cast<int16_t>(state);
}
