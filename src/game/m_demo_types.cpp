// The demo types: accept, set-up, start and run procedures; the talk, door and scene-exit demos;
// the camera switch.
#include "game/m_demo.h"

#include "game/camera.h"
#include "game/module_entry_points.h"
#include "game/m_demo_player.h"
#include "game/m_actor.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include <cstring>

namespace {

// The player library judges whether a request of the type may start now.
template <int32_t Type>
int32_t accept() {
    // One instance per type gives the table a function without parameters that still knows its
    // type number.
    return demo_player_lib_can_request_for(play_running, Type);
}

int32_t done() { return 1; }
int32_t never() { return 0; }

// Runs once running is filled and before the start callback. It resets each talk word, so nothing
// carries over from the last talk and the callback need set only what differs.
void talk_setup(int32_t turn, int32_t voiced, int32_t joins, int32_t camera, bool player_ready) {
    demo_record.params.message = 0;
    demo_record.params.end_item = 0;
    demo_record.params.end_mode = 0;
    demo_record.params.p3.sounds = 1;
    demo_record.window_colour = kDemoTalkColour;
    demo_record.talk_player = demo_player_actor();
    demo_record.talk_partner = demo_record.running.actor;
    demo_record.params.p2.turn = turn;
    demo_record.params.p4.voiced = voiced;
    demo_record.params.player_joins = joins;
    demo_record.camera_mode = camera;
    // Types 9 and 10 begin with the player ready; types 7 and 8 wait for demo_set_player_ready.
    // The talker's signal is cleared for every talk and must come anew.
    demo_record.player_ready = player_ready ? 1 : 0;
    demo_record.talker_ready = 0;
}
int32_t setup_7() {
    talk_setup(1, 1, 1, 3, false);
    return 1;
}
int32_t setup_8() {
    talk_setup(0, 1, 1, 3, false);
    return 1;
}
int32_t setup_9() {
    talk_setup(0, 0, 0, 1, true);
    return 1;
}
int32_t setup_10() {
    talk_setup(0, 1, 0, 12, true);
    return 1;
}

// Defaults for a start callback that does not call demo_set_door_params.
int32_t setup_door() {
    demo_record.params.message = 0;
    demo_record.params.p2.distance = 100.0f;
    demo_record.params.p3.direction = 4;
    demo_record.camera_mode = 1;
    return 1;
}

// Factors for z first, then x, with the facing for that side. The facing falls by 0x2000 per
// index, wrapping at 65536. Diagonal factors are not unit length: index 3 moves 1.414 times the
// offset on both axes.
struct DoorDirection {
    float z, x;
    uint16_t facing;
};
constexpr float kRoot2 = 1.4142135f;
constexpr DoorDirection kDoorDirections[8] = {
    {-1.0f, 0.0f, 0x0000}, {-kRoot2, kRoot2, 0xE000}, {0.0f, 1.0f, 0xC000},  {kRoot2, kRoot2, 0xA000},
    {1.0f, 0.0f, 0x8000},  {kRoot2, -kRoot2, 0x6000}, {0.0f, -1.0f, 0x4000}, {-kRoot2, -kRoot2, 0x2000},
};

// Returns 0 until the player is in action 16 with this actor as its door. Each pass before that
// asks again, so a request that did not take is repeated on the next frame. With either actor null
// it just waits.
int32_t door_start() {
    Actor* actor = demo_record.running.actor;
    Actor* player = demo_player_actor();
    if (actor == nullptr || player == nullptr) return 0;
    if (player_lib_action(play_running) == 16 && demo_player_get_door_actor(play_running) == actor) return 1;
    // The mask keeps the index inside the table: 9 uses entry 1 and -1 uses entry 7.
    const DoorDirection& dir = kDoorDirections[demo_record.params.p3.direction & 7];
    // The default distance of 100 gives an offset of 70, so direction 4 puts the point at the
    // actor's z + 70 and direction 2 at x + 70.
    const float offset = demo_record.params.p2.distance * 0.5f + 20.0f;
    const Vec3f point{actor->world.pos.x + dir.x * offset, actor->world.pos.y, actor->world.pos.z + dir.z * offset};
    player->flags |= kActorDemoFlag;
    actor->flags |= kActorDemoFlag;
    // Types 3 and 6 share this step and differ only in the priority, 7 or 19. The message word
    // serves as the kind argument.
    if (demo_record.running.type == 3)
        demo_player_lib_request_enter_door(play_running, &point, dir.facing, demo_record.params.message, actor);
    else
        demo_player_lib_request_enter_door_19(play_running, &point, dir.facing, demo_record.params.message, actor);
    demo_player_lib_in_or_requested_16(play_running);
    return 0;
}

// Scene exits.
void exit_setup_common() {
    const EventSceneExit& exit = common_data.rt.events.scene_exit;
    // From here the demo works on its own copy, so later changes to the shared exit bytes do not
    // alter the scene change it requests.
    std::memcpy(demo_record.params.exit, exit.exit, sizeof demo_record.params.exit);
    demo_record.params.p2.colour = kDemoTalkColour;
    demo_record.camera_mode = 6;
    demo_record.params.p3.start_delay = 0.0f;
    // Counted down by msg_frame_factor on each step: a factor of 1 takes 30 steps, a factor of 2
    // takes 15.
    demo_record.params.p4.end_delay = 30.0f;
}
int32_t setup_13() {
    exit_setup_common();
    // Event type 15 has index 3, so the message is 5958 when state is 1 and 6044 otherwise. An
    // unlisted event gives -1 and so message 0, which start_13 does not open.
    const int32_t index = demo_exit_message_index(common_data.rt.events.scene_exit.event_type);
    if (index < 0)
        demo_record.params.message = 0;
    else
        demo_record.params.message = (common_data.rt.events.scene_exit.state == 1 ? 5955 : 6041) + index;
    return 1;
}
int32_t setup_14() {
    exit_setup_common();
    demo_record.params.message = 0;
    // This copy makes the exit resumable: demo_move compares its type with the running one to see
    // whether a talk has taken over.
    demo_record.saved = demo_record.running;
    return 1;
}

float frame_step() { return msg_frame_factor(); }

int32_t start_13() {
    if (demo_record.params.p3.start_delay > 0.0f) {
        demo_record.params.p3.start_delay -= frame_step();
        return 0;
    }
    if (demo_record.params.message != 0)
        mMsg_request_open(mMsg_get_window(), nullptr, 0,
                          reinterpret_cast<const uint8_t*>(&demo_record.params.p2.colour), demo_record.params.message,
                          5);
    // Must not change earlier, because setup_13 reads the old state to choose its message.
    common_data.rt.events.scene_exit.state = 2;
    return 1;
}
int32_t start_14() {
    common_data.rt.events.scene_exit.state = 2;
    return 1;
}

// The scene change out of the event scene, back to the return record's place.
bool request_exit_scene() {
    SceneExit exit{};
    // Copied byte by byte because the source is a plain byte array without the alignment of
    // SceneExit, which must not be larger than those 20 bytes.
    std::memcpy(&exit, demo_record.params.exit, sizeof exit);
    // A refusal returns before any of the side effects below, so the run procedures can simply try
    // again on the next frame.
    if (play_running == nullptr || scene_request_change(play_running, &exit, 1) != 1) return false;
    player_lib_mark_event_scene_left();
    // Byte 16 of the copied record picks the transition type, which both the play state and the
    // common data receive.
    const uint8_t wipe = demo_record.params.exit[16];
    play_running->transition_request = 11;
    play_running->transition_type = wipe;
    common_data.rt.next_transition = wipe;
    bgm_scene_change();
    bgm_play_mode_end();
    return true;
}

int32_t run_13() {
    // The delay shrinks only while the window is closed, so the wait begins after the message.
    // Once it is used up, a refused scene change is retried on each call.
    if (mMsg_is_closed(mMsg_get_window())) demo_record.params.p4.end_delay -= frame_step();
    return demo_record.params.p4.end_delay <= 0.0f && request_exit_scene() ? 1 : 0;
}
int32_t run_14() {
    if (common_data.rt.events.scene_exit.ready != 1) return 0;
    if (!request_exit_scene()) return 0;
    // If saved stayed set, demo_move would take the end of a later demo for the end of an
    // interrupting talk and bring this exit back.
    demo_record.saved = demo_request{};
    return 1;
}

} // namespace

