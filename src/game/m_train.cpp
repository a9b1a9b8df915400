// The train control of the play state.
#include "game/m_train.h"

#include "actor/structure/ac_train.h"

#include "game/common_block.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include "static/gamemath/gamemath.h"

#include <cmath>

TrainRecord train_record;
// Set while the engine and car still have to be made or moved into place; train_place_actors
// clears it once both exist.
uint8_t train_spawn_pending;
// Seconds since midnight, one entry an hour at 19 minutes past. The last, 87540, is 00:19 of the
// next day, so a search late in the evening still finds an entry.
const uint32_t train_schedule[25] = {1140,  4740,  8340,  11940, 15540, 19140, 22740, 26340, 29940,
                                     33540, 37140, 40740, 44340, 47940, 51540, 55140, 58740, 62340,
                                     65940, 69540, 73140, 76740, 80340, 83940, 87540};

namespace {

constexpr float kTrainY = 180.0f, kTrainZ = 740.0f, kCarGap = 250.0f;
constexpr int kActorListTrain = 1;
float g_step_accumulator;

uint32_t now_seconds(void) {
    const RtcDateTime& now = game_clock().now;
    return now.hour * 3600u + now.min * 60u + now.sec;
}

void place(float x) {
    train_record.pos = {x, kTrainY, kTrainZ};
    train_spawn_pending = 1;
}

// The stores shared by the set-ups (y 180 and z 740 with the position; the engine and car to make).
void setup(uint8_t phase, float speed, float x, uint8_t hold) {
    TrainRecord& t = train_record;
    t.phase = phase;
    t.speed = speed;
    // Equal values mean no pending change. With both at 1 the train waits in phase 5 until
    // hold_wanted is changed.
    t.hold = t.hold_wanted = hold;
    place(x);
}

// Stops at 0 instead of wrapping the byte: 3 less 5 steps gives 0.
void countdown(uint8_t& timer, int32_t n) { timer = n < timer ? static_cast<uint8_t>(timer - n) : 0; }

void sound_update(PlayState* play, float speed, const Vec3f& pos) {
    Vec3f point{0.0f, 0.0f, 0.0f};
    // Indoors the train is heard from the door of the building the player entered: the spot of the
    // return exit that the building's structure left.
    if (common_data.rt.place_kind != 0)
        point = {static_cast<float>(scene_return_record.x), static_cast<float>(scene_return_record.y),
                 static_cast<float>(scene_return_record.z)};
    else if (const Actor* player = player_lib_get_actor(play))
        point = player->world.pos;
    point.y += 240.0f;
    point.z += 77.0f;
    const float dx = pos.x - point.x, dy = pos.y - point.y, dz = pos.z - point.z;
    // The car trails the engine by the same gap that train_place_actors uses, so its sound comes
    // from where it stands.
    const float cx = dx - kCarGap;
    const uint16_t engine_angle = angle_atan2_s16(dz, dx);
    const uint16_t car_angle = angle_atan2_s16(dz, cx);
    const float engine_distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float car_distance = std::sqrt(cx * cx + dy * dy + dz * dz);
    sound_train_level(speed, &train_record.request, engine_distance, engine_angle, &train_record.car_sound_byte,
                      car_distance, car_angle);
}

void sound_event(int32_t a) {
    // train_step clears the signal at its start, so it lasts for one step.
    if (a == 1) train_record.signal = 1;
    sound_train_mode(a);
}

// The engine or car at x: moved onto the ground when it exists, else made; null when it cannot.
Actor* place_structure(PlayState* play, uint16_t name, float x) {
    // Reusing an existing actor avoids a second engine or car when placement is repeated.
    if (Actor* actor = m_actor_find_name(&play->actors, name, kActorListTrain)) {
        const Vec3f at{x, 0.0f, kTrainZ};
        actor->world.pos = {x, m_collision_bg_ground_height_flat(&at, 0.0f), kTrainZ};
        return actor;
    }
    return service_table_pointers().structure->make_structure(play, name, -1, x, kTrainZ);
}

} // namespace

