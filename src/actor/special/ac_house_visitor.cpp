/*
 * Drives four kinds of visitor with one actor body, telling them apart by profile id. Each kind
 * has a table of rows giving a main procedure, an init, a talk type, message numbers, the next row
 * and an animation. own_think places the visitor, sets the first row and then runs the row's main;
 * a row with a talk type queues a demo request instead of, or besides, that. Once a talk runs,
 * visitor_talk_end handles the extras of the kind and finally enters the row remembered at the
 * talk's start. visitor_trigger in the common block is shared state that can start talks and is
 * cleared after each one.
 */
#include "actor/special/ac_house_visitor.h"

#include <algorithm>
#include <cstring>

#include "actor/control/ac_lecture_director.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "console/os/time_base.h"
#include "effect/ef_service.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

namespace {

bool is(const house_visitor* v, int16_t profile) { return v->npc.head.actor.profile_id == profile; }
Actor* base(house_visitor* v) { return npc_base(&v->npc); }
message_window* window() { return mMsg_get_window(); }

// ---- Rows ----------------------------------------------------------------------------------

void appear(house_visitor* v, PlayState* play);
// Used by the last row of each table: the actor goes only after the row's animation 80 has reached
// play state 1.
void delete_at_end(house_visitor* v, PlayState*) {
    if (v->npc.play_state == 1) m_actor_delete_request(base(v));
}
bool player_not_free(PlayState* play) { return !player_lib_in_free_state(play); }
// Without a player actor the answer is no, so the rows waiting on it simply go on waiting.
bool player_beyond_970(PlayState* play) {
    const Actor* player = play->actors.lists[kPartPlayer].head;
    return player != nullptr && player->world.pos.z > 970.0f;
}

// The caller.
void caller_wait_free(house_visitor* v, PlayState* play) {
    if (player_not_free(play)) visitor_set_row(v, play, caller_row_of(base(v)->name_id));
}
void caller_wait_far(house_visitor* v, PlayState* play) {
    if (player_beyond_970(play)) visitor_set_row(v, play, caller_row_of(base(v)->name_id));
}
// Rows 0 and 1 are the two ways of waiting, 2 to 6 the talks and 7 the departure. Name id 0xD07D,
// for example, takes row 4, whose message index is 2, and then row 7.
const visitor_row kCallerRows[8] = {
    {&caller_wait_free, nullptr, 0, 0, -1, 0, 5}, {&caller_wait_far, nullptr, 0, 0, -1, 1, 5},
    {nullptr, &appear, 8, 0, -1, 7, 79},          {nullptr, &appear, 8, 1, -1, 7, 79},
    {nullptr, &appear, 8, 2, -1, 7, 79},          {nullptr, &appear, 8, 3, -1, 7, 79},
    {nullptr, &appear, 8, 4, -1, 7, 79},          {&delete_at_end, nullptr, 0, 0, -1, 7, 80},
};

// The staying visitor.
void staying_wait_free(house_visitor* v, PlayState* play) {
    if (player_not_free(play)) visitor_set_row(v, play, 2);
}
void staying_wait_far(house_visitor* v, PlayState* play) {
    if (player_beyond_970(play)) visitor_set_row(v, play, 2);
}
// Changes row only for triggers 1 to 5 and only between talks. Triggers 1 and 2 select row 4, and
// 3 to 5 select row 5.
void staying_trigger_row(house_visitor* v, PlayState* play) {
    const int32_t trigger = staying_trigger(v, play);
    if (trigger <= 0 || trigger > 5) return;
    if (demo_is_running(8, base(v)) || demo_is_running(7, base(v))) return;
    constexpr int32_t kRows[6] = {-1, 4, 4, 5, 5, 5};
    visitor_set_row(v, play, kRows[trigger]);
}
// Unlike the other kinds, this one appears while still waiting, in rows 0 and 1. Row 2 is the
// first talk, and row 3 is the resting point: rows 4 and 5 return to it, while a talk begun by the
// player there leads to row 6 and the departure.
const visitor_row kStayingRows[7] = {
    {&staying_wait_free, &appear, 0, 0, 0, 0, 78}, {&staying_wait_far, &appear, 0, 0, 0, 1, 78},
    {nullptr, nullptr, 8, -1, 0, 3, 78},           {&staying_trigger_row, nullptr, 7, 0, -1, 6, 78},
    {nullptr, nullptr, 8, -1, 1, 3, 78},           {nullptr, nullptr, 8, -1, 2, 3, 78},
    {&delete_at_end, nullptr, 0, 0, 0, 6, 80},
};

// The word-game visitor.
void face_player(house_visitor* v) {
    // Sets both angles at once, so the visitor faces the player without a turning motion.
    Actor* a = base(v);
    a->world.angle.y = a->shape_angle.y = a->angle_to_player;
}
void word_come_forward(house_visitor* v, PlayState* play) {
    face_player(v);
    // Cleared before the row changes so that the same trigger is not acted on twice.
    common_data.rt.visitor_trigger = 0;
    visitor_set_row(v, play, 3);
}
// Waits while the player stays near: the talk starts once the distance reaches 120 or a trigger is
// set.
void word_wait_near(house_visitor* v, PlayState* play) {
    if (common_data.rt.visitor_trigger != 0 || base(v)->player_dist_xz >= 120.0f) word_come_forward(v, play);
}
void word_wait_far(house_visitor* v, PlayState* play) {
    if (player_beyond_970(play)) visitor_set_row(v, play, 2);
}
// Follows row 1, so the player has already been past z 970. Being back at z 970 or less with x
// from 2280 to 2360 starts the talk too, as do a trigger and a distance above 120.
void word_wait_start(house_visitor* v, PlayState* play) {
    const Actor* player = play->actors.lists[kPartPlayer].head;
    const bool at_front = player != nullptr && player->world.pos.x >= 2280.0f && player->world.pos.x <= 2360.0f &&
                          player->world.pos.z <= 970.0f;
    if (common_data.rt.visitor_trigger != 0 || base(v)->player_dist_xz > 120.0f || at_front) word_come_forward(v, play);
}
const visitor_row kWordRows[5] = {
    {&word_wait_near, nullptr, 0, 0, -1, 0, 5},  {&word_wait_far, nullptr, 0, 0, -1, 1, 5},
    {&word_wait_start, nullptr, 0, 0, -1, 2, 5}, {nullptr, &appear, 8, 0, -1, 4, 79},
    {&delete_at_end, nullptr, 0, 0, -1, 4, 80},
};

// The blackout visitor.
void blackout_wait_free(house_visitor* v, PlayState* play) {
    if (player_not_free(play)) visitor_set_row(v, play, 2);
}
void blackout_wait_far(house_visitor* v, PlayState* play) {
    if (player_beyond_970(play)) visitor_set_row(v, play, 2);
}
// Init of row 3, entered after the first talk. A nonzero alpha turns on the overlay in
// visitor_draw, and start_time is the zero point of its moving line. The two countdowns are in
// steps of blackout_step, not in drawn frames.
void blackout_start(house_visitor* v, PlayState* play) {
    v->alpha = 255;
    v->start_time = os_get_time();
    player_lib_request_74(play, 0, nullptr);
    sound_source_se_start(1086, &base(v)->world.pos);
    v->countdown = 180;
    v->weather_countdown = 8;
}
// Undoes what blackout_step did to the weather and the sound scene. As the init of row 4 it runs
// when the fade begins, not when it ends.
void weather_back(house_visitor*, PlayState*) {
    sound_set_scene_mode(1);
    if (weather_service_table* w = service_table_pointers().weather_service) w->resume();
}
void blackout_main(house_visitor* v, PlayState* play) { blackout_step(v, play); }
void fade_main(house_visitor* v, PlayState* play) { blackout_fade_step(v, play); }
// The sequence is wait, first talk, darkness (3), fade (4), second talk with message 1, departure.
// Rows 3 and 4 have no talk type, so no talk can be requested while the screen is covered.
const visitor_row kBlackoutRows[7] = {
    {&blackout_wait_free, nullptr, 0, 0, -1, 0, 5},
    {&blackout_wait_far, nullptr, 0, 0, -1, 1, 5},
    {nullptr, &appear, 8, 0, -1, 3, 79},
    {&blackout_main, &blackout_start, 0, 0, -1, 3, 78},
    {&fade_main, &weather_back, 0, 0, -1, 4, 78},
    {nullptr, nullptr, 8, 1, -1, 6, 78},
    {&delete_at_end, nullptr, 0, 0, -1, 6, 80},
};

struct RowTable {
    const visitor_row* rows;
    int32_t count;
};
// The count has to match the table, because visitor_set_row relies on it for its range check. Any
// profile not tested here is handled as the caller.
RowTable rows_of(const house_visitor* v) {
    if (is(v, kStayingVisitorProfile)) return {kStayingRows, 7};
    if (is(v, kWordVisitorProfile)) return {kWordRows, 5};
    if (is(v, kBlackoutVisitorProfile)) return {kBlackoutRows, 7};
    return {kCallerRows, 8};
}

// Place tables by house 0-3, or 4 when the play began at the town's start point.
struct Place {
    int16_t x, z, facing;
    uint8_t row;
};
// The last column is the waiting row to begin with: 0 at a house waits for the player's free state
// to end, 1 at the town start waits for the player to pass z 970.
constexpr Place kCallerPlaces[5] = {{2180, 1460, -11235, 0},
                                    {2300, 1460, 11235, 0},
                                    {2180, 1740, -11235, 0},
                                    {2300, 1740, 11235, 0},
                                    {2220, 1020, 16384, 1}};
constexpr Place kStayingPlaces[5] = {{2220, 1460, -9744, 0},
                                     {2260, 1460, 9744, 0},
                                     {2220, 1740, -9744, 0},
                                     {2260, 1740, 9744, 0},
                                     {2220, 1020, 16384, 1}};
constexpr Place kWordPlaces[5] = {
    {2180, 1460, 0, 0}, {2300, 1460, 0, 0}, {2180, 1740, 0, 0}, {2300, 1740, 0, 0}, {2300, 1020, -32768, 1}};
constexpr Place kBlackoutPlaces[5] = {{2180, 1460, -11235, 0},
                                      {2300, 1460, 11235, 0},
                                      {2180, 1740, -11235, 0},
                                      {2300, 1740, 11235, 0},
                                      {2260, 980, 16384, 1}};
const Place* places_of(const house_visitor* v) {
    if (is(v, kStayingVisitorProfile)) return kStayingPlaces;
    if (is(v, kWordVisitorProfile)) return kWordPlaces;
    if (is(v, kBlackoutVisitorProfile)) return kBlackoutPlaces;
    return kCallerPlaces;
}

// ---- Talks ---------------------------------------------------------------------------------

void appear(house_visitor* v, PlayState* play) {
    v->npc.hidden = 0;
    const int16_t talk = is(v, kStayingVisitorProfile) ? 78 : 79;
    // Animation 78 for the staying visitor, 79 for the others. talk_start later waits for 79 to
    // finish and then changes the override to 78.
    v->npc.override_20 = v->npc.override_21 = talk;
    uint16_t flag = 0;
    if (is(v, kCallerVisitorProfile)) flag = base(v)->name_id == 0xD07E ? 1 : 0;
    if (is(v, kStayingVisitorProfile)) flag = 1;
    // The effect is made at the visitor's position, so the actor must have been placed before a
    // row with this init is set. visitor_dt removes it again by the same number.
    if (effect_service_table* e = service_table_pointers().effect_service)
        e->make(93, &base(v)->world.pos, 3, base(v)->world.angle.y, play, 0xFFFF, static_cast<int16_t>(flag), 0);
    // A lecture that brought the visitor lights it from now on.
    const DirectorRecord* r = service_table_pointers().director_35;
    // The kind is checked first because the cast is valid only for a lecture director.
    if (r != nullptr && r->kind == 5 && r->actor != nullptr) reinterpret_cast<LectureDirector*>(r->actor)->lit = 1;
}

int32_t message_of(const house_visitor* v) {
    if (is(v, kStayingVisitorProfile))
        return v->talk_type == 7 ? kStayingVisitorCalledMessage
                                 : kStayingVisitorMessages[std::min<int32_t>(v->second_index, 2)];
    if (is(v, kWordVisitorProfile)) return kWordVisitorMessage;
    if (is(v, kBlackoutVisitorProfile)) return kBlackoutVisitorMessages[v->message_index == 0 ? 0 : 1];
    return caller_message(v->message_index);
}

// Runs when the demo system takes the request. The staying visitor's own talks get the kind 8
// music and, beyond 140 units, a camera setting; the rest get kind 2, except the blackout
// visitor's second talk, which starts none.
void start_callback(Actor* actor, PlayState* play) {
    house_visitor* v = visitor_of(actor);
    demo_set_talk_message(message_of(v));
    demo_set_talk_turn_param(1);
    player_lib_set_status_byte(play, 1);
    if (is(v, kStayingVisitorProfile) && v->talk_type == 8) {
        bgm_start_kind8(0);
        if (actor->player_dist_xz > 140.0f) demo_set_talk_camera(1);
    } else if (!is(v, kBlackoutVisitorProfile) || v->message_index == 0) {
        bgm_start_kind2(0);
    }
    // Kept separately so that the end of the talk uses the row that was due when it began.
    v->after_talk_row = v->next_row;
}

void talk_request(Actor* actor, PlayState*) {
    demo_queue_request(visitor_of(actor)->talk_type, actor, &start_callback);
}

int32_t talk_start(Actor* actor, PlayState*) {
    house_visitor* v = visitor_of(actor);
    if (!is(v, kStayingVisitorProfile)) {
        // Returning 0 keeps the talk from starting until animation 79 has played through. The
        // staying visitor uses 78 from the outset and skips this.
        if (v->npc.animation != 79 || v->npc.play_state != 1) return 0;
        v->npc.override_20 = v->npc.override_21 = 78;
    }
    // Stops further requests while the talk runs; visitor_set_row installs the right one again
    // afterwards.
    v->npc.talk_request = &special_no_talk;
    demo_set_talker_ready();
    if (is(v, kWordVisitorProfile)) {
        // The product may round up to the word count itself, so min keeps the index on the last
        // word.
        v->chosen_word = static_cast<uint8_t>(std::min(
            kWordGameWordCount - 1, static_cast<int32_t>(random_float01() * static_cast<float>(kWordGameWordCount))));
        uint8_t text[16];
        string_get(text, 16, kWordGameWords + v->chosen_word);
        mMsg_set_insert_item(window(), 0, text, 16);
        v->talk_step = 1;
    }
    return 1;
}

// Board values (4, 3) and (4, 4) act as commands: 1 switches on, 255 switches off. They are
// cleared after reading, and head_up and close_up hold the result between calls.
void caller_extra(house_visitor* v) {
    const uint16_t head = demo_board_get(4, 3);
    const uint16_t close = demo_board_get(4, 4);
    if (head == 1) v->head_up = 1;
    if (head == 255) v->head_up = 0;
    if (close == 1 && !v->close_up && play_running != nullptr) {
        // The close-up on the visitor, once: from the current camera to its face in 28 frames.
        Actor* a = base(v);
        const Vec3f face{a->eye.pos.x, a->eye.pos.y - 23.0f, a->eye.pos.z};
        // The yaw is half a turn from the visitor's facing, wrapped to 16 bits.
        const RotAngles angles{static_cast<int16_t>(0x9000), static_cast<int16_t>(a->shape_angle.y - 0x8000), 0};
        camera_request_eye_center_from_current(play_running, &face, 182.0f, &angles, 28.0f, 10.0f, 10.0f, 9);
        v->close_up = 1;
    }
    if (close == 255 && play_running != nullptr) {
        camera_request_look_actor(play_running, play_running->actors.lists[kPartPlayer].head, base(v), 9);
        v->close_up = 0;
    }
    demo_board_set(4, 3, 0);
    demo_board_set(4, 4, 0);
    if (npc_service_table* t = service_table_pointers().npc) {
        if (v->head_up) {
            // With the head up the visitor looks at a point 150 units below the camera eye;
            // otherwise its target facing follows the player on each call.
            const Vec3f eye{play_running->camera_eye.x, play_running->camera_eye.y - 150.0f,
                            play_running->camera_eye.z};
            t->set_target(base(v), 4, 2, nullptr, &eye);
            v->npc.target_facing = 0;
        } else {
            v->npc.target_facing = base(v)->angle_to_player;
        }
        v->npc.turn_speed = 2048;
    }
}

// A latch: checking_over is set once the check message waits at its continue point with answer 0
// selected, and this code does not clear it afterwards.
void staying_extra(house_visitor* v) {
    if (v->checking_over || !demo_is_running(7, base(v))) return;
    if (mMsg_current_message_no(window()) == kStayingVisitorCheckMessage && mMsg_is_waiting_at_continue(window()) &&
        choice_selected_answer(choice_get_window()) == 0)
        v->checking_over = 1;
}

// One round of the word game, advanced a step per call: wait for the board signal, open the entry
// window once the message is suspended, wait for the menu to close, then judge the entry when the
// message is visible again.
void word_extra(house_visitor* v, PlayState* play) {
    message_window* w = window();
    switch (v->talk_step) {
    case 1:
        if (demo_board_get(4, 9) == 0) return;
        mMsg_hide_keep_state(w);
        v->talk_step = 2;
        break;
    case 2:
        if (!mMsg_is_suspended(w)) return;
        play->submenu.open_blocked = 0;
        // The entry starts as spaces because word_game_result compares all 16 bytes, padding
        // included.
        std::memset(v->word, ' ', sizeof v->word);
        submenu_request_window_data(&play->submenu, kSubmenuNameEntry, 3, 0, v->word);
        demo_board_set(4, 9, 0);
        v->talk_step = 3;
        break;
    case 3:
        if (play->submenu.menu_open) return;
        play->after_menu = 1;
        mMsg_resume_from_suspend(w);
        v->talk_step = 4;
        break;
    case 4: {
        if (!mMsg_is_not_hidden(w)) return;
        const int32_t result = word_game_result(v->word, v->chosen_word);
        mMsg_change_message_now(w, kWordGameResultMessages[result]);
        // A correct word ends the game at step 0. Any other result returns to step 1, which waits
        // for the next signal and allows another attempt.
        v->talk_step = result == 0 ? 0 : 1;
        break;
    }
    default: break;
    }
}

// ---- Procedures ----------------------------------------------------------------------------

void own_action(Actor* actor, PlayState*, int32_t mode) {
    if (mode == 0) visitor_of(actor)->npc.action_state = 0;
}

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    house_visitor* v = visitor_of(actor);
    if (mode == 0) {
        v->npc.own_action = reinterpret_cast<void*>(&own_action);
        special_write_request(actor, 1, 22, 2, 0, 0, 0);
        actor->collision.weight = 254;
        common_data.rt.visitor_trigger = 0;
        // Index 4 is the place for a play begun at the town start; otherwise the player's house
        // decides, and an index out of range falls back to 0.
        const int32_t index = play->outdoor_start == 1 ? 4 : house_of_player(common_data.rt.player_no);
        const Place& p = places_of(v)[index >= 0 && index <= 4 ? index : 0];
        actor->world.pos.x = p.x;
        actor->world.pos.z = p.z;
        actor->world.angle.y = actor->shape_angle.y = p.facing;
        // Comes after the placement because a row's init may use the position: the staying
        // visitor's first row makes its effect there at once.
        visitor_set_row(v, play, p.row);
        return;
    }
    if (v->npc.action_kind == 22) {
        if (v->row_main == nullptr) return;
        // Darkness and fade run in counted steps taken from the accumulator, so one call may run
        // several or none. The null test inside the loop is needed because a step can change the
        // row: the fade ends in row 5, which has no main.
        if (is(v, kBlackoutVisitorProfile) && (v->row == 3 || v->row == 4)) {
            for (int32_t n = graph_frame_steps(&play->state, &v->accumulator); n > 0; n--)
                if (v->row_main != nullptr) v->row_main(v, play);
        } else {
            v->row_main(v, play);
        }
    } else if (v->npc.action_state == 255) {
        // Asks again for action 22 when another action has ended in state 255, since the row's
        // main runs only under action 22.
        special_write_request(actor, 1, 22, 2, 0, 0, 0);
    }
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    special_own_talk(actor, play, mode, reinterpret_cast<void*>(&own_think), 9);
}

