/*
 * Runs the clay figure that stands by one of four houses: it dances, turns to the player, and
 * offers a talk that depends on who owns the house and on what the house record holds. figure_move
 * calls the current state's procedure once per move, and states change through
 * house_figure_set_state, which also sets the dance speed and hides or resumes the message window.
 * A talk goes from the near state to the menu for its variant and ends back at near, or leads
 * through leaving, walking and the door into the house.
 */
#include "actor/prop/ac_house_figure.h"

#include <cmath>
#include <cstring>

#include "actor/control/ac_arrival_director.h"
#include "actor/structure/ac_my_house.h"
#include "actor/structure/structure_actor.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_font.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_design_window.h"
#include "game/m_npc_memory.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"
#include <string>

ClayFigureModels clay_figure_models;

// Per house, the point for side 0 and then side 1. For house 0 a player below x 2095 is sent to
// 2098, 1540; that lies past the threshold, so on the way there the side becomes 1 and the target
// moves to 2110, 1474.
const Vec3f house_figure_door_points[4][2] = {
    {{2098, 0, 1540}, {2110, 0, 1474}},
    {{2382, 0, 1540}, {2369, 0, 1474}},
    {{2098, 0, 1820}, {2110, 0, 1755}},
    {{2382, 0, 1820}, {2369, 0, 1755}},
};
const float house_figure_side_threshold[4] = {2095, 2385, 2095, 2385};
const int32_t house_figure_side_sign[4] = {1, -1, 1, -1};