// Gives a time 250 seconds before the next schedule entry: at 12:00:00 the entry is 44340 and the
// result 44090, or 12:14:50. It also records the day, which train_move needs to notice midnight.
uint32_t train_next_arrival(void) {
    const uint32_t now = now_seconds();
    train_record.day = game_clock().now.day;
    for (const uint32_t entry : train_schedule)
        if (entry >= now) return entry - 250;
    return train_schedule[24] - 250;
}

int32_t train_time_reached(void) { return now_seconds() >= train_record.time ? 1 : 0; }

// True in the player's block row, in the same column or one to either side.
int32_t train_near_player_block(PlayState* play, const Vec3f* position) {
    int32_t column = 0, row = 0;
    field_pos_to_block(&column, &row, position);
    const int32_t dc = column - play->player_block_x;
    return dc >= -1 && dc <= 1 && row == play->player_block_z ? 1 : 0;
}

void train_setup_scheduled(void) { setup(1, 0.0f, 320.0f, 0); }

void train_setup_called(void) { setup(2, 0.0f, 1904.0f, 1); }

void train_setup_player_arrival(void) {
    setup(2, 2.0f, 2037.0f, 0);
    train_record.day = game_clock().now.day;
    // Phase 4 later adds 310, so the train becomes due to leave 20 seconds after this call.
    train_record.time = now_seconds() - 290;
}

void train_setup_demo(void) {
    TrainRecord& t = train_record;
    t.phase = 5;
    t.hold = t.hold_wanted = 1;
    t.standing = 1;
    place(2367.0f);
}

// Turns requests and the clock into a set-up. The result is the sound event handed to train_move:
// 1 for a called or scheduled train, 0 for the player's arrival and -1 for none.
int32_t train_request_step(PlayState* play) {
    TrainRecord& t = train_record;
    if (event_get_demo_play_no() == 1) {
        if (t.phase == 0) train_setup_demo();
        return -1;
    }
    if (t.request == 2) {
        // A train still approaching or standing is held for the passenger instead of being
        // replaced.
        if (t.phase >= 1 && t.phase <= 5) {
            t.request = 0;
            t.hold = t.hold_wanted = 1;
            return -1;
        }
        if (t.phase == 0 || !train_near_player_block(play, &t.pos)) {
            // The request stays at 2 here; on the next call the new train is in phase 2, and the
            // branch above clears it.
            train_setup_called();
            return 1;
        }
        // A departing train near the player is left alone, and the request waits until it is gone
        // or out of range.
        return -1;
    }
    if (t.request == 3) {
        t.request = 0;
        train_setup_player_arrival();
        return 0;
    }
    if (t.request == 4 || t.phase != 0 || event_cur_player_flag_a_c_d() || !train_time_reached()) return -1;
    train_setup_scheduled();
    return 1;
}

