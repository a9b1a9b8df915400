// One frame of 64 furniture procedure slots (eight sets: ticking and looped clocks, televisions,
// fans, pinwheels, screens, signs and palette lamps): every slot's move and draw through its
// number's set, against the obvious host-side form that gathers the frame's moves and draws as
// callables into a job list and runs it. "allocs/frame" counts allocator calls per frame (own
// side and reference side apart).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "actor/furniture/furniture_procs.h"
#include "game/game_arena.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"
#include "support/game/quiet_tables.h"
#include "support/malloc_counter.h"
#include "support/reference.h"

namespace {

using namespace orv::game_test;

constexpr int kJoints = 10;
constexpr int kSlots = 64;
constexpr uint16_t kNumbers[8] = {95, 1212, 78, 34, 1020, 190, 1221, 1243};

// A ten-joint skeleton whose joints call empty parts, a 40-frame animation, numbered textures
// and an off/on palette pair.
struct Model {
    GfxCommand parts[kJoints][1];
    SkeletonJoint joints[kJoints];
    Skeleton skeleton;
    uint8_t flags[kJoints] = {};
    int16_t pose[3 + 3 * kJoints] = {};
    KeyAnimation animation;
    GfxCommand lists[4][1];
    uint8_t texture_bytes[32][32] = {};
    const void* textures[32];
    uint16_t palettes[2][16] = {};
    FurnitureProcModel data{};
    Model() {
        for (int i = 0; i < kJoints; i++) {
            parts[i][0] = {kGfxEndList, 0, 0};
            joints[i] = {parts[i], static_cast<uint8_t>(i + 1 < kJoints ? 1 : 0), 0, 0, 0, 0};
        }
        skeleton = {kJoints, 0, joints};
        animation = {flags, nullptr, nullptr, pose, 0, 40};
        for (auto& l : lists) l[0] = {kGfxEndList, 0, 0};
        for (int i = 0; i < 32; i++) textures[i] = texture_bytes[i];
        for (int i = 0; i < 16; i++) palettes[1][i] = 0xFFFF;
        data.skeleton = &skeleton;
        data.animation = &animation;
        for (int i = 0; i < 4; i++) data.lists[i] = lists[i];
        data.textures = textures;
        data.texture_count = 32;
        data.palettes[0] = palettes[0];
        data.palettes[1] = palettes[1];
    }
};

struct Room {
    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> arena = std::vector<uint8_t>(1u << 20);
    Model model;
    std::vector<const FurnitureProcModel*> models = std::vector<const FurnitureProcModel*>(kFurnitureNumbers);
    FurnitureProcShared shared{};
    FurnitureManager* manager = new FurnitureManager();
    std::vector<FurnitureSlot> slots = std::vector<FurnitureSlot>(kSlots);
    uint8_t bank[kFurnitureBankBytes] = {};

    Room() {
        // The recording sound fakes build their log lines on the heap; the program's sounds go to
        // quiet ones here.
        fakes.log.recording = false;
        install_audio_services(quiet_audio());
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        manager->service.owner = manager;
        manager->service.cycle = &manager->cycle;
        manager->carry_slot = -1;
        service_table_pointers().furniture_service = &manager->service;
        for (uint16_t n : kNumbers) models[n] = &model.data;
        furniture_proc_models_install(models.data(), &shared);
        shell.new_frame();
        for (int i = 0; i < kSlots; i++) {
            FurnitureSlot& s = slots[i];
            s.furniture = kNumbers[i % 8];
            s.in_use = 1;
            s.switch_on = 1;
            s.position = {40.0f * static_cast<float>(i % 8), 0.0f, 40.0f * static_cast<float>(i / 8)};
            s.scale_xyz[0] = s.scale_xyz[1] = s.scale_xyz[2] = 1.0f;
            if (const FurnitureProcs* p = furniture_procs_of(s.furniture); p->ct != nullptr) p->ct(&s, bank);
        }
    }
    ~Room() {
        for (FurnitureSlot& s : slots)
            if (const FurnitureProcs* p = furniture_procs_of(s.furniture); p->dt != nullptr) p->dt(&s, bank);
        furniture_proc_models_install(nullptr, nullptr);
        service_table_pointers().furniture_service = nullptr;
        game_arena_cleanup();
        delete manager;
    }

    // The frame as the manager runs it: the cycle, then every slot's move and draw.
    void frame() {
        shell.new_frame();
        furniture_cycle_advance(&manager->cycle, 1.0f);
        PlayState* play = shell.play();
        for (FurnitureSlot& s : slots) {
            const FurnitureProcs* p = furniture_procs_of(s.furniture);
            if (p->move != nullptr) p->move(&s, manager, play, bank);
        }
        for (FurnitureSlot& s : slots) {
            const FurnitureProcs* p = furniture_procs_of(s.furniture);
            if (p->draw != nullptr) p->draw(&s, manager, play, bank);
        }
    }

    // The same frame through a job list of callables built anew every frame.
    void frame_by_jobs() {
        shell.new_frame();
        furniture_cycle_advance(&manager->cycle, 1.0f);
        PlayState* play = shell.play();
        std::vector<std::function<void()>> jobs;
        for (FurnitureSlot& s : slots) {
            const FurnitureProcs* p = furniture_procs_of(s.furniture);
            if (p->move != nullptr)
                jobs.emplace_back([p, slot = &s, m = manager, play, b = bank] { p->move(slot, m, play, b); });
        }
        for (FurnitureSlot& s : slots) {
            const FurnitureProcs* p = furniture_procs_of(s.furniture);
            if (p->draw != nullptr)
                jobs.emplace_back([p, slot = &s, m = manager, play, b = bank] { p->draw(slot, m, play, b); });
        }
        for (const auto& job : jobs) job();
    }
};

void BM_FurnitureProcsFrame(benchmark::State& state) {
    Room room;
    long own_allocs = 0, reference_allocs = 0;
    orv::bench::run_interleaved(
        state,
        [&] {
            const long at = orv::bench::mallocs();
            room.frame_by_jobs();
            reference_allocs += orv::bench::mallocs() - at;
        },
        [&] {
            const long at = orv::bench::mallocs();
            room.frame();
            own_allocs += orv::bench::mallocs() - at;
        });
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["slots"] = kSlots;
    state.counters["allocs/frame"] = static_cast<double>(own_allocs) / frames;
    state.counters["reference_allocs/frame"] = static_cast<double>(reference_allocs) / frames;
}
BENCHMARK(BM_FurnitureProcsFrame);

} // namespace