// Repeated until it returns 1. It waits for the player's hold, then for both ready signals, then
// for a window that is not still opening. The flags and the weight are untouched until then, so an
// early return leaves nothing to undo.
int32_t demo_talk_start_step(void) {
    Actor* talker = demo_record.running.actor;
    if (demo_record.params.player_joins == 0) {
        demo_record.player_ready = 1;
    } else if (player_lib_action(play_running) != 65) {
        if (!demo_player_lib_request_talk_hold(play_running, talker, demo_record.params.p2.turn)) return 0;
    }
    if (!demo_record.player_ready || !demo_record.talker_ready) return 0;
    demo_board_clear();
    message_window* window = mMsg_get_window();
    if (window->state == kMsgOpening) return 0;
    if (Actor* player = demo_player_actor()) player->flags |= kActorDemoFlag;
    if (talker != nullptr) {
        talker->flags |= kActorDemoFlag;
        // The old weight must be saved before 255 replaces it. No return of 0 follows, so this
        // runs once per talk and 255 is not saved over the original. weight_held tells whichever
        // step ends the talk that a restore is due.
        demo_record.saved_byte = talker->collision.weight;
        talker->collision.weight = 255;
        demo_record.weight_held = 1;
    }
    mMsg_request_open(window, talker, demo_record.params.p4.voiced,
                      reinterpret_cast<const uint8_t*>(&demo_record.window_colour), demo_record.params.message, 5);
    // Types 7 and 8 set camera mode 3 and so get 0x8014, unless the mode was changed before this
    // point.
    if (demo_record.params.p3.sounds) sound_system_se_start(demo_record.camera_mode == 3 ? 0x8014 : 0x8004);
    const int32_t m = demo_record.params.message;
    // The shift drops the low 12 bits: an id of 0x5001 gives 5 and skips the music call.
    if ((field_current_id() >> 12) != 5 && m != 2013 && m != 2014 && m != 2377 && m != 2405) bgm_talk_start();
    return 1;
}