namespace {

constexpr ColliderPipeData kColliderTemplate = {0x39, 0x20, 0x01, 0x01, 20, 30, 0, 0, 0, 0};
constexpr ColliderStatusData kStatusTemplate = {0, 20, 30, 0, 254};
// Indexed by the variant: 0 and 4 only close, 1 hands over money, 2 opens the owner's menu and 3
// the visitor's.
constexpr int32_t kNextState[5] = {5, 2, 3, 8, 5};
constexpr int16_t kFaceTarget[4] = {0x1F40, static_cast<int16_t>(0xE0C0), 0x1F40, static_cast<int16_t>(0xE0C0)};
constexpr uint16_t kDesignSound = 1121;
constexpr int32_t kDoorGiveUp = 160, kDoorWait = 80;
constexpr int32_t kVisitor = 4;
constexpr int32_t kBoardRow = 4, kBoardColumn = 9, kVisitorColumn = 0;

HouseFigure* figure_of(Actor* actor) { return reinterpret_cast<HouseFigure*>(actor); }

// Points into the house record, so writes through it change the house itself. The record starts
// with the owner's id.
uint8_t* house_of(const HouseFigure* f) { return house_record(f->house); }

bool house_owned(const HouseFigure* f) { return !player_id_is_empty(house_of(f)); }

bool is_owner(const HouseFigure* f) {
    const uint8_t* me = player_current();
    // Player numbers from 4 up are visitors and do not count as owner, even with a matching id.
    return common_data.rt.player_no < kVisitor && me != nullptr && house_owned(f) &&
           player_id_equal(house_of(f), me) != 0;
}

uint32_t held_money(const HouseFigure* f) {
    uint32_t money = 0;
    std::memcpy(&money, house_of(f) + kHouseTakings, 4);
    return money;
}

bool keeps_items(const HouseFigure* f) {
    for (int32_t i = 0; i < 4; i++) {
        uint16_t item = 0;
        std::memcpy(&item, house_of(f) + kHouseStall + 8 * i, 2);
        if (item != 0) return true;
    }
    return false;
}

message_window* window() { return mMsg_get_window(); }

// The request board's answer cell, taken and cleared: -1 while no choice was answered.
int32_t take_answer(int32_t column = kBoardColumn) {
    if (demo_board_get(kBoardRow, column) == 0) return -1;
    // Cleared on reading, so that one answer is not taken by two states.
    demo_board_set(kBoardRow, column, 0);
    choice_window* c = choice_get_window();
    return c != nullptr ? choice_selected_answer(c) : -1;
}

bool menu_closed(PlayState* play) { return play->submenu.process_state == 0; }

const Actor* player_actor(PlayState* play) { return player_lib_get_actor(play); }

float player_distance(const HouseFigure* f, PlayState* play) {
    const Actor* p = player_actor(play);
    // Far beyond both distance tests, so without a player the figure goes idle or stays so.
    if (p == nullptr) return 1e9f;
    const float dx = p->world.pos.x - f->actor.world.pos.x, dz = p->world.pos.z - f->actor.world.pos.z;
    return std::sqrt(dx * dx + dz * dz);
}

void set_door_word(PlayState* play, int32_t house, int32_t value) {
    if (StructureActor* s = house_figure_house_structure(play, house)) s->door_state = value;
}

void talk_start(Actor* actor, PlayState*) {
    HouseFigure* f = figure_of(actor);
    const int32_t variant = house_figure_variant(f);
    demo_set_talk_message(kHouseFigureFirstMessages[variant]);
    message_window* w = window();
    if (variant == 1) {
        uint8_t text[16];
        std::memset(text, ' ', sizeof text);
        // The remainder keeps the number to seven digits: 12345678 would show as 2345678.
        const int32_t n = font_number_to_text(text, 16, static_cast<int32_t>(held_money(f) % 10000000u), 7, 1, 0, 1);
        mMsg_set_insert_word(w, 0, text, n);
    } else if (variant == 3) {
        mMsg_set_free_text(w, 0, house_of(f) + kHouseTextLines, 128);
    }
}

// ---- States ------------------------------------------------------------------------------------
void state_idle(HouseFigure* f, PlayState* play) {
    // Near is entered under 80 but left over 90, so a player standing at 85 does not flip the
    // figure between the two states.
    if (player_distance(f, play) < 80.0f) house_figure_set_state(f, play, 1);
}

void state_near(HouseFigure* f, PlayState* play) {
    if (player_distance(f, play) > 90.0f) {
        house_figure_set_state(f, play, 0);
        return;
    }
    if (demo_is_running(7, &f->actor)) {
        // Acts once per talk, as the ready mark is set just below. The talk is then passed to the
        // state of its variant.
        if (!demo_is_talker_ready()) {
            const int32_t variant = house_figure_variant(f);
            demo_set_talker_ready();
            house_figure_set_state(f, play, kNextState[variant]);
        }
        return;
    }
    if (house_figure_talk_offered()) {
        demo_queue_request(7, &f->actor, &talk_start);
        return;
    }
    // With the unsaved-reset flag up, a press at the figure tells the special characters.
    const Actor* p = player_actor(play);
    if (common_data.rt.player.unsaved_quit_visit_due != 1 || p == nullptr || !pad_is_pressed(0x8000) ||
        demo_talk_partner() != nullptr)
        return;
    // Measures how far the player's facing is from looking straight at the figure. With the player
    // at angle 0x4000 from it and facing 0xC000, the sum wraps to 0; the test allows 4999 either
    // way, about 27 degrees.
    const int16_t to_player = vec3_angle_y_to(&f->actor.world.pos, &p->world.pos);
    const auto diff = static_cast<int16_t>(p->shape_angle.y - to_player + 0x8000);
    if (diff >= -4999 && diff <= 4999) common_data.rt.player.unsaved_quit_reaction = 4;
}

// A state that waits for an answer waits only while its talk runs: a talk that ended unanswered
// leaves the figure near the player, to be spoken to again.
void unless_talking(HouseFigure* f, PlayState* play) {
    if (!demo_is_running(7, &f->actor)) house_figure_set_state(f, play, 1);
}

void state_money(HouseFigure* f, PlayState* play) {
    if (demo_board_get(kBoardRow, kBoardColumn) == 0) {
        unless_talking(f, play);
        return;
    }
    demo_board_set(kBoardRow, kBoardColumn, 0);
    message_window* w = window();
    const uint32_t held = held_money(f);
    if (house_figure_collect_money(held)) {
        // Emptied only after the money has reached the player, so a refusal leaves it in the
        // house.
        std::memset(house_of(f) + kHouseTakings, 0, 4);
        mMsg_set_next_message(w, kHouseFigureMoneyTaken);
        house_figure_set_state(f, play, 3);
        return;
    }
    uint32_t wallet = 0;
    std::memcpy(&wallet, player_current() + kPrWallet, 4);
    // The same count that house_figure_collect_money asked for, now told to the player. The total
    // is at or above the limit here, because a smaller one goes straight into the wallet.
    const uint32_t bags = (wallet + held - kWalletLimit) / kMoneyBagValue + 1;
    uint8_t text[16];
    std::memset(text, ' ', sizeof text);
    const int32_t n = font_number_to_text(text, 16, static_cast<int32_t>(bags), 2, 1, 0, 0);
    mMsg_set_insert_word(w, 1, text, n);
    mMsg_set_next_message(w, kHouseFigurePocketsFull);
    house_figure_set_state(f, play, 5);
}

void state_owner_menu(HouseFigure* f, PlayState* play) {
    switch (take_answer()) {
    case 0: house_figure_set_state(f, play, 12); break;
    case 1:
        // Remembered because state 6 serves three windows and picks one by this number.
        f->window_kind = 1;
        house_figure_set_state(f, play, 6);
        break;
    case 2: house_figure_set_state(f, play, 4); break;
    case 3: house_figure_set_state(f, play, 5); break;
    default: unless_talking(f, play); break;
    }
}

void state_owner_menu_2(HouseFigure* f, PlayState* play) {
    switch (take_answer()) {
    case 0: house_figure_set_state(f, play, 11); break;
    case 1:
        f->window_kind = 2;
        house_figure_set_state(f, play, 6);
        break;
    case 2: house_figure_set_state(f, play, 3); break;
    case 3: house_figure_set_state(f, play, 5); break;
    default: unless_talking(f, play); break;
    }
}

void state_closing(HouseFigure* f, PlayState* play) {
    if (!demo_is_running(7, &f->actor)) house_figure_set_state(f, play, 1);
}

void open_menu(HouseFigure* f, PlayState* play, int32_t kind, int32_t argument, int32_t message, int32_t next) {
    message_window* w = window();
    // Entering state 6 or 9 asked the window to hide. The menu opens only once the window reports
    // that it is suspended, and the state change below keeps the request from being repeated.
    if (!mMsg_is_suspended(w)) return;
    submenu_set_request(&play->submenu, kind, argument, f->house, nullptr, 0);
    mMsg_change_message_now(w, message);
    mMsg_request_advance(w);
    house_figure_set_state(f, play, next);
}

void state_open_window(HouseFigure* f, PlayState* play) {
    switch (f->window_kind) {
    case 1: open_menu(f, play, kSubmenuPocket, 2, kHouseFigureMenuOpened, 7); break;
    case 2: open_menu(f, play, kSubmenuTextBoard, 0, kHouseFigureMenuOpened, 7); break;
    case 23: open_menu(f, play, kSubmenuDesignChoice, 0, kHouseFigureMenuOpened, 7); break;
    default: break;
    }
}

void state_after_window(HouseFigure* f, PlayState* play) {
    // Entering state 7 asked the window to resume, so the menu must be closed and the window back
    // before the talk goes on.
    if (!menu_closed(play) || !mMsg_is_not_hidden(window())) return;
    // Only the design window with 0xFFFF in the first handover entry changes the figure; any other
    // ending leaves the old design byte.
    if (f->window_kind == 23 && play->submenu.handover_list[0].item == 0xFFFF) {
        house_of(f)[kHouseFigure] = submenu_design_byte(&play->submenu, play->submenu.handover_list[0].slot);
        sound_system_se_start(kDesignSound);
    }
    f->window_kind = 0;
    house_figure_set_state(f, play, 3);
}

void state_visitor_menu(HouseFigure* f, PlayState* play) {
    message_window* w = window();
    // The visitor's choice arrives in column 0 of the board row, not in column 9 like the owner's.
    switch (take_answer(kVisitorColumn)) {
    case 0:
        if (keeps_items(f)) {
            house_figure_set_state(f, play, 9);
        } else {
            mMsg_set_next_message(w, kHouseFigureNothingKept);
            house_figure_set_state(f, play, 5);
        }
        break;
    case 1:
        mMsg_set_next_message(w, kHouseFigureVisitorBye);
        house_figure_set_state(f, play, 5);
        break;
    default: unless_talking(f, play); break;
    }
}

void state_give(HouseFigure* f, PlayState* play) { open_menu(f, play, kSubmenuPocket, 3, kHouseFigureGiveOpened, 10); }

void state_after_give(HouseFigure* f, PlayState* play) {
    if (menu_closed(play) && mMsg_is_not_hidden(window())) house_figure_set_state(f, play, 5);
}

void state_design_menu(HouseFigure* f, PlayState* play) {
    switch (take_answer()) {
    case 0:
        f->window_kind = 23;
        house_figure_set_state(f, play, 6);
        break;
    case 1:
        house_of(f)[kHouseFigure] = 255;
        sound_system_se_start(kDesignSound);
        house_figure_set_state(f, play, 3);
        break;
    case 2: house_figure_set_state(f, play, 3); break;
    default: unless_talking(f, play); break;
    }
}

void state_go_inside_menu(HouseFigure* f, PlayState* play) {
    switch (take_answer()) {
    case 0:
        sound_set_scene_mode(13);
        demo_set_talk_end_mode(1);
        player_lib_set_held_pointer(play, f);
        // State 13 waits for the talk to stop before the player is walked to the door.
        house_figure_set_state(f, play, 13);
        break;
    case 1: house_figure_set_state(f, play, 3); break;
    default: unless_talking(f, play); break;
    }
}

void state_leaving_talk(HouseFigure* f, PlayState* play) {
    // Started while the window closes and remembered, so it begins once and figure_dt knows to
    // stop it.
    if (mMsg_is_closing(window()) && !f->music_started) {
        bgm_start_kind3(kHouseFigureSong, 360);
        f->music_started = 1;
    }
    if (demo_is_running(7, &f->actor)) return;
    house_figure_set_state(f, play, 14);
    // From now on house_figure_variant no longer gives 4 for this owner.
    if (is_owner(f)) house_of(f)[kHouseRoomFlags] |= kHouseIntroHeard;
}

void count_steps(HouseFigure* f, PlayState* play) {
    // Steps come from the frame timing through step_acc, and both are set to 0 before each timed
    // state.
    f->steps = static_cast<int16_t>(f->steps + graph_frame_steps(&play->state, &f->step_acc));
}

void state_walk_to_door(HouseFigure* f, PlayState* play) {
    count_steps(f, play);
    const Actor* p = player_actor(play);
    if (p != nullptr) {
        const int32_t h = f->house;
        // The product changes sign at the threshold: house 0 with x 2090 gives 5 and side 0; house
        // 1 with x 2390 gives (2385 - 2390) x -1, also 5 and side 0.
        const int32_t side =
            (house_figure_side_threshold[h] - p->world.pos.x) * static_cast<float>(house_figure_side_sign[h]) <= 0.0f
                ? 1
                : 0;
        const Vec3f& point = house_figure_door_points[h][side];
        // A new walk is requested only when the side changes; side starts at -1, so the first move
        // with a player makes one. The demo position is refreshed on each move.
        if (side != f->side) {
            f->side = side;
            player_lib_request_75(play, point.x, point.z, 3.0f, 0); // at the demo position's ratio
        }
        player_lib_set_demo_position(point.x, point.z, 3.0f);
        const float dx = p->world.pos.x - point.x, dz = p->world.pos.z - point.z;
        if (side == 1 && std::sqrt(dx * dx + dz * dz) <= 3.0f) {
            house_figure_set_state(f, play, 15);
            return;
        }
    }
    if (f->steps >= kDoorGiveUp) {
        // The walk ran out of steps: the door value 1 is written, as after the wait in state_wait,
        // and the figure goes idle.
        set_door_word(play, f->house, 1);
        house_figure_set_state(f, play, 0);
    }
}

bool entering_house(HouseFigure* f, PlayState* play) {
    const StructureActor* s = house_figure_house_structure(play, f->house);
    return s != nullptr && m_player_get_door_actor(play) == &s->actor;
}

void state_door(HouseFigure* f, PlayState* play) {
    set_door_word(play, f->house, 6);
    if (entering_house(f, play)) {
        house_figure_set_state(f, play, 0);
        return;
    }
    f->steps = 0;
    f->step_acc = 0.0f;
    house_figure_set_state(f, play, 16);
}

void state_wait(HouseFigure* f, PlayState* play) {
    // Checked before the timeout, so a player who is entering keeps the door value 6 that
    // state_door wrote.
    if (entering_house(f, play)) {
        house_figure_set_state(f, play, 0);
        return;
    }
    count_steps(f, play);
    if (f->steps >= kDoorWait) {
        set_door_word(play, f->house, 1);
        house_figure_set_state(f, play, 0);
    }
}

// In the order of the state numbers that the calls to house_figure_set_state use; inserting one
// shifts those after it.
constexpr HouseFigureProc kStates[kHouseFigureStates] = {
    &state_idle,       &state_near,        &state_money,          &state_owner_menu,   &state_owner_menu_2,
    &state_closing,    &state_open_window, &state_after_window,   &state_visitor_menu, &state_give,
    &state_after_give, &state_design_menu, &state_go_inside_menu, &state_leaving_talk, &state_walk_to_door,
    &state_door,       &state_wait,
};

// ---- Dance -------------------------------------------------------------------------------------
FrameControl& dance(HouseFigure* f) { return f->skeleton.frame; }

void dance_start(HouseFigure* f) {
    const ClayFigureModels& m = clay_figure_models;
    // Without models the frame control is filled by hand with the same range and speed, since
    // dance_update reads and writes it either way.
    if (f->skeleton.skeleton != nullptr && m.dance != nullptr) {
        keyframe_set_animation_full(&f->skeleton, f->skeleton.skeleton, m.dance, 1.0f, 9.0f, 1.0f, f->target_speed,
                                    0.0f, 1, nullptr);
    } else {
        FrameControl& d = dance(f);
        d.start = 1.0f;
        d.end = 9.0f;
        d.current = 1.0f;
        d.speed = f->target_speed;
        d.mode = 1;
    }
}

void turn_to(HouseFigure* f, int16_t target) {
    math_chase_angle(&f->actor.shape_angle.y, target, 1536);
    f->actor.world.angle.y = f->actor.shape_angle.y;
}

void dance_update(HouseFigure* f, PlayState* play) {
    FrameControl& d = dance(f);
    const Actor* p = player_actor(play);
    const int16_t to_player =
        p != nullptr ? vec3_angle_y_to(&f->actor.world.pos, &p->world.pos) : f->actor.shape_angle.y;
    if (house_owned(f)) {
        // Mode 0 here means the house had no owner until now: entering the same state again picks
        // the dance speed of an owned house.
        if (d.mode == 0) house_figure_set_state(f, play, f->state);
        d.mode = 1;
        turn_to(f, to_player);
    } else {
        const bool calm = f->state <= 1;
        // A calm figure of a house without an owner stops only once it has slowed to 0.1 or less,
        // rather than in the middle of a fast dance.
        d.mode = calm && d.speed <= 0.1f ? 0 : 1;
        turn_to(f, calm ? kFaceTarget[f->house & 3] : to_player);
    }
    // Speeding up takes the larger step, so the figure livens quickly and winds down slowly: 0.075
    // to 0.3 is 5 steps, the way back about 15.
    if (d.speed < f->target_speed)
        math_chase_f32(&d.speed, f->target_speed, 0.05f);
    else
        math_chase_f32(&d.speed, f->target_speed, 0.015f);
}

// ---- Profile procedures ------------------------------------------------------------------------
void figure_ct(Actor* actor, PlayState* play) {
    HouseFigure* f = figure_of(actor);
    const ClayFigureModels& m = clay_figure_models;
    // The joint and morph tables are part of the figure, so a skeleton with too many joints for
    // them is not set up.
    if (m.skeleton != nullptr && m.skeleton->joint_count < kFigureJoints)
        keyframe_skeleton_ct(&f->skeleton, m.skeleton, m.dance, f->joint_table, f->morph_table);
    collider_pipe_ct(play, &f->collider);
    collider_pipe_set(play, &f->collider, actor, &kColliderTemplate);
    collider_pipe_set_dims(&actor->collision, &kStatusTemplate);
    f->bank_data = nullptr;
    // Makes the first house_figure_set_state start the dance.
    f->anim_mode = 2;
    f->house = static_cast<uint8_t>((actor->name_id - kHouseFigureName) & 3);
    f->side = -1;
    actor->cull_extra = 43.0f;
}

void figure_dt(Actor* actor, PlayState* play) {
    HouseFigure* f = figure_of(actor);
    if (f->music_started) bgm_stop_kind3(kHouseFigureSong, 360);
    collider_pipe_dt(play, &f->collider);
}

void figure_move(Actor* actor, PlayState* play) {
    HouseFigure* f = figure_of(actor);
    if (f->skeleton.skeleton != nullptr && f->skeleton.animation != nullptr) keyframe_play(&f->skeleton);
    f->state_proc(f, play);
    dance_update(f, play);
    collider_pipe_set_center(actor, &f->collider);
    collider_check_list_add(play, &play->collision_check, &f->collider.head);
    m_actor_set_eye(actor, 50.0f);
}

void figure_draw(Actor* actor, PlayState* play) {
    clay_figure_draw(play, &figure_of(actor)->skeleton, clay_figure_models.house_palette);
}

void figure_first_move(Actor* actor, PlayState* play) {
    HouseFigure* f = figure_of(actor);
    field_set_item_at_pos(static_cast<uint16_t>(kHouseFigureMarker + f->house), &actor->world.pos, 0);
    // Replaces itself in the actor, so this runs once; until then the profile's empty draw is
    // used. The state is set before figure_move is called, because that calls state_proc.
    actor->move = &figure_move;
    actor->draw = &figure_draw;
    f->steps = 0;
    house_figure_set_state(f, play, 0);
    figure_move(actor, play);
}

} // namespace

