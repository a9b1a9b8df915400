// The environment's light sets and the indoor lamps. Set A's rows at 00:00, 06:00, 12:00 and
// 18:00 are the game's; the rows between them, set B and the darker scene-38 sets follow from
// them by their stated relations until the art data is loaded over these tables.
#include "game/m_environment.h"

#include <array>

// clang-format off
const EnvLightSet env_set_a_rows[4] = {
    {{20, 10, 120}, {}, {0, 0, 0}, {}, {120, 180, 80}, {20, 20, 80}, 775, 1000,
     {0, 0, 50}, {120, 160, 150}, {120, 160, 150}, {230, 230, 120}, {28, 32, 92}},
    {{60, 60, 120}, {}, {255, 255, 200}, {}, {10, 40, 60}, {120, 150, 150}, 725, 950,
     {0, 10, 70}, {180, 210, 210}, {160, 180, 180}, {230, 230, 120}, {60, 76, 120}},
    {{80, 80, 150}, {}, {200, 240, 240}, {}, {0, 0, 0}, {80, 120, 150}, 725, 1000,
     {0, 30, 70}, {220, 250, 250}, {210, 240, 240}, {230, 230, 120}, {52, 78, 144}},
    {{60, 60, 150}, {}, {200, 120, 0}, {}, {20, 0, 80}, {20, 20, 80}, 750, 1000,
     {0, 10, 70}, {190, 120, 120}, {180, 120, 120}, {230, 230, 120}, {32, 32, 92}},
};
// clang-format on

