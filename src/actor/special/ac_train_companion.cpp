/*
 * Runs the companion of the train ride in three forms, founder, guide and traveller, each a
 * numbered list of processes held in parallel tables. train_set_process enters a process: it
 * stores the number, sets the animation and runs the init, and companion_move then calls the
 * process's main on each move until that main enters another. The guide borrows many of the
 * founder's functions, with late() converting the numbers, and the resume field remembers where a
 * detour through a menu or an animation goes on. The last process calls train_arrival, which sets
 * up the player or town and requests the scene change.
 */
#include "actor/special/ac_train_companion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/special/ac_startup_host.h"
#include "actor/structure/ac_train.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/least_forms.h"
#include "game/keyframe.h"
#include "game/m_bgm.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event_talk.h"
#include "game/m_growth.h"
#include "game/m_island.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_lib.h"
#include "game/m_notice.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"
#include "game/m_event.h"
#include "game/m_turnip.h"
#include "game/m_weather.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_engine.h"
#include "game/villager_record.h"
#include "port/save/save_requests.h"
#include "static/gamemath/gamemath.h"

// The arrivals' routines that no town or event module names: the founder's last first-day routine
// and the museum's part of its further set-up; the guide's two routines after the looks rule; the
// traveller's two event routines. Each counts its call and does nothing.
namespace least {
void train_first_day_setup() { LEAST_FORM_REACHED(); }
void train_further_setup() { LEAST_FORM_REACHED(); }
void train_guide_setup() { LEAST_FORM_REACHED(); }
void train_traveller_events() { LEAST_FORM_REACHED(); }
} // namespace least
LEAST_FORM_SLOT(14, train_first_day_setup);
LEAST_FORM_SLOT(14, train_further_setup);
LEAST_FORM_SLOT(14, train_guide_setup);
LEAST_FORM_SLOT(15, train_traveller_events);

// The founder's four drawn values start the spawn sets' calendars of the new town: the month and
// a lead are the insect set's pending month, month x 2 + (day > 15) and a lead the fish set's
// pending period.
void train_start_spawn_calendars(const uint8_t values[4]) {
    uint8_t* markers = common_data.save.spawn_markers;
    markers[kInsectMonthMarker] = values[0];
    markers[kInsectMonthLead] = values[1];
    markers[kFishPeriodMarker] = values[2];
    markers[kFishPeriodLead] = values[3];
}

// The table starts value-initialised, so a slot left out is null, and the callers test for null
// before each call. train_arrival runs the first_day routines in index order, then the drawn
// values, then the further ones, so the order here is the order of execution.
TrainTownRoutines train_town_routines_program_table(void) {
    TrainTownRoutines r{};
    r.first_day[0] = &turnip_new_week;
    r.first_day[1] = &weather_save_today;
    r.first_day[2] = &town_eval_reset_streak;
    r.first_day[3] = &growth_last_date_clear;
    // The villagers' records keep the name of the first player who came to the town with them:
    // the founder's at the founding, a new player's for those that moved in since.
    r.first_day[4] = &npc_stamp_player_name;
    r.first_day[5] = &least::train_first_day_setup;
    r.first_day_values = &train_start_spawn_calendars;
    // The further set-up: the shop starts over with the town's own rarity maps and stock, the
    // museum's part, the new town's notices dated on its first day, and the events' (the new
    // player is to move in and work at the shop).
    r.further[0] = &shop_start_over;
    r.further[1] = &least::train_further_setup;
    r.further[2] = &board_new_town;
    r.further[3] = &event_player_move_in_begin;
    r.guide_before = &npc_stamp_player_name;
    for (auto& routine : r.guide_after) routine = &least::train_guide_setup;
    for (auto& routine : r.traveller_events) routine = &least::train_traveller_events;
    return r;
}

// Filled at start-up and filled again by install_train_companions, which discards a routine
// replaced before that call.
TrainTownRoutines train_town_routines = train_town_routines_program_table();

