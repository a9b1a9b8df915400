#include "actor/structure/ac_my_house.h"

#include "actor/control/ac_arrival_director.h"
#include "actor/structure/door_building.h"
#include "actor/structure/svc_bg_item.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_event.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/m_sound.h"
#include "game/m_weather.h"
#include "game/original_design.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "port/core/globals.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <string>

namespace {

constexpr float kReturnOffset = 48.29f;
constexpr int32_t kActionIdle = 0, kActionOpen = 1, kActionClosing = 2, kActionDone = 3;
// The colour bracket value of each size.
constexpr uint32_t kSizeBracket[4] = {32, 32, 32, 32};

constexpr SceneExit kInteriors[4] = {
    {20, 4, 0, 0, 120, 0, 220, 0, 1, {}},
    {21, 4, 0, 0, 160, 0, 300, 0, 1, {}},
    {22, 4, 0, 0, 200, 0, 380, 0, 1, {}},
    {40, 4, 0, 0, 200, 0, 380, 0, 1, {}},
};
constexpr SceneExit kForcedEntry = {34, 4, 0, 0, 100, 0, 120, 0, 3, {}};

StructureActor* house(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }
uint8_t* record(int32_t n) { return house_record(n); }

// The door phase of a door state: 0-3 0, 4 1, 5 2, 6 3. The forced entry is kept in work[1].
int32_t door_phase(int32_t state) { return state == 4 ? 1 : state == 5 ? 2 : state == 6 ? 3 : 0; }

void set_action(StructureActor* s, int32_t index);

// The footprint of the house's size and side, units heightened around the home position.
void set_unit_heights(const StructureActor* s) {
    const int32_t n = my_house_index(s);
    const MyHouseFootprint* footprint = my_house_footprints[2 * my_house_size(n) + (n & 1)];
    if (footprint == nullptr || footprint->units == nullptr) return;
    const Vec3f& home = s->actor.home.pos;
    for (int32_t i = 0; i < footprint->count; i++) {
        const MyHouseUnit& unit = footprint->units[i];
        const Vec3f at{home.x + unit.x, home.y, home.z + kMyHouseRows[unit.row & 3]};
        m_collision_bg_set_unit_heights(&at, unit.heights, "ac_my_house_move", __LINE__);
    }
}

void door_demo_even(Actor*, PlayState*) {
    demo_set_door_params(0.0f, 3);
    demo_set_talk_camera(7);
}
void door_demo_odd(Actor*, PlayState*) {
    demo_set_door_params(0.0f, 5);
    demo_set_talk_camera(7);
}
// The figure's door (phase 3): the same stand point and camera, and the door song at once.
void forced_demo_even(Actor* actor, PlayState* play) {
    door_demo_even(actor, play);
    bgm_start_kind1(585);
}
void forced_demo_odd(Actor* actor, PlayState* play) {
    door_demo_odd(actor, play);
    bgm_start_kind1(585);
}

bool player_at_door(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    const Vec3f door = my_house_door_point(s);
    if (structure_distance_sq_xz(player->world.pos, door.x, door.z) >= 40.0f * 40.0f) return false;
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    const bool even = my_house_side(my_house_index(s)) > 0;
    return even ? facing >= 0x8000 && facing <= 0xC000 : facing >= 0x4000 && facing <= 0x8000;
}

// The move-in director while it runs (kind 1), else null.
ArrivalDirector* move_in_director() {
    const DirectorRecord* r = service_table_pointers().director_12;
    return r != nullptr && r->kind == 1 && r->actor != nullptr ? reinterpret_cast<ArrivalDirector*>(r->actor) : nullptr;
}

// During the move-in the houses take part in the choice of a house: A at a door knocks (the
// player's talk action aimed at the house); the knocked house notes itself in the director (2
// when it has an owner, 1 when it is empty); once the house character reports it has reached the
// house, the house asks for its door demo until it runs (the flag is cleared when the door shuts
// behind the player), and lifts the director's hold on doors (the player's event byte) for it.
void move_in_choice(StructureActor* s, ArrivalDirector* d, PlayState* play) {
    const int32_t n = my_house_index(s);
    if (d->house_reached == 1 && d->house_number == n) {
        player_lib_event_flag_clear();
        if (!demo_is_running(6, &s->actor)) demo_queue_request(6, &s->actor, nullptr);
        return;
    }
    if (player_lib_action_target_is(play, &s->actor)) {
        if (d->picked_house_state == 0) {
            d->house_number = n;
            d->picked_house_state = player_id_is_empty(house_record(n) + kHouseOwner) ? 1 : 2;
        }
        return;
    }
    if (player_at_door(s, play) && pad_is_pressed(0x8000)) player_lib_request_74(play, 0, &s->actor);
}

// The door check: 2 the player opens the door, 4 the door closes behind the player coming out,
// 0 nothing.
int32_t door_check(StructureActor* s, PlayState* play) {
    const int32_t phase = door_phase(s->door_state);
    if (phase == 3) {
        if (!demo_is_running(6, &s->actor))
            demo_queue_request(6, &s->actor,
                               my_house_side(my_house_index(s)) > 0 ? &forced_demo_even : &forced_demo_odd);
        return 0;
    }
    if (phase != 0) return 4;
    if (ArrivalDirector* d = move_in_director(); d != nullptr && event_player_flag_b()) {
        move_in_choice(s, d, play);
        return 0;
    }
    return player_at_door(s, play) && pad_is_pressed(0x8000) ? 2 : 0;
}

void action_idle(StructureActor* s, PlayState* play) {
    // Either door demo of the house opens the door: type 3 at the A button, type 6 at the
    // figure's door and at the house chosen in the move-in.
    if (demo_is_running(3, &s->actor) || demo_is_running(6, &s->actor)) {
        set_action(s, kActionOpen);
        return;
    }
    switch (door_check(s, play)) {
    case 2:
        demo_queue_request(3, &s->actor, my_house_side(my_house_index(s)) > 0 ? &door_demo_even : &door_demo_odd);
        break;
    case 4:
        // The player comes out: through the open door (door state 4) it plays its closing half;
        // with exit kind 1 (door state 5) the door stays shut, the closing over at once.
        if (s->door_state == 4) {
            door_building_animation(s, 0.5f);
        } else {
            door_building_animation(s, 0.0f);
            s->anime.frame.current = s->anime.frame.end;
        }
        set_action(s, kActionClosing);
        break;
    default: break;
    }
}

void action_open(StructureActor* s, PlayState* play) {
    if (demo_player_get_door_actor(play) != &s->actor) return;
    // The figure's door keeps its state (its demo started the song): shut, it leads to the save
    // room instead of the house's room.
    if (door_phase(s->door_state) != 3) {
        bgm_start_kind1(585);
        s->door_state = 3;
    }
    door_building_animation(s, 0.5f);
    set_action(s, kActionClosing);
}

void action_closing(StructureActor* s, PlayState* play) {
    if (s->anime_result != 1) return;
    const int32_t n = my_house_index(s);
    if (s->door_state == 3) {
        const int32_t side = my_house_side(n);
        const Vec3f& home = s->actor.home.pos;
        structure_fill_return_exit(s, play, side > 0 ? 1 : 7, 2,
                                   structure_ground_point(home.x + side * kReturnOffset, home.z + kReturnOffset));
        common_data.rt.house_no = static_cast<uint16_t>(n);
        if (ArrivalDirector* d = move_in_director()) d->house_reached = 0;
        scene_request_change(play, &my_house_interior(my_house_size(n)), 1);
        demo_end_for(&s->actor);
        set_action(s, kActionDone);
    } else {
        // Behind the player the figure led in, the save room is asked for; the door demo ends
        // with it, so that the door does not open again for the house's own room meanwhile.
        if (door_phase(s->door_state) == 3) {
            s->work[1] = 1;
            demo_end_for(&s->actor);
        }
        set_action(s, kActionIdle);
    }
    s->door_state = 0;
}

void action_done(StructureActor*, PlayState*) {}

void set_action(StructureActor* s, int32_t index) {
    static constexpr StructureActionProc kProcs[] = {&action_idle, &action_open, &action_closing, &action_done};
    s->action_proc = kProcs[index];
    s->action = index;
}

void bracket(PlayState* play, GraphList list, uint32_t d5, uint32_t ce) {
    TwoEndArena* l = graph_list(play->state.graph, list);
    gfx_list_append(l, 0xD5020000u | d5, 0, nullptr);
    gfx_list_append(l, 0xCE000000u, ce, nullptr);
}

} // namespace

