// Environment lighting of the play state.
#include "game/m_environment.h"
#include "game/m_room.h"

#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_lib.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_sound.h"
#include "game/m_weather.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"

#include "effect/ef_service.h"
#include "game/service_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shared by all the functions below and reset by env_init. It holds the eased values that carry
// over from frame to frame (sun, main_light, room_light, window_light, scene_fade) and the point
// lights with their list nodes, where a null node means the light is not in the list.
EnvState env_state;

namespace {

// Index into env_indoor_sets that lighting kind 3 uses whatever the scene is.
constexpr int kKind3Set = 9;
constexpr int32_t kResidentLightRoom = 10;

bool scene_in(int32_t scene, std::initializer_list<int32_t> list) {
    return std::find(list.begin(), list.end(), scene) != list.end();
}
// Scenes whose two light directions stay constant in env_move instead of turning with the clock.
bool fixed_direction_scene(int32_t s) {
    return scene_in(s, {12, 18, 23, 24, 25, 29, 31, 36, 37, 39, 42, 43, 44, 45, 50});
}
bool has_light_room() { return room_light_index() >= 0; }
// A scene without a light room counts as on, so room_light starts at 1 there and
// env_room_light_move keeps easing it towards 1.
bool light_room_is_on() {
    const int32_t n = room_light_index();
    return n < 0 || room_light_is_on(n);
}
bool is_rain_or_snow(int32_t weather) { return weather == 1 || weather == 2; }

uint8_t clamp_u8(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// The light colours' own scale: 0.7 while the scene has a light room (except 42-45, 50, 51).
float light_colour_scale(int32_t scene) {
    if (has_light_room() && !scene_in(scene, {42, 43, 44, 45, 50, 51})) return 0.7f;
    return env_state.light_scale;
}

const EnvLightSet* outdoor_set(int32_t weather, int32_t scene) {
    // Scene 38 uses the second group of four table entries: weather 2 gives index 2 elsewhere and
    // 6 there. The clamp keeps other weather values inside the table.
    const int32_t w = std::clamp(weather, 0, 3) + (scene == 38 ? 4 : 0);
    return env_outdoor_sets[env_weather_set_table[w]];
}

// Four sets for a two-way mix: t runs between two keyframes of one weather, blend between the
// current and the next weather.
struct Blend {
    const EnvLightSet *now0, *now1, *next0, *next1;
    float t, blend;
};

// Reads one byte at the same offset in all four sets, so it suits byte fields only. With now 100
// and 200, t 0.25, next 50 and 50 and blend 0.5, now becomes 125, next 50 and the result 87.5.
float blend_value(const Blend& b, size_t offset) {
    const auto at = [offset](const EnvLightSet* s) {
        return static_cast<float>(reinterpret_cast<const uint8_t*>(s)[offset]);
    };
    const float now = at(b.now0) + (at(b.now1) - at(b.now0)) * b.t;
    const float next = at(b.next0) + (at(b.next1) - at(b.next0)) * b.t;
    return next * b.blend + now * (1.0f - b.blend);
}

void blend_colour(uint8_t* out, const Blend& b, const uint8_t* field_of_set0, float scale) {
    // The field pointer must lie inside b.now0, since its distance from there is applied to the
    // other three sets.
    const size_t offset = static_cast<size_t>(field_of_set0 - reinterpret_cast<const uint8_t*>(b.now0));
    for (size_t i = 0; i < 3; i++) out[i] = static_cast<uint8_t>(scale * blend_value(b, offset + i));
}

// Same mix as blend_value for fields wider than a byte, which a getter has to read whole.
float blend_word(const Blend& b, int32_t (*get)(const EnvLightSet*)) {
    const float now = get(b.now0) + (get(b.now1) - get(b.now0)) * b.t;
    const float next = get(b.next0) + (get(b.next1) - get(b.next0)) * b.t;
    return next * b.blend + now * (1.0f - b.blend);
}

void default_draw(PlayState*, void*) {}

void window_light_step(PlayState*) {
    if (common_data.rt.lighting_kind != 1) return;
    const int32_t s = game_clock().day_seconds;
    // The cut to 16 bits makes the test repeat every 65536 seconds. So s + 22336 is near zero
    // around 43200, because 43200 + 22336 = 65536, and s - 20864 is near zero around 86400 as well
    // as around 20864.
    const auto near_zero = [](int32_t v) {
        const auto w = static_cast<int16_t>(v);
        return w > -120 && w < 120;
    };
    // Without a light room the window is lit from 05:00 to 18:00. With one it works against the
    // lamp: room_light 1 gives 0.22, and room_light 0.14 gives 0.86 * 0.78 + 0.22, about 0.89.
    float target;
    if (near_zero(s) || near_zero(s - 20864) || near_zero(s + 22336))
        target = 0.0f;
    else if (!has_light_room())
        target = (s >= 18000 && s < 64800) ? 1.0f : 0.0f;
    else
        target = (1.0f - env_state.room_light) * 0.78f + 0.22f;
    math_ease_f32(&env_state.window_light, target, 1.0f - std::sqrt(0.8f), 0.005f, 0.005f);
}

// The villager of the house scene (6: the visited house's, 48: the island's) is at home: its
// schedule slot in state 1 and its record's at-home flag set.
bool resident_at_home(int32_t scene) {
    const uint8_t* record = nullptr;
    if (scene == 6) {
        // An id of 0 means no house is being visited; the record then stays null and the answer is
        // false.
        const uint16_t id = npc_runtime().visited_house_id;
        if (id != 0) record = npc_record_by_id(id);
    } else {
        record = npc_island_record();
    }
    if (record == nullptr || npc_record_is_free(record)) return false;
    const NpcScheduleSlot* slot = npc_schedule_slot_of(record);
    return slot != nullptr && slot->state == 1 && record[kVrActorFlag] == 1;
}

void room_lamp_setup(PlayState* play) {
    const int32_t scene = play->scene;
    const int32_t s = game_clock().day_seconds;
    // The resident's light is on when they are at home before 05:00 or from 18:00. This has to be
    // settled first, because the starting room_light at the end reads the switch.
    if (scene == 6 || scene == 48) {
        if (resident_at_home(scene) && (s < 18000 || s > 64799))
            room_light_on(kResidentLightRoom);
        else
            room_light_off(kResidentLightRoom);
    }
    if (scene == 33) {
        room_lights_init(0);
        room_light_off(9);
    }
    const uint8_t kind = common_data.rt.lighting_kind;
    // Other lighting kinds get no point lamp; has_room_lamp stays 0 and env_room_light_move leaves
    // the lamp colour alone.
    if (kind != 1 && kind != 2) return;
    EnvIndoorLamp lamp = env_indoor_lamp_of_scene(scene);
    if (kind == 2) {
        // Kind 2 replaces the scene's own lamp with a fixed one and starts the main light at 0. It
        // then eases up in env_light_set_for, except in scenes 15 and 49, where the switch is
        // turned off as well.
        lamp = {80, 120, 510, {255, 255, 160}, 1200, 0};
        env_state.main_light = 0.0f;
        if (scene == 15 || scene == 49) common_data.rt.main_light_switch = 0;
    }
    light_init_point(&env_state.room_lamp, lamp.x, lamp.y, lamp.z, lamp.colour[0], lamp.colour[1], lamp.colour[2],
                     lamp.radius);
    // Keeps the lamp's full colour, because env_room_light_move rewrites the light's own colour
    // from it, scaled by room_light.
    std::memcpy(env_state.room_colour, lamp.colour, 3);
    env_state.fire_flicker = lamp.fire;
    env_state.room_light_node = light_list_add(play, &play->lights.list, &env_state.room_lamp);
    env_state.has_room_lamp = 1;
    // Starts at the final level, so entering a room shows no fade.
    env_state.room_light = light_room_is_on() ? 1.0f : env_state.room_light_min;
}

int32_t event_lamp_radius() {
    // The event slot of type 71, kind 10 may be absent: no reach then.
    const uint8_t* data = event_slot_data(71, 10);
    if (data == nullptr) return 0;
    int16_t radius;
    // Copied bytewise because the slot data is a plain byte buffer with no promised alignment.
    std::memcpy(&radius, data, 2);
    return radius;
}

void update_event_light() {
    if (env_state.event_node == nullptr) return;
    // The light grows as the scene darkens: a radius of 400 gives 0 at scene_fade 1, 300 at 0.25
    // and 400 at 0.
    env_state.event_light.point.radius =
        static_cast<int16_t>((1.0f - env_state.scene_fade) * static_cast<float>(event_lamp_radius()));
}

} // namespace

// Full strength from 06:00 to 18:00, 0.4 at night, with ramps of about two hours between. At 18000
// the result is 0.4 + 0.6 * 3597 / 7197, about 0.70.
float env_shadow_factor(int32_t s) {
    if (s >= 21601 && s <= 64799) return 1.0f;
    if (s >= 14403 && s <= 21600) return 0.4f + 0.6f * static_cast<float>(s - 14403) / 7197.0f;
    if (s >= 64800 && s <= 71970) return 0.4f + 0.6f * (1.0f - static_cast<float>(s - 64800) / 7170.0f);
    return 0.4f;
}

// Sweeps from -100 to 100 between 04:00 and 20:00 and again overnight. Noon gives 0, and so does
// midnight, where s = 0 is taken as 86400 to keep the night in one piece. At both switch times the
// value jumps from 100 back to -100.
float env_shadow_direction(int32_t s) {
    if (s >= 14400 && s <= 72000) return static_cast<float>(s - 14400) / 57600.0f * 200.0f - 100.0f;
    const int32_t n = s < 72000 ? s + 86400 : s;
    return static_cast<float>(n - 72000) / 28800.0f * 200.0f - 100.0f;
}

void env_sun_shadow(PlayState* play, EnvRecord* env) {
    EnvState& st = env_state;
    const int32_t s = game_clock().day_seconds;
    const float f = env_shadow_factor(s);
    // Around 04:00 and 20:00 the shadow is eased towards zero to cover the jump in
    // env_shadow_direction, with a stronger ease within four seconds of the switch.
    const bool switching = (s >= 14370 && s <= 14402) || (s >= 71971 && s <= 72003);
    if (switching) {
        const bool close = std::abs(s - 14400) <= 4 || std::abs(s - 72000) <= 4;
        if (close)
            math_ease_f32(&st.sun, 0.0f, 1.0f - std::sqrt(0.5f), 0.005f, 0.005f);
        else
            math_ease_f32(&st.sun, 0.0f, 1.0f - std::sqrt(0.9f), 0.0006f, 0.0004f);
    } else {
        math_ease_f32(&st.sun, 1.0f, 1.0f - std::sqrt(0.9f), 0.0005f, 0.00005f);
    }
    // Rain and snow weaken the shadow to three quarters, mixed by weather_blend so that a change
    // of weather does not show as a step.
    const float w_now = is_rain_or_snow(st.weather_now) ? 0.75f : 1.0f;
    const float w_next = is_rain_or_snow(st.weather_next) ? 0.75f : 1.0f;
    const float w = w_next * st.weather_blend + w_now * (1.0f - st.weather_blend);
    // A clear noon with sun and scene_fade at 1 gives 255 * 0.75, cut to 191.
    auto strength = static_cast<int32_t>(w * f * 255.0f * st.sun * 0.75f * st.scene_fade);
    // A nonzero override replaces the whole calculation, including the scene fade.
    if (st.shadow_override != 0) {
        strength = st.shadow_override;
    } else if (play->scene != 7 && play->scene != 38) {
        // The lamp pulls the strength towards indoor_shadow: from 191 with a target of 150,
        // room_light 1 gives 150 and 0 leaves 191.
        strength = static_cast<int32_t>(static_cast<float>(strength) +
                                        static_cast<float>(st.indoor_shadow - strength) * st.room_light);
    }
    env->shadow_strength = static_cast<uint8_t>(std::clamp(strength, 0, 255));
    env->shadow_direction = env_shadow_direction(s);
}

// Fills env->current for time s, either from one fixed indoor set or from outdoor keyframes mixed
// by time and weather. It also eases main_light by one step, so an extra call speeds up that fade.
void env_light_set_for(PlayState* play, EnvRecord* env, int32_t s) {
    EnvState& st = env_state;
    const int32_t scene = play->scene;
    const uint8_t kind = common_data.rt.lighting_kind;
    const int32_t indoor = kind == 3 ? kKind3Set : env_indoor_set_of_scene(scene);
    math_ease_f32(&st.main_light, common_data.rt.main_light_switch ? 1.0f : 0.0f, 1.0f - std::sqrt(0.5f), 0.1f, 0.005f);
    Blend b{};
    if (indoor >= 0 && env_indoor_sets[indoor] != nullptr) {
        // With the same set in all four places the mix returns that set, whatever t and blend are.
        b = {env_indoor_sets[indoor],
             env_indoor_sets[indoor],
             env_indoor_sets[indoor],
             env_indoor_sets[indoor],
             0.5f,
             0.0f};
    } else {
        // Finds the keyframe pair around s. The slot can reach kEnvKeyframes - 1 and slot + 1 is
        // read below, so kEnvKeyTimes needs one entry more than there are keyframes.
        int32_t slot = 0;
        while (slot < kEnvKeyframes - 1 && s > kEnvKeyTimes[slot + 1]) slot++;
        const float t = math_ramp_ratio(kEnvKeyTimes[slot + 1], kEnvKeyTimes[slot], s);
        // Kind 2 stays on the current weather and ignores a change in progress.
        const int32_t next_weather = kind == 2 ? st.weather_now : st.weather_next;
        const EnvLightSet* now = outdoor_set(st.weather_now, scene);
        const EnvLightSet* next = outdoor_set(next_weather, scene);
        // The last keyframe mixes back into the first, which closes the day.
        const int32_t k1 = (slot + 1) % kEnvKeyframes;
        b = {&now[slot], &now[k1], &next[slot], &next[k1], t, kind == 2 ? 0.0f : st.weather_blend};
    }
    EnvLightSet& c = env->current;
    const float scale = st.scene_fade * st.main_light;
    const float light_scale = scale * light_colour_scale(scene);
    const auto* base = reinterpret_cast<const uint8_t*>(b.now0);
    // Finds in the base set the member that sits at the same place in the current set; this works
    // because both have the same type.
    const auto field = [base](const uint8_t* of_current, const EnvLightSet& cur) {
        return base + (of_current - reinterpret_cast<const uint8_t*>(&cur));
    };
    blend_colour(c.ambient, b, field(c.ambient, c), scale);
    blend_colour(c.light1_colour, b, field(c.light1_colour, c), light_scale);
    blend_colour(c.light2_colour, b, field(c.light2_colour, c), light_scale);
    blend_colour(c.fog_colour, b, field(c.fog_colour, c), scale);
    blend_colour(c.shadow_colour, b, field(c.shadow_colour, c), scale);
    blend_colour(c.tint_colour, b, field(c.tint_colour, c), scale);
    blend_colour(c.extra_colour3, b, field(c.extra_colour3, c), scale);
    blend_colour(c.extra_colour4, b, field(c.extra_colour4, c), scale);
    blend_colour(c.clear_colour, b, field(c.clear_colour, c), scale);
    // The low ten bits alone are the fog distance, so the rest of the word must stay out of the
    // mix.
    c.fog_near =
        static_cast<uint16_t>(blend_word(b, [](const EnvLightSet* x) { return int32_t{x->fog_near & 0x3FF}; }));
    c.fog_far = static_cast<int16_t>(blend_word(b, [](const EnvLightSet* x) { return int32_t{x->fog_far}; }));
    // Black fog at fixed distances. env_move masks the near value to ten bits, and 2020 & 0x3FF is
    // 996, exactly its upper limit there.
    if (kind == 2 || kind == 3 || common_data.rt.place_kind != 0) {
        std::fill_n(c.fog_colour, 3, uint8_t{0});
        c.fog_near = 2020;
        c.fog_far = 1000;
    }
}

void env_init(PlayState* play, EnvRecord* env) {
    EnvState& st = env_state;
    // This forgets the light nodes without unlinking them, so it belongs at the start of a play
    // and not in the middle of one.
    st = {};
    room_light_off(10);
    st.scene_fade = st.sun = st.main_light = 1.0f;
    st.indoor_dim = play->scene == 38 ? 0.5f : 0.4f;
    st.indoor_shadow = play->scene == 38 ? 100 : 150;
    // Both weathers start out equal, so the scene opens without a weather change running.
    st.weather_now = st.weather_next = static_cast<int16_t>(common_data.save.weather);
    // Must be set before room_lamp_setup, which uses it as the starting level of a lamp that is
    // off.
    st.room_light_min = 0.14f;
    st.light_scale = 1.0f;
    debug_reg(33, 28) = 100;
    *env = {};
    env->countdown_shown = 255;
    // Has to follow the reset of the record, which would otherwise wipe the shadow values.
    env_sun_shadow(play, env);
    room_lamp_setup(play);
    // Both scene lights start with a nonzero direction and no colour; env_move fills in the real
    // values.
    light_init_directional(&env->light1, 1, 0, 0, 0, 0, 0);
    light_init_directional(&env->light2, 1, 0, 0, 0, 0, 0);
    env->light1_node = light_list_add(play, &play->lights.list, &env->light1);
    env->light2_node = light_list_add(play, &play->lights.list, &env->light2);
    env->draw_callback = default_draw;
    st.window_light = 0.0f;
    math_ease_f32(&st.window_light, 1.0f, 1.0f, 0.5f, 0.5f);
    wind_init();
    env_rainbow_check(play);
}

// The order matters: the weather mix feeds the shadow and the light set, the flash adds to the
// finished shadow, and the room, offset and limit steps work on the set that env_light_set_for has
// just written.
void env_move(PlayState* play, EnvRecord* env) {
    EnvState& st = env_state;
    const int32_t scene = play->scene;
    const uint8_t kind = common_data.rt.lighting_kind;
    const int32_t s = game_clock().day_seconds;
    env_blend_weather(play);
    env_sun_shadow(play, env);
    npc_environment_step();
    // The effect controller's light flash brightens the scene when its request asks for it.
    if (effect_service_table* effects = service_table_pointers().effect_service) {
        uint8_t colour[4] = {};
        int32_t user = 0;
        const int32_t status = effects->get_light_colour(colour, &user);
        if (status != 0 && user == 1) {
            // The colour sum is capped at 200 and mapped to at most 110: a sum of 100 adds 55. It
            // goes on top of the shadow strength that env_sun_shadow wrote this frame, so it does
            // not build up.
            const float add = static_cast<float>(std::min(200, colour[0] + colour[1] + colour[2])) / 200.0f * 110.0f;
            env->shadow_strength =
                static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, static_cast<float>(env->shadow_strength) + add)));
        }
    }
    env_light_set_for(play, env, s);
    EnvLightSet& c = env->current;
    // Light directions.
    if (fixed_direction_scene(scene)) {
        // Directions are signed bytes, in the same form as the ones computed below.
        const int8_t d1[3] = {0, 69, 97}, d2[3] = {0, -33, 115};
        std::memcpy(c.light1_dir, d1, 3);
        std::memcpy(c.light2_dir, d2, 3);
    } else {
        float sn = 0.0f, cs = 1.0f;
        // Kinds 2 and 3 keep sine 0 and cosine 1, which is the noon position.
        if (kind != 2 && kind != 3) {
            // A full day is one turn of the 16-bit angle, with 0 at noon: 18:00 gives 21600 /
            // 43200 * 32768 = 16384, a quarter turn.
            const auto a =
                static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(s - 43200) / 43200.0f * 32768.0f));
            sn = angle_sin_f32(a);
            cs = angle_cos_f32(a);
        }
        // The two lights circle opposite each other around (0, 30, 20). At noon they are (0, 90,
        // 80) and (0, -30, -40), and at midnight they have changed places.
        c.light1_dir[0] = static_cast<int8_t>(-60.0f * sn);
        c.light1_dir[1] = static_cast<int8_t>(60.0f * cs + 30.0f);
        c.light1_dir[2] = static_cast<int8_t>(60.0f * cs + 20.0f);
        c.light2_dir[0] = static_cast<int8_t>(60.0f * sn);
        c.light2_dir[1] = static_cast<int8_t>(30.0f - 60.0f * cs);
        c.light2_dir[2] = static_cast<int8_t>(20.0f - 60.0f * cs);
    }
    if (has_light_room()) {
        // Dims the scene lights as the lamp takes over: with indoor_dim 0.4 the factor is 0.4 at
        // room_light 1 and 1 at room_light 0.
        const float g = (st.indoor_dim - 1.0f) * st.room_light + 1.0f;
        for (int i = 0; i < 3; i++) {
            c.light1_colour[i] = static_cast<uint8_t>(c.light1_colour[i] * g);
            c.light2_colour[i] = static_cast<uint8_t>(c.light2_colour[i] * g);
        }
    }
    // Adds up to 35, 30 and 40 of ambient light as the main light goes down, so these two scenes
    // do not turn fully black.
    if ((scene == 15 || scene == 49) && st.main_light < 1.0f) {
        const float gain[3] = {35.0f, 30.0f, 40.0f};
        for (int i = 0; i < 3; i++) c.ambient[i] = clamp_u8(c.ambient[i] + (1.0f - st.main_light) * gain[i]);
    }
    // Into the light context and the two scene lights.
    LightContext& ctx = play->lights;
    for (int i = 0; i < 3; i++) {
        ctx.ambient[i] = clamp_u8(static_cast<float>(c.ambient[i] + env->ambient_offset[i]));
        ctx.fog_colour[i] = clamp_u8(static_cast<float>(c.fog_colour[i] + env->fog_colour_offset[i]));
        env->light1.dir.colour[i] = clamp_u8(static_cast<float>(c.light1_colour[i] + env->light1_offset[i]));
        env->light2.dir.colour[i] = c.light2_colour[i];
    }
    // A zero vector has no direction and cannot be normalised, so (1, 0, 0) stands in for it.
    const auto set_dir = [](PointLight& l, const int8_t* d) {
        const bool zero = d[0] == 0 && d[1] == 0 && d[2] == 0;
        l.dir.x = zero ? 1 : d[0];
        l.dir.y = zero ? 0 : d[1];
        l.dir.z = zero ? 0 : d[2];
    };
    set_dir(env->light1, c.light1_dir);
    set_dir(env->light2, c.light2_dir);
    // The main light's direction is the one the actors' look-at highlights face.
    play->light_direction[0] = env->light1.dir.x;
    play->light_direction[1] = env->light1.dir.y;
    play->light_direction[2] = env->light1.dir.z;
    ctx.fog_near = static_cast<int16_t>(std::min((c.fog_near & 0x3FF) + env->fog_near_offset, 996));
    ctx.fog_far = static_cast<int16_t>(std::min(c.fog_far + env->fog_far_offset, 1600));
    // An active camera field overrides the offsets and limits above and sets both distances to
    // 1000.
    if (camera_field_kind() != 0) ctx.fog_near = ctx.fog_far = 1000;
    // Fire flicker.
    st.fire_angle = static_cast<uint16_t>(st.fire_angle + static_cast<int32_t>(400.0f * math_frame_factor()));
    if (st.fire_flicker) {
        // The value k swings between 40 and 80, so red moves between 215 and 175 and green between
        // 200 and 160, while blue keeps the lamp's own value.
        const auto k =
            static_cast<int32_t>(std::fabs(angle_sin_f32(static_cast<int16_t>(st.fire_angle))) * 40.0f + 40.0f);
        st.room_colour[0] = static_cast<uint8_t>(255 - k);
        st.room_colour[1] = static_cast<uint8_t>(240 - k);
    }
    env_new_year_countdown(play);
    window_light_step(play);
    env_rainbow_move(play);
}