void visitor_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = service_table_pointers().npc) t->main_move(actor, play);
}

void visitor_draw(Actor* actor, PlayState* play) {
    special_main_draw(actor, play);
    house_visitor* v = visitor_of(actor);
    if (!is(v, kBlackoutVisitorProfile) || v->alpha == 0) return;
    TwoEndArena* overlay = graph_list(play->state.graph, kListOverlay);
    GfxCommand* cursor = gfx_list_cursor(overlay);
    // Elapsed ticks divided by 40.5. With start_time cleared, t is 500000, the first value at
    // which blackout_draw leaves out the line, so the fade shows the dark fill alone.
    const int64_t t = v->start_time != 0 ? (os_get_time() - v->start_time) * 8 / 324 : 500000;
    cursor = blackout_draw(v, t, cursor);
    // The advanced cursor is written back so that later overlay commands follow these instead of
    // overwriting them.
    overlay->head = reinterpret_cast<uint8_t*>(cursor);
}

const npc_ct_record kRecord = {&visitor_move, &visitor_draw, 5, &special_no_talk, &talk_start, &visitor_talk_end};

void visitor_ct(Actor* actor, PlayState* play) {
    special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_talk));
}

void visitor_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    if (effect_service_table* e = service_table_pointers().effect_service) e->kill(93, 0xFFFF);
}

