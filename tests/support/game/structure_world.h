// The structures' world for their tests: a small town field (CollisionField) as the current
// field, a play state with a zeroed PlayerActor at the head of the player list, the game arena,
// the structure kinds' profiles and one set of synthetic models for every kind (a nine-joint
// skeleton for each season, 60-frame animations, two light lists, two height sets, a shadow),
// the palettes marked by table and index, and the field item layers' shadow drawing recorded as
// "draw_shadow(flag)" with its record kept. A frame runs each actor's move (deleting those that asked to go).
#pragma once

#include "support/game/game_harness.h"

#include "actor/structure/structure_actor.h"
#include "bg_item/bg_item_service.h"

#include <memory>
#include <vector>

namespace orv::game_test {

class StructureWorld {
public:
    explicit StructureWorld(FakeNeighbours& fakes, int columns = 3, int rows = 3);
    ~StructureWorld();
    StructureWorld(const StructureWorld&) = delete;
    StructureWorld& operator=(const StructureWorld&) = delete;

    PlayState* play() { return shell_.play(); }
    PlayerActor* player() { return player_.get(); }
    Actor* player_actor();
    CollisionField& field() { return field_; }
    void set_frame_factor(double factor) { shell_.set_frame_factor(factor); }

    // The player at (x, z) with its facing, moving at a speed in a direction; a new block becomes
    // the play state's block (the one before kept, as a walk over a block edge leaves it).
    void place_player(float x, float z, int16_t facing = 0, float speed = 0.0f, int16_t heading = 0);
    // The structure control and (unless told not to) the block spawner as the town scene makes them.
    void start_controls(bool with_spawner = true);
    // One frame of moves over fresh display lists.
    void frame();
    void frames(int n) {
        for (int i = 0; i < n; i++) frame();
    }
    // Fresh display lists, then the actor's draw under its model matrix.
    void draw(Actor* actor);
    // The same with the actor's scale composed after its place and facing, as the actor manager draws.
    void draw_scaled(Actor* actor);
    Actor* find(uint16_t name_id, int part = kPartStructures);
    int count(int part);
    // The game clock at a time of a date (the seconds of the day with it).
    void set_time(int hour, int minute = 0, int second = 0, int month = 5, int day = 10, int year = 2003);
    // The palette of table t (0 normal, 1 winter) and index n: bytes {t, n, ...}.
    static const uint8_t* palette(int table, int index);
    // The shadow record the last shadow drawn was given (null before any).
    static const structure_shadow_record* last_shadow;

    // The models every kind draws with; tests may swap parts.
    StructureModels models{};
    SkeletonJoint joints[9]{};
    Skeleton skeletons[2]{};
    KeyAnimation animations[2]{};
    GfxCommand joint_list[1]{};
    GfxCommand light_lists[2][1]{};
    GfxCommand model_lists[2][1]{};
    structure_shadow_record shadow{};
    uint8_t heights[2][24][7]{};

private:
    FakeNeighbours& fakes_;
    CollisionField field_;
    PlayShell shell_;
    std::unique_ptr<PlayerActor> player_;
    std::vector<uint8_t> arena_;
    uint8_t flags_[9]{};
    int16_t constants_[30]{};
};

} // namespace orv::game_test
