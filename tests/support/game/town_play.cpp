/*
 * Runs the real play state over a synthetic town, so tests can play whole frames of the game. The
 * constructor copies the fixture world's models, layouts, block rows and scenes into the field
 * fixture. A test may then add landmarks, pools or interior scenes before one of the start calls,
 * which either installs the fixture's tables directly or applies a game data text. Both ways end
 * in begin, which constructs the play state and runs the placers. From then on frame drives the
 * game and rebuilds the play state when a scene change asks for it.
 */
#include "support/game/town_play.h"

#include "actor/ac_creatures.h"
#include "actor/control/control_actors.h"
#include "actor/furniture/furniture_manager.h"
#include "actor/npc/ac_npc.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/structure/structure_actors.h"
#include "assets/data_file.h"
#include "bg_item/bg_item_common.h"
#include "effect/ef_control.h"
#include "console/os/retrace.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/game_data_tables.h"
#include "game/graph.h"
#include "game/m_field_make.h"
#include "game/m_player.h"
#include "game/m_player_services.h"
#include "game/svc_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace orv::game_test {

namespace {

namespace fx = orv::fixtures;

constexpr uint8_t kTownLandmarkKind = 66, kTownPoolKind = 69;

// The synthetic world the town is played from (one for the whole run).
const fx::TownWorld& world() {
    // Built on first use and kept until the program ends, which matters because field data keeps a
    // pointer to its demo layouts.
    static const fx::TownWorld w = fx::town_world();
    return w;
}

// The generator's layouts are read into one buffer of the harness's (the play state's arena is not
// made yet).
void* layout_buffer(uint32_t size) {
    static std::vector<uint8_t> buffer;
    // Each call zeroes and reuses the same buffer, so a returned pointer holds only until the next
    // call.
    buffer.assign(size, 0);
    return buffer.data();
}

} // namespace

// The memory came from the aligned operator new, so it must be released with the same alignment of
// 16.
void TownPlay::Free::operator()(PlayState* p) const { ::operator delete (p, std::align_val_t{16}); }

TownPlay::TownPlay(FakeNeighbours& fakes)
    : field(fakes), fakes_(fakes),
      play_(static_cast<PlayState*>(::operator new (sizeof(PlayState), std::align_val_t{16}))) {
    // operator new gives raw memory, and the play state is expected to start as zeros.
    std::memset(static_cast<void*>(play_.get()), 0, sizeof(PlayState));
    PlayerShell::fresh_player_town();
    install_player_actor();
    const fx::TownWorld& w = world();
    for (const fx::WorldModel& m : w.models) {
        FieldModelRecord* record = field.model_record(field.model(m.number, 0));
        std::copy(m.attrs.begin(), m.attrs.end(), record->attrs);
        for (size_t i = 0; i < m.sound.size(); i++) record->sound[i] = {m.sound[i].code, m.sound[i].ux, m.sound[i].uz};
    }
    for (const fx::WorldLayout& l : w.layouts) {
        std::vector<std::pair<int, uint16_t>> units;
        // Layouts are stored sparsely: only units with a nonzero item are passed on, each with its
        // index from 0 to 255.
        for (int u = 0; u < 256; u++)
            if (l.items[static_cast<size_t>(u)] != 0) units.emplace_back(u, l.items[static_cast<size_t>(u)]);
        field.layout(l.number, units, l.tail);
    }
    // Row 0, the empty block, is the fixture's own.
    for (size_t r = 1; r < w.type_rows.size(); r++)
        field.row(w.type_rows[r].model, w.type_rows[r].layout, w.type_rows[r].kind);
    std::vector<std::pair<int, uint16_t>> cells;
    for (int cell = 0; cell < fx::kWorldBlocks; cell++)
        cells.emplace_back(cell, w.town_blocks[static_cast<size_t>(cell)]);
    field.town(0, cells);
    for (const fx::WorldScene& scene : w.scenes)
        std::copy(scene.blocks.begin(), scene.blocks.end(), field.scenes[scene.number].blocks);
    field.data.demo_layouts = w.demo_layouts.data();
    const fx::WorldActor start = fx::town_player_start();
    player_entry = {start.profile, start.x,       start.y,       start.z,
                    start.angle_x, start.angle_y, start.angle_z, start.argument};
}

namespace {

SceneCommand scene_command(uint8_t kind, size_t count, void* ptr) {
    SceneCommand c{};
    c.kind = kind;
    c.count = static_cast<uint8_t>(count);
    c.ptr = ptr;
    return c;
}

} // namespace

TownPlay::~TownPlay() {
    // The play state is torn down first, while the data and scene rows it may refer to still
    // exist. A world that was never started skips this step, and the data file is unloaded only if
    // one was applied.
    if (started_) game_dt(&play_->state);
    if (from_game_data_) data_file_unload();
    // The table is global and these rows belong to this object, so the entries must not outlive
    // it.
    play_scene_table[kFieldTownScene] = nullptr;
    for (const auto& scene : scenes_) play_scene_table[scene->number] = nullptr;
    m_actor_profiles_clear();
}

Vec3f TownPlay::unit_centre(int ux, int uz) { return at_unit(ux, uz); }

void TownPlay::landmark(int column, int row) {
    // Blocks are numbered row by row, so the cell is the column plus kColumns for each row above
    // it.
    common_data.save.town_blocks[column + kColumns * row] = field.row(fx::kTownFlatModel, 1, kTownLandmarkKind);
}

void TownPlay::pool(int column, int row) {
    common_data.save.town_blocks[column + kColumns * row] = field.row(fx::kTownFlatModel, 1, kTownPoolKind);
}