namespace {

// Indexed by sway_index: how many damped swings follow a kick before train_sway_step gives the
// next one.
constexpr int8_t kBumps[2] = {3, 0};
// Indexed by camera mode, 1 being the mode a starting talk sets; the heights are added to
// eye_ground in train_camera_step.
constexpr float kEyeHeight[2] = {30.0f, 20.0f};
constexpr float kEyeSpeed[2] = {0.5f, 2.5f};
// The row comes from the player's first looks and the column from three answer bits; train_looks
// does the lookup.
constexpr uint8_t kLooks[2][8] = {{5, 6, 1, 4, 0, 2, 7, 3}, {0, 5, 2, 6, 4, 7, 3, 1}};

// The guide's processes from 14 on are the founder's from 19 on.
constexpr int32_t kGuideShift = 5;

bool is_guide(const train_companion* tc) { return tc->npc.head.actor.profile_id == kTrainGuideProfile; }
bool is_traveller(const train_companion* tc) { return tc->npc.head.actor.profile_id == kTrainTravellerProfile; }
bool is_founder(const train_companion* tc) { return tc->npc.head.actor.profile_id == kTrainFounderProfile; }
// A founder process number of the shared walk-off part as the companion's own.
int32_t late(const train_companion* tc, int32_t n) { return is_guide(tc) ? n - kGuideShift : n; }

Actor* base(train_companion* tc) { return npc_base(&tc->npc); }
message_window* window() { return mMsg_get_window(); }
bool waits() { return mMsg_is_waiting_at_continue(window()) != 0; }
int32_t answer() { return choice_selected_answer(choice_get_window()); }
bool anim_end(const train_companion* tc) { return tc->npc.play_state == 1; }
// The frame_changed test makes an event fire once, although the same frame number may be seen on
// several moves.
bool at_frame(const train_companion* tc, int32_t n) { return tc->npc.frame == n && tc->npc.frame_changed; }
bool talk_runs(train_companion* tc) { return demo_is_running(8, base(tc)) != 0; }
// The board cell (4, 9) with a continue point: its value, cleared (0: not yet).
uint16_t board_and_continue() {
    const uint16_t b = demo_board_get(4, 9);
    // The value stays in the cell until the window waits too, so an early one is not lost.
    // Clearing it afterwards keeps the next process from taking it a second time.
    if (b == 0 || !waits()) return 0;
    demo_board_set(4, 9, 0);
    return b;
}

void walk(train_companion* tc, float speed, float acceleration, float deceleration) {
    tc->npc.target_speed = speed;
    tc->npc.acceleration = acceleration;
    tc->npc.deceleration = deceleration;
}
// The current speed is zeroed as well, because the deceleration becomes 0 and is not there to
// bring it down.
void stop(train_companion* tc) {
    tc->npc.target_speed = tc->npc.acceleration = tc->npc.deceleration = 0.0f;
    base(tc)->speed = 0.0f;
}
// Turns by at most step times the frame factor and keeps the drawn angle equal to the walking
// angle. It returns true just when the target is met exactly, so callers repeat it on each move.
bool turn_to(train_companion* tc, int16_t target, float step) {
    Actor* a = base(tc);
    math_chase_angle(&a->world.angle.y, target, static_cast<int16_t>(step * math_frame_factor()));
    a->shape_angle.y = a->world.angle.y;
    return a->world.angle.y == target;
}
// The height is left as it is; x, z and both facings are overwritten.
void place(train_companion* tc, float x, float z, int16_t facing) {
    Actor* a = base(tc);
    a->world.pos.x = x;
    a->world.pos.z = z;
    a->world.angle.y = a->shape_angle.y = facing;
}
// The prop is the car's train door: its open request makes it swing open with its sounds.
void trigger_prop(train_companion* tc) {
    // The pointer is the one companion_ct looked up by name, and it stays null if the door was not
    // there; the request is then dropped.
    if (tc->prop != nullptr) reinterpret_cast<TrainDoor*>(tc->prop)->open_request = 1;
}

// Called on each move of process 24: the tool is made once, and a failed attempt is repeated on
// the next move.
void tool_step(train_companion* tc, PlayState* play) {
    if (tc->npc.held_tool_actor != nullptr) return;
    if (tool_service_table* t = service_table_pointers().tool)
        tc->npc.held_tool_actor = t->make_tool(40, 1, base(tc), play, -1, nullptr);
}
void tool_request(train_companion* tc, int32_t state) {
    tool_service_table* t = service_table_pointers().tool;
    if (t != nullptr && tc->npc.held_tool_actor != nullptr) t->set_tool_state(base(tc), tc->npc.held_tool_actor, state);
}

// ---- The talks -----------------------------------------------------------------------------

int32_t g_talk_message = 0;
// Runs when the queued talk starts, and reads the message number from g_talk_message because the
// request carries nothing but this callback. Camera mode 1 stays on until p18 sees the talk end.
void talk_start_callback(Actor* actor, PlayState*) {
    demo_set_talk_message(g_talk_message);
    demo_set_talk_camera(13);
    demo_set_talk_turn_param(0);
    demo_set_talk_sounds(1);
    train_of(actor)->camera_mode = 1;
}
// The number must be stored before the request is queued. Another call before the talk starts
// replaces it.
void queue_talk(train_companion* tc, int32_t message) {
    g_talk_message = message;
    demo_queue_request(8, base(tc), &talk_start_callback);
}

// The guide's first talk names the nearest other town player: the closest record below the
// current one, else above it.
bool insert_if_player(int32_t p) {
    // An empty record leaves the insert word alone and returns false, which makes the caller go on
    // searching.
    if (player_id_is_empty(player_record(p))) return false;
    mMsg_set_insert_word(0, player_record(p), 8);
    return true;
}
// With player 1 the records are tried in the order 0, 2, 3. A player number of 4 tries 3 down to 0
// and the second loop does not run. If nobody is found, no word is set.
void insert_nearest_player(void) {
    const int32_t me = std::clamp<int32_t>(common_data.rt.player_no, 0, 4);
    for (int32_t p = me - 1; p >= 0; p--)
        if (insert_if_player(p)) return;
    for (int32_t p = me + 1; p < 4; p++)
        if (insert_if_player(p)) return;
}

// Processes 2 and 29: queue the talk, turn to the player, then on.
void talk_and_turn(train_companion* tc, PlayState* play, int32_t message, int32_t next) {
    // Meant to be called on each move. Until the talk runs it queues the request again, and the
    // name for message 10965 has to be inserted before that. Once the talk runs, the companion
    // turns to the player.
    if (!talk_runs(tc)) {
        if (message == 10965) insert_nearest_player();
        queue_talk(tc, message);
        return;
    }
    if (demo_is_talker_ready()) return;
    // The talker is reported ready only when the turn is complete, so the companion faces the
    // player by then. Clearing look_flag stops look_step from setting its own target.
    if (turn_to(tc, base(tc)->angle_to_player, 1024.0f)) {
        tc->look_flag = 0;
        train_set_process(tc, play, next);
        special_talker_ready(base(tc));
    }
}

// Each use needs its counterpart later: a resume from suspension when the menu has closed, and an
// unlock once the window shows again. Without the unlock the message could not advance.
void lock_and_hide(void) {
    mMsg_lock_advance(window());
    mMsg_hide_keep_state(window());
}
void open_by_resume(train_companion* tc, PlayState* play) {
    submenu_manager* menu = &play->submenu;
    if (is_guide(tc)) {
        submenu_request_window(menu, kSubmenuNameEntry, 0, 0);
        return;
    }
    // The resume numbers are those hide_init left: process 5 stored 6, process 11 stored 12 and
    // process 16 stored 17, so the number also says which menu is due. Another value opens
    // nothing.
    switch (tc->resume) {
    case 6: submenu_request_window(menu, kSubmenuClock, 1, 0); break;
    case 12: submenu_request_window(menu, kSubmenuNameEntry, 0, 0); break;
    case 17: submenu_request_window(menu, kSubmenuNameEntry, 1, 0); break;
    default: break;
    }
}
// Board value 1 stores 0 and 2 stores 1 when same is true; when it is false the two are exchanged.
// Other board values leave the record untouched.
void set_first_looks(uint16_t board, bool same) {
    if (board != 1 && board != 2) return;
    uint8_t* record = player_current();
    if (record != nullptr) record[kPrSex] = static_cast<uint8_t>(same ? (board == 1 ? 0 : 1) : (board == 1 ? 1 : 0));
}

// ---- The founder's processes -----------------------------------------------------------------

void p0(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // The door is opened at frame 20 of the animation, ahead of its end, so the companion can walk
    // on as soon as the animation is over.
    if (at_frame(tc, 20)) trigger_prop(tc);
    if (anim_end(tc)) {
        tc->look_flag = 1;
        train_set_process(tc, play, 1);
    }
}
void p1_init(Actor* a, PlayState*) { walk(train_of(a), 1.0f, 0.1f, 0.2f); }
void p1(Actor* a, PlayState* play) {
    if (a->world.pos.z < 290.0f) return;
    // A step can overshoot, so z is set back to exactly 290 before the talk.
    a->world.pos.z = 290.0f;
    train_set_process(train_of(a), play, 2);
}
void stop_init(Actor* a, PlayState*) { stop(train_of(a)); }
void p2(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    talk_and_turn(tc, play, is_guide(tc) ? 10965 : 10950, 3);
}
void p3(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!waits()) return;
    // The process number 4 means different things here: in the guide's table it is the sitting
    // down in g4, in the founder's it is the wait for the board value that leads on to resume.
    if (is_guide(tc)) {
        train_set_process(tc, play, 4);
    } else if (answer() == 0) {
        train_set_process(tc, play, 9);
    } else if (answer() == 1) {
        tc->resume = 5;
        train_set_process(tc, play, 4);
    }
}
// The common way back into a menu: the caller stores the target in resume and enters this process,
// which waits for the player's answer on the board.
void to_resume_on_board(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (board_and_continue() != 0) train_set_process(tc, play, tc->resume);
}
void hide_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    lock_and_hide();
    // The next number serves twice, as the place to go on and as the key by which open_by_resume
    // and p7 tell the three menus apart.
    tc->resume = tc->state.process + 1;
}
// The message window must be fully suspended before the next process opens a menu over it.
void next_when_suspended(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (mMsg_is_suspended(window())) train_set_process(tc, play, tc->state.process + 1);
}
void open_init(Actor* a, PlayState* play) { open_by_resume(train_of(a), play); }
// Processes 6, 12 and 17 share this, so every menu of the founder comes back to process 7.
void to_7_when_closed(Actor* a, PlayState* play) {
    if (!play->submenu.menu_open) train_set_process(train_of(a), play, 7);
}
void resume_init(Actor*, PlayState*) { mMsg_resume_from_suspend(window()); }
void p7(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // The resumed window takes some moves to show; the next message is set only when it is no
    // longer hidden.
    if (!mMsg_is_not_hidden(window())) return;
    int32_t message, next;
    switch (tc->resume) {
    case 6: message = 10981, next = 8; break;
    case 12: message = 10954, next = 13; break;
    case 17: message = 10980, next = 8; break;
    default: return;
    }
    // The advance was locked when the window was hidden, so it is unlocked before the new message
    // is requested.
    mMsg_unlock_advance(window());
    mMsg_set_next_message(window(), message);
    mMsg_request_advance(window());
    train_set_process(tc, play, next);
}
void p8(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!waits()) return;
    if (answer() == 1) {
        // Answer 1 rejects the entry. Resume goes from 6 to 5 or from 17 to 16, the hiding process
        // before the menu, and that process then counts it up again.
        if (tc->resume == 6 || tc->resume == 17) tc->resume--;
        train_set_process(tc, play, 4);
    } else if (answer() == 0) {
        // An accepted entry goes on from 6 to 9, the clock being settled, and from 17 to 18, the
        // end of the talk.
        train_set_process(tc, play, tc->resume == 6 ? 9 : 18);
    }
}
void p9(Actor* a, PlayState* play) {
    if (waits()) train_set_process(train_of(a), play, 10);
}
void lock_init(Actor*, PlayState*) { mMsg_lock_advance(window()); }
void p10(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // Set again on each move, which holds the companion on the seat while the sitting animation
    // plays.
    place(tc, 100.0f, 280.0f, 0);
    if (!anim_end(tc)) return;
    mMsg_unlock_advance(window());
    // Process 4 comes first and waits for the board value; then 11 hides the window and 12 opens
    // the name entry.
    tc->resume = 11;
    sound_train_flag_set(1);
    sound_set_channel_switch_a(0);
    sound_set_channel_switch_b(0);
    train_set_process(tc, play, 4);
}
void p13(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!waits()) return;
    // Answers 0 and 1 both go on to the looks, while answer 2 returns through process 4 to the
    // name entry.
    const int32_t n = answer();
    if (n == 0 || n == 1) {
        train_set_process(tc, play, 14);
    } else if (n == 2) {
        tc->resume = 11;
        train_set_process(tc, play, 4);
    }
}
void p14(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    const uint16_t b = board_and_continue();
    if (b == 0) return;
    // Answer 0 stores the looks the board value stands for and goes straight to the second name
    // entry. Answer 1 stores the other looks and passes through p15 first.
    if (answer() == 0) {
        set_first_looks(b, true);
        tc->resume = 16;
        train_set_process(tc, play, 4);
    } else if (answer() == 1) {
        set_first_looks(b, false);
        train_set_process(tc, play, 15);
    }
}
void p15(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (board_and_continue() == 0) return;
    mMsg_set_next_message(window(), 10968);
    mMsg_request_advance(window());
    tc->resume = 16;
    train_set_process(tc, play, 4);
}
// Shared by both forms: when the talk is over the camera leaves its talk mode, and late() turns 19
// into 14 for the guide.
void p18(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (talk_runs(tc)) return;
    tc->camera_mode = 0;
    train_set_process(tc, play, late(tc, 19));
}
// Counting from the current process avoids late(), since neighbouring processes are neighbours in
// both tables.
void resume_next_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    tc->resume = tc->state.process + 1;
}
void to_resume_at_anim_end(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (anim_end(tc)) train_set_process(tc, play, tc->resume);
}
// train_set_process sets the animation before it calls the init, so this zero is written last.
void morph_init(Actor* a, PlayState*) { train_of(a)->npc.anime[0].morph = 0.0f; }
void p20(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // Moves the companion from the seat at z 280 to z 300 in a single move, keeping its facing,
    // and then starts the walk.
    place(tc, 100.0f, 300.0f, a->world.angle.y);
    train_set_process(tc, play, late(tc, 21));
}
void walk15_init(Actor* a, PlayState*) { walk(train_of(a), 1.5f, 0.15f, 0.3f); }
void head_for(train_companion* tc, float x, float z) {
    Actor* a = base(tc);
    // Angle 0 points along positive z and 32768 units make half a turn. From (100, 300) to (140,
    // 290) the differences are 40 and -10, about 104 degrees, which gives roughly 18939.
    const auto to = static_cast<int16_t>(std::atan2(x - a->world.pos.x, z - a->world.pos.z) * 32768.0f / 3.14159265f);
    turn_to(tc, to, 2048.0f);
}
void p21(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    head_for(tc, 140.0f, 290.0f);
    if (a->world.pos.x >= 140.0f) train_set_process(tc, play, late(tc, 22));
}
void p22(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    head_for(tc, 140.0f, 130.0f);
    // Near the far end of the car the window angle is sent back to 0, which lets train_camera_step
    // bring the view back to the middle of the car.
    if (a->eye.pos.z < 140.0f) {
        tc->window_target = 0;
        tc->window_speed = 513;
    }
    if (a->world.pos.z < 130.0f) train_set_process(tc, play, late(tc, 23));
}
// Stops and corrects the overshoot of the walk, so the door animation starts from exactly (140,
// 130).
void p23_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    stop(tc);
    place(tc, 140.0f, 130.0f, a->world.angle.y);
    tc->resume = tc->state.process + 1;
}
void p23(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (at_frame(tc, 9)) trigger_prop(tc);
    if (anim_end(tc)) train_set_process(tc, play, tc->resume);
}
void p24(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    tool_step(tc, play);
    // The animation is frozen at speed 0 until the tool exists, then plays at half speed. The talk
    // is queued only from that moment too.
    tc->npc.has_fixed_play_speed = 1;
    tc->npc.fixed_play_speed = tc->npc.held_tool_actor != nullptr ? 0.5f : 0.0f;
    if (tc->npc.held_tool_actor != nullptr) {
        if (!talk_runs(tc))
            queue_talk(tc, is_guide(tc) ? 10974 : 10960);
        else if (!demo_is_talker_ready())
            special_talker_ready(a);
    }
    if (anim_end(tc)) train_set_process(tc, play, late(tc, 25));
}
// The talk can outlast the animation of process 24; animation 62 then covers the wait, and the end
// of the talk leads on.
void p25(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!talk_runs(tc)) {
        train_set_process(tc, play, late(tc, 26));
    } else if (anim_end(tc)) {
        if (npc_service_table* t = service_table_pointers().npc) t->set_animation(a, 62, 1);
    }
}
void p26_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    tool_request(tc, 2);
    tc->resume = tc->state.process + 1;
}
void p27(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // The slow turn runs alongside the animation, and the process ends with the animation whether
    // or not the turn is complete.
    turn_to(tc, static_cast<int16_t>(0x8000), 128.0f);
    if (at_frame(tc, 22)) {
        trigger_prop(tc);
        if (a->eye.pos.z < 140.0f) {
            // The same return of the view as in p22 but about three times as fast, 1536 against
            // 513.
            tc->window_target = 0;
            tc->window_speed = 1536;
        }
    }
    if (anim_end(tc)) train_set_process(tc, play, tc->resume);
}
void p28_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    tc->look_flag = 1;
    walk(tc, 1.5f, 0.15f, 0.3f);
    tc->npc.anime[0].morph = 0.0f;
}
void p28(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // Holds x at 140 and the facing at 0, so the walk is a straight line back toward larger z,
    // ending at 290.
    place(tc, 140.0f, a->world.pos.z, 0);
    if (a->world.pos.z >= 290.0f) train_set_process(tc, play, late(tc, 29));
}
void p29(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    talk_and_turn(tc, play, 10961, late(tc, 30));
}
// Clears the board so that a value left from earlier cannot end process 30 at once.
void p30_init(Actor*, PlayState*) { demo_board_clear(); }
void p30(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // Unlike board_and_continue this does not wait for the window to reach a continue point.
    if (demo_board_get(4, 9) == 0) return;
    demo_board_set(4, 9, 0);
    train_set_process(tc, play, late(tc, 31));
}
void p31_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    tc->npc.anime[0].morph = 0.0f;
    tc->resume = tc->state.process + 1;
}
void p31(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    place(tc, 100.0f, 280.0f, 0);
    if (anim_end(tc)) train_set_process(tc, play, tc->resume);
}
void p32_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    // The request goes out before the pointer is dropped, because tool_request does nothing
    // without it.
    tool_request(tc, 3);
    tc->npc.held_tool_actor = nullptr;
}
void p32(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!talk_runs(tc)) train_set_process(tc, play, late(tc, 33));
}
// Runs once on entry. The process has no main, so nothing advances the companion afterwards while
// the scene changes.
void arrival_init(Actor* a, PlayState* play) { train_arrival(train_of(a), play); }

