/*
 * Runs the fishing contest stand and the services that go with it. While the stand exists, its
 * constructor has shaped the ground around it and published contest_table, through which other
 * code gets fish messages, size rolls and record updates; the destructor withdraws the table. The
 * first move marks the field and hands over to stand_check, which deletes the stand once the
 * player is far away. The record functions share one tournament slot, chosen by the current month,
 * which holds the largest size and its holder.
 */
#include "actor/creature/ac_turi.h"

#include <cstring>

#include "actor/special/ac_fishing_judge.h"
#include "actor/structure/structure_actor.h"
#include "actor/structure/svc_bg_item.h"
#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_fishing.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

TuriStandModels turi_stand_models;

// Ground attribute (100 keeps the unit's), five corner heights and the flag byte.
const uint8_t turi_stand_heights[2][9][7] = {
    {
        {},
        {100, 10, 0, 10, 10, 10, 1},
        {100, 10, 10, 10, 10, 0, 1},
        {100, 10, 0, 10, 10, 10, 1},
        {100, 10, 10, 10, 10, 10, 0},
        {100, 10, 10, 10, 0, 10, 1},
        {100, 10, 10, 0, 10, 10, 1},
        {100, 10, 10, 10, 0, 10, 1},
        {},
    },
    {
        {100, 10, 0, 10, 10, 10, 1},
        {100, 10, 10, 10, 10, 0, 1},
        {},
        {100, 10, 10, 0, 10, 10, 1},
        {100, 10, 10, 10, 10, 10, 0},
        {100, 10, 10, 10, 10, 0, 1},
        {},
        {100, 10, 10, 0, 10, 10, 1},
        {100, 10, 10, 10, 0, 10, 1},
    },
};

namespace {

// Side length of one field unit, used to space the nine ground units around the stand.
constexpr float kUnit = 40.0f;

// Lives at file scope because the service table keeps only its address, which must stay valid
// after the constructor returns.
fishing_contest_table contest_table;

TuriStand* stand_of(Actor* actor) { return reinterpret_cast<TuriStand*>(actor); }

void action_none(TuriStand*, PlayState*) {}

tournament_slot* record() {
    // The slot depends on the month at the time of the call, so it is fetched anew for each use;
    // both callers stop when it is null.
    return reinterpret_cast<tournament_slot*>(event_slot_data(fishing_tournament_type(game_clock().now.month), 0));
}

// The stand stays while the player runs a door or scene demo, or stands within a block of it.
bool keep_alive(TuriStand* stand, PlayState* play) {
    Actor* player = structure_player(play);
    if (player != nullptr && (demo_is_running(1, player) || demo_is_running(5, player) || demo_is_running(16, player)))
        return true;
    int32_t column = 0, row = 0;
    // A stand whose position gives no block is kept, since its distance from the player cannot be
    // judged.
    if (!field_pos_to_block(&column, &row, &stand->actor.world.pos)) return true;
    const int32_t dx = play->player_block_x - column, dz = play->player_block_z - row;
    // The stand's own block and the eight around it count as near, diagonals included.
    return dx >= -1 && dx <= 1 && dz >= -1 && dz <= 1;
}

void stand_check(Actor* actor, PlayState* play) {
    TuriStand* stand = stand_of(actor);
    if (!keep_alive(stand, play)) {
        m_actor_delete_request(actor);
        return;
    }
    // Called without a null test, so action_proc must always be set; the constructor points it at
    // action_none.
    stand->action_proc(stand, play);
}

// The rival's holder: the current player's identity with its ids cleared, a resident's name and
// the villagers' town name.
void rival_holder(uint8_t* holder) {
    // The holder is 20 bytes: eight of name, eight of town and four of ids.
    const uint8_t* me = player_current();
    if (me != nullptr)
        std::memcpy(holder, me, 20);
    else
        std::memset(holder, ' ', 16);
    // Must follow the copy above, which brings the player's own ids along with the names.
    std::memset(holder + 16, 0xFF, 4);
    const uint8_t* resident = npc_pick_random_other(nullptr, 0);
    if (resident != nullptr)
        npc_name_by_id(holder, npc_record_id(resident + kVrId));
    else
        std::memcpy(holder, npc_default_name, 8);
    // The spaces pad a town name shorter than eight bytes. A longer one would run into the ids at
    // offset 16.
    std::memset(holder + 8, ' ', 8);
    std::memcpy(holder + 8, kFishingVillagerTown, sizeof kFishingVillagerTown);
}

} // namespace

const ActorProfile turi_stand_profile = {kTuriStandProfile,
                                         kPartStructures,
                                         0x800u,
                                         static_cast<int16_t>(kTuriStandItem),
                                         3,
                                         sizeof(TuriStand),
                                         &turi_stand_ct,
                                         &turi_stand_dt,
                                         &turi_stand_move,
                                         &turi_stand_draw,
                                         nullptr};