// The four profiles share their procedures and size and differ only in profile id and name id; the
// profile id is what the kind tests compare.
constexpr ActorProfile visitor_profile(int16_t id, uint16_t name_id) {
    constexpr uint64_t size = sizeof(house_visitor);
    return {id,
            kPartVillagers,
            0x30,
            static_cast<int16_t>(name_id),
            3,
            size,
            &visitor_ct,
            &visitor_dt,
            &special_profile_move,
            &special_draw_nothing,
            &special_profile_save};
}

// The listed words: string kWordGameListed + w compared by its first n characters.
constexpr int32_t kWordLengths[kWordGameListedCount] = {2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 7, 7, 7,  7,  7,  7,
                                                        7, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10};

} // namespace

// Negative message numbers keep the earlier value, and a row out of range changes nothing. The
// init comes last, when the fields and the animation are already set, so it can override them or
// even enter another row.
void visitor_set_row(house_visitor* v, PlayState* play, int32_t row) {
    const RowTable t = rows_of(v);
    if (row < 0 || row >= t.count) return;
    const visitor_row& r = t.rows[row];
    v->row = row;
    v->row_main = r.main;
    v->talk_type = r.talk_type;
    v->npc.talk_request = r.talk_type != 0 ? &talk_request : &special_no_talk;
    if (r.message_index >= 0) v->message_index = static_cast<uint8_t>(r.message_index);
    if (r.second_index >= 0) v->second_index = static_cast<uint8_t>(r.second_index);
    v->next_row = r.next_row;
    if (npc_service_table* s = service_table_pointers().npc) s->set_animation(base(v), r.animation, 0);
    if (r.init != nullptr) r.init(v, play);
}

