// The whole program's frame in a synthetic town: the play state in a town built by field make
// from synthetic blocks, the player walking a scripted path (circles at walking and running
// pace with stops), every landed actor family put in by its placer, the fixed 1/60 s step, and
// the frame carried through the display-list interpreter and the GX layer to WebGPU on the Null
// backend. Per frame it measures the game's move, the game's draw (lists written and closed),
// the interpreter (display lists to GX commands), the encoding (GX commands decoded, recorded
// and encoded for WebGPU, the render worker waited for) and the heap allocations; beside them,
// the same frame's GX commands replayed alone through the layer, the reference. Times are
// medians over the frames, also given as a share of the 16.7 ms frame budget.
//
// The layer decodes the FIFO at its flush here (the program decodes on a thread of its own) so
// that every stage is timed on one core. ORV_TOWN_ALLOC_TRACE=N prints the call stacks of the
// first N heap allocations made in measured frames.
//
// Beside the frame stands the floor: a minimal WebGPU program on its own Null device that
// creates one command encoder per frame, encodes one empty render pass, submits it and
// processes the instance's events: what any frame costs WebGPU. The town frame's allocations
// are split after the timed frames (a separate run of frames, each allocation's call stack
// looked at) into those made inside WebGPU and those of the program's own code.
#include <benchmark/benchmark.h>

#include "gx_frame.h"
#include "support/frame_figures.h"
#include "support/game/town_play.h"

#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/structure_actors.h"

#include "console/config/layer_config.h"
#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gx/fifo.h"
#include "game/debug_registers.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_field_item.h"
#include "game/svc_player.h"
#include "game/play.h"
#include "game/svc_audio.h"
#include "game/svc_audio_table.h"
#include "game/svc_engine.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;
using namespace orv::bench::frame_allocations;
using namespace orv::bench::frame_figures;

constexpr int kWarmFrames = 120;

// The actor families in the town, each put in by its placer once the play state runs: a family
// that lands adds its placer here. The player enters from the scene's player entry, and the
// play state's own start places what the game core places.
void place_structures(TownPlay& town);
void place_structure_controls(TownPlay& town);
constexpr TownPlacer kPlacers[] = {
    place_structures,
    place_structure_controls,
};

// Houses, shops and landmarks of every footprint kind along the player's path.
void place_structures(TownPlay&) {
    static constexpr uint16_t kCodes[] = {0x5804, 0x580D, 0x5826, 0x582A, 0x582D, 0x5834, 0x5845, 0x5848, 0x5849};
    int n = 0;
    for (uint16_t code : kCodes) {
        const int column = 1 + n % 4, row = 1 + n / 4 % 4;
        field_town_item_put(code, column, row, 4 + (n * 5) % 8, 4 + (n * 3) % 8, 0);
        ++n;
    }
}

