// The museum rooms for their tests: a cleared town over a play state whose player is a zeroed
// PlayerActor (its pose overrides recorded), synthetic three-joint models for every fish, weed and
// the lotus, the effect requests recorded, fish donations written into the save's donor record,
// and the fish exhibit built in a zeroed instance.
#pragma once

#include "support/game/game_harness.h"

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_insect.h"
#include "game/m_player.h"
#include "game/m_player_neighbours.h"

#include <memory>
#include <vector>

struct effect_service_table;

namespace orv::game_test {

// Seconds of an hour, for the insect room's times of day.
inline constexpr int32_t kHour = 3600;

struct MuseumEffect {
    int type;
    Vec3f position;
    int priority;
    int16_t angle;
    int16_t param_a;
    int16_t param_b;
};

class MuseumRoom {
public:
    MuseumRoom();
    ~MuseumRoom();
    MuseumRoom(const MuseumRoom&) = delete;
    MuseumRoom& operator=(const MuseumRoom&) = delete;

    PlayState* play() { return shell.play(); }
    PlayerActor* player() { return player_.get(); }
    // The player at (x, z) on the floor with a facing.
    void place_player(float x, float z, int16_t facing = 0);
    // The player accepts requests: its service table allows a priority-19 request with nothing
    // pending and the menu overlay counts as current (undone with the room).
    void controllable_player();
    // The message window shows a message and waits at a continue code with the answer chosen.
    static void window_waits(int32_t message, int32_t answer = 0);

    // Donor codes of the save's donation record: fish 0-39, fossils 0-24, paintings 0-14,
    // insects 0-39.
    static void donate_fish(int fish, int code);
    static void donate_insect(int insect, int code);
    static void donate_fossil(int fossil, int code);
    static void donate_painting(int painting, int code);

    // The exhibit constructed in a zeroed instance; one frame of its move; its destruction.
    MuseumFishExhibit* build();
    MuseumFishExhibit* exhibit() { return exhibit_; }
    // Fish i of the built exhibit placed at a point with a heading and nothing moving: no speed,
    // pitch, bend, wobble, drift, push, neighbour, kick or wall, 50 units of room on every side.
    MuseumFish& poised_fish(int i, const Vec3f& at, int16_t yaw);
    void frame();
    void destroy();

    // The insect room: the exhibit constructed in a zeroed instance at a time of day (seconds);
    // one frame of its move, one of its draw; its destruction. Every kind's model frames are
    // synthetic one-command lists (`insect_frames`), the water, shadow, stalk and ant lists too.
    InsectExhibit* build_insects(int32_t seconds = 12 * 3600);
    InsectExhibit* insects() { return insects_; }
    void insect_frame();
    void draw_insects();
    void destroy_insects();
    static void set_time(int32_t seconds);
    GfxCommand insect_lists[4][2]{};
    GfxCommand insect_frame_lists[kExhibitKinds][4][2]{};
    const GfxCommand* insect_frames[kExhibitKinds][5]{};

    std::vector<MuseumEffect> effects;
    // The y angles the player was forced to (mask 0x20), in order.
    std::vector<int16_t> forced_yaw;

    PlayShell shell;
    SkeletonJoint joints[3]{};
    Skeleton skeleton{};
    KeyAnimation animation{};
    GfxCommand joint_list[1]{};
    // The lotus: a chain of ten joints (leaves at joints 4, 7 and 9) with its own animation; the
    // frog's croak is a second animation of the fish skeleton.
    SkeletonJoint lotus_joints[10]{};
    Skeleton lotus_skeleton{};
    KeyAnimation lotus_animation{};
    KeyAnimation croak{};

private:
    std::unique_ptr<PlayerActor> player_;
    bool neighbours_changed_ = false;
    PlayerNeighbours saved_neighbours_{};
    std::unique_ptr<effect_service_table> effect_table_;
    effect_service_table* previous_effects_ = nullptr;
    std::vector<uint8_t> arena_;
    std::vector<uint8_t> instance_;
    MuseumFishExhibit* exhibit_ = nullptr;
    std::vector<uint8_t> insect_instance_;
    InsectExhibit* insects_ = nullptr;
    uint8_t flags_[4]{};
    int16_t constants_[16]{};
    uint8_t lotus_flags_[16]{};
    int16_t lotus_constants_[48]{};
};

} // namespace orv::game_test