// Moves room_light towards the state of the switch and lets the button flip it. The button is
// tested inside the two branches, so one press cannot switch the light off and on again in the
// same call.
void env_room_light_move(PlayState* play) {
    EnvState& st = env_state;
    const bool switchable = room_current_light_default() != 0;
    const bool pressed = (play->state.pads[0].on.buttons & 0x2000) != 0;
    if (light_room_is_on()) {
        if (st.flicker_on) {
            // Counts whole frames, so the flicker keeps its pace at any frame factor: 0.5 takes a
            // step every second call, 2 takes two steps in one call.
            st.flicker_frames += math_frame_factor();
            while (st.flicker_on && st.flicker_frames >= 1.0f) {
                st.flicker_frames -= 1.0f;
                // Levels from 0 to 1 are spread over the range from room_light_min to 1: level 0.5
                // with a minimum of 0.14 gives 0.57. After 20 steps the flicker ends and the ease
                // below takes over.
                st.room_light = (1.0f - st.room_light_min) * kFlickerLevels[st.flicker_step] + st.room_light_min;
                if (++st.flicker_step >= 20) st.flicker_on = 0;
            }
        } else {
            const float f = st.light_on_mode == 2 ? 0.02f : 0.01f;
            math_ease_f32_simple(&st.room_light, 1.0f, f, f);
        }
        if (pressed && switchable) env_room_light_off(play, 0, 0.0f);
    } else {
        // A nonzero mode goes down in equal steps of light_off_speed per call; mode 0 eases down
        // quickly.
        if (st.light_off_mode != 0) {
            st.room_light = std::clamp(st.room_light - st.light_off_speed, st.room_light_min, 1.0f);
        } else {
            math_ease_f32_simple(&st.room_light, st.room_light_min, 0.2f, 0.2f);
        }
        if (pressed && switchable) env_room_light_on(play, 0, 1);
    }
    if (has_light_room() && st.has_room_lamp) {
        for (int i = 0; i < 3; i++)
            st.room_lamp.point.colour[i] = static_cast<uint8_t>(static_cast<float>(st.room_colour[i]) * st.room_light);
    }
}

