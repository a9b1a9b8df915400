#include "support/game/town_play.h"

#include "console/os/retrace.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_field_make.h"
#include "game/m_player.h"
#include "game/m_player_services.h"
#include "game/svc_player.h"

#include <cstring>
#include <new>

namespace orv::game_test {

namespace {

constexpr uint16_t kTownFlatModel = 1, kTownHillModel = 2, kTownPondModel = 3;
constexpr uint32_t kTownWater = 14;
constexpr uint8_t kTownLandmarkKind = 66;
constexpr uint16_t kTownTree = 0x0804, kTownFlower = 0x2100;

// Hill blocks rise in steps of one height towards their far corner; pond blocks hold water in
// their middle.
void town_shape_models(FieldFixture& field) {
    field.model(kTownFlatModel, 0);
    field.model(kFieldEmptyModel, 0);
    FieldModelRecord* hill = field.model_record(field.model(kTownHillModel, 0));
    FieldModelRecord* pond = field.model_record(field.model(kTownPondModel, 0));
    for (int u = 0; u < 256; u++) {
        const int ux = u & 15, uz = u >> 4;
        const int h = ux / 6 + uz / 6;
        hill->attrs[u] = CollisionField::word(0, h, h, h, h, h);
        const bool water = ux >= 5 && ux <= 10 && uz >= 5 && uz <= 10;
        pond->attrs[u] = CollisionField::word(water ? kTownWater : 0, 0, 0, 0, 0, 0);
    }
}

// Items of a layout: trees on a sparse town_lattice, flowers between them.
std::vector<std::pair<int, uint16_t>> town_lattice(int seed) {
    std::vector<std::pair<int, uint16_t>> units;
    for (int u = 0; u < 256; u++) {
        const int ux = u & 15, uz = u >> 4;
        if ((ux * 7 + uz * 3 + seed) % 23 == 0)
            units.emplace_back(u, kTownTree);
        else if ((ux * 5 + uz * 11 + seed) % 37 == 0)
            units.emplace_back(u, kTownFlower);
    }
    return units;
}

} // namespace

void TownPlay::Free::operator()(PlayState* p) const { ::operator delete (p, std::align_val_t{16}); }

TownPlay::TownPlay(FakeNeighbours& fakes)
    : field(fakes), fakes_(fakes),
      play_(static_cast<PlayState*>(::operator new (sizeof(PlayState), std::align_val_t{16}))) {
    std::memset(static_cast<void*>(play_.get()), 0, sizeof(PlayState));
    PlayerShell::fresh_player_town();
    install_player_actor();
    town_shape_models(field);
    field.layout(1, town_lattice(0));
    field.layout(2, town_lattice(5));
    field.layout(3, town_lattice(11));
    field.layout(kFieldReadOnlyLayout, {});
    const uint16_t flat = field.row(kTownFlatModel, 1, 39);
    const uint16_t hill = field.row(kTownHillModel, 2, 39);
    const uint16_t pond = field.row(kTownPondModel, 3, 39);
    std::vector<std::pair<int, uint16_t>> cells;
    for (int row = 1; row <= 6; row++)
        for (int column = 1; column <= 5; column++) {
            const int n = column + row * 2;
            if (n % 5 == 0)
                cells.emplace_back(column + kColumns * row, hill);
            else if (n % 7 == 0)
                cells.emplace_back(column + kColumns * row, pond);
        }
    field.town(flat, cells);
    const Vec3f start = unit_centre(2 * 16 + 8, 2 * 16 + 8);
    player_entry = {0, static_cast<int16_t>(start.x), 0, static_cast<int16_t>(start.z), 0, 0, 0, 0};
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
    if (started_) game_dt(&play_->state);
    play_scene_table[kFieldTownScene] = nullptr;
    for (const auto& scene : scenes_) play_scene_table[scene->number] = nullptr;
    m_actor_profiles_clear();
}

Vec3f TownPlay::unit_centre(int ux, int uz) { return at_unit(ux, uz); }

void TownPlay::landmark(int column, int row) {
    common_data.save.town_blocks[column + kColumns * row] = field.row(kTownFlatModel, 1, kTownLandmarkKind);
}

void TownPlay::add_scene(int32_t number, uint16_t block_row, int16_t x, int16_t z) {
    auto scene = std::make_unique<Scene>();
    scene->number = number;
    scene->player_entry = {0, x, 0, z, 0, 0, 0, 0};
    scene->commands[0] = scene_command(0, 0, &scene->player_entry);
    scene->commands[1] = scene_command(10, 0, nullptr);
    scene->row = {&scene->player_entry, nullptr, 0, scene->commands};
    field.scene(number, block_row);
    play_scene_table[number] = &scene->row;
    scenes_.push_back(std::move(scene));
}

void TownPlay::start(std::span<const TownPlacer> placers) {
    field.install();
    row_ = {&player_entry, entries.data(), static_cast<uint8_t>(entries.size()), nullptr};
    if (!controls.empty() || !scenes_.empty()) {
        commands_ = {scene_command(0, 0, &player_entry), scene_command(1, controls.size(), controls.data()),
                     scene_command(2, entries.size(), entries.data()), scene_command(10, 0, nullptr)};
        row_.commands = commands_.data();
    }
    play_scene_table[kFieldTownScene] = &row_;
    common_data.save.header.scene = kFieldTownScene;
    common_data.rt.next_transition = 0xFF;
    game_ct(&play_->state, play_init, graph_context());
    started_ = true;
    for (TownPlacer place : placers) place(*this);
}

void TownPlay::frames(FixedClock& clock, int n) {
    for (int i = 0; i < n; i++) {
        clock.advance_ns(16'666'667);
        frame();
    }
}

void TownPlay::frame() {
    vi_wait_for_retrace();
    GameState* state = &play_->state;
    graph_task(graph_context(), state);
    if (state->running || state->next_init != play_init) return;
    game_dt(state);
    std::memset(static_cast<void*>(play_.get()), 0, sizeof(PlayState));
    game_ct(state, play_init, graph_context());
}

} // namespace orv::game_test