void TownPlay::add_scene(int32_t number, uint16_t block_row, int16_t x, int16_t z) {
    const fx::WorldScene interior = fx::one_block_interior(number, block_row, x, z);
    // Allocated on its own so that the pointers to its entry, commands and row stay valid when
    // scenes_ grows.
    auto scene = std::make_unique<Scene>();
    scene->number = number;
    const fx::WorldActor& p = *interior.player;
    scene->player_entry = {p.profile, p.x, p.y, p.z, p.angle_x, p.angle_y, p.angle_z, p.argument};
    scene->commands[0] = scene_command(0, 0, &scene->player_entry);
    scene->commands[1] = scene_command(10, 0, nullptr);
    scene->row = {&scene->player_entry, nullptr, 0, scene->commands};
    std::copy(interior.blocks.begin(), interior.blocks.end(), field.scene(number, block_row).blocks);
    play_scene_table[number] = &scene->row;
    scenes_.push_back(std::move(scene));
}

void TownPlay::start(std::span<const TownPlacer> placers) {
    field.install();
    // The row stores the address of entries, so that list must not grow once the town has started.
    row_ = {&player_entry, entries.data(), static_cast<uint8_t>(entries.size()), nullptr};
    // With no controls and no extra scenes the row carries the player and entries itself and its
    // command pointer stays null. Otherwise the same data is given as a command list.
    if (!controls.empty() || !scenes_.empty()) {
        commands_ = {scene_command(0, 0, &player_entry), scene_command(1, controls.size(), controls.data()),
                     scene_command(2, entries.size(), entries.data()), scene_command(10, 0, nullptr)};
        row_.commands = commands_.data();
    }
    play_scene_table[kFieldTownScene] = &row_;
    begin(placers);
}

void TownPlay::start_from_game_data(std::span<const TownPlacer> placers) {
    std::string error;
    // The failure is recorded without stopping the test, so the code after the call still runs on
    // a town that was not started.
    if (!start_from_game_data(fx::game_data_text(world()), placers, &error))
        ADD_FAILURE() << "the world's game data file is refused at line " << error;
}

bool TownPlay::start_from_game_data(const std::string& text, std::span<const TownPlacer> placers, std::string* error) {
    game_data_declare_all();
    DataFileError refusal;
    // A refused text returns before from_game_data_ is set and before begin, so the destructor has
    // nothing to unload or tear down. The error reads as the line number, a colon and the reason.
    if (!data_file_apply(text.data(), text.size(), &refusal, nullptr)) {
        if (error != nullptr) *error = std::to_string(refusal.line) + ": " + refusal.reason;
        return false;
    }
    from_game_data_ = true;
    // Resource 24 is dropped first, so afterwards it exists only if the world's own resources
    // supply it.
    fakes_.data_resources.erase(24);
    for (const auto& [resource, bytes] : fx::world_resources(world())) fakes_.data_resources[resource] = bytes;
    // The blocks must be ready before begin constructs the play state: they are either generated
    // anew or decoded from the applied data.
    if (new_town_)
        field_make_new_town(layout_buffer);
    else
        fieldmake_decode_town_blocks();
    begin(placers);
    return true;
}

void TownPlay::start_new_town_from_game_data(std::span<const TownPlacer> placers) {
    // The flag is raised for this one call, so a later start on the same object decodes the town
    // again.
    new_town_ = true;
    start_from_game_data(placers);
    new_town_ = false;
}

void use_program_interpreter(EngineServices& engine) {
    // Only the interpreter's entries are taken from the program's table; the rest of the engine
    // table stays as the caller set it.
    const EngineServices real = engine_program_table();
    engine.gfxemu_texture_cache_reset = real.gfxemu_texture_cache_reset;
    engine.gfxemu_begin_frame = real.gfxemu_begin_frame;
    engine.gfxemu_set_ucode_table = real.gfxemu_set_ucode_table;
    engine.gfxemu_select_ucode = real.gfxemu_select_ucode;
    engine.gfxemu_process_list = real.gfxemu_process_list;
    engine.gfxemu_reset_gx_state = real.gfxemu_reset_gx_state;
    engine.ucode_3d_text = real.ucode_3d_text;
    engine.ucode_2d_text = real.ucode_2d_text;
}

void install_world_profiles() {
    effect_control_install();
    install_creature_actors();
    install_control_actors();
    install_structure_actors();
    install_villager_actors();
    install_shop_actors();
    field_item_layers_install();
    m_actor_register_profile(furniture_manager_profile.id, &furniture_manager_profile);
}

void TownPlay::begin(std::span<const TownPlacer> placers) {
    common_data.save.header.scene = kFieldTownScene;
    common_data.rt.next_transition = 0xFF;
    // The scene and transition are set before this call because play_init reads its starting state
    // from common data.
    game_ct(&play_->state, play_init, graph_context());
    started_ = true;
    // Placers run once the play state exists, so they can work on the constructed scene.
    for (TownPlacer place : placers) place(*this);
}

void TownPlay::frames(FixedClock& clock, int n) {
    for (int i = 0; i < n; i++) {
        // One step is about a sixtieth of a second: 60 frames advance the clock by 1,000,000,020
        // ns.
        clock.advance_ns(16'666'667);
        frame();
    }
}

void TownPlay::frame() {
    vi_wait_for_retrace();
    GameState* state = &play_->state;
    graph_task(graph_context(), state);
    // The state is rebuilt only when it has stopped and names play_init as its successor. Any
    // other successor is left in place for the test to inspect.
    if (state->running || state->next_init != play_init) return;
    game_dt(state);
    // The same memory is reused, so pointers to the play state stay valid across a scene change,
    // but it has to be zeroed as it was for the first construction.
    std::memset(static_cast<void*>(play_.get()), 0, sizeof(PlayState));
    game_ct(state, play_init, graph_context());
}

} // namespace orv::game_test