void env_room_colour(PlayState* play, uint8_t* r, uint8_t* g, uint8_t* b) {
    const EnvState& st = env_state;
    const EnvRecord& env = play->env;
    const float l = st.room_light;
    const float scale = light_colour_scale(play->scene);
    uint8_t* out[3] = {r, g, b};
    for (int i = 0; i < 3; i++) {
        const float tint = env.current.tint_colour[i];
        const float lamp = st.room_colour[i];
        // Fire takes the plain average and ignores room_light. Otherwise, with tint 100, lamp 200,
        // scale 0.7 and room_light 1, the result is 100 * 0.7 * 0.7 + 200 * 0.6 = 169.
        const float v = st.fire_flicker ? (tint + lamp) / 2.0f : tint * (1.0f - 0.3f * l) * scale + lamp * 0.6f * l;
        *out[i] = clamp_u8(v);
    }
}

void env_shadow_colour(PlayState* play, uint8_t* r, uint8_t* g, uint8_t* b) {
    const uint8_t* c = play->env.current.shadow_colour;
    *r = c[0];
    *g = c[1];
    *b = c[2];
}

void env_apply_light_colour(PlayState* play) {
    uint8_t r, g, b;
    env_room_colour(play, &r, &g, &b);
    // Red goes in the top byte and a full alpha of 255 in the lowest.
    const uint32_t colour =
        static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | 255;
    for (GraphList l : {kListOpaque, kListTranslucent, kListPreShadow}) {
        gfx_list_append(graph_list(play->state.graph, l), kGfxPipeSync, 0, nullptr);
        gfx_list_append(graph_list(play->state.graph, l), 0xFA000080u, colour, nullptr);
    }
}

