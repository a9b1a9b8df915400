/*
 * Directs the player's arrival by train and, for a new resident, the move-in that follows, as a
 * table of numbered steps. Entering a step runs its entry procedure at once, and its move
 * procedure then runs on later actor moves until it picks another step. Both directors share steps
 * 0 to 4; the plain arrival deletes itself in step 4, while the move-in goes on through 5, 6, 7,
 * 8, 10, 11 and 12. Its constructor can also join the sequence at 6, 9 or 12. The live director is
 * published through director_12.
 */
#include "actor/control/ac_arrival_director.h"

#include "actor/structure/ac_train.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_house.h"
#include "game/m_player_lib.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/m_train.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_player.h"

#include <cmath>
#include <cstring>

namespace {

constexpr Vec3f kStationPoint = {2180.0f, 0.0f, 820.0f};
constexpr float kWalkFactors[2] = {1.0f, 0.6f};

DirectorRecord g_move_in_record, g_arrival_record;

ArrivalDirector* director(Actor* actor) { return reinterpret_cast<ArrivalDirector*>(actor); }
bool move_in(const ArrivalDirector* d) { return d->actor.profile_id == kMoveInDirectorProfile; }

// Testing for action 79 first lets the steps call this on successive frames without repeating the
// request while the player is already waiting.
void keep_player_waiting(PlayState* play) {
    if (player_lib_action(play) != 79) player_lib_request_demo_wait(play);
}

void station_camera(PlayState* play) {
    Vec3f at = kStationPoint;
    at.y = m_collision_bg_ground_height_flat(&kStationPoint, -35.0f);
    camera_request_look_point(play, nullptr, &at, 9);
}

// A missing player gives 0, which is below the limits in steps 4 and 5, so those steps wait
// instead of advancing.
float player_z(PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    return player != nullptr ? player->world.pos.z : 0.0f;
}

void set_ride_flag(Actor* car, int32_t value) {
    // The profile is checked before the cast because ride_request exists only in the train car's
    // layout.
    if (car != nullptr && car->profile_id == kTrainCarProfile)
        reinterpret_cast<TrainActor*>(car)->ride_request[0] = value;
}

// State 2 records that song 51 is playing, which tells the move-in destructor to stop it. State 1
// means the song is waiting for the players to fall idle, and 0 that neither applies.
void closing_song(ArrivalDirector* d) {
    bgm_start_kind9(51, 360, 1);
    sound_set_scene_mode(1);
    d->music_state = 2;
}

void music_check(ArrivalDirector* d) {
    if (d->music_state == 1 && sound_music_players_idle()) closing_song(d);
}

// ---- Steps -------------------------------------------------------------------------------------

void enter_0(ArrivalDirector* d, PlayState* play) {
    if (move_in(d)) {
        bgm_start_kind3(47, 360);
        sound_set_scene_mode(9);
    } else {
        bgm_start_kind4(47, 360);
    }
    // The player starts on the platform.
    if (SceneActorEntry* start = play->placement.player) {
        start->x = 1970;
        start->z = 760;
    }
}
void move_0(ArrivalDirector* d, PlayState* play) {
    train_record.request = 3;
    keep_player_waiting(play);
    arrival_director_set_step(d, play, 1);
}

void enter_1(ArrivalDirector*, PlayState* play) { station_camera(play); }
void move_1(ArrivalDirector* d, PlayState* play) {
    Actor* car = m_actor_find_name(&play->actors, kTrainCarName, kPartStructures);
    keep_player_waiting(play);
    if (car == nullptr) return;
    d->train_car = car;
    set_ride_flag(car, 1);
    arrival_director_set_step(d, play, 2);
}

void move_2(ArrivalDirector* d, PlayState* play) {
    keep_player_waiting(play);
    const auto* car = reinterpret_cast<const StructureActor*>(d->train_car);
    if (car != nullptr && car->action == 5) arrival_director_set_step(d, play, 3);
}

void enter_3(ArrivalDirector* d, PlayState* play) {
    d->station_character = m_actor_find_name(&play->actors, kStationCharacterId, kPartVillagers);
    set_ride_flag(d->train_car, 0);
    player_lib_request_go_and_talk_here(play);
    d->talk_started = 0;
    m_collision_bg_set_attr_at(&kStationPoint, 7);
}
void move_3(ArrivalDirector* d, PlayState* play) {
    // The talk has to be seen running before its end counts. Without talk_started, the step would
    // finish on its first frame, before the talk had begun.
    const bool talking = demo_is_running(8, d->station_character) == 1;
    if (d->talk_started == 0) {
        if (talking) d->talk_started = 1;
    } else if (!talking) {
        arrival_director_set_step(d, play, 4);
    }
}

void enter_4(ArrivalDirector*, PlayState* play) { player_lib_request_75(play, 2220.0f, 840.0f, 2.5f, 0); }
// Steers the player until z reaches 840. The move-in then retries player_lib_request_4 on later
// frames until it is accepted. The plain arrival instead waits for the station character to slow
// below 0.008, releases the camera and deletes itself.
void move_4(ArrivalDirector* d, PlayState* play) {
    const float z = player_z(play);
    if (z < 840.0f) {
        player_lib_set_demo_position(2220.0f, 840.0f, 2.5f);
        return;
    }
    if (move_in(d)) {
        if (player_lib_request_4(play)) arrival_director_set_step(d, play, 5);
        return;
    }
    const Actor* station = d->station_character;
    if (station != nullptr && std::fabs(station->speed) >= 0.008f) return;
    player_lib_request_4(play);
    camera_request_mode(play, 0, 9);
    m_actor_delete_request(&d->actor);
}

void enter_5(ArrivalDirector*, PlayState* play) { camera_request_mode(play, 0, 9); }
void move_5(ArrivalDirector* d, PlayState* play) {
    if (player_z(play) < 970.0f) return;
    player_lib_request_74(play, 0, nullptr);
    // Step 6 is shared: from here it continues to 7, while the constructor's from-house path sends
    // it to 10.
    d->next_step = 7;
    arrival_director_set_step(d, play, 6);
}

// The house character: by the shop's level; at the house the player came out of, or at the
// station's exit.
bool spawn_house_character(ArrivalDirector* d, PlayState* play) {
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr || npc->make_npc == nullptr) return false;
    const int32_t level = shop_level();
    // A shop level outside 0 to 3 falls back to the first character.
    const uint16_t name = move_in_house_character[level >= 0 && level < 4 ? level : 0];
    int32_t a = 8, b = 15, third = 1, extra = 0;
    float dx = 0.0f, dz = 0.0f;
    // For last_field 0x6001 the house number is 1, giving spawn values 9 and 5 and an offset of
    // -10 in x and 8 in z. `extra` is 1 if that house has no owner and 2 if it has one.
    if (d->from_house == 1) {
        const int32_t n = (common_data.rt.last_field - 0x6000) & 3;
        d->house_number = n;
        a = move_in_spawn_a[n];
        b = move_in_spawn_b[n];
        third = 2;
        extra = player_id_is_empty(house_record(n) + kHouseOwner) != 1 ? 2 : 1;
        dx = move_in_offset_x[n];
        dz = 8.0f;
    }
    if (npc->make_npc(play, name, 0xFF, -1, extra, 3, third, a, b) != 1) return false;
    Actor* character = m_actor_find_name(&play->actors, name, kPartVillagers);
    d->house_character = character;
    if (character != nullptr) {
        character->world.pos.x += dx;
        character->world.pos.z += dz;
    }
    return true;
}
// A failed spawn leaves the step unchanged, so it is tried again on the next move.
void move_6(ArrivalDirector* d, PlayState* play) {
    if (spawn_house_character(d, play)) arrival_director_set_step(d, play, d->next_step);
}