const uint8_t* house_default_design_texture;
const uint16_t* house_default_design_palette;
const MyHouseFootprint* my_house_footprints[8];
const structure_shadow_record* my_house_shadows[8];
uint8_t my_house_busy_switch[4];

void my_house_data_tables(void) {
    data_type<MyHouseUnit>("MyHouseUnit", "f32 u8 StructureUnitHeights");
    data_type<MyHouseFootprint>("MyHouseFootprint", "ref:MyHouseUnit i32#0");
    // A unit lies in one of the four rows, within a few units of the house.
    data_type_check("MyHouseUnit", [](const void* record, std::string& reason) {
        const auto* unit = static_cast<const MyHouseUnit*>(record);
        if (unit->row > 3) {
            reason = "a house unit's row is 0 to 3";
            return false;
        }
        if (!std::isfinite(unit->x) || std::fabs(unit->x) > kMyHouseReach) {
            reason = "a house unit lies more than 200 from the house";
            return false;
        }
        return true;
    });
    data_table("my_house_footprints", "ref:MyHouseFootprint", my_house_footprints);
    data_table("my_house_shadows", "ref:structure_shadow_record", my_house_shadows);
    data_table("house_default_design_texture", "ref:u8", house_default_design_texture);
    data_table("house_default_design_palette", "ref:u16", house_default_design_palette);
    // They stand in for a design's image and its palette.
    data_table_check("house_default_design_texture", [](const void* record, std::string& reason) {
        return data_file_holds(*static_cast<const uint8_t* const*>(record), sizeof(original_design::image), reason);
    });
    data_table_check("house_default_design_palette", [](const void* record, std::string& reason) {
        return data_file_holds(*static_cast<const uint16_t* const*>(record), sizeof design_palette_table[0], reason);
    });
}