// This table, the mains and the animations are read with the same process number, so a process
// added or removed must change all three and the count. A null init means that entering the
// process needs no set-up.
constexpr SpecialProc kFounderInit[34] = {
    nullptr,      &p1_init,   &stop_init, nullptr,    nullptr,    &hide_init,        &open_init,
    &resume_init, nullptr,    nullptr,    &lock_init, &hide_init, &open_init,        nullptr,
    nullptr,      nullptr,    &hide_init, &open_init, nullptr,    &resume_next_init, &morph_init,
    &walk15_init, nullptr,    &p23_init,  nullptr,    nullptr,    &p26_init,         &resume_next_init,
    &p28_init,    &stop_init, &p30_init,  &p31_init,  &p32_init,  &arrival_init};
constexpr SpecialProc kFounderMain[34] = {&p0,
                                          &p1,
                                          &p2,
                                          &p3,
                                          &to_resume_on_board,
                                          &next_when_suspended,
                                          &to_7_when_closed,
                                          &p7,
                                          &p8,
                                          &p9,
                                          &p10,
                                          &next_when_suspended,
                                          &to_7_when_closed,
                                          &p13,
                                          &p14,
                                          &p15,
                                          &next_when_suspended,
                                          &to_7_when_closed,
                                          &p18,
                                          &to_resume_at_anim_end,
                                          &p20,
                                          &p21,
                                          &p22,
                                          &p23,
                                          &p24,
                                          &p25,
                                          &to_resume_at_anim_end,
                                          &p27,
                                          &p28,
                                          &p29,
                                          &p30,
                                          &p31,
                                          &p32,
                                          nullptr};