int32_t caller_row_of(uint16_t name_id) {
    switch (name_id) {
    case 0xD03E: return 2;
    case 0xD07C: return 3;
    case 0xD07D: return 4;
    case 0xD07E: return 5;
    case 0xD080: return 6;
    // An unknown name id is treated like 0xD07E.
    default: return 5;
    }
}

int32_t caller_message(int32_t index) { return kCallerVisitorMessages[(index >= 0 && index <= 4) ? index : 0]; }

// Returns 0 when all 16 bytes match the chosen word, 1 when the entry contains a listed word at
// any position, and 2 otherwise. A listed word of length 10 is tried at offsets 0 to 6, so the
// comparison stays inside the entry.
int32_t word_game_result(const uint8_t entry[16], int32_t chosen) {
    uint8_t word[16];
    string_get(word, 16, kWordGameWords + chosen);
    if (std::memcmp(word, entry, 16) == 0) return 0;
    for (int32_t w = 0; w < kWordGameListedCount; w++) {
        uint8_t listed[16];
        string_get(listed, 16, kWordGameListed + w);
        const int32_t n = kWordLengths[w];
        for (int32_t at = 0; at + n <= 16; at++)
            if (std::memcmp(entry + at, listed, n) == 0) return 1;
    }
    return 2;
}

