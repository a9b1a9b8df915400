// A scripted pad for whole-program runs (test-hook builds give it through ORVELAN_PAD_SCRIPT):
// one step per line, run one frame at a time, the pad of port 0 set from it each frame.
//
//   # comment
//   wait frames N                  N frames with the pad released
//   wait scene N [within F]        until the play state runs scene N (at most F frames, default 36000)
//   wait state N [within F]        until game state N runs
//   wait menu 1|0 [within F]       until a menu window is open in play (1) or none is (0)
//   wait action N [within F]       until the player's action is N (0-120), as after a talk (7)
//   wait interface 1|0 [within F]  until the port's interface is open over the game (1: a notice,
//                                  the menu bar or a window; play waits meanwhile) or none is (0)
//   hold BUTTONS... N              the buttons held for N frames (A B X Y Z START L R UP DOWN LEFT RIGHT)
//   stick X Y N [BUTTONS...]       the stick at (X, Y) (-127 to 127) for N frames, with buttons held
//   press BUTTONS...               held for 2 frames, released for 2
//   repeat press BUTTONS... every N until scene|state|menu|action|interface M [within F]
//   key NAME                       a key of the keyboard (SDL's name: Return, Escape, F1, ...)
//                                  held for 2 frames, released for 2, as the window system
//                                  brings it: it reaches the interface when that is open
//   type TEXT                      the rest of the line typed on the keyboard as the window system
//                                  brings typed text, then one frame per character and 2 more
//                                  (a game text window with typing on takes one a frame)
//   hold keys NAME... N            keys of the keyboard held together for N frames, released for 2
//   walk to X Z [within F]         the stick steered (by the game) toward the place (X, Z) until
//                                  the player stands there or the scene changes (at most F
//                                  frames, default 36000)
//   walk to villager [within F]    the same toward the nearest villager in the field until the
//                                  player stands within talking reach of it; a player held
//                                  where they stand (a house between them and the villager)
//                                  steps aside, square to the way, and tries again
//   log TEXT                       reports "[PC] pad script: TEXT"
//   capture NAME                   the picture of this frame is written as NAME.ppm beside the
//                                  script (NAME: letters, digits, '-' and '_')
//   window W H                     the window's size set to W by H, as the settings window sets it
//   quit                           asks the program to end
//
// A wait that runs out reports "[PC] pad script: line L timed out: ..." and ends the program as a
// failure.
#pragma once

#include "console/pad/pad_types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hmts {

class PadScript {
public:
    // How near a walk to a villager takes the player: within talking reach.
    static constexpr float kVillagerReach = 40.0f;
    // How near a walk to a place takes the player.
    static constexpr float kPlaceReach = 4.0f;
    // A walk to a villager in which the player gets less than kWalkHeld units from where they
    // stood kWalkHeldFrames frames before steps aside for kWalkAsideFrames frames, to the other
    // side after a step aside that the player could not take either.
    static constexpr float kWalkHeld = 8.0f;
    static constexpr uint32_t kWalkHeldFrames = 30, kWalkAsideFrames = 40;
    enum class Condition : uint8_t { scene, state, menu, action, interface };
    struct Step {
        enum class Kind : uint8_t {
            wait_frames,
            wait_until,
            hold,
            repeat_press,
            walk_to,
            walk_to_villager,
            key,
            type,
            log,
            capture,
            window,
            quit
        } kind;
        uint32_t line = 0;
        uint16_t buttons = 0;
        int8_t stick_x = 0, stick_y = 0;
        uint32_t frames = 0; // wait, hold: frame count; wait_until, repeat: the limit
        uint32_t period = 0; // repeat: frames from one press to the next
        Condition condition = Condition::scene;
        int32_t value = 0;
        float x = 0.0f, z = 0.0f; // walk_to: the place
        std::string text;         // log, type: the text; capture: the name; key: the key's name
    };
    // What the script asks of the game each frame.
    struct Game {
        std::function<bool(Condition, int32_t)> holds;
        std::function<void(const std::string&)> report;
        // Asks the program to end; `failed` when the script could not go on (a wait ran out).
        std::function<void(bool failed)> quit;
        // Keeps the picture of the frame being made under `name` (empty: none kept).
        std::function<void(const std::string& name)> capture;
        // Sets the window's size.
        std::function<void(int32_t width, int32_t height)> window;
        // The stick that takes the player toward (x, z); false once the player stands within
        // `reach` of it (or when there is no player to steer).
        std::function<bool(float x, float z, float reach, int8_t* stick_x, int8_t* stick_y)> steer;
        // Where the villager nearest to the player stands; false when none is in the field.
        std::function<bool(float* x, float* z)> villager;
        // Where the player stands; false when there is no player.
        std::function<bool(float* x, float* z)> player;
        // The scene that play runs, -1 outside play.
        std::function<int32_t()> scene;
        // A key of the keyboard goes down (or up); false when no key has that name.
        std::function<bool(const std::string& name, bool down)> key;
        // Text typed on the keyboard; false when it could not be given.
        std::function<bool(const std::string& text)> type;
    };

    // Parses a script; false with `error` ("line N: reason") for a bad one.
    static bool parse(std::string_view text, PadScript& out, std::string& error);

    // One frame: the pad status of port 0 for this frame (released when the script is done).
    PADStatusRecord frame(const Game& game);
    bool done() const { return at_ >= steps_.size(); }
    const std::vector<Step>& steps() const { return steps_; }

private:
    bool advance(const Game& game);
    // The stick of a walk to a villager at (to_x, to_z), the player at (px, pz): the step aside
    // while the player is held where they stand.
    void walk_aside(const Game& game, float px, float pz, float to_x, float to_z, int8_t* x, int8_t* y);

    std::vector<Step> steps_;
    size_t at_ = 0;
    uint32_t elapsed_ = 0;    // frames spent in the current step
    int32_t walk_scene_ = -1; // the scene a walk started in
    // A walk to a villager: where the player stood when the frames counted began, the frames of
    // the step aside left and its side (1 left of the way, -1 right).
    float walk_from_x_ = 0.0f, walk_from_z_ = 0.0f;
    uint32_t walk_counted_ = 0, walk_aside_ = 0;
    float walk_side_ = 1.0f;
};

} // namespace hmts