// Each pair is the animation and its mode, both handed to set_animation on entering the process.
// train_set_process replaces the pair of some menu steps.
constexpr SpecialAnimation kFounderAnimation[34] = {
    {54, 0}, {1, 0},  {5, 1},  {5, 1},  {5, 1},  {5, 1},  {5, 1},  {5, 1},  {5, 1},  {5, 1}, {55, 1}, {56, 1},
    {56, 1}, {56, 1}, {56, 1}, {56, 1}, {56, 1}, {56, 1}, {56, 1}, {57, 0}, {5, 0},  {1, 0}, {1, 0},  {59, 0},
    {60, 0}, {61, 1}, {63, 0}, {58, 0}, {1, 0},  {5, 0},  {5, 1},  {55, 1}, {56, 1}, {56, 0}};
constexpr special_process_table kFounderTable = {kFounderInit, kFounderMain, kFounderAnimation, 34};

// ---- The guide's processes -------------------------------------------------------------------

void g4(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // The guide's form of p10: it sits down, unlocks the message and goes by process 5 to the name
    // entry, without the founder's clock step or sound changes.
    place(tc, 100.0f, 280.0f, 0);
    if (!anim_end(tc)) return;
    mMsg_unlock_advance(window());
    tc->resume = 6;
    train_set_process(tc, play, 5);
}
void g6_init(Actor*, PlayState*) { lock_and_hide(); }
void g6(Actor* a, PlayState* play) {
    if (mMsg_is_suspended(window())) train_set_process(train_of(a), play, 7);
}
void g7(Actor* a, PlayState* play) {
    if (!play->submenu.menu_open) train_set_process(train_of(a), play, 8);
}
// Compares all eight bytes of the name with the other records in use. The current player's own
// record is left out by its address, since it would otherwise match itself.
bool name_repeats(void) {
    const uint8_t* me = player_current();
    if (me == nullptr) return false;
    for (int32_t p = 0; p < 4; p++) {
        const uint8_t* other = player_record(p);
        if (other != me && !player_id_is_empty(other) && std::memcmp(other, me, 8) == 0) return true;
    }
    return false;
}
void g8(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!mMsg_is_not_hidden(window())) return;
    const bool repeats = name_repeats();
    mMsg_unlock_advance(window());
    mMsg_set_next_message(window(), repeats ? 10978 : 10954);
    mMsg_request_advance(window());
    // A repeated name goes to process 9, which sets resume to 6 and so leads to the name entry
    // again; a new name goes on to the questions.
    train_set_process(tc, play, repeats ? 9 : 10);
}
void g9_init(Actor* a, PlayState*) { train_of(a)->resume = 6; }
void g10(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!waits()) return;
    const int32_t n = answer();
    // The same choice as the founder's p13, with 6 as the process that hides the window before the
    // name is typed again.
    if (n == 0 || n == 1) {
        train_set_process(tc, play, 11);
    } else if (n == 2) {
        tc->resume = 6;
        train_set_process(tc, play, 5);
    }
}
// Follows p14, but the guide has no second name entry, so both answers lead to process 13 and the
// end of the talk, answer 1 by way of g12.
void g11(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    const uint16_t b = board_and_continue();
    if (b == 0) return;
    if (answer() == 0) {
        set_first_looks(b, true);
        mMsg_set_next_message(window(), 10969);
        train_set_process(tc, play, 13);
    } else if (answer() == 1) {
        set_first_looks(b, false);
        train_set_process(tc, play, 12);
    }
}
void g12(Actor* a, PlayState* play) {
    if (board_and_continue() == 0) return;
    mMsg_set_next_message(window(), 10969);
    train_set_process(train_of(a), play, 13);
}

constexpr SpecialProc kGuideInit[29] = {
    nullptr,      &p1_init,  &stop_init, nullptr,   nullptr,      nullptr,   &g6_init,          &open_init,
    &resume_init, &g9_init,  nullptr,    nullptr,   nullptr,      nullptr,   &resume_next_init, &morph_init,
    &walk15_init, nullptr,   &p23_init,  nullptr,   nullptr,      &p26_init, &resume_next_init, &p28_init,
    &stop_init,   &p30_init, &p31_init,  &p32_init, &arrival_init};
constexpr SpecialProc kGuideMain[29] = {&p0,
                                        &p1,
                                        &p2,
                                        &p3,
                                        &g4,
                                        &to_resume_on_board,
                                        &g6,
                                        &g7,
                                        &g8,
                                        &to_resume_on_board,
                                        &g10,
                                        &g11,
                                        &g12,
                                        &p18,
                                        &to_resume_at_anim_end,
                                        &p20,
                                        &p21,
                                        &p22,
                                        &p23,
                                        &p24,
                                        &p25,
                                        &to_resume_at_anim_end,
                                        &p27,
                                        &p28,
                                        &p29,
                                        &p30,
                                        &p31,
                                        &p32,
                                        nullptr};
constexpr SpecialAnimation kGuideAnimation[29] = {
    {54, 0}, {1, 0},  {5, 1},  {5, 1},  {55, 1}, {56, 1}, {56, 1}, {56, 1}, {56, 1}, {56, 1},
    {56, 1}, {56, 1}, {56, 1}, {56, 1}, {57, 0}, {5, 0},  {1, 0},  {1, 0},  {59, 0}, {60, 0},
    {61, 1}, {63, 0}, {58, 0}, {1, 0},  {5, 0},  {5, 1},  {55, 1}, {56, 1}, {56, 0}};