// Advances the phases: 1 runs in, 2 and 3 brake, 4 settles, 5 stands, 6 prepares to leave, 7 and 8
// pull away, and 0 is no train. The work is done on local copies stored back at the end, and a
// phase may replace the incoming sound event with its own.
void train_move(PlayState* play, int32_t a) {
    TrainRecord& t = train_record;
    const int32_t n = graph_frame_steps(&play->state, &g_step_accumulator);
    const float f = static_cast<float>(play->state.graph->frame_factor);
    float speed = t.speed;
    Vec3f pos = t.pos;
    uint8_t standing = t.standing, phase = t.phase, timer = t.timer;
    uint32_t time = t.time;
    const uint8_t today = game_clock().now.day;
    if (today != t.day) {
        t.day = today;
        // Times chosen late in the evening lie past midnight. 87290 becomes 890, or 00:14:50, once
        // the day changes.
        if (time >= 86400) time -= 86400;
    }
    bool move = phase != 0;
    switch (phase) {
    case 1: {
        speed = 6.0f;
        int32_t column = 0, row = 0;
        field_pos_to_block(&column, &row, &pos);
        if (column >= 2) phase = 2;
        break;
    }
    case 2:
        math_chase_f32(&speed, 2.0f, 0.01f * f);
        if (pos.x > 2165.0f) {
            speed = 2.0f;
            phase = 3;
        }
        break;
    case 3:
        math_chase_f32(&speed, 0.0f, 0.005f * f);
        // The chase ends in a very small speed, so it is set to exactly 0 before the train counts
        // as standing.
        if (std::fabs(speed) < 0.008f) {
            speed = 0.0f;
            standing = 1;
            timer = 48;
            a = 2;
            phase = 4;
        }
        break;
    case 4:
        if (timer == 0) {
            // Turns the arrival time into the departure time. A scheduled train had its entry less
            // 250, so it leaves 60 seconds after the entry: 44090 becomes 44400, or 12:20:00.
            time += 310;
            phase = 5;
        } else {
            countdown(timer, n);
        }
        break;
    case 5:
        // Three things end the stop: a changed hold, the departure time when nothing holds the
        // train, or standing having been cleared from outside this function.
        if (t.hold != t.hold_wanted) {
            t.hold = t.hold_wanted;
            standing = 0;
            timer = 84;
            phase = 6;
        } else if (t.hold == 0 && train_time_reached()) {
            standing = 0;
            timer = 84;
            phase = 6;
        } else if (standing != 1) {
            standing = 0;
            timer = 84;
            phase = 6;
        }
        break;
    case 6:
        if (timer == 0) {
            timer = 180;
            a = 3;
            phase = 7;
        } else {
            countdown(timer, n);
        }
        break;
    case 7:
        math_chase_f32(&speed, 2.0f, 0.00345f * f);
        if (timer == 0)
            phase = 8;
        else
            countdown(timer, n);
        break;
    case 8:
        math_chase_f32(&speed, 6.0f, 0.00345f * f);
        if (pos.x > 4400.0f) {
            // Past the end of the run the next arrival is set at once and the pending placement
            // dropped; move is cleared so that no position or sound update follows.
            time = train_next_arrival();
            train_spawn_pending = 0;
            a = 4;
            phase = 0;
            move = false;
        }
        break;
    default: break;
    }
    if (move) {
        // If the engine actor has disappeared while the train still runs, placement is requested
        // again.
        if (m_actor_find_name(&play->actors, kTrainEngineName, kActorListTrain) == nullptr && train_spawn_pending == 0)
            train_spawn_pending = 1;
        // At speed 6 and a frame factor of 1 the train moves 3 units.
        pos.x += speed * 0.5f * f;
        sound_update(play, speed, pos);
    }
    if (a >= 0) sound_event(a);
    t.speed = speed;
    t.pos = pos;
    t.standing = standing;
    t.phase = phase;
    t.timer = timer;
    t.time = time;
}

void train_place_actors(PlayState* play) {
    if (common_data.rt.place_kind != 0 || train_spawn_pending == 0 || service_table_pointers().structure == nullptr)
        return;
    const float x = train_record.pos.x;
    const Vec3f at{x, 0.0f, kTrainZ};
    if (!train_near_player_block(play, &at)) return;
    Actor* engine = place_structure(play, kTrainEngineName, x);
    if (engine == nullptr) return;
    Actor* car = place_structure(play, kTrainCarName, x - kCarGap);
    // Engine and car exist as a pair. If the car cannot be made, the engine is removed and the
    // pending flag stays set, so a later step tries again.
    if (car == nullptr) {
        m_actor_delete_request(engine);
        return;
    }
    train_spawn_pending = 0;
    engine->block_x = engine->block_z = -1;
    car->block_x = car->block_z = -1;
    train_link(engine, car);
}

// The order matters: a request may set up a train, the move advances it, and placement then uses
// the new position. Outside the accepted demo modes and lighting kinds, or without a player, the
// train stands still in time, though its signal is still cleared.
void train_step(PlayState* play) {
    train_record.signal = 0;
    const int32_t mode = event_get_demo_play_no();
    const uint8_t lighting = common_data.rt.lighting_kind;
    if ((mode != 0 && mode != 1 && mode != -9) || lighting > 1 || player_lib_get_actor(play) == nullptr) return;
    const int32_t a = train_request_step(play);
    train_move(play, a);
    train_place_actors(play);
}

// Drops a running train and its requests, leaving phase 0 with the next arrival already chosen.
void train_day_step(void) {
    TrainRecord& t = train_record;
    t.time = train_next_arrival();
    t.pos = {0.0f, 0.0f, 0.0f};
    t.request = t.car_sound_byte = t.hold = t.hold_wanted = t.standing = t.phase = t.timer = 0;
    t.speed = 0.0f;
    t.signal = 0;
    train_spawn_pending = 0;
}