// Takes the first of four slots without a node and returns its index, or -1 when all are taken or
// the list refuses the light. After a refusal the node is still null, so the slot stays free. The
// position is cut to whole units.
int32_t env_light_add(PlayState* play, const Vec3f* p, uint8_t r, uint8_t g, uint8_t b, int16_t radius) {
    EnvState& st = env_state;
    for (int32_t slot = 0; slot < 4; slot++) {
        if (st.extra_nodes[slot] != nullptr) continue;
        light_init_point(&st.extra_lights[slot], static_cast<int16_t>(p->x), static_cast<int16_t>(p->y),
                         static_cast<int16_t>(p->z), r, g, b, radius);
        st.extra_nodes[slot] = light_list_add(play, &play->lights.list, &st.extra_lights[slot]);
        return st.extra_nodes[slot] != nullptr ? slot : -1;
    }
    return -1;
}

void env_light_remove(int32_t slot, PlayState* play) {
    // The range test lets a caller pass on the -1 of a failed env_light_add without harm; the
    // setters below do the same.
    if (slot < 0 || slot > 3) return;
    light_list_remove(&play->lights.list, env_state.extra_nodes[slot]);
    env_state.extra_nodes[slot] = nullptr;
}

void env_light_set_position(int32_t slot, const Vec3f* p) {
    if (slot < 0 || slot > 3) return;
    auto& l = env_state.extra_lights[slot].point;
    l.x = static_cast<int16_t>(p->x);
    l.y = static_cast<int16_t>(p->y);
    l.z = static_cast<int16_t>(p->z);
}