int32_t demo_talk_run_step(void) {
    if (!mMsg_is_closed(mMsg_get_window())) return 0;
    // Only a player who joined was asked to hold, so only then is the after-talk request made.
    if (demo_record.params.player_joins)
        demo_player_lib_request_after_talk(play_running, demo_record.params.end_mode, demo_record.params.end_item);
    if (demo_record.weight_held && demo_record.running.actor != nullptr)
        demo_record.running.actor->collision.weight = demo_record.saved_byte;
    // Cleared so that finish_demo does not write the weight a second time.
    demo_record.weight_held = 0;
    demo_store_talk_stamp();
    if ((field_current_id() >> 12) != 5) bgm_talk_end();
    return 1;
}

void demo_store_talk_stamp(void) {
    // 0 is a valid mark; only a negative one means none. The stamp receives the bytes of the clock
    // value and then the mark, so it needs room for sizeof now plus one.
    if (demo_record.talk_mark < 0) return;
    if (uint8_t* stamp = player_talk_stamp(common_data.rt.player_record)) {
        const RtcDateTime& now = game_clock().now;
        std::memcpy(stamp, &now, sizeof now);
        stamp[sizeof now] = static_cast<uint8_t>(demo_record.talk_mark);
    }
    // Cleared even when the player record gives no stamp, so the mark does not pass to the next
    // talk.
    demo_record.talk_mark = -1;
}

// Gives 0 to 15, which setup_13 adds to 5955 or 6041, or -1 for an event without a message. Some
// events share an index, as 1 and 16 do.
int32_t demo_exit_message_index(int32_t event_type) {
    switch (event_type) {
    case 32: return 0;
    case 20: return 1;
    case 13: return 2;
    case 15: return 3;
    case 12: return 4;
    case 14: return 5;
    case 35: return 6;
    case 43: return 7;
    case 37: return 8;
    case 64: return 9;
    case 1:
    case 16: return 10;
    case 29:
    case 54: return 11;
    case 49: return 12;
    case 61: return 13;
    case 7: return 14;
    case 56: return 15;
    default: return -1;
    }
}

void demo_exit_colour_callback(Actor*, PlayState*) {
    const uint8_t colour[4] = {0xAF, 0xFF, 0xFF, 0xFF};
    uint32_t value = 0;
    // Copying the bytes keeps red first in memory on either byte order. As a start callback this
    // runs after the exit set-up and so replaces its default colour.
    std::memcpy(&value, colour, 4);
    demo_set_talk_window_colour(&value);
}