constexpr special_process_table kGuideTable = {kGuideInit, kGuideMain, kGuideAnimation, 29};

// ---- The traveller's processes ---------------------------------------------------------------

void insert_town_name(int32_t slot) { mMsg_set_insert_word(slot, common_data.save.town.name, 8); }

constexpr uint32_t kTravellerColour = 0xFFAFFFAF;
int32_t g_traveller_message = 0;
void traveller_start(Actor* actor, PlayState*) {
    insert_town_name(1);
    demo_set_talk_message(g_traveller_message);
    demo_set_talk_voiced(0);
    // Message 13743 is the talk around the save: it gets its own camera, window colour and name
    // id, while the later talks use camera 13 like the founder's.
    demo_set_talk_camera(g_traveller_message == 13743 ? 1 : 13);
    if (g_traveller_message == 13743) {
        demo_set_talk_window_colour(&kTravellerColour);
        // Temporary: t8_init and t10_init put other ids in its place when that talk is over.
        actor->name_id = 0xD00E;
    }
}
void queue_traveller_talk(train_companion* tc, int32_t message) {
    // Read again by traveller_start when the request is taken up, in the way of g_talk_message.
    g_traveller_message = message;
    demo_queue_request(8, base(tc), &traveller_start);
}

void t_delay_init(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    tc->talk_delay = 70.0f;
    // Process 4 starts the way without a guest slot, and there the tool is in hand from the
    // beginning. The number is current because train_set_process stores it before calling the
    // init.
    if (tc->state.process == 4) {
        if (tool_service_table* t = service_table_pointers().tool)
            tc->npc.held_tool_actor = t->make_tool(40, 4, a, play, -1, nullptr);
    }
}
void t_delay(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (tc->talk_delay > 0.0f) {
        // Counting down by half the frame factor makes the 70 last for 140 units.
        tc->talk_delay -= math_frame_factor() * 0.5f;
        return;
    }
    if (!talk_runs(tc)) {
        queue_traveller_talk(tc, 13743);
    } else if (!demo_is_talker_ready()) {
        // The board is cleared before the talker is reported ready, so that t_lock_next cannot
        // take an old value for the answer.
        train_set_process(tc, play, tc->state.process + 1);
        demo_board_set(4, 9, 0);
        special_talker_ready(a);
    }
}
void t_lock_next(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (board_and_continue() == 0) return;
    // The window stays locked while t_save works and is unlocked there when an outcome is known.
    mMsg_lock_advance(window());
    train_set_process(tc, play, tc->state.process + 1);
}

// The after-start flag of a trip: 0 for a visitor whose record's eight towns lack this town, or
// for a player held by a delivery errand; else 1.
uint8_t trip_after_start(void) {
    if (common_data.rt.player_no == 4) {
        const uint8_t* record = player_current();
        return record != nullptr && player_town_find_current(record + kPrTowns, 8) >= 0 ? 1 : 0;
    }
    return startup_after_start_allowed() ? 1 : 0;
}

void t_save(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    int32_t out = 0;
    const int32_t r = startup_card_calls.save_step(common_data.rt.player_no, 0, 4, &out);
    // The save layer ends a request with 0 and its outcome in the out word (2 refused); 2 is a
    // save that failed: the traveller is asked again, and asking again retries it.
    int32_t message, next;
    // After a success the process goes from 2 to 3 or from 6 to 7. A failure goes back to 1 or 5,
    // where the next answer locks the window and brings the save round again.
    if (r == 0 && out == 0) {
        common_data.rt.after_start = trip_after_start();
        message = 13748, next = tc->state.process + 1;
    } else if ((r == 0 && out == hmts::save::kRequestRefused) || r == 7) {
        message = 13749, next = tc->state.process - 1;
    } else if (r == 22) {
        message = 13744, next = tc->state.process - 1;
    } else if (r == 2) {
        message = 13745, next = tc->state.process - 1;
    } else {
        // Any other result changes nothing, so the save step is called again on the next move.
        return;
    }
    mMsg_unlock_advance(window());
    mMsg_set_next_message(window(), message);
    train_set_process(tc, play, next);
}
void t_after_save(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // The two ways part here: process 3 leads to the walk of process 8, process 7 to the short
    // wait of process 10.
    if (!talk_runs(tc)) train_set_process(tc, play, tc->state.process == 3 ? 8 : 10);
}
void t8_init(Actor* a, PlayState*) {
    train_companion* tc = train_of(a);
    a->name_id = kTrainTravellerId;
    tc->npc.hidden = 0;
    walk(tc, 1.0f, 0.1f, 0.2f);
}
void t8(Actor* a, PlayState* play) {
    // companion_ct put this form at x 100 facing 0x4000, which is along positive x, so the walk is
    // a sideways one to 140.
    if (a->world.pos.x >= 140.0f) train_set_process(train_of(a), play, 9);
}
void t9_init(Actor* a, PlayState*) {
    stop(train_of(a));
    a->world.pos.x = 140.0f;
}
void t9(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // The remaining walk goes along z, so the turn to 0 has to be complete before process 12
    // begins.
    if (!turn_to(tc, 0, 1536.0f)) return;
    tc->npc.anime[0].morph = 0.0f;
    train_set_process(tc, play, 12);
}
void t10_init(Actor* a, PlayState*) {
    // From here on this form carries the founder's name id, until traveller_dt restores its own.
    a->name_id = kTrainFounderId;
    train_of(a)->talk_delay = 40.0f;
}
void t10(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // This wait counts the full frame factor, so 40 lasts 40 units, unlike the halved count in
    // t_delay.
    tc->talk_delay -= math_frame_factor();
    if (tc->talk_delay <= 0.0f) train_set_process(tc, play, 11);
}
void t11_init(Actor* a, PlayState*) { tool_request(train_of(a), 2); }
void t11(Actor* a, PlayState* play) {
    if (anim_end(train_of(a))) train_set_process(train_of(a), play, 13);
}
void t12(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    // Two animations share this function, 59 in process 12 and 58 or 59 by the table's row, and
    // either frame number opens the door.
    if (at_frame(tc, 20) || at_frame(tc, 22)) trigger_prop(tc);
    if (!anim_end(tc)) return;
    // Process 12 starts the look at once; for process 13 it is left to t14, which starts it at z
    // 210.
    if (tc->state.process == 12) tc->look_flag = 1;
    train_set_process(tc, play, 14);
}
void t14(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    a->world.angle.y = a->shape_angle.y = 0;
    if (a->world.pos.z >= 210.0f) tc->look_flag = 1;
    if (a->world.pos.z < 290.0f) return;
    // Arrived: it stands at z 290 for the talk, as the founder does at the end of its walks.
    a->world.pos.z = 290.0f;
    stop(tc);
    train_set_process(tc, play, tc->with_slot ? 15 : 16);
}
void t15(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!talk_runs(tc)) {
        uint8_t* record = player_current();
        uint32_t flags = 0;
        // The record is a byte array, so the flag word is copied out and back with memcpy instead
        // of being read through a cast pointer.
        if (record != nullptr) std::memcpy(&flags, record + kPrFlagsWord, 4);
        const bool met = (flags & 4) != 0;
        if (record != nullptr && !met) {
            flags |= 4;
            std::memcpy(record + kPrFlagsWord, &flags, 4);
        }
        queue_traveller_talk(tc, met ? 13299 : 13298);
    } else if (!demo_is_talker_ready()) {
        special_talker_ready(a);
        train_set_process(tc, play, 17);
    }
}
void t16(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!talk_runs(tc)) {
        const uint8_t* record = player_current();
        if (record != nullptr) mMsg_set_insert_word(3, record, 8);
        // A random player of this town and one of the other town.
        const uint8_t* ours[4];
        const uint8_t* theirs[4];
        int32_t n_ours = 0, n_theirs = 0;
        for (int32_t p = 0; p < 4; p++)
            if (!player_id_is_empty(player_record(p))) ours[n_ours++] = player_record(p);
        for (const uint8_t* id : common_data.rt.station_players)
            if (!player_id_is_empty(id)) theirs[n_theirs++] = id;
        // The draw picks an index: with three players 0.7 gives 2.1 and so the third one. The
        // minimum keeps a draw of exactly 1 from reading past the last entry.
        if (n_ours > 0)
            mMsg_set_insert_word(0, ours[std::min(n_ours - 1, static_cast<int32_t>(random_float01() * n_ours))], 8);
        if (n_theirs > 0)
            mMsg_set_insert_word(4, theirs[std::min(n_theirs - 1, static_cast<int32_t>(random_float01() * n_theirs))],
                                 8);
        insert_town_name(1);
        mMsg_set_insert_word(2, common_data.rt.station_town, 8);
        queue_traveller_talk(tc, train_arrival_talk_message());
    } else if (!demo_is_talker_ready()) {
        special_talker_ready(a);
        train_set_process(tc, play, 17);
    }
}
void t17(Actor* a, PlayState* play) {
    if (waits()) train_set_process(train_of(a), play, 18);
}
// The countdown for the first passenger is set here but runs only from process 19 on, where
// companion_move starts calling train_partner_step.
void t18_init(Actor* a, PlayState*) { train_of(a)->partner_countdown = 3600.0f; }
void t18(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    place(tc, 100.0f, 280.0f, 0);
    if (!anim_end(tc)) return;
    mMsg_unlock_advance(window());
    // Only the way with a guest slot includes the design; the other one goes straight to waiting
    // for the end of the talk.
    train_set_process(tc, play, tc->with_slot ? 19 : 23);
}
void t19(Actor* a, PlayState* play) {
    if (board_and_continue() != 0) train_set_process(train_of(a), play, 20);
}
void t20_init(Actor*, PlayState*) { lock_and_hide(); }
void t20(Actor* a, PlayState* play) {
    if (mMsg_is_suspended(window())) train_set_process(train_of(a), play, 21);
}
void t21_init(Actor*, PlayState* play) { submenu_request_window(&play->submenu, kSubmenuDesignEditor, 0, 0); }
void t21(Actor* a, PlayState* play) {
    if (!play->submenu.menu_open) train_set_process(train_of(a), play, 22);
}
void t22_init(Actor*, PlayState*) {
    // The player's identity and the date are stored whenever the editor has closed, before t22
    // looks at whether something was drawn.
    TrainDesignRecord& train = train_design_record();
    if (const uint8_t* record = player_current()) std::memcpy(train.player, record, 20);
    // Dated as it is made: the design's commenter comes for seven days from now.
    train.date = game_clock().now;
    mMsg_resume_from_suspend(window());
}
void t22(Actor* a, PlayState* play) {
    train_companion* tc = train_of(a);
    if (!mMsg_is_not_hidden(window())) return;
    const auto& design = train_design_record().design;
    // companion_ct filled the design with 0xFF, so a single other byte shows that the player drew
    // something.
    const bool drawn = std::any_of(design, design + sizeof design, [](uint8_t b) { return b != 0xFF; });
    mMsg_unlock_advance(window());
    if (drawn) {
        // Picks one of three messages: a draw of 0.5 gives 1.5, cut to 1, hence 12770. The minimum
        // covers a draw of exactly 1.
        mMsg_set_next_message(window(), 12769 + std::min(2, static_cast<int32_t>(random_float01() * 3.0f)));
        train_set_process(tc, play, 23);
    } else {
        // An empty design is answered and sent back to process 19, from which the editor opens
        // again.
        mMsg_set_next_message(window(), 12826);
        train_set_process(tc, play, 19);
    }
    mMsg_request_advance(window());
}
void t23(Actor* a, PlayState* play) {
    if (!talk_runs(train_of(a))) train_set_process(train_of(a), play, 24);
}