void env_light_set_colour(int32_t slot, uint8_t r, uint8_t g, uint8_t b) {
    if (slot < 0 || slot > 3) return;
    auto& l = env_state.extra_lights[slot].point;
    l.colour[0] = r;
    l.colour[1] = g;
    l.colour[2] = b;
}

void env_light_set_radius(int32_t slot, int16_t radius) {
    if (slot < 0 || slot > 3) return;
    env_state.extra_lights[slot].point.radius = radius;
}

void env_light_set(int32_t slot, const Vec3f* p, uint8_t r, uint8_t g, uint8_t b, int16_t radius) {
    env_light_set_position(slot, p);
    env_light_set_colour(slot, r, g, b);
    env_light_set_radius(slot, radius);
}

int32_t env_room_light_off(PlayState*, int32_t mode, float speed) {
    // When the room refuses to switch, the running fade keeps its mode and speed.
    if (!room_current_light_off()) return 0;
    // The sign is dropped because env_room_light_move subtracts the speed; a negative one would
    // brighten the room.
    env_state.light_off_speed = std::fabs(speed);
    env_state.light_off_mode = mode;
    if (mode == 0) sound_system_se_start(23);
    return 1;
}

void env_room_light_on(PlayState*, int32_t mode, int32_t sound) {
    room_current_light_on();
    env_state.light_on_mode = mode;
    // Mode 0 starts the flicker from its first step; other modes go straight to the ease. The
    // sound needs mode 0 as well as sound 1.
    if (mode == 0) {
        env_state.flicker_on = 1;
        env_state.flicker_step = 0;
        env_state.flicker_frames = 0.0f;
        if (sound == 1) sound_system_se_start(22);
    }
}