// Requests nothing when the mode is already active. A result of 1 does not prove that a request
// was made: an unlisted mode, or a case whose actor does not fit, gives 1 too.
int32_t demo_set_camera_for_type(int32_t mode) {
    PlayState* p = play_running;
    if (p == nullptr || p->camera.mode == mode) return 0;
    Actor* player = demo_player_actor();
    Actor* actor = demo_record.running.actor;
    switch (mode) {
    case 1: camera_request_mode(p, 0, 5); break;
    case 3: camera_request_look_actor(p, player, actor, 6); break;
    case 5: camera_request_kind5(p, 0, 6); break;
    case 6: {
        if (player == nullptr) break;
        Vec3f point = player->world.pos;
        // Types 10 and 14 look at a fixed spot in the block of kind 4, and type 13 at the player's
        // position. When no such block or origin is found, the camera is left alone.
        if (demo_record.running.type == 10 || demo_record.running.type == 14) {
            int32_t column = 0, row = 0;
            float x = 0.0f, z = 0.0f;
            if (!field_find_block_of_kind(&column, &row, 4) || !field_block_origin(&x, &z, column, row)) break;
            point.x = x + 320.0f;
            point.z = z + 400.0f;
        } else if (demo_record.running.type != 13) {
            break;
        }
        const RotAngles angles = p->camera.angles;
        camera_request_focus_point(p, &point, &angles, p->camera.distance, 0, 0, 6);
        break;
    }
    case 7: camera_request_kind7(p, player, demo_record.running.type != 11 ? 1 : 0, 6); break;
    case 8:
        if (actor != nullptr && actor->profile_id == 46) {
            const Vec3f point{actor->world.pos.x - 45.0f, actor->world.pos.y, actor->world.pos.z - 105.0f};
            RotAngles angles = p->camera.angles;
            // The casts wrap the sums back into 16-bit angles; 1000 units are about 5.5 degrees.
            angles.x = static_cast<int16_t>(angles.x - 1000);
            angles.y = static_cast<int16_t>(angles.y + 2000);
            camera_request_focus_actor(p, &point, &angles, p->camera.distance * 0.8f, 20, 6);
        }
        break;
    case 9:
        if (actor != nullptr && actor->profile_id == 121) camera_request_kind9_side(p, player, actor, 6);
        break;
    case 12: {
        // These copies become the far end of the curve, which starts from the camera's present
        // center and eye.
        Vec3f center = p->camera.center, eye = p->camera.eye;
        center.x -= 80.0f;
        center.z -= 20.0f;
        eye.x -= 80.0f;
        // The curve is run as mode 12, which turns to the landmark at its end marker.
        if (camera_request_curve(p, &p->camera.center, &p->camera.eye, &center, &eye, 0.6f, 0.3f, 0, 14.0f, 7))
            p->camera.requested_mode = 12;
        break;
    }
    default: return 1;
    }
    return 1;
}

// The tables are indexed by demo type. Slot 17 is null, but demo_pick_request lets only 0 to 16
// through, so demo_step calls its entries without a null test.
const DemoTypeProc demo_accept_procs[18] = {accept<0>,  accept<1>,  accept<2>,  accept<3>,  accept<4>,  accept<5>,
                                            accept<6>,  accept<7>,  accept<8>,  accept<9>,  accept<10>, accept<11>,
                                            accept<12>, accept<13>, accept<14>, accept<15>, accept<16>, nullptr};
// A null entry means no set-up: params and camera_mode then keep what the previous demo left
// there.
const DemoTypeProc demo_setup_procs[18] = {nullptr,    nullptr,  nullptr,  setup_door, nullptr,  nullptr,
                                           setup_door, setup_7,  setup_8,  setup_9,    setup_10, nullptr,
                                           nullptr,    setup_13, setup_14, nullptr,    nullptr,  nullptr};
const DemoTypeProc demo_start_procs[18] = {done,
                                           done,
                                           done,
                                           door_start,
                                           done,
                                           done,
                                           door_start,
                                           demo_talk_start_step,
                                           demo_talk_start_step,
                                           demo_talk_start_step,
                                           demo_talk_start_step,
                                           done,
                                           done,
                                           start_13,
                                           start_14,
                                           done,
                                           done,
                                           nullptr};
// Only the talks and the two scene exits end themselves; the other types, doors included, run
// until demo_end_for or a reset.
const DemoTypeProc demo_run_procs[18] = {never,
                                         never,
                                         never,
                                         never,
                                         never,
                                         never,
                                         never,
                                         demo_talk_run_step,
                                         demo_talk_run_step,
                                         demo_talk_run_step,
                                         demo_talk_run_step,
                                         never,
                                         never,
                                         run_13,
                                         run_14,
                                         never,
                                         never,
                                         nullptr};
