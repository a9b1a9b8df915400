/*
 * Supplies the small event structures with their model table, their unit-height tables and a few
 * shared helpers. The table starts out null and is described to the asset tables by
 * event_structure_data_tables, so the shadow helper draws only when a record is there. Unit
 * heights are laid around an actor's home position from a table of offsets. The near test both
 * answers and acts: when it returns false it has already asked for the actor's deletion.
 */
#include "actor/structure/event_structures.h"

#include "actor/structure/svc_bg_item.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/gfx_list.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"

#include <cstdlib>
#include <string>

// One row for each EventStructureMember value, 0 for the radio to 5 for the stall; the windmill
// has no row.
EventStructureData event_structure_data[6];

void event_structure_data_tables(void) {
    // The type string follows the field order of EventStructureData, with the array sizes in
    // brackets, so a change to the struct has to be made here too.
    data_type<EventStructureData>("EventStructureData", "ref:GfxCommand[2][2] ref:structure_shadow_record[2] "
                                                        "ref:Skeleton[2] ref:KeyAnimation[2]");
    // Each kind's skeleton is posed into a structure's joints by the kind's animation.
    data_type_check("EventStructureData", [](const void* record, std::string& reason) {
        // A structure's joints and morph arrays hold kStructureJoints (15) entries, the limit
        // handed to the pair check. The first pair that fails rejects the whole record.
        const auto& d = *static_cast<const EventStructureData*>(record);
        for (int k = 0; k < 2; k++)
            if (!keyframe_data_pair(d.skeleton[k], d.animation[k], kStructureJoints, reason)) return false;
        return true;
    });
    data_table("event_structure_data", "EventStructureData", event_structure_data);
}

// Rows z + 40, z, z - 40 of columns x - 40, x, x + 40; (+40, +40) and (-40, -40) left out.
const EventStructureUnit car_units[7] = {
    {-40.0f, 40.0f, {100, 3, 3, 0, 3, 3, 1}}, {0.0f, 40.0f, {100, 3, 3, 3, 0, 3, 1}},
    {-40.0f, 0.0f, {100, 3, 0, 3, 3, 3, 1}},  {0.0f, 0.0f, {100, 6, 3, 3, 3, 3, 0}},
    {40.0f, 0.0f, {100, 3, 3, 3, 0, 3, 1}},   {0.0f, -40.0f, {100, 3, 0, 3, 3, 3, 1}},
    {40.0f, -40.0f, {100, 3, 3, 3, 3, 0, 1}},
};

// Rows z, z + 40, z + 80; kind 0 leaves out (x - 40, z) and (x + 40, z + 80), kind 1 leaves out
// (x + 40, z) and (x - 40, z + 80).
const EventStructureUnit stall_units[2][7] = {
    {
        {0.0f, 0.0f, {100, 8, 0, 8, 8, 8, 1}},
        {40.0f, 0.0f, {100, 8, 8, 8, 8, 0, 1}},
        {-40.0f, 40.0f, {100, 8, 0, 8, 8, 8, 1}},
        {0.0f, 40.0f, {100, 8, 8, 8, 8, 8, 0}},
        {40.0f, 40.0f, {100, 8, 8, 8, 0, 8, 1}},
        {-40.0f, 80.0f, {100, 8, 8, 0, 8, 8, 1}},
        {0.0f, 80.0f, {100, 8, 8, 8, 0, 8, 1}},
    },
    {
        {-40.0f, 0.0f, {100, 8, 0, 8, 8, 8, 1}},
        {0.0f, 0.0f, {100, 8, 8, 8, 8, 0, 1}},
        {-40.0f, 40.0f, {100, 8, 8, 0, 8, 8, 1}},
        {0.0f, 40.0f, {100, 8, 8, 8, 8, 8, 0}},
        {40.0f, 40.0f, {100, 8, 8, 8, 8, 0, 1}},
        {0.0f, 80.0f, {100, 8, 8, 0, 8, 8, 1}},
        {40.0f, 80.0f, {100, 8, 8, 8, 0, 8, 1}},
    },
};

