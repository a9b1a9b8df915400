// The boat's regular move while it rows the player across (bob, roll, steering along the
// waypoints, the wake and the passenger's pose set from the boat every frame), against the
// obvious reference: the same move of the same boat rowing empty. Each side runs 64 frames per
// iteration, interleaved; "allocs/frame" counts host allocator calls inside the timed loop (none
// expected).
#include <benchmark/benchmark.h>

#include "actor/control/ac_island_transfer.h"
#include "actor/structure/ac_boat.h"
#include "game/m_player.h"
#include "game/play.h"
#include "support/game/game_harness.h"
#include "support/game/structure_world.h"
#include "support/malloc_counter.h"
#include "support/reference.h"

namespace {

using namespace orv::game_test;

constexpr Vec3f kStart{3660.0f, 0.0f, 5340.0f};
constexpr int kFrames = 64;

struct RowingBoat {
    FakeNeighbours fakes;
    StructureWorld world{fakes, 7, 10};
    alignas(16) uint8_t storage[kStructureSlotBytes]{};
    island_transfer_actor director{};
    boat_actor* boat = reinterpret_cast<boat_actor*>(storage);
    Actor* player = nullptr;
    long poses = 0;

    RowingBoat() {
        fakes.log.recording = false;
        static long* s_poses = nullptr;
        s_poses = &poses;
        world.player()->service_table.set_place_override = [](PlayState*, const Vec3f*, const RotAngles*, uint8_t) {
            ++*s_poses;
        };
        player = world.player_actor();
        director.actor.profile_id = kIslandTransferProfile;
        director.boat = &boat->s.actor;
        director.passenger_offset = {-20.0f, 6.0f, 12.0f};
        Actor& a = boat->s.actor;
        a.profile_id = kBoatProfile;
        a.name_id = kBoatItem;
        a.block_z = 7;
        a.world.pos = kStart;
        a.scale = {1.0f, 1.0f, 1.0f};
        a.move = &boat_move;
        m_actor_link(&play()->actors, &a, kPartStructures);
        boat_profile.construct(&a, play());
        a.parent = &director.actor;
        fakes.player_action = 113; // riding
        restart();
    }
    ~RowingBoat() {
        boat_profile.destroy(&boat->s.actor, play());
        m_actor_unlink(&play()->actors, &boat->s.actor);
    }
    PlayState* play() { return world.play(); }
    // Back to the island's pier, rowing towards the town.
    void restart() {
        Actor& a = boat->s.actor;
        a.world.pos = {kStart.x, a.home.pos.y, kStart.z};
        a.speed = 0.0f;
        boat_set_state(boat, play(), 8);
    }
    void frames(Actor* passenger) {
        boat->s.actor.child = passenger;
        for (int i = 0; i < kFrames; ++i) {
            if (boat->s.action != 8) restart();
            boat_move(&boat->s.actor, play());
        }
        benchmark::ClobberMemory();
    }
};

void BM_BoatCarryingThePlayer(benchmark::State& state) {
    RowingBoat r;
    // Allocations counted over frames of their own: the interleaving's timing lists allocate.
    constexpr int kCounted = 160;
    const long before = orv::bench::mallocs();
    for (int i = 0; i < kCounted; ++i) r.frames(r.player);
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(kCounted * kFrames);
    r.poses = 0;
    orv::bench::run_interleaved(
        state, [&] { r.frames(nullptr); }, [&] { r.frames(r.player); });
    state.counters["poses/frame"] =
        static_cast<double>(r.poses) / static_cast<double>(kFrames * std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_BoatCarryingThePlayer);

} // namespace
