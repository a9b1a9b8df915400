// A synthetic town played by the real play state: field make builds the town scene from the
// synthetic world's blocks (fixtures/town_world.h: ground at three heights, water and slopes,
// trees and other items in the stored layouts), the real player enters at the scene's player
// entry, and placers add the actor families that have landed once the state runs. The
// neighbours are the fakes given.
#pragma once

#include "support/game/game_harness.h"

#include "fixtures/town_world.h"
#include "game/play.h"
#include "game/svc_engine.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orv::game_test {

class TownPlay;
// Puts one actor family into the running town.
using TownPlacer = void (*)(TownPlay& town);

// The profiles of the world's scenes: the effect controller, creatures, control actors,
// structures, villagers, shops, field item layers and the furniture manager.
void install_world_profiles();

// The engine's display-list interpreter calls (frame begin, micro-code tables, list, GX reset,
// texture cache) taken from the program's table into `engine`, in place of the harness's walker.
void use_program_interpreter(EngineServices& engine);

class TownPlay {
public:
    explicit TownPlay(FakeNeighbours& fakes);
    ~TownPlay();
    TownPlay(const TownPlay&) = delete;
    TownPlay& operator=(const TownPlay&) = delete;

    // The town's size in blocks (the town scene's shape) and the player's start, a unit centre
    // of block (2, 2).
    static constexpr int kColumns = orv::fixtures::kTownColumns, kRows = orv::fixtures::kTownRows;
    // Starts the play state in the town scene (game_ct with play_init), then runs the placers.
    void start(std::span<const TownPlacer> placers);
    // Starts the play state in the town scene as the program does, from the world's game data
    // file: the file fills the scene table, the field's data and the player's animations (the
    // program's declarations made first), the world's layout resources are the data resources;
    // the town's own scene rows, controls and entries are not used. Then runs the placers. The
    // file's tables are emptied again when the town ends. A file that is refused fails the test.
    void start_from_game_data(std::span<const TownPlacer> placers);
    // The same from a data file given as text: false (and the town not started) when the file is
    // refused, with the refusal in `error` when given.
    bool start_from_game_data(const std::string& text, std::span<const TownPlacer> placers,
                              std::string* error = nullptr);
    // A new town started as start_from_game_data does, its blocks laid out first by the town
    // generator (field_make_new_town) over the file's block type rows, with the random numbers the
    // test's generator gives.
    void start_new_town_from_game_data(std::span<const TownPlacer> placers);
    // One frame of the frame loop: a video retrace (the pads are read once per retrace), then
    // the graph task over the play state. A play state that ended for the next scene is ended and
    // started again in it, as the frame loop does.
    void frame();
    // n frames, the clock moved by a 60th of a second before each.
    void frames(FixedClock& clock, int n);
    PlayState* play() { return play_.get(); }
    GameState* state() { return &play_->state; }
    // The stick of pad 0 for the next pad reads (x, y from -128 to 127).
    void stick(int8_t x, int8_t y) { fakes_.set_pad(0, 0, x, y); }
    // A point in field unit (ux, uz) of the whole field, on the ground.
    static Vec3f unit_centre(int ux, int uz);
    // Block (column, row) of the town becomes its landmark block (flat, block kind 66 with the
    // landmark flag 4); before start().
    void landmark(int column, int row);
    // Block (column, row) becomes the town's pool block (flat, block kind 69, whose kind flags hold
    // the pool's 0x8000); before start().
    void pool(int column, int row);
    // Another scene the town leads to, before start(): a one-block interior built from the field's
    // type row `block_row`, described by its data commands with the player entry at (x, z) (a scene
    // change puts the player at its exit record's place instead). A town that leads to other scenes
    // is described by its data commands too, so that coming back puts the player where the exit
    // record says.
    void add_scene(int32_t number, uint16_t block_row, int16_t x, int16_t z);

    FieldFixture field;
    SceneActorEntry player_entry{};
    std::vector<SceneActorEntry> entries;
    // The scene's control actors by profile; when any are given the scene is described by its data
    // commands (player, control actors, actors) as the program's scenes are.
    std::vector<int16_t> controls;

private:
    struct Free {
        void operator()(PlayState* p) const;
    };
    struct Scene {
        int32_t number;
        SceneActorEntry player_entry;
        SceneCommand commands[2];
        SceneTableRow row;
    };
    std::vector<std::unique_ptr<Scene>> scenes_;
    FakeNeighbours& fakes_;
    PlayerAnimationSet animations_{};
    SceneTableRow row_{};
    std::vector<SceneCommand> commands_;
    std::unique_ptr<PlayState, Free> play_;
    bool started_ = false;
    bool from_game_data_ = false;
    bool new_town_ = false;
    void begin(std::span<const TownPlacer> placers);
};

} // namespace orv::game_test