const ActorProfile my_house_profile = {
    kMyHouseProfile,
    kPartStructures,
    0,
    static_cast<int16_t>(kMyHouseFirstItem),
    3,
    kBuildingInstanceBytes,
    &my_house_ct,
    &my_house_dt,
    &my_house_first_move,
    &my_house_draw,
    nullptr,
};

int32_t my_house_index(const StructureActor* s) { return (s->actor.name_id - kMyHouseFirstItem) & 3; }
int32_t my_house_size(int32_t n) {
    const uint8_t size = record(n)[kHouseSize];
    return (size & 4) != 0 ? 3 : size & 3;
}
int32_t my_house_side(int32_t n) { return (n & 1) == 0 ? 1 : -1; }
const SceneExit& my_house_interior(int32_t size) { return kInteriors[size & 3]; }

Vec3f my_house_door_point(const StructureActor* s) {
    const Vec3f& home = s->actor.home.pos;
    return {home.x + 40.0f * static_cast<float>(my_house_side(my_house_index(s))), home.y, home.z + 40.0f};
}

bool my_house_design(int32_t n, const uint8_t** texture, const uint16_t** palette) {
    const uint8_t design = record(n)[kHouseFigure];
    const int32_t owner = design != 255 ? house_find_owner(n) : -1;
    if (owner < 0 || owner > 3) {
        *texture = house_default_design_texture;
        *palette = house_default_design_palette;
        return false;
    }
    const auto* d =
        reinterpret_cast<const original_design*>(player_record(owner) + kPrDesigns + (design & 7) * kDesignBytes);
    *texture = d->image;
    *palette = design_palette(d->palette);
    return true;
}