const ActorProfile house_figure_profile = {kHouseFigureProfile,
                                           kPartObjects,
                                           0,
                                           static_cast<int16_t>(kHouseFigureName),
                                           0x0C,
                                           sizeof(HouseFigure),
                                           &figure_ct,
                                           &figure_dt,
                                           &figure_first_move,
                                           &structure_proc_empty,
                                           nullptr};

void house_figure_set_state(HouseFigure* f, PlayState* play, int32_t state) {
    // An unknown number changes nothing and the old state goes on.
    if (state < 0 || state >= kHouseFigureStates) return;
    f->state = state;
    f->state_proc = kStates[state];
    const bool owned = house_owned(f);
    // From state 2 on the speed is 0.3. Below that, a figure without an owner whose target is 0
    // keeps it, while one that danced in a talk gets 0.075, which is under the 0.1 where
    // dance_update stops it.
    if (state >= 2)
        f->target_speed = 0.3f;
    else if (!owned)
        f->target_speed = f->target_speed == 0.0f ? 0.0f : 0.075f;
    else if (!is_owner(f))
        f->target_speed = 0.1f;
    else
        f->target_speed = state == 0 ? 0.3f : 0.45f;
    // Done after the speed is chosen, because dance_start passes it on.
    if (f->anim_mode == 2) {
        dance_start(f);
        f->anim_mode = 0;
    }
    message_window* w = window();
    switch (state) {
    // States 6 and 9 hide the window for the menu that open_menu brings up; 7 and 10 bring it
    // back.
    case 6:
    case 9: mMsg_hide_keep_state(w); break;
    case 7:
    case 10: mMsg_resume_from_suspend(w); break;
    case 8: {
        const uint8_t* owner = house_of(f);
        mMsg_set_insert_word(w, 2, owner, 8);
        break;
    }
    case 14:
        f->steps = 0;
        f->step_acc = 0.0f;
        f->side = -1;
        break;
    default: break;
    }
    dance(f).mode = !owned && state <= 1 ? 0 : 1;
    (void)play;
}

