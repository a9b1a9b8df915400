// The creatures' test rig: a play state over a collision field (2 x 2 blocks, block (0, 0) the
// player's) with the game arena for spawning, the insect manager and the fish control built and
// constructed, the creature profiles registered, the view set so that x beyond 351 is out of view,
// and the effects recorded as "effect(type,variant)".
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_insect.h"
#include "actor/creature/ac_uki.h"
#include "support/game/game_harness.h"

struct effect_service_table;
struct PlayerActor;

namespace orv::game_test {

// A cleared town (the game core reset): declared before a rig, since the reset clears the service
// tables the rig installs.
struct FreshTown {
    FreshTown() {
        reset_game_core();
        fresh_town();
    }
};

// A player for the insects: a PlayerActor at the head of the player list whose service table
// answers from these members and records the net offers (their radii) and the bite requests.
struct InsectPlayer {
    Actor* net_catch = nullptr;
    bool swing = false; // the net's swing position is reported, at swing_at
    Vec3f swing_at{};
    bool work = false; // the work position of the tool actions
    Vec3f work_at{};
    bool ground = false; // the ground target of the axe actions
    Vec3f ground_at{};
    bool hit = false; // the tool reaches the unit of hit_at
    Vec3f hit_at{};
    bool accept_bite = false; // a bite request puts the player in the bitten action with its data
    const void* bitten_by = nullptr;
    int32_t bite_requests = 0;
    std::vector<float> offers;
    // The net: what was claimed as the swing's catch, records put into it (accepted unless told).
    Actor* claimed = nullptr;
    bool accept_put = true;
    int32_t puts = 0;
    Actor* put = nullptr;
    float swing_timer = 0.0f; // above 0 while the net sweeps
    // The sting: requests, and whether the sting action is over.
    int32_t sting_requests = 0;
    bool sting_over = false;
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
    void insect_frames(int n) {
        for (int i = 0; i < n; ++i) insect_frame();
    }
    // An insect made through the service table as the spawn set makes it (mode 0), or let go by
    // the player (extra 1: record 8).
    InsectRecord* place_insect(int32_t kind, const Vec3f& at, int16_t extra = 0);
    // Runs manager frames until the record's action is `action` (at most `limit`); true when it is.
    bool run_until_action(InsectRecord* insect, int32_t action, int limit = 600);
    void fish_frame() { fish_control_move(&fish->actor, play()); }
    // A fishing float spawned in the object list at a point with a command.
    FishingFloat* spawn_float(const Vec3f& at, int32_t command);
    // Deletes the object list's actors that asked to be deleted (the move walk's end).
    void sweep();
    // Objects of a profile in the object list.
    int count_profile(int16_t profile);
    Actor* find_profile(int16_t profile);
    std::vector<std::string> effects;
    // Puts the insects' player at a point, facing `facing`; the player's action is `action`.
    PlayerActor* insect_player(const Vec3f& at, int16_t facing = 0, int32_t action = 0);
    InsectPlayer answers;

    FakeNeighbours fakes;
    CollisionField field{2, 2};
    PlayShell shell;
    InsectManager* insects = nullptr;
    FishControl* fish = nullptr;

private:
    std::vector<uint8_t> arena_;
    std::unique_ptr<effect_service_table> effect_table_;
    PlayerActor* player_ = nullptr;
    effect_service_table* previous_effects_ = nullptr;
};

// The rig for the insect modules with a scripted generator (every r is `then` after the `first`
// values), fair weather and the ball far away; the frame factor returns to 1 afterwards.
struct InsectScene {
    explicit InsectScene(std::initializer_list<float> first = {}, float then = 0.5f);
    ~InsectScene();
    InsectScene(const InsectScene&) = delete;
    InsectScene& operator=(const InsectScene&) = delete;
    CreatureRig rig;
    ScriptedRandom random;
};

} // namespace orv::game_test