// The first match wins: a trigger already set, then the buttons, then the house front, and last a
// pending word, which gives 2. 0 means nothing happened.
int32_t staying_trigger(house_visitor*, PlayState* play) {
    if (common_data.rt.visitor_trigger != 0) return common_data.rt.visitor_trigger;
    const uint16_t pressed = play->state.pads[0].on.buttons;
    if ((pressed & 4096) || ((pressed & 64) && common_data.rt.after_start == 1)) return 3;
    // A pressed while facing the house front (within 8,192 of 0x8000) with its item in front.
    if (const auto* player = reinterpret_cast<const PlayerActor*>(play->actors.lists[kPartPlayer].head)) {
        // The cast wraps the difference to a signed 16-bit angle, so both sides of 0x8000 work:
        // facing 0x9000 gives 4096 and 0x7000 gives -4096. A difference of exactly 8192 is already
        // outside.
        const auto off = static_cast<int16_t>(player->actor.shape_angle.y - 0x8000);
        const uint16_t item = player->front_item;
        if (player->action_button_pressed == 1 && off > -8192 && off < 8192 &&
            (item == 7 || item == 11 || item == 12 || item == 13))
            return 3;
    }
    return player_lib_talk_pending_word() != 0 ? 2 : 0;
}

// Row 3 lasts 180 steps. The weather is suspended on the 8th, when its countdown has come down to
// 1; the -1 stored then keeps that from repeating. This happens well before row 4's init resumes
// the weather.
void blackout_step(house_visitor* v, PlayState* play) {
    if (--v->countdown <= 0) {
        v->start_time = 0;
        visitor_set_row(v, play, 4);
    }
    if (v->weather_countdown > 0) {
        if (v->weather_countdown == 1) {
            if (weather_service_table* w = service_table_pointers().weather_service) w->suspend();
            sound_set_scene_mode(6);
            v->weather_countdown = -1;
        } else {
            v->weather_countdown--;
        }
    }
}