// Rows z - 40, z, z + 40 of columns x - 40, x, x + 40: set 0 flat, set 1 raised by 12 with one
// corner of each corner unit at 0.
const EventStructureUnit windmill_units[2][9] = {
    {
        {-40.0f, -40.0f, {100, 0, 0, 0, 0, 0, 0}},
        {0.0f, -40.0f, {100, 0, 0, 0, 0, 0, 0}},
        {40.0f, -40.0f, {100, 0, 0, 0, 0, 0, 0}},
        {-40.0f, 0.0f, {100, 0, 0, 0, 0, 0, 0}},
        {0.0f, 0.0f, {100, 0, 0, 0, 0, 0, 0}},
        {40.0f, 0.0f, {100, 0, 0, 0, 0, 0, 0}},
        {-40.0f, 40.0f, {100, 0, 0, 0, 0, 0, 0}},
        {0.0f, 40.0f, {100, 0, 0, 0, 0, 0, 0}},
        {40.0f, 40.0f, {100, 0, 0, 0, 0, 0, 0}},
    },
    {
        {-40.0f, -40.0f, {100, 12, 0, 12, 12, 12, 1}},
        {0.0f, -40.0f, {100, 12, 12, 12, 12, 12, 0}},
        {40.0f, -40.0f, {100, 12, 12, 12, 12, 0, 1}},
        {-40.0f, 0.0f, {100, 12, 12, 12, 12, 12, 0}},
        {0.0f, 0.0f, {100, 12, 12, 12, 12, 12, 0}},
        {40.0f, 0.0f, {100, 12, 12, 12, 12, 12, 0}},
        {-40.0f, 40.0f, {100, 12, 12, 0, 12, 12, 1}},
        {0.0f, 40.0f, {100, 12, 12, 12, 12, 12, 0}},
        {40.0f, 40.0f, {100, 12, 12, 12, 0, 12, 1}},
    },
};

void event_structure_set_units(const Actor* actor, const EventStructureUnit* units, int32_t count, const char* file,
                               const int32_t* lines) {
    // The offsets count from the home position, not the world position: with home.x at 1000, a dx
    // of -40 sets the unit at 960.
    const Vec3f& home = actor->home.pos;
    for (int32_t i = 0; i < count; i++) {
        const Vec3f at{home.x + units[i].dx, home.y, home.z + units[i].dz};
        // lines runs parallel to units, so it needs at least count entries; each unit is set under
        // its own source line.
        m_collision_bg_set_unit_heights(&at, units[i].heights, file, lines[i]);
    }
}

bool event_structure_near(Actor* actor, PlayState* play) {
    Actor* player = structure_player(play);
    // A running demo is tested before any distance, so the structure stays however far the
    // player's block is.
    if (player != nullptr && (demo_is_running(1, player) || demo_is_running(5, player) || demo_is_running(16, player)))
        return true;
    int32_t column = 0, row = 0, player_column = 0, player_row = 0;
    // Diagonal blocks count as near: for a structure in column 3, row 2, the player may be in
    // columns 2 to 4 and rows 1 to 3. Without a player, or when either position has no block, the
    // structure falls through to the deletion.
    if (player != nullptr && field_pos_to_block(&column, &row, &actor->world.pos) &&
        field_pos_to_block(&player_column, &player_row, &player->world.pos) && std::abs(column - player_column) <= 1 &&
        std::abs(row - player_row) <= 1)
        return true;
    m_actor_delete_request(actor);
    return false;
}

void event_structure_call(TwoEndArena* list, const GfxCommand* model) { gfx_list_call(list, model); }

void event_structure_shadow(PlayState* play, const structure_shadow_record* shadow, int32_t flag) {
    if (shadow != nullptr) bg_item_services().draw_shadow(play, shadow, flag);
}