void turi_stand_ct(Actor* actor, PlayState*) {
    TuriStand* stand = stand_of(actor);
    // The unsigned cast keeps item codes of 0x8000 and above positive, so the subtractions below
    // give proper offsets.
    const int32_t name = static_cast<uint16_t>(actor->name_id);
    stand->model = name - kTuriModelBase;
    stand->part = name - kTuriPartBase;
    stand->variant = name - kTuriStandItem == 1 ? 1 : 0;
    stand->action = 0;
    stand->action_proc = &action_none;
    const Vec3f& at = actor->home.pos;
    for (int32_t i = 0; i < 9; i++) {
        const uint8_t* heights = turi_stand_heights[stand->variant][i];
        // An empty row leaves that ground unit as it is. Each variant skips two opposite corners:
        // units 0 and 8, or units 2 and 6.
        if (heights[0] == 0) continue;
        // The index runs over a three by three square centred on the stand. Unit 5 has column 2
        // and row 1, so it lies 40 to the positive x side and level in z.
        const Vec3f unit{at.x + kUnit * static_cast<float>(i % 3 - 1), at.y,
                         at.z + kUnit * static_cast<float>(i / 3 - 1)};
        m_collision_bg_set_unit_heights(&unit, heights, __FILE__, __LINE__);
    }
    contest_table = {&fishing_fish_message, &fishing_record_update, &fishing_set_message_args, &fishing_size_roll};
    service_table_pointers().fishing_contest = &contest_table;
}

// Callers then find no contest service once the stand is gone.
void turi_stand_dt(Actor*, PlayState*) { service_table_pointers().fishing_contest = nullptr; }

void turi_stand_move(Actor* actor, PlayState* play) {
    field_set_item_at_pos(kTuriStandMarker, &actor->world.pos, 0);
    // Replacing the move function makes the marker a one-time step. The check is also called
    // directly, so the first step is not lost.
    actor->move = &stand_check;
    stand_check(actor, play);
}

void turi_stand_draw(Actor* actor, PlayState* play) {
    TuriStand* stand = stand_of(actor);
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    structure_set_palette(play, static_cast<int16_t>(stand->part));
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    // Either model pointer may be null, and the stand is then drawn without that part.
    if (const GfxCommand* list = turi_stand_models.list[stand->variant])
        gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    if (const structure_shadow_record* shadow = turi_stand_models.shadow[stand->variant])
        bg_item_services().draw_shadow(play, shadow, 0);
}

int32_t fishing_fish_message(uint16_t item) {
    struct Range {
        uint16_t first, last;
        int32_t message;
    };
    // The ranges do not overlap and cover 0x2300 to 0x2327 without a gap. Within a range messages
    // follow the item codes, so 0x230A gives 4347 + 2 = 4349; an item outside them all gets 4338.
    static constexpr Range kRanges[] = {
        {0x2300, 0x2304, 4342},  {0x2305, 0x2305, 4370},  {0x2306, 0x2306, 4374},  {0x2307, 0x2307, 4378},
        {0x2308, 0x230F, 4347},  {0x2310, 0x2310, 4364},  {0x2311, 0x2319, 4355},  {0x231A, 0x231A, 4365},
        {0x231B, 0x231F, 6118},  {0x2320, 0x2320, 12208}, {0x2321, 0x2321, 12207}, {0x2322, 0x2326, 12210},
        {0x2327, 0x2327, 12209},
    };
    for (const Range& r : kRanges)
        if (item >= r.first && item <= r.last) return r.message + (item - r.first);
    return 4338;
}

int32_t fishing_size_roll(int32_t type) { return fish_size_random(type); }

void fishing_record_update(void) {
    tournament_slot* r = record();
    if (r == nullptr) return;
    const int32_t size = fish_size_at_hour(game_clock().now.hour);
    // Only a larger fish replaces the record; on a tie the present holder keeps it.
    if (size <= r->record_size) return;
    r->record_size = size;
    // The slot's holder is filled in first, because the next call stores that same buffer.
    rival_holder(r->holder);
    fishing_record_store(r->holder, size);
}

void fishing_set_message_args(void) {
    const tournament_slot* r = record();
    if (r == nullptr) return;
    message_window* w = mMsg_get_window();
    uint8_t text[16];
    const int32_t n = string_number_with_word(text, r->record_size, kFishSizeUnitString);
    mMsg_set_insert_word(w, 1, text, n);
    // Only the name, the first eight bytes of the holder, goes into the message. Word 1 carries
    // the size with its unit.
    mMsg_set_insert_word(w, 0, r->holder, 8);
}

void turi_stand_data_tables(void) {
    // The string must match the field order and array sizes of TuriStandModels.
    data_type<TuriStandModels>("TuriStandModels", "ref:GfxCommand[2] ref:structure_shadow_record[2]");
    data_table("turi_stand_models", "TuriStandModels", turi_stand_models);
}