void move_7(ArrivalDirector* d, PlayState* play) {
    if (d->arrived != 1) return;
    // Consumed here because step 10 waits on the same flag and would otherwise pass at once.
    d->arrived = 0;
    arrival_director_set_step(d, play, 8);
}

void enter_8(ArrivalDirector* d, PlayState* play) {
    const Actor* c = d->house_character;
    if (c == nullptr) return;
    player_lib_request_75(play, c->world.pos.x, c->world.pos.z, c->speed * kWalkFactors[1], 0);
}
void move_8(ArrivalDirector* d, PlayState* play) {
    const Actor* c = d->house_character;
    if (c == nullptr) return;
    const Actor* player = player_lib_get_actor(play);
    float factor = kWalkFactors[0];
    if (player != nullptr) {
        const float dx = c->world.pos.x - player->world.pos.x, dz = c->world.pos.z - player->world.pos.z;
        // Compares squares to avoid a root. Offsets of 30 and 40 give 2500, below 6400, so the
        // player slows to 0.6 of the character's speed; at 80 units or more the factor is 1.
        if (dx * dx + dz * dz < 80.0f * 80.0f) factor = kWalkFactors[1];
    }
    player_lib_set_demo_position(c->world.pos.x, c->world.pos.z, factor * c->speed);
    // The house character's walk byte: it stands once its speed is gone.
    if (c->speed == 0.0f) {
        player_lib_request_4(play);
        arrival_director_set_step(d, play, 10);
    }
}