int32_t house_figure_variant(const HouseFigure* f) {
    // The order decides: ownership first, then who is asking, then the intro, which wins over held
    // money.
    if (!house_owned(f)) return 0;
    if (!is_owner(f)) return 3;
    if ((house_of(f)[kHouseRoomFlags] & kHouseIntroHeard) == 0 && event_player_flag_a() &&
        npc_villagers_knowing(player_current()) == 0)
        return 4;
    return held_money(f) != 0 ? 1 : 2;
}

bool house_figure_collect_money(uint32_t held) {
    uint8_t* me = player_current();
    if (me == nullptr) return false;
    uint32_t wallet = 0;
    std::memcpy(&wallet, me + kPrWallet, 4);
    const uint32_t total = wallet + held;
    if (total < kWalletLimit) {
        std::memcpy(me + kPrWallet, &total, 4);
        return true;
    }
    // The fewest bags that bring the wallet below the limit: a total exactly at it needs 1, and
    // one that is two and a half bag values over needs 3, leaving half a value under.
    const uint32_t bags = (total - kWalletLimit) / kMoneyBagValue + 1;
    // Counts the pockets holding 0, that is the free ones, before anything is changed, so a
    // refusal has no partial effect.
    if (static_cast<uint32_t>(player_pocket_count(me, 0)) < bags) return false;
    for (uint32_t i = 0; i < bags; i++) player_pocket_add(me, kMoneyBag, 0);
    const uint32_t left = total - kMoneyBagValue * bags;
    std::memcpy(me + kPrWallet, &left, 4);
    return true;
}