// Process 14 walks down the car to z 290 at the founder's pace of its last walk (both ways into it,
// 12 and 13, start from a standstill) and stops there.
constexpr SpecialProc kTravellerInit[25] = {
    &t_delay_init, nullptr,   nullptr,   nullptr,   &t_delay_init, nullptr,      nullptr,      nullptr, &t8_init,
    &t9_init,      &t10_init, &t11_init, nullptr,   nullptr,       &walk15_init, nullptr,      nullptr, nullptr,
    &t18_init,     nullptr,   &t20_init, &t21_init, &t22_init,     nullptr,      &arrival_init};
// Processes 0 to 3 and 4 to 7 are the same four functions, the first run for the way with a guest
// slot and the second for the way without. They tell the runs apart by the process number.
constexpr SpecialProc kTravellerMain[25] = {
    &t_delay, &t_lock_next, &t_save, &t_after_save, &t_delay, &t_lock_next, &t_save, &t_after_save, &t8,
    &t9,      &t10,         &t11,    &t12,          &t12,     &t14,         &t15,    &t16,          &t17,
    &t18,     &t19,         &t20,    &t21,          &t22,     &t23,         nullptr};
constexpr SpecialAnimation kTravellerAnimation[25] = {
    {5, 0},  {5, 1}, {5, 1}, {5, 1}, {5, 0}, {5, 1},  {5, 1},  {5, 1},  {1, 0},  {1, 0},  {5, 0},  {60, 0}, {59, 0},
    {59, 0}, {1, 0}, {5, 1}, {5, 1}, {5, 1}, {55, 1}, {56, 1}, {56, 1}, {56, 1}, {56, 1}, {56, 0}, {56, 0}};
constexpr special_process_table kTravellerTable = {kTravellerInit, kTravellerMain, kTravellerAnimation, 25};

const special_process_table* table_of(const train_companion* tc) {
    if (is_traveller(tc)) return &kTravellerTable;
    return is_guide(tc) ? &kGuideTable : &kFounderTable;
}

// ---- Procedures ------------------------------------------------------------------------------

void look_step(train_companion* tc) {
    // Asked for on each move while the flag is 1. The point lies at x 100 and z 400, around which
    // the camera's own view is built.
    if (tc->look_flag != 1) return;
    const Vec3f at{100.0f, base(tc)->world.pos.y, 400.0f};
    if (npc_service_table* t = service_table_pointers().npc) t->set_target(base(tc), 2, 3, nullptr, &at);
}

void companion_move(Actor* actor, PlayState* play) {
    train_companion* tc = train_of(actor);
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    t->behaviour_begin(actor, play);
    if (talk_runs(tc)) {
        // The orders and the answer bits come before the process's main, because the main may
        // already change the message. The bits are only added, so they build up over the whole
        // ride.
        t->apply_demo_orders(actor);
        tc->answer_bits |= train_answer_bit(actor->profile_id, mMsg_current_message_no(window()));
    }
    if (tc->state.main != nullptr) tc->state.main(actor, play);
    if (is_traveller(tc) && tc->state.process >= 19) train_partner_step(tc, play, math_frame_factor());
    t->behaviour_end(actor, play);
    // The camera is stepped after behaviour_end so that it works with the position reached in this
    // move.
    train_camera_step(tc, play, math_frame_factor());
    look_step(tc);
    event_talk_player_wait(play);
}