// move_in_hand_over sets both of these back to 0.
void enter_10(ArrivalDirector*, PlayState*) {
    player_lib_set_event_flag(1);
    m_collision_bg_set_inner_area(1);
}
void move_10(ArrivalDirector* d, PlayState* play) {
    if (d->arrived == 1) arrival_director_set_step(d, play, 11);
}

void enter_11(ArrivalDirector* d, PlayState* play) {
    player_lib_request_74(play, 0, nullptr);
    bgm_stop_kind3(50, 360);
    // A silence that ends by itself after 720 frames, so the closing song is heard.
    bgm_start_kind2_timed(360, 720, 255);
    d->music_state = 1;
}
void move_11(ArrivalDirector* d, PlayState* play) {
    // The hand-over waits for house_character to become null, so the pointer has to be cleared
    // when the character leaves. Entering step 12 does not end this call: music_check still runs
    // in the same frame.
    if (d->house_character == nullptr) {
        move_in_hand_over(d, play);
        arrival_director_set_step(d, play, 12);
    }
    music_check(d);
}

void enter_12(ArrivalDirector* d, PlayState*) {
    const uint8_t* quest = quest_find_active();
    // Coming from step 11, music_state is already 1 or 2 and the song is left alone. It is 0 when
    // the constructor enters step 12 directly, and then the song starts only for the errands
    // matched below.
    if (quest == nullptr || d->music_state != 0 || common_data.rt.place_kind != 0) return;
    uint32_t word;
    std::memcpy(&word, quest, sizeof word);
    const uint32_t kind = word & 0xFC;
    // For the word 0x210, the masked kind is 0x10 = 16 and the four bits from bit 9 are 1, so the
    // song starts.
    if (kind == 12 || kind == 56 || (kind == 16 && ((word >> 9) & 0xF) == 1)) closing_song(d);
}
void move_12(ArrivalDirector* d, PlayState* play) {
    if (d->done != 1) {
        // Still needed here, since the hand-over can finish before the timed silence does.
        music_check(d);
        return;
    }
    if (uint8_t* quest = quest_find_active()) quest_clear_list_big(quest, 1);
    event_player_move_in_done();
    clock_flag_clear(1);
    m_actor_delete_request(&d->actor);
    common_data.rt.player.player_intro_stage = 1;
    play->event_record[0] = 0;
}

struct Step {
    DirectorStepProc entry, move;
};
// Indexed by step number, so the order matters. Step 9 has neither procedure: a director there
// stays alive and does nothing.
constexpr Step kSteps[13] = {
    {&enter_0, &move_0},   {&enter_1, &move_1},   {nullptr, &move_2},    {&enter_3, &move_3}, {&enter_4, &move_4},
    {&enter_5, &move_5},   {nullptr, &move_6},    {nullptr, &move_7},    {&enter_8, &move_8}, {nullptr, nullptr},
    {&enter_10, &move_10}, {&enter_11, &move_11}, {&enter_12, &move_12},
};

void publish(ArrivalDirector* d, DirectorRecord& record, int32_t kind) {
    record = {&d->actor, kind};
    service_table_pointers().director_12 = &record;
}

void withdraw(const DirectorRecord& record) {
    // Withdraws only its own record, so a director destroyed after another has published leaves
    // the newer one in place.
    if (service_table_pointers().director_12 == &record) service_table_pointers().director_12 = nullptr;
}

} // namespace

const uint16_t move_in_house_character[4] = {0xD014, 0xD015, 0xD016, 0xD017};
// This table and the next two are indexed by house number: houses 0 and 2 share the first value
// and the x offset, while 0 and 1 share the second.
const uint8_t move_in_spawn_a[4] = {6, 9, 6, 9};
const uint8_t move_in_spawn_b[4] = {5, 5, 12, 12};
const float move_in_offset_x[4] = {10.0f, -10.0f, 10.0f, -10.0f};