bool house_figure_talk_offered(void) {
    // The press branch of state_near needs this same flag, so the offered talk and that branch
    // exclude each other.
    if (common_data.rt.player.unsaved_quit_visit_due == 1) return false;
    const DirectorRecord* r = service_table_pointers().director_12;
    // The kind and the actor pointer are checked before the cast to ArrivalDirector; a started
    // talk of that director withholds the figure's.
    if (r != nullptr && r->kind == 1 && r->actor != nullptr && event_player_flag_b() &&
        reinterpret_cast<const ArrivalDirector*>(r->actor)->talk_started != 0)
        return false;
    return true;
}

StructureActor* house_figure_house_structure(PlayState* play, int32_t house) {
    // Matched by profile and by name, the first house's item plus the index. The result is null
    // when no such structure is in the list, which the callers accept.
    for (Actor* a = play->actors.lists[kPartStructures].head; a != nullptr; a = a->next)
        if (a->profile_id == kMyHouseProfile && a->name_id == kMyHouseFirstItem + house)
            return reinterpret_cast<StructureActor*>(a);
    return nullptr;
}

void clay_figure_draw(PlayState* play, SkeletonAnime* skeleton, const GfxCommand* palette) {
    if (skeleton->skeleton == nullptr) return;
    Q64Mtx* matrices = structure_joint_matrices(play, skeleton);
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_setup_opaque(graph);
    if (const void* t = clay_figure_models.texture)
        gfx_list_append(opaque, gfx_segment(11, t, data_file_bytes_at(t), GfxShows::data));
    gfx_list_append(opaque, kGfxPrimColour, 0xFFFFFFFFu, nullptr);
    if (palette != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(palette), palette);
    keyframe_draw_skeleton(play, skeleton, matrices, nullptr, nullptr, nullptr);
}

void house_figure_data_tables(void) {
    data_type<ClayFigureModels>("ClayFigureModels", "ref:Skeleton ref:KeyAnimation ref ref:GfxCommand ref:GfxCommand");
    // Both figures pose the skeleton by the dance.
    data_type_check("ClayFigureModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const ClayFigureModels*>(record);
        return keyframe_data_pair(m.skeleton, m.dance, kFigureJoints, reason);
    });
    data_table("clay_figure_models", "ClayFigureModels", clay_figure_models);
}