// Compared with the minimum and not with zero, so a lamp fading out still counts as lit until it
// gets there.
int32_t env_lamp_is_lit(void) { return env_state.room_light > env_state.room_light_min ? 1 : 0; }
int32_t env_lamp_is_off(void) { return env_state.room_light <= env_state.room_light_min ? 1 : 0; }
float env_window_light(void) { return env_state.window_light; }

void env_player_lamp_on(PlayState* play) {
    EnvState& st = env_state;
    // At full scene_fade the radius comes out as 0, so the light starts invisible and grows as
    // env_player_lamp_fade_out darkens the scene.
    st.scene_fade = 1.0f;
    const Actor* player = play->actors.lists[kPartPlayer].head;
    const Vec3f pos = player != nullptr ? player->world.pos : Vec3f{0.0f, 0.0f, 0.0f};
    light_init_point(&st.event_light, static_cast<int16_t>(pos.x), static_cast<int16_t>(pos.y),
                     static_cast<int16_t>(pos.z - 25.0f), 255, 255, 220, 0);
    // Added once; a repeated call moves the light without putting it in the list twice.
    if (st.event_node == nullptr) st.event_node = light_list_add(play, &play->lights.list, &st.event_light);
    update_event_light();
}

namespace {
// With the debug register at 0 a full fade takes 2.8 * 60 = 168 calls; each unit in the register
// adds 0.6 of a call.
float lamp_fade_step() { return 1.0f / ((2.8f + 0.01f * static_cast<float>(debug_reg(11, 91))) * 60.0f); }
} // namespace