namespace {

using Colour = uint8_t[3];

// The sum is formed as an int, so two channels up to 255 cannot wrap; an odd sum rounds down.
void mix(Colour& out, const Colour& a, const Colour& b) {
    for (int i = 0; i < 3; i++) out[i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
}
// The product is cut, not rounded: 255 at 0.9 gives 229. A factor that takes a channel past 255
// would not fit the byte.
void scale(Colour& c, float f) {
    for (auto& v : c) v = static_cast<uint8_t>(static_cast<float>(v) * f);
}
void scale_all(EnvLightSet& s, float f) {
    // Light directions and fog distances are left out of the list, so darkening a set changes its
    // colours but not where its fog lies.
    for (Colour* c : {&s.ambient, &s.light1_colour, &s.light2_colour, &s.fog_colour, &s.shadow_colour, &s.tint_colour,
                      &s.extra_colour3, &s.extra_colour4, &s.clear_colour})
        scale(*c, f);
}

using SetTable = std::array<std::array<EnvLightSet, kEnvKeyframes>, kEnvOutdoorSets>;

SetTable build_outdoor() {
    SetTable t{};
    auto& a = t[kEnvSetA];
    // Rows 0 to 3 land on keyframes 0, 2, 4 and 6. This pass has to finish first, because each odd
    // keyframe is mixed from both of its neighbours.
    for (int k = 0; k < kEnvKeyframes; k += 2) a[k] = env_set_a_rows[k / 2];
    for (int k = 1; k < kEnvKeyframes; k += 2) {
        // The modulo lets keyframe 7 (20:00) mix keyframe 6 with keyframe 0. Keyframe 1 mixes
        // ambient {20, 10, 120} and {60, 60, 120} into {40, 35, 120}; it is a plain half, although
        // 04:00 is not midway between 00:00 and 06:00.
        const EnvLightSet &p = a[k - 1], &n = a[(k + 1) % kEnvKeyframes];
        EnvLightSet& s = a[k];
        // The copy supplies what is not mixed below: the two light directions come from the
        // earlier keyframe.
        s = p;
        mix(s.ambient, p.ambient, n.ambient);
        mix(s.light1_colour, p.light1_colour, n.light1_colour);
        mix(s.light2_colour, p.light2_colour, n.light2_colour);
        mix(s.fog_colour, p.fog_colour, n.fog_colour);
        mix(s.shadow_colour, p.shadow_colour, n.shadow_colour);
        mix(s.tint_colour, p.tint_colour, n.tint_colour);
        mix(s.extra_colour3, p.extra_colour3, n.extra_colour3);
        mix(s.extra_colour4, p.extra_colour4, n.extra_colour4);
        mix(s.clear_colour, p.clear_colour, n.clear_colour);
        s.fog_near = static_cast<uint16_t>((p.fog_near + n.fog_near) / 2);
        s.fog_far = static_cast<int16_t>((p.fog_far + n.fog_far) / 2);
    }
    // Set A must be complete here. Set B differs from it in the ambient and the two light colours
    // alone.
    t[kEnvSetB] = a;
    for (EnvLightSet& s : t[kEnvSetB]) {
        scale(s.ambient, 0.9f);
        scale(s.light1_colour, 0.9f);
        scale(s.light2_colour, 0.9f);
    }
    // Darker at night, dawn and evening; equal at 08:00, 12:00 and 16:00.
    for (int set : {kEnvSetA, kEnvSetB}) {
        // Relies on the enum order: A (0) pairs with A' (2), and B (1) with B' (3).
        auto& dark = t[set + 2];
        dark = t[set];
        // Set B' is cut twice: a light channel of 255 at 06:00 becomes 229 in B and 137 in B'.
        for (int k : {0, 1, 2, 6, 7}) scale_all(dark[k], 0.6f);
    }
    return t;
}

// Filled during static initialisation, so static initialisers in other source files must not count
// on its values.
const SetTable outdoor = build_outdoor();

// The noon row with fixed light directions and its own fog distances.
EnvLightSet build_indoor() {
    EnvLightSet s = env_set_a_rows[2];
    s.light1_dir[0] = 0, s.light1_dir[1] = 69, s.light1_dir[2] = 97;
    s.light2_dir[0] = 0, s.light2_dir[1] = -33, s.light2_dir[2] = 115;
    s.fog_near = 976;
    s.fog_far = 1280;
    return s;
}
const EnvLightSet indoor = build_indoor();

} // namespace

// Each pointer leads to eight keyframes in a row, to be indexed 0 to 7.
const EnvLightSet* env_outdoor_sets[kEnvOutdoorSets] = {outdoor[kEnvSetA].data(), outdoor[kEnvSetB].data(),
                                                        outdoor[kEnvSetA2].data(), outdoor[kEnvSetB2].data()};
// Adding 4 to a weather kind gives the darker twin of its set: kind 1 is B, entry 5 is B'.
const uint8_t env_weather_set_table[8] = {kEnvSetA,  kEnvSetB,  kEnvSetB,  kEnvSetA,
                                          kEnvSetA2, kEnvSetB2, kEnvSetB2, kEnvSetA2};
// Each entry points at one single set, not at eight keyframes, so a keyframe index must not be
// added. All entries share the same object.
const EnvLightSet* env_indoor_sets[kEnvIndoorSets] = {&indoor, &indoor, &indoor, &indoor, &indoor,
                                                      &indoor, &indoor, &indoor, &indoor, &indoor};

// Callers must test for -1 before they index env_indoor_sets.
int32_t env_indoor_set_of_scene(int32_t scene) {
    switch (scene) {
    case 23:
    case 24:
    case 25:
    case 29: return 0;
    case 18: return 1;
    case 12: return 2;
    case 31: return 3;
    case 37: return 4;
    case 39: return 5;
    case 36: return 6;
    case 42:
    case 43:
    case 44:
    case 45: return 7;
    case 50: return 8;
    default: return -1;
    }
}

// There is no "no lamp" result: a scene not listed gets the default lamp. The last value is the
// fire flag, set for scenes 18 and 31.
EnvIndoorLamp env_indoor_lamp_of_scene(int32_t scene) {
    switch (scene) {
    case 6:
    case 48:
    case 9:
    case 14:
    case 21:
    case 41: return {160, 180, 240, {220, 220, 200}, 1000, 0};
    case 12: return {250, 1000, 378, {170, 170, 160}, 8000, 0};
    case 17:
    case 22:
    case 40:
    case 47: return {200, 220, 300, {220, 220, 200}, 1000, 0};
    case 18: return {160, 80, 200, {205, 165, 110}, 155, 1};
    case 20: return {120, 180, 180, {220, 220, 200}, 1000, 0};
    case 31: return {160, 80, 38, {250, 240, 120}, 300, 1};
    case 35: return {240, 220, 280, {220, 220, 200}, 1000, 0};
    case 36: return {320, 220, 280, {180, 180, 150}, 800, 0};
    case 37: return {320, 220, 280, {200, 200, 180}, 800, 0};
    case 38: return {280, 220, 320, {50, 50, 50}, 1000, 0};
    case 39: return {320, 220, 320, {100, 120, 130}, 1000, 0};
    case 42:
    case 43:
    case 44:
    case 45: return {200, 220, 300, {220, 190, 190}, 1000, 0};
    case 46: return {200, 160, 280, {220, 220, 200}, 1000, 0};
    case 50: return {120, 80, 160, {235, 190, 185}, 6000, 0};
    case 51: return {120, 80, 120, {235, 190, 185}, 6000, 0};
    default: return {250, 1000, 378, {160, 160, 160}, 8000, 0};
    }
}