// The structure control and the block spawner, as the town scene's control actors: the buildings
// of the blocks the player walks through stand as actors.
void place_structure_controls(TownPlay& town) {
    install_structure_actors();
    PlayState* play = town.play();
    m_actor_spawn(&play->actors, play, kStructureControlProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    m_actor_spawn(&play->actors, play, kBlockSpawnerProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
}

// The scripted path: the stick turns a full circle every 8 s, at walking pace, then running
// pace, with a one-second stop every five seconds.
void steer(TownPlay& town, long frame) {
    const long t = frame % 300;
    if (t >= 240) {
        town.stick(0, 0);
        return;
    }
    const double angle = static_cast<double>(frame) * 2.0 * M_PI / 480.0;
    const double strength = (frame / 600) % 2 == 0 ? 60.0 : 120.0;
    town.stick(static_cast<int8_t>(std::lround(strength * std::cos(angle))),
               static_cast<int8_t>(std::lround(strength * std::sin(angle))));
}

enum Stamp { kStart, kMoved, kGameEnd, kBegun, kInterpreted, kEncoded, kStamps };

struct FrameClock {
    clock_type::time_point at[kStamps];
    long allocations_at_start = 0;
    // The frame's GX command bytes, kept for the replay; complete when no flush came mid-frame.
    std::vector<uint8_t> commands = std::vector<uint8_t>(8u << 20);
    uint32_t command_bytes = 0;
    uint64_t fifo_start = 0;
    bool complete = true;
    bool begun = true;
    clock_type::duration copy_time{};
};
FrameClock g_frame;

void stamp(Stamp s) { g_frame.at[s] = clock_type::now(); }

// The play state's main procedure with a stamp between its move and its draw.
void timed_play_main(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    random_float01();
    pad_play_update(play);
    debug_display_clear();
    play_move(play);
    stamp(kMoved);
    play_draw(play);
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

// The engine's frame as the program runs it (the engine's frame begin and end around the real
// interpreter, the layer's frame inside them through the frame hooks), with the stamps.
void install_timed_engine() {
    EngineServices engine = engine_services();
    use_program_interpreter(engine);
    const EngineServices real = engine_program_table();
    engine.QC_QFWDisplay_setClearColor = real.QC_QFWDisplay_setClearColor;
    engine.QW_BeginFrame = [] {
        stamp(kGameEnd);
        QW_BeginFrame();
        g_frame.fifo_start = vantor::gx::fifo::base() + vantor::gx::fifo::size();
        stamp(kBegun);
    };
    engine.QW_EndFrame = [] {
        stamp(kInterpreted);
        QW_EndFrame();
        g_frame.at[kEncoded] = clock_type::now() - g_frame.copy_time;
    };
    install_engine_services(engine);
    // The program's sound interface in place of the recording fakes.
    install_audio_services(sound_interface_services());
    QWFrameHooks hooks;
    hooks.begin = [] {
        g_frame.begun = vantor_begin_frame();
        return g_frame.begun;
    };
    hooks.end = [] {
        namespace fifo = vantor::gx::fifo;
        const auto t0 = clock_type::now();
        const uint32_t n = fifo::size();
        // The frame's bytes since the engine's frame began (its display's set-up flushes before).
        const uint64_t from = std::max(g_frame.fifo_start, fifo::base());
        g_frame.complete = fifo::base() <= g_frame.fifo_start && fifo::base() + n - from <= g_frame.commands.size();
        g_frame.command_bytes =
            static_cast<uint32_t>(std::min<uint64_t>(fifo::base() + n - from, g_frame.commands.size()));
        std::copy_n(fifo::detail::g_out->data + (from - fifo::base()), g_frame.command_bytes, g_frame.commands.data());
        // The copy is the benchmark's, not the frame's: the later stamps leave it out.
        g_frame.copy_time = clock_type::now() - t0;
        vantor_end_frame();
        vantor::gfx::render_worker::sync();
    };
    qw_set_frame_hooks(hooks);
}

// The frame's GX commands alone through the layer: the reference.
double replay_ms() {
    const auto t0 = clock_type::now();
    if (vantor_begin_frame()) {
        vantor::gx::fifo::write_data(g_frame.commands.data(), g_frame.command_bytes);
        vantor_end_frame();
        vantor::gfx::render_worker::sync();
    }
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

double ms(Stamp from, Stamp to) {
    return std::chrono::duration<double, std::milli>(g_frame.at[to] - g_frame.at[from]).count();
}

// The layer on the Null backend without a window, its FIFO decoded at the flush.
struct Layer {
    orv::test::TempDir folder{"town-frame"};
    orv::test::gx_frame::InlinePipelines pipelines;
    bool started = false;
    Layer() {
        vantor::gfx::set_services(&pipelines);
        VantorConfig config = orv::test::gx_frame::layer_config(VANTOR_BACKEND_NULL, VANTOR_SURFACE_NONE, 640, 480, 2,
                                                                folder.path().c_str());
        started = vantor_start_up(0, nullptr, &config).backend == VANTOR_BACKEND_NULL;
        orv::test::gx_frame::init_gx();
        // The engine's system (heaps, display, fader) over the program's memory sizes.
        vantor::layer_config().mainMemorySize = 268435456u;
        vantor::layer_config().mem2Size = 16777216u;
        QW_InitSystem();
    }
    ~Layer() {
        QW_Shutdown();
        vantor_shut_down();
        vantor::gfx::set_services(nullptr);
    }
};

void BM_TownFrame(benchmark::State& state) {
    const Floor floor = measure_floor();
    find_webgpu_library();
    Layer layer;
    if (!layer.started) {
        state.SkipWithError("no Null WebGPU device");
        return;
    }
    FakeNeighbours fakes;
    FixedClock clock;
    clock.step_per_read(0);
    fakes.walk_submitted = false;
    fakes.log.recording = false;
    install_timed_engine();
    TownPlay town(fakes);
    town.start(kPlacers);
    PlayState* play = town.play();
    play->state.main = timed_play_main;
    GraphContext* graph = graph_context();
    long frame = 0;
    const auto run_frame = [&] {
        steer(town, frame++);
        g_frame.copy_time = {};
        clock.advance_ns(16'666'667);
        graph->frame_seconds = 1.0 / 60.0;
        graph->frame_factor = 1.0;
        g_frame.allocations_at_start = g_mallocs.load();
        stamp(kStart);
        town.frame();
    };
    for (int i = 0; i < kWarmFrames; i++) run_frame();

    Series move{"game move"}, draw{"game draw"}, interp{"interpreter"}, encode{"GX to WebGPU"}, total{"whole frame"},
        replay{"GX replayed alone"}, allocs{"heap allocations"};
    long incomplete = 0, refused = 0, replay_allocs = 0;
    double walked = 0;
    Actor* player = player_lib_get_actor(play);
    Vec3f was = player != nullptr ? player->world.pos : Vec3f{};
    if (const char* n = std::getenv("ORV_TOWN_ALLOC_TRACE")) g_trace_left = std::atoi(n);
    for (auto _ : state) {
        g_tracing = true;
        run_frame();
        const auto done = clock_type::now() - g_frame.copy_time;
        g_tracing = false;
        const long frame_allocs = g_mallocs.load() - g_frame.allocations_at_start;
        if (play->state.running == 0) {
            state.SkipWithError("the play state ended");
            break;
        }
        if (player != nullptr) {
            walked += std::hypot(player->world.pos.x - was.x, player->world.pos.z - was.z);
            was = player->world.pos;
        }
        refused += g_frame.begun ? 0 : 1;
        incomplete += g_frame.complete ? 0 : 1;
        move.values.push_back(ms(kStart, kMoved));
        draw.values.push_back(ms(kMoved, kGameEnd));
        interp.values.push_back(ms(kBegun, kInterpreted));
        encode.values.push_back(ms(kGameEnd, kBegun) + ms(kInterpreted, kEncoded));
        total.values.push_back(std::chrono::duration<double, std::milli>(done - g_frame.at[kStart]).count());
        allocs.values.push_back(static_cast<double>(frame_allocs));
        const long before_replay = g_mallocs.load();
        replay.values.push_back(replay_ms());
        replay_allocs += g_mallocs.load() - before_replay;
    }
    g_tracing = false;
    if (move.values.empty()) return;

    // The split of the allocations, over frames of their own (looking at call stacks is slow).
    constexpr int kSplitFrames = 120;
    prepare_classifying();
    const long split_start = g_mallocs.load(), webgpu_start = g_webgpu_mallocs.load();
    g_classifying = true;
    for (int i = 0; i < kSplitFrames; ++i) run_frame();
    g_classifying = false;
    const double split_all = static_cast<double>(g_mallocs.load() - split_start) / kSplitFrames;
    const double split_webgpu = static_cast<double>(g_webgpu_mallocs.load() - webgpu_start) / kSplitFrames;

    std::printf("\nTown frame, %zu frames after %d warm-up frames (median, p95; share of the %.1f ms budget):\n",
                move.values.size(), kWarmFrames, kBudgetMs);
    for (Series* s : {&move, &draw, &interp, &encode, &total, &replay}) {
        const double m = s->median();
        std::printf("  %-20s %8.3f ms %8.3f ms  %5.1f%%\n", s->name, m, s->p95(), 100.0 * m / kBudgetMs);
        state.counters[std::string(s->name) + " ms"] = m;
    }
    long steady_allocs = 0;
    for (double a : allocs.values) steady_allocs += static_cast<long>(a);
    std::printf("  %-20s %8.1f per frame (median %.0f), replay %.1f per frame\n", allocs.name,
                static_cast<double>(steady_allocs) / static_cast<double>(allocs.values.size()), allocs.median(),
                static_cast<double>(replay_allocs) / static_cast<double>(allocs.values.size()));
    if (g_webgpu_hi != 0)
        std::printf("  %-20s %8.1f per frame inside WebGPU, %.1f in the program's own code (over %d more frames)\n",
                    "  of which", split_webgpu, split_all - split_webgpu, kSplitFrames);
    if (floor.ok) {
        std::printf("  %-20s %8.1f heap allocations per frame, %.3f ms (median): one encoder, one empty pass, "
                    "one submit\n",
                    "floor", floor.allocations_per_frame, floor.ms);
        state.counters["floor allocs/frame"] = floor.allocations_per_frame;
        state.counters["floor ms"] = floor.ms;
    }
    state.counters["own allocs/frame"] = split_all - split_webgpu;
    std::printf("  GX command bytes of the last frame: %u; frames flushed mid-frame (replay partial): %ld; frames the "
                "layer refused: %ld; actors: %d\n",
                g_frame.command_bytes, incomplete, refused, play->actors.total);
    std::printf("  the player walked %.0f units over the measured frames\n", walked);
    state.counters["allocs/frame"] = static_cast<double>(steady_allocs) / static_cast<double>(allocs.values.size());
    state.counters["frame share %"] = 100.0 * total.median() / kBudgetMs;
    state.counters["replay share %"] = 100.0 * replay.median() / kBudgetMs;
}
BENCHMARK(BM_TownFrame)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