// Brings the scene back while the lamp shrinks, and returns 1 once the scene is at full
// brightness.
int32_t env_player_lamp_fade_in(PlayState*) {
    env_state.scene_fade = std::min(env_state.scene_fade + lamp_fade_step(), 1.0f);
    update_event_light();
    return env_state.scene_fade >= 1.0f ? 1 : 0;
}

void env_player_lamp_fade_out(PlayState*) {
    env_state.scene_fade = std::max(env_state.scene_fade - lamp_fade_step(), 0.0f);
    update_event_light();
}

void env_player_lamp_off(PlayState* play) {
    light_list_remove(&play->lights.list, env_state.event_node);
    // With the node null, update_event_light does nothing until the lamp is switched on again.
    env_state.event_node = nullptr;
    env_state.scene_fade = 1.0f;
}

void env_draw_callback_set(EnvRecord* env, EnvDrawCallback fn, void* data) {
    env->draw_callback = fn;
    env->draw_callback_data = data;
}

// Releases the callback only if it is still the caller's own, so a later owner is not thrown out.
// It returns to the empty default_draw instead of null.
int32_t env_draw_callback_release(EnvRecord* env, EnvDrawCallback fn) {
    if (env->draw_callback != fn) return 0;
    env->draw_callback = default_draw;
    env->draw_callback_data = nullptr;
    return 1;
}

namespace least {
bool env_value_reached(void) {
    LEAST_FORM_REACHED();
    return false;
}
} // namespace least
LEAST_FORM_SLOT(14, env_value_reached);