// Alpha goes from 255 to 7 in 31 steps, and the 32nd sets it to 0 and enters row 5. Testing for
// more than 7 keeps the unsigned byte from wrapping below zero.
void blackout_fade_step(house_visitor* v, PlayState* play) {
    if (v->alpha > 7) {
        v->alpha = static_cast<uint8_t>(v->alpha - 8);
        return;
    }
    v->alpha = 0;
    visitor_set_row(v, play, 5);
}

// Fills the 320 by 240 screen with black at the current alpha, then draws a white line one pixel
// high that rises and fades. At t 250000 the line is at y 127 - 7 = 120 with alpha 250 - 100 =
// 150. Rectangle coordinates carry two fraction bits, hence the shifts by 2.
GfxCommand* blackout_draw(const house_visitor* v, int64_t t, GfxCommand* cursor) {
    if (v->alpha == 0) return cursor;
    gfx_put(&cursor, 0xFA000000u, v->alpha);
    cursor = gfx_fill_rect(cursor, 0, 0, 320, 240);
    if (t >= 0 && t < 500000) {
        const auto y = static_cast<int32_t>(127 - 15 * t / 500000);
        const auto alpha = static_cast<uint32_t>(250 - 200 * t / 500000);
        gfx_put(&cursor, 0xFA000000u, 0xFFFFFF00u | alpha);
        cursor = gfx_texture_rectangle(cursor, 0, y << 2, 320 << 2, (y + 1) << 2, 0, 0, 0, 1 << 10, 1 << 10);
    }
    return cursor;
}

