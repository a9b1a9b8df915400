// A player-house room for the furniture manager: synthetic furniture records (a lamp, a two-unit
// storage, a two-by-two table, a small piece for tables, a disc player, a not-solid piece, a
// music maker and a texture-animated piece; every other number the default record) whose procedures record their calls, a
// one-block house-room field with its upper item layers, the real player in a play state and a
// game arena. The manager is built, moved and destroyed through its profile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actor/furniture/furniture_manager.h"
#include "game/keyframe.h"
#include "support/game/game_harness.h"

namespace orv::game_test::furniture_fixture {

// Furniture numbers of the synthetic records.
enum : uint16_t {
    kLamp = 400,   // flag 0x0020, one unit
    kStorage = 15, // flag 0x0001, two units
    kTable = 100,  // two by two, top kind 1, top height 30
    kSmall = 200,  // one unit, top kind 2
    kDisc = 894,   // flag 0x0008, one unit (music kind 2)
    kLight = 50,   // flag 0x0010 (not solid), one unit
    kMaker = 1100, // flag 0x4000, one unit (second code range)
    kPlain = 600,  // no record of its own
    kChair = 300,  // one unit, contact kind 0x01 (leaning)
    kBed = 310,    // two units, contact kind 0x08 (stepping on)
    kCloset = 320, // flag 0x0002, one unit
    kScreen = 330, // one unit, a texture animation of four frames
};

inline uint16_t code(uint16_t number, int facing = 0) { return furniture_code_of_number(number, facing); }

// Recorded calls of the synthetic procedures ("ct 400", "dt 15", "bank_ct 4000 -1", ...) and of
// the effect service ("effect type arg angle x,z").
std::vector<std::string>& calls();

// The values of every effect request, in order: the type, the owner argument and the two values.
struct EffectValues {
    int32_t type;
    uint16_t argument;
    int16_t param_a, param_b;
};
std::vector<EffectValues>& effect_values();

class FurnishedRoom {
public:
    // A room of house 0 in `scene` (20: room 0 with 32 slots), the player in their own house.
    explicit FurnishedRoom(FakeNeighbours& fakes, int32_t scene = 20, uint32_t arena_bytes = 4u << 20);
    ~FurnishedRoom();
    FurnishedRoom(const FurnishedRoom&) = delete;
    FurnishedRoom& operator=(const FurnishedRoom&) = delete;

    // Item layer n (0 the block's items, 1-3 the upper layers) and the house room's layer records.
    uint16_t* layer(int n);
    uint16_t* record(int n);
    void put(int layer_n, int ux, int uz, uint16_t item) { layer(layer_n)[ux + 16 * uz] = item; }
    uint16_t at(int layer_n, int ux, int uz) { return layer(layer_n)[ux + 16 * uz]; }

    // The current scene and place are the room's again (done at construction; again after the
    // common block was replaced, as by a town loaded from its save).
    void enter();
    void construct();
    void move(int frames = 1);
    void destruct();
    FurnitureManager* manager() { return manager_.get(); }
    furniture_service_table* service() { return furniture_service(); }
    PlayState* play() { return shell_.play(); }
    PlayerActor* player() { return shell_.player(); }
    PlayerShell& shell() { return shell_; }
    // The player standing on the centre of unit (ux, uz) facing `angle`.
    void stand(int ux, int uz, int16_t angle);
    void set_frame_factor(double factor) { shell_.set_frame_factor(factor); }
    // The slot standing on a unit of a layer, null when none.
    FurnitureSlot* slot_at(int ux, int uz, int layer_n = 0);

private:
    struct FreshTown {
        FreshTown() { PlayerShell::fresh_player_town(); }
    } fresh_;

public:
    CollisionField field;

private:
    PlayerShell shell_;
    std::vector<uint8_t> arena_;
    std::unique_ptr<FurnitureManager> manager_;
    std::array<std::array<uint16_t, 256>, 3> upper_{};
    field_room_layers layers_{};
    bool built_ = false;
    int32_t scene_ = 20;
};

// A synthetic furniture motion: one joint whose root z runs from 0 to `reach` over frames 1 to
// `frames` (by default 4,000 over frames 1-9).
struct FurnitureRootTrack {
    explicit FurnitureRootTrack(int16_t frames = 9, int16_t reach = 4000)
        : keys{{1, 0, 0}, {frames, reach, 0}}, animation{flags, keys, counts, constants, 0, frames} {}
    SkeletonJoint joints[1] = {{nullptr, 0, 0, 0, 0, 0}};
    Skeleton skeleton{1, 0, joints};
    uint8_t flags[1] = {0x08};
    AnimKey keys[2];
    int16_t counts[1] = {2};
    int16_t constants[5] = {};
    KeyAnimation animation;
};

} // namespace orv::game_test::furniture_fixture
