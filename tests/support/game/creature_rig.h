// The creatures' test rig: a play state over a collision field (2 x 2 blocks, block (0, 0) the
// player's) with the game arena for spawning, the insect manager and the fish control built and
// constructed, the creature profiles registered, the view set so that x beyond 351 is out of view,
// and the effects recorded as "effect(type,variant)".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "actor/ac_gyo_control.h"
#include "actor/ac_insect.h"
#include "actor/ac_uki.h"
#include "support/game/game_harness.h"

struct effect_service_table;

namespace orv::game_test {

// A cleared town (the game core reset): declared before a rig, since the reset clears the service
// tables the rig installs.
struct FreshTown {
    FreshTown() {
        reset_game_core();
        fresh_town();
    }
};

class CreatureRig {
public:
    CreatureRig();
    ~CreatureRig();
    CreatureRig(const CreatureRig&) = delete;
    CreatureRig& operator=(const CreatureRig&) = delete;
    PlayState* play() { return shell.play(); }
    // A unit (field unit coordinates) of water: flat ground at height level 0 with the water attribute.
    void water(int ux, int uz, uint32_t attribute = 12) { field.flat(ux, uz, attribute, 0); }
    void water_rect(int ux0, int uz0, int ux1, int uz1, uint32_t attribute = 12) {
        field.flat_rect(ux0, uz0, ux1, uz1, attribute, 0);
    }
    // The manager frames.
    void insect_frame() { insect_manager_move(&insects->actor, play()); }
    void fish_frame() { fish_control_move(&fish->actor, play()); }
    // A fishing float spawned in the object list at a point with a command.
    FishingFloat* spawn_float(const Vec3f& at, int32_t command);
    // Deletes the object list's actors that asked to be deleted (the move walk's end).
    void sweep();
    // Objects of a profile in the object list.
    int count_profile(int16_t profile);
    Actor* find_profile(int16_t profile);
    std::vector<std::string> effects;

    FakeNeighbours fakes;
    CollisionField field{2, 2};
    PlayShell shell;
    InsectManager* insects = nullptr;
    FishControl* fish = nullptr;

private:
    std::vector<uint8_t> arena_;
    std::unique_ptr<effect_service_table> effect_table_;
    effect_service_table* previous_effects_ = nullptr;
};

} // namespace orv::game_test