const npc_ct_record kRecord = {&companion_move, &special_main_draw, 0, nullptr, nullptr, nullptr};

void companion_ct(Actor* actor, PlayState* play) {
    special_self_ct(actor, play, &kRecord);
    train_companion* tc = train_of(actor);
    tc->npc.hidden = 0;
    tc->npc.flags = 1023;
    tc->camera_countdown = 40.0f;
    tc->camera_mode = 0;
    // Equal to the first entry of kEyeHeight, so the camera starts at rest in its ordinary mode.
    tc->eye_height = 30.0f;
    tc->sway_index = 1;
    tc->npc.chat_cooldown = -1.0f; // never paired with a villager for a chat
    // Looked up once and kept for the whole ride; trigger_prop copes with a null result.
    tc->prop = m_actor_find_name(&play->actors, kTrainPropId, 5);
    startup_hold_player(play);
    if (is_traveller(tc)) {
        const NpcGuestSlot* slot = tc->npc.special_slot;
        // A slot that carries the founder's id counts as no slot, which chooses the start at
        // process 4.
        tc->with_slot = slot != nullptr && slot->name_id != kTrainFounderId ? 1 : 0;
        if (tc->with_slot) {
            place(tc, 100.0f, 48.0f, 0x4000);
            for (auto* routine : train_town_routines.traveller_events)
                if (routine != nullptr) routine();
            // The fill is what t22 later compares against to see whether the player drew anything.
            std::memset(train_design_record().design, 0xFF, sizeof train_design_record().design);
            train_design_record().palette = 15;
            train_set_process(tc, play, 0);
        } else {
            // This form starts at the far end of the car, turned toward smaller z and away from
            // the seats.
            place(tc, actor->world.pos.x, 130.0f, static_cast<int16_t>(0x8000));
            train_set_process(tc, play, 4);
        }
    } else {
        actor->world.pos.z = 130.0f;
        train_set_process(tc, play, 0);
    }
    sound_sub_music_start(141);
    // The founder's p10 later sets these three to the opposite values; the guide leaves them alone
    // at both ends.
    if (!is_guide(tc)) {
        sound_train_flag_set(0);
        sound_set_channel_switch_a(1);
        sound_set_channel_switch_b(1);
    }
}

void founder_dt(Actor* actor, PlayState* play) {
    // The town's name is typed during the ride, so the villagers are stamped with the town when
    // the founder goes.
    npc_stamp_town(common_data.save.villagers[0], kTownVillagers);
    special_profile_dt(actor, play);
}

void traveller_dt(Actor* actor, PlayState* play) {
    train_companion* tc = train_of(actor);
    // The talks and t10_init changed the name id; it is put back before the shared clean-up runs.
    actor->name_id = kTrainTravellerId;
    // Both directions of the link are cut, so the passenger keeps no pointer to an actor that is
    // going away.
    if (tc->partner != nullptr) {
        tc->partner->parent = nullptr;
        actor->child = nullptr;
        tc->partner = nullptr;
    }
    common_data.rt.entry_word = 23;
    sound_sub_music_stop(141);
    special_profile_dt(actor, play);
}

} // namespace

// The station's list is searched before this town's records, so a player found in both gets 12916.
// A missing record is treated like a player found in neither.
int32_t train_arrival_talk_message(void) {
    const uint8_t* record = player_current();
    if (record == nullptr) return 12918;
    for (const uint8_t* id : common_data.rt.station_players)
        if (!player_id_is_empty(id) && player_id_equal(id, record)) return 12916;
    for (int32_t p = 0; p < 4; p++)
        if (!player_id_is_empty(player_record(p)) && player_id_equal(player_record(p), record)) return 12917;
    return 12918;
}

void train_partner_step(train_companion* tc, PlayState* play, float f) {
    // The countdown waits while a passenger rides; its going lets the next one come.
    if (tc->partner != nullptr) return;
    tc->partner_countdown -= f;
    if (tc->partner_countdown > 0.0f) return;
    Actor* actor = npc_base(&tc->npc);
    npc_service_table* t = service_table_pointers().npc;
    if (t != nullptr) {
        t->make_npc(play, kTrainPartnerId, -1, 0xFFFF, tc->toggle, -1, -1, 0, 0);
        // The passenger is looked up by name after it is made, and the links are set only if it is
        // found.
        if (Actor* partner = m_actor_find_name(&play->actors, kTrainPartnerId, kPartVillagers)) {
            tc->partner = partner;
            partner->parent = actor;
            actor->child = partner;
            partner->world.pos.y = actor->world.pos.y;
        }
    }
    // Flipped at each attempt, so consecutive passengers are made with 0 and 1 in turn. The
    // countdown restarts even if none appeared, which spaces out the attempts.
    tc->toggle ^= 1;
    tc->partner_countdown = 10800.0f;
}

float train_sway_step(train_companion* tc, float f, float* c) {
    // Rounded and at least 1, so the phase moves on at any small frame factor. At a factor of 1 a
    // full turn of 65536 takes about 18 steps, and the cast to 16 bits wraps it round.
    const auto step = std::max(1, static_cast<int32_t>(f * 3616.0f + 0.5f));
    tc->phase = static_cast<int16_t>(tc->phase + step);
    if (c != nullptr) *c = angle_cos_f32(tc->phase);
    const float swing = angle_sin_f32(tc->phase) * tc->amplitude;
    // True once per turn, when the swing rises through zero. The amplitude changes just there,
    // where the swing is small, so the view does not jump.
    if (tc->previous_swing <= 0.0f && swing >= 0.0f) {
        if (--tc->sway_countdown < 0) {
            // Starting from index 1 the first kick selects index 0 with three damped swings: the
            // amplitudes run 0.3, 0.105, about 0.037 and 0.013. The next kick selects index 1 with
            // none, so another 0.3 follows directly.
            tc->sway_index = static_cast<int8_t>(tc->sway_index == 0 ? 1 : tc->sway_index - 1);
            tc->sway_countdown = kBumps[tc->sway_index];
            tc->amplitude = 0.3f;
        } else {
            tc->amplitude *= 0.35f;
        }
    }
    tc->previous_swing = swing;
    return swing;
}

void train_camera_step(train_companion* tc, PlayState* play, float f) {
    float c = 1.0f;
    const float swing = train_sway_step(tc, f, &c);
    if (tc->window_speed != 0)
        math_chase_angle(&tc->window_angle, tc->window_target, static_cast<int16_t>(tc->window_speed * f));
    const float w = angle_sin_f32(tc->window_angle);
    // With the window angle at 0 the view centres on x 100 and y 80. At a quarter turn the sine is
    // 1 and the view moves to x 120 and y 75.
    const Vec3f look{w * 20.0f + c * 0.1f + 100.0f, swing - w * 5.0f + 80.0f, 400.0f};
    const int32_t mode = tc->camera_mode == 1 ? 1 : 0;
    // Lowering the eye from 30 to 20 goes at 1.25 per unit and takes 8 units; raising it again
    // goes at 0.25 and takes 40.
    math_chase_f32(&tc->eye_height, kEyeHeight[mode], kEyeSpeed[mode] * 0.5f * f);
    const Actor* a = npc_base(&tc->npc);
    // The base is the companion's eye height in talk mode and its ground height otherwise. It is
    // chased rather than set, so a change of mode does not make the camera leap.
    math_chase_f32(&tc->eye_ground, mode == 1 ? a->eye.pos.y : a->world.pos.y, 0.5f * f);
    Vec3f eye;
    if (tc->camera_done) {
        eye = {a->eye.pos.x + c * 0.1f, tc->eye_ground + tc->eye_height + swing, a->eye.pos.z};
    } else if (demo_is_running(8, const_cast<Actor*>(a))) {
        // The count falls only while the talk runs. At 20 left the curve is read at 0.5, halfway
        // through the blend from the fixed spot (90, 80, 280).
        tc->camera_countdown -= f;
        if (tc->camera_countdown <= 0.0f) tc->camera_done = 1;
        const float t =
            keyframe_hermite(std::min(1.0f, (40.0f - tc->camera_countdown) / 40.0f), 1.0f, 0.0f, 1.0f, 3.2f, 0.0f);
        // With t at 1 this gives the same point as the branch above, so the change to camera_done
        // is not visible.
        eye = {90.0f + (a->eye.pos.x - 90.0f) * t + c * 0.1f,
               80.0f + (tc->eye_ground + tc->eye_height - 80.0f) * t + swing, 280.0f + (a->eye.pos.z - 280.0f) * t};
    } else {
        eye = {90.0f + c * 0.1f, 80.0f + swing, 280.0f};
    }
    camera_set_request_priority(play, 0);
    camera_request_kind6(play, &eye, &look, 40.0f, 0, 60.0f, 800.0f, 5);
}