const ActorProfile move_in_director_profile = {
    kMoveInDirectorProfile,
    kPartControllers,
    0x20000010,
    0,
    3,
    sizeof(ArrivalDirector),
    &move_in_director_ct,
    &move_in_director_dt,
    &arrival_director_move,
    nullptr,
    nullptr,
};
const ActorProfile train_arrival_director_profile = {
    kTrainArrivalDirectorProfile,
    kPartControllers,
    0x20000010,
    0,
    3,
    sizeof(ArrivalDirector),
    &train_arrival_director_ct,
    &train_arrival_director_dt,
    &arrival_director_move,
    nullptr,
    nullptr,
};

// step_proc is set before the entry runs, so a step chosen by an entry procedure would stand. A
// number outside 0 to 12 changes nothing.
void arrival_director_set_step(ArrivalDirector* d, PlayState* play, int32_t n) {
    if (n < 0 || n > 12) return;
    d->step = n;
    d->step_proc = kSteps[n].move;
    if (kSteps[n].entry != nullptr) kSteps[n].entry(d, play);
}

// Gives the current player the house and marks the clothing, item 7768 and two numbers built from
// room bytes in the catalog; a byte of 5 at 2208 marks 0x2605. A player number outside 0 to 3
// skips the clothing and the loan, which need a player record.
void move_in_hand_over(ArrivalDirector* d, PlayState* play) {
    player_lib_request_4(play);
    const int32_t player = common_data.rt.player_no;
    const int32_t n = d->house_number & 3;
    house_assign(player, n);
    if (player >= 0 && player < 4) {
        uint16_t cloth;
        std::memcpy(&cloth, player_record(player) + kPrClothing + 2, sizeof cloth);
        player_catalog_mark(cloth);
    }
    player_catalog_mark(7768);
    const uint8_t* room = house_record(n) + kHouseRooms;
    player_catalog_mark(static_cast<uint16_t>(0x2600 + room[2208]));
    player_catalog_mark(static_cast<uint16_t>(0x2700 + room[2209]));
    house_select_current();
    player_lib_set_event_flag(0);
    m_collision_bg_set_inner_area(0);
    event_player_moved_in();
    if (player >= 0 && player < 4) {
        const int32_t loan = kMoveInLoan;
        std::memcpy(player_record(player) + kPrLoan, &loan, sizeof loan);
    }
    quest_mark_delivered(quest_find_active());
}

// Picks the starting step: 12 if flag b is not 1, the idle step 9 if place_kind is not 0, the
// train sequence if the last field was not a 0x6000 one, and otherwise step 6 for a player leaving
// a house.
void move_in_director_ct(Actor* actor, PlayState* play) {
    ArrivalDirector* d = director(actor);
    publish(d, g_move_in_record, 1);
    if (event_player_flag_b() != 1) {
        arrival_director_set_step(d, play, 12);
    } else if (common_data.rt.place_kind != 0) {
        arrival_director_set_step(d, play, 9);
    } else if ((common_data.rt.last_field & 0xF000) != 0x6000) {
        arrival_director_set_step(d, play, 0);
    } else {
        d->from_house = 1;
        d->next_step = 10;
        // Coming out of the empty house that becomes theirs, the player ends the door exit in the
        // music pose (its move-in song and line) before the house character speaks.
        const int32_t n = (common_data.rt.last_field - 0x6000) & 3;
        if (player_id_is_empty(house_record(n) + kHouseOwner) == 1) common_data.rt.player.player_special_state = 1;
        arrival_director_set_step(d, play, 6);
        bgm_start_kind3(48, 360);
    }
}

void move_in_director_dt(Actor* actor, PlayState*) {
    withdraw(g_move_in_record);
    if (director(actor)->music_state == 2) bgm_stop_kind9(51, 360);
}

void train_arrival_director_ct(Actor* actor, PlayState* play) {
    publish(director(actor), g_arrival_record, 2);
    arrival_director_set_step(director(actor), play, 0);
}

void train_arrival_director_dt(Actor*, PlayState*) { withdraw(g_arrival_record); }

void arrival_director_move(Actor* actor, PlayState* play) {
    ArrivalDirector* d = director(actor);
    if (d->step_proc != nullptr) d->step_proc(d, play);
}
