// A newly made town of the synthetic world is walkable as a real town is: the town generator lays
// out its blocks from the world's type rows, field make builds it, and a walker moved by the
// background collision as the player is (radius 18, the walking check) finds that from the front
// of the player's house every unit a player can stand on is reached and that the way back is open
// from each of them: drops from a cliff are one-way, the ramps lead up again.
#include "support/game/town_play.h"

#include "fixtures/town_world.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace orv::game_test;
namespace fx = orv::fixtures;

constexpr int kUnitsX = 16 * fx::kTownColumns, kUnitsZ = 16 * fx::kTownRows;
constexpr float kRadius = 18.0f, kStep = 5.0f;

Vec3f centre_of(int ux, int uz) {
    return {40.0f * static_cast<float>(ux) + 20.0f, 0.0f, 40.0f * static_cast<float>(uz) + 20.0f};
}

// A unit a player can stand on: its item makes no obstacle.
bool standable(int ux, int uz) {
    BgUnitInfo unit{};
    m_collision_bg_unit_info_at_unit(&unit, ux, uz);
    BgObstacle obstacle{};
    return m_collision_bg_unit_obstacle(&obstacle, &unit, 0, nullptr, -1, -1) == 0;
}

// Whether a walker standing on the centre of unit a, walking at 5 a frame towards the centre of the
// neighbouring unit b under gravity, stands on that centre within 40 frames.
bool walks(int ax, int az, int bx, int bz) {
    Actor walker{};
    walker.profile_id = 1;
    walker.moving_ground_slot = -1;
    Vec3f from = centre_of(ax, az);
    from.y = m_collision_bg_ground_height(nullptr, &from, 0.0f);
    walker.world.pos = walker.last_pos = from;
    walker.bg.flags = kBgOnGround;
    const Vec3f to = centre_of(bx, bz);
    walker.shape_angle.y = static_cast<int16_t>(std::lround(std::atan2(to.x - from.x, to.z - from.z) * 32768.0 / M_PI));
    for (int frame = 0; frame < 40; frame++) {
        Vec3f& p = walker.world.pos;
        const float dx = to.x - p.x, dz = to.z - p.z, d = std::hypot(dx, dz);
        if (d < 0.5f && (walker.bg.flags & kBgOnGround)) return true;
        walker.last_pos = p;
        const float move = d < kStep ? d : kStep;
        if (d > 0.0f) {
            p.x += dx / d * move;
            p.z += dz / d * move;
        }
        walker.velocity.y -= 1.0f;
        p.y += walker.velocity.y;
        m_collision_bg_check_actor(nullptr, &walker, kRadius, 0.0f, 1, 0, 1);
    }
    return false;
}

struct Walkable {
    std::vector<uint8_t> stand; // by unit
    // Directed moves to the four neighbours (north, west, south, east), worked out once: 0 not yet,
    // 1 open, 2 closed.
    std::vector<std::array<uint8_t, 4>> moves;
    static constexpr int kDx[4] = {0, -1, 0, 1}, kDz[4] = {-1, 0, 1, 0};

    Walkable() : stand(kUnitsX * kUnitsZ), moves(kUnitsX * kUnitsZ) {
        for (int uz = 0; uz < kUnitsZ; uz++)
            for (int ux = 0; ux < kUnitsX; ux++) stand[ux + kUnitsX * uz] = standable(ux, uz);
    }
    bool open(int u, int d) {
        const int ux = u % kUnitsX, uz = u / kUnitsX, vx = ux + kDx[d], vz = uz + kDz[d];
        if (vx < 0 || vx >= kUnitsX || vz < 0 || vz >= kUnitsZ || !stand[vx + kUnitsX * vz]) return false;
        uint8_t& m = moves[u][d];
        if (m == 0) m = walks(ux, uz, vx, vz) ? 1 : 2;
        return m == 1;
    }
    // The units reached from `start`, forwards (moves from it) or backwards (moves to it).
    std::vector<uint8_t> reached(int start, bool forwards) {
        std::vector<uint8_t> seen(stand.size());
        std::deque<int> queue{start};
        seen[start] = 1;
        while (!queue.empty()) {
            const int u = queue.front();
            queue.pop_front();
            for (int d = 0; d < 4; d++) {
                const int ux = u % kUnitsX + kDx[d], uz = u / kUnitsX + kDz[d];
                if (ux < 0 || ux >= kUnitsX || uz < 0 || uz >= kUnitsZ) continue;
                const int v = ux + kUnitsX * uz;
                if (seen[v] || !stand[v] || !(forwards ? open(u, d) : open(v, (d + 2) % 4))) continue;
                seen[v] = 1;
                queue.push_back(v);
            }
        }
        return seen;
    }
};

// The units of `missing` by block, with the block's height level and kind, and one unit of each.
std::string by_block(const std::vector<int>& missing) {
    std::map<std::pair<int, int>, std::pair<int, int>> blocks; // (column, row) -> (count, first unit)
    for (const int u : missing) {
        auto& [count, first] = blocks[{u % kUnitsX / 16, u / kUnitsX / 16}];
        if (count++ == 0) first = u;
    }
    std::ostringstream out;
    for (const auto& [block, entry] : blocks)
        out << " block (" << block.first << ", " << block.second << ") level "
            << (common_data.save.town_blocks[block.first + 7 * block.second] >> 14) << " kind "
            << int(field_town_block_type(block.first, block.second)) << ": " << entry.first << " units, such as ("
            << entry.second % kUnitsX << ", " << entry.second / kUnitsX << ");";
    return out.str();
}

TEST(GeneratedTown, EveryUnitOfEveryLevelIsReachedFromThePlayersHouseAndLeft) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("town seed " + std::to_string(seed));
        FakeNeighbours fakes;
        ScriptedRandom random(seed);
        TownPlay town(fakes);
        town.start_new_town_from_game_data({});
        ASSERT_NE(field_current, nullptr);
        ASSERT_EQ(field_town_block_type(fx::kWorldHousesColumn, fx::kWorldHousesRow), fx::kWorldHousesKind);
        // In front of the first player house (unit (3, 3) of its block), three units south of it.
        const int house = fx::kWorldHouseUnits[0];
        const int start =
            (16 * fx::kWorldHousesColumn + house % 16) + kUnitsX * (16 * fx::kWorldHousesRow + house / 16 + 3);
        Walkable town_units;
        ASSERT_TRUE(town_units.stand[start]);
        const std::vector<uint8_t> there = town_units.reached(start, true), back = town_units.reached(start, false);
        std::vector<int> not_reached, not_left;
        int levels[3] = {};
        for (int u = 0; u < kUnitsX * kUnitsZ; u++) {
            if (!town_units.stand[u]) continue;
            if (!there[u]) not_reached.push_back(u);
            if (!back[u]) not_left.push_back(u);
            const Vec3f centre = centre_of(u % kUnitsX, u / kUnitsX);
            levels[m_collision_bg_terrain_level_at(&centre)]++;
        }
        // The generated town has one cliff: its ground lies on two levels, the player houses (below
        // the middle block, which the cliff passes by to the south) on the upper one.
        const Vec3f front = centre_of(start % kUnitsX, start / kUnitsX);
        EXPECT_EQ(m_collision_bg_terrain_level_at(&front), 1);
        EXPECT_GT(levels[0], 1000);
        EXPECT_GT(levels[1], 1000);
        EXPECT_TRUE(not_reached.empty()) << not_reached.size() << " units not reached:" << by_block(not_reached);
        EXPECT_TRUE(not_left.empty()) << not_left.size() << " units without a way back:" << by_block(not_left);
    }
}

} // namespace