// Without bit 0 the answers do not count and the result is a random number from 0 to 7. With it,
// bits 1 to 3 give the column: 13 shifted right is 6, so column 6 of the row for first_looks.
uint8_t train_looks(int32_t first_looks, int32_t answer_bits) {
    if (answer_bits & 1) return kLooks[first_looks == 1 ? 1 : 0][(answer_bits >> 1) & 7];
    return static_cast<uint8_t>(std::min(7, static_cast<int32_t>(random_float01() * 8.0f)));
}

// Each of these messages marks a branch the talk has passed through. Two of them count for every
// form and the rest depend on the profile; other messages give 0 and add nothing.
int32_t train_answer_bit(int16_t profile, int32_t message) {
    if (message == 10953) return 8;
    if (message == 10963) return 1;
    if (profile == kTrainGuideProfile) {
        if (message == 10971) return 4;
        if (message == 10973) return 2;
        return 0;
    }
    if (message == 10957) return 4;
    if (message == 10959) return 2;
    return 0;
}

// A number outside the table is ignored and the current process goes on. The new main is first
// called on the next move, but the init runs at once.
void train_set_process(train_companion* tc, PlayState* play, int32_t n) {
    const special_process_table* table = table_of(tc);
    if (n < 0 || n >= table->count) return;
    // Stored before the init is called, since inits such as hide_init work out resume from it.
    tc->state.process = n;
    tc->state.main = table->main[n];
    SpecialAnimation anim = table->animation[n];
    // The founder's processes 4, 7 and 8 (its menu steps) keep the menu pose unless they resume 5 or 6.
    if (is_founder(tc) && (n == 4 || n == 7 || n == 8) && tc->resume != 5 && tc->resume != 6) anim = {56, 1};
    if (npc_service_table* t = service_table_pointers().npc)
        t->set_animation(npc_base(&tc->npc), anim.index, anim.mode);
    if (table->init[n] != nullptr) table->init[n](npc_base(&tc->npc), play);
}

void train_arrival(train_companion* tc, PlayState* play) {
    if (play->doors != nullptr && play->door_count > 0) {
        // A copy is changed, so the scene's own exit keeps its transition.
        SceneExit door = play->doors[0];
        door.transition = 3;
        scene_request_change(play, &door, 1);
    }
    common_data.rt.scene_entry_kind = 4;
    // The traveller only visits or comes home, so the looks and the town's set-up below do not
    // apply.
    if (is_traveller(tc)) {
        common_data.rt.arrival = 1;
        bgm_start_kind1(16834);
        sound_set_scene_mode(18);
        common_data.rt.entry_word = 23;
        return;
    }
    uint8_t* record = player_current();
    const TrainTownRoutines& r = train_town_routines;
    if (!is_guide(tc)) {
        // The name typed on the train is the town's: the player's record and the island take it.
        if (record != nullptr) {
            const uint16_t none = 0xFFFF;
            std::memcpy(record + kPrPendingLetter, &none, 2);
            mLd_copy_town_name(record + kPrTownName, common_data.save.town.name);
        }
        island_owner_from_town(common_data.save.island);
        // One reading of the clock serves the save time, the last day played and the drawn values,
        // so they cannot fall on different dates.
        RtcDateTime now;
        rtc_now(&now);
        common_data.save.header.save_time = now;
        common_data.save.last_played = {now.year, now.month, now.day};
        for (auto* routine : r.first_day)
            if (routine != nullptr) routine();
        uint8_t values[4];
        values[0] = now.month;
        values[1] = static_cast<uint8_t>(random_float01() * 6.0f);
        // Two periods a month: 20 July gives 7 x 2 + 1 = 15, and 10 July gives 14.
        values[2] = static_cast<uint8_t>(now.month * 2 + (now.day > 15 ? 1 : 0));
        values[3] = static_cast<uint8_t>(random_float01() * 6.0f);
        // The fifth value, 1-30 raised by one from 4 on, is the town's July day.
        const int32_t day = 1 + random_below(30);
        // A draw of 3 stays 3, 4 becomes 5 and 30 becomes 31, so the fourth is left out.
        calendar_set_town_july_day(static_cast<uint8_t>(day < 4 ? day : day + 1));
        if (r.first_day_values != nullptr) r.first_day_values(values);
        for (auto* routine : r.further)
            if (routine != nullptr) routine();
        calendar_mark_today();
    } else if (r.guide_before != nullptr) {
        r.guide_before();
    }
    // Uses the first looks stored during the talk together with the bits companion_move gathered,
    // so it has to come after the ride's questions. Founder and guide both pass here.
    if (record != nullptr) record[kPrFace] = train_looks(record[kPrSex], tc->answer_bits);
    if (is_guide(tc)) {
        for (auto* routine : r.guide_after)
            if (routine != nullptr) routine();
    }
    common_data.rt.arrival = 1;
    if (!is_guide(tc)) room_lights_init(1);
    bgm_start_kind1(16834);
    sound_set_scene_mode(18);
}

// All three profiles share companion_ct, which tells the forms apart by profile id. Apart from the
// ids they differ in their destructor.
const ActorProfile train_founder_profile = {kTrainFounderProfile,
                                            kPartVillagers,
                                            0x30,
                                            static_cast<int16_t>(kTrainFounderId),
                                            3,
                                            sizeof(train_companion),
                                            &companion_ct,
                                            &founder_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_profile_save};
const ActorProfile train_guide_profile = {kTrainGuideProfile,
                                          kPartVillagers,
                                          0x30,
                                          static_cast<int16_t>(kTrainGuideId),
                                          3,
                                          sizeof(train_companion),
                                          &companion_ct,
                                          &special_profile_dt,
                                          &special_profile_move,
                                          &special_draw_nothing,
                                          &special_profile_save};

const ActorProfile train_traveller_profile = {kTrainTravellerProfile,
                                              kPartVillagers,
                                              0x30,
                                              static_cast<int16_t>(kTrainTravellerId),
                                              3,
                                              sizeof(train_companion),
                                              &companion_ct,
                                              &traveller_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_profile_save};

void install_train_companions(void) {
    train_town_routines = train_town_routines_program_table();
    m_actor_register_profile(kTrainTravellerProfile, &train_traveller_profile);
    m_actor_register_profile(kTrainFounderProfile, &train_founder_profile);
    m_actor_register_profile(kTrainGuideProfile, &train_guide_profile);
}