void my_house_ct(Actor* actor, PlayState*) {
    StructureActor* s = house(actor);
    const int32_t n = my_house_index(s);
    const int32_t side = my_house_side(n);
    structure_ct_skeleton(s);
    s->work[0] = kMyHouseFirstPalette + house_look_colour(record(n));
    s->work[1] = 0;
    structure_shift(s, 20.0f * static_cast<float>(side), 0.0f);
    actor->shape_angle.y = side > 0 ? 0x4000 : 0;
    s->light.level = room_light_is_on(2 * n) ? kStructureLightFull : int16_t{0};
    if (!pc_wide_view) {
        actor->cull_width = 450.0f;
        actor->cull_up = 450.0f;
    }
    // The owner's two award bits switch the model's two animated parts on.
    const int32_t owner = house_find_owner(n);
    s->extra[kMyHousePartA] = player_award_flag_a(owner) ? 1 : 0;
    s->extra[kMyHousePartB] = player_award_flag_b(owner) ? 1 : 0;
    s->extra[kMyHousePartsAngle] = 0;
    s->door_state = 0;
    set_action(s, kActionIdle);
    door_building_animation(s, 0.0f);
    structure_ct_finish(s);
    set_unit_heights(s);
    my_house_busy_switch[my_house_size(n)] = 1;
}

void my_house_dt(Actor* actor, PlayState*) {
    StructureActor* s = house(actor);
    keyframe_skeleton_dt(&s->anime);
    structure_shift(s, -20.0f * static_cast<float>(my_house_side(my_house_index(s))), 0.0f);
}

void my_house_first_move(Actor* actor, PlayState* play) {
    StructureActor* s = house(actor);
    structure_first_move(s, play, static_cast<uint16_t>(kMyHouseFirstMarker + my_house_index(s)), &my_house_move);
}

void my_house_move(Actor* actor, PlayState* play) {
    StructureActor* s = house(actor);
    const int32_t n = my_house_index(s);
    structure_animate(s, play);
    if (s->anime_result != 1) my_house_busy_switch[my_house_size(n)] = 0;
    door_building_sounds(s);
    // The animated parts turn with the wind.
    const auto step = static_cast<int32_t>(math_frame_factor() * 1000.0f * env_blend_target());
    s->extra[kMyHousePartsAngle] = static_cast<int16_t>(s->extra[kMyHousePartsAngle] - step);
    structure_light_step_s16(s, room_light_is_on(2 * n) != 0);
    if (s->work[1] != 0) {
        s->work[1] = 0;
        if (scene_request_change(play, &kForcedEntry, 1) == 1) play->scene_change_request[0] = 9;
    }
}

void my_house_draw(Actor* actor, PlayState* play) {
    StructureActor* s = house(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    const int32_t n = my_house_index(s);
    const uint32_t value = kSizeBracket[my_house_size(n)];
    bracket(play, kListOpaque, 1, value);
    bracket(play, kListTranslucent, 1, value);
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, static_cast<int16_t>(s->work[0]));
    const uint8_t* texture = nullptr;
    const uint16_t* palette = nullptr;
    my_house_design(n, &texture, &palette);
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    if (texture != nullptr) gfx_list_append(opaque, gfx_segment(9, texture, kDesignImageBytes, GfxShows::data));
    if (palette != nullptr) gfx_list_append(opaque, gfx_segment(10, palette, kDesignPaletteBytes, GfxShows::data));
    keyframe_draw_skeleton(play, &s->anime, matrices, nullptr, nullptr, s);
    mtxstk_translate(actor->world.pos.x, actor->world.pos.y, actor->world.pos.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    if (const structure_shadow_record* shadow = my_house_shadows[2 * my_house_size(n) + (n & 1)])
        bg_item_services().draw_shadow(play, shadow, 0);
    else
        structure_draw_shadow(s, play, 0);
    bracket(play, kListOpaque, 0, 144);
}
