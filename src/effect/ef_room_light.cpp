// The room light: a directional light from above, linked into the play state's light list, that
// comes on in the evening by the rules of the field and the time of day and fades channel by
// channel. Also the actor whose destruction clears an event flag.
#include "effect/ef_room_lights.h"
#include <initializer_list>

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/play.h"

namespace {

constexpr uint8_t kOnColour[3] = {200, 200, 150};
// Half the table's steps (16, 16, 8) on and (2, 2, 1) off. Halving blue's off step gives 0, with
// which the channel would never fall: it falls by 1 like the others.
constexpr uint8_t kOnStep[3] = {8, 8, 4};
constexpr uint8_t kOffStep[3] = {1, 1, 1};

RoomLight* room_light_of(Actor* actor) { return reinterpret_cast<RoomLight*>(actor); }

bool evening(int32_t t) { return t >= 64800 && t < 82800; }

void room_light_ct(Actor* actor, PlayState* play) {
    RoomLight* r = room_light_of(actor);
    light_init_directional(&r->light, 0, 80, 0, 0, 0, 0);
    r->node = light_list_add(play, &play->lights.list, &r->light);
    play->room_light = &r->light;
}

void room_light_dt(Actor* actor, PlayState* play) {
    RoomLight* r = room_light_of(actor);
    play->room_light = nullptr;
    if (r->node != nullptr) light_list_remove(&play->lights.list, r->node);
    r->node = nullptr;
}

void room_light_move(Actor* actor, PlayState*) {
    RoomLight* r = room_light_of(actor);
    const bool on = room_light_wanted();
    const uint8_t* target = on ? kOnColour : nullptr;
    const uint8_t* step = on ? kOnStep : kOffStep;
    for (int32_t i = 0; i < 3; i++) {
        const int32_t to = target != nullptr ? target[i] : 0;
        int32_t c = r->light.dir.colour[i];
        if (c < to)
            c = c + step[i] > to ? to : c + step[i];
        else if (c > to)
            c = c - step[i] < to ? to : c - step[i];
        r->light.dir.colour[i] = static_cast<uint8_t>(c);
    }
}

void event_flag_actor_dt(Actor*, PlayState*) { event_clear_flags(20, 1); }
void proc_none(Actor*, PlayState*) {}

} // namespace

bool room_light_wanted(void) {
    const int32_t t = game_clock().day_seconds;
    switch (common_data.rt.place_kind) {
    case 1: return evening(t);
    case 2:
    case 3: {
        const uint16_t id = field_current_id();
        if (id == 0x5000 || id == 0x5001) return env_state.field_lights_off != 1;
        if (id >= 0x6000 && id <= 0x6003) return evening(t);
        return t < 21600 || t >= 64800;
    }
    default: return false;
    }
}

const ActorProfile room_light_profile = {
    kRoomLightProfile, kPartLights,      0x30u,   0,      0, sizeof(RoomLight), &room_light_ct,
    &room_light_dt,    &room_light_move, nullptr, nullptr};
const ActorProfile event_flag_actor_profile = {
    kEventFlagActorProfile, kPartControllers, 0x20000000u, 0,      0, sizeof(Actor), &proc_none,
    &event_flag_actor_dt,   &proc_none,       &proc_none,  nullptr};

void room_light_actors_install(void) {
    for (const ActorProfile* profile :
         {&window_light_profile, &museum4_window_light_profile, &museum1_window_light_profile,
          &police_window_light_profile, &post_window_light_profile, &room_light_profile, &event_flag_actor_profile})
        m_actor_register_profile(profile->id, profile);
}