// Polled during the talk as well as at its end: it returns 0 while a demo runs, after giving the
// kind's extra step its turn. Kind 7 is tested only for the staying and blackout visitors.
int32_t visitor_talk_end(Actor* actor) {
    house_visitor* v = visitor_of(actor);
    if (is(v, kCallerVisitorProfile)) caller_extra(v);
    if (is(v, kStayingVisitorProfile)) staying_extra(v);
    if (is(v, kWordVisitorProfile) && play_running != nullptr) word_extra(v, play_running);
    const bool also_7 = is(v, kStayingVisitorProfile) || is(v, kBlackoutVisitorProfile);
    if (demo_is_running(8, actor) || (also_7 && demo_is_running(7, actor))) return 0;
    // The rows that start this music, 2, 4 and 5, are the ones that lead back to row 3, so the
    // test pairs the stop with the start.
    if (is(v, kStayingVisitorProfile) && v->after_talk_row == 3) bgm_stop_kind8();
    // Drops a trigger left over from the talk before the next row can react to it.
    common_data.rt.visitor_trigger = 0;
    visitor_set_row(v, play_running, v->after_talk_row);
    return 1;
}

const ActorProfile caller_visitor_profile = visitor_profile(kCallerVisitorProfile, kCallerVisitorId);
const ActorProfile staying_visitor_profile = visitor_profile(kStayingVisitorProfile, kStayingVisitorId);
const ActorProfile word_visitor_profile = visitor_profile(kWordVisitorProfile, kWordVisitorId);
const ActorProfile blackout_visitor_profile = visitor_profile(kBlackoutVisitorProfile, kBlackoutVisitorId);

// Has to run before any of these visitors is created by its profile number.
void install_house_visitors(void) {
    m_actor_register_profile(kCallerVisitorProfile, &caller_visitor_profile);
    m_actor_register_profile(kStayingVisitorProfile, &staying_visitor_profile);
    m_actor_register_profile(kWordVisitorProfile, &word_visitor_profile);
    m_actor_register_profile(kBlackoutVisitorProfile, &blackout_visitor_profile);
}
