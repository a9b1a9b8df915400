// What the building tests share: a world with the structure control, buildings made through the
// table at a unit, the door sounds and songs the fakes heard, the player placed relative to a
// building; game data files written by the tests; the segments and lists a draw gave.
#pragma once

#include "support/game/segment_words.h"
#include "support/game/structure_world.h"
#include "support/game/talk_words.h"

#include "game/gfx_list.h"
#include "game/service_tables.h"
#include "support/game/game_data_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace orv::game_test {

// The commands written into a frame's list so far, in order (sub-lists are not followed).
inline std::vector<GfxCommand> written_commands(const TwoEndArena* list) {
    return {reinterpret_cast<const GfxCommand*>(list->base), reinterpret_cast<const GfxCommand*>(list->head)};
}
// The addresses a frame's list gave segment n so far, in order.
inline std::vector<const void*> segment_addresses(const TwoEndArena* list, uint32_t n) {
    std::vector<const void*> out;
    for (const GfxCommand& c : written_commands(list))
        if (c.w0 == (kSegmentCommand | (n * 4))) out.push_back(reinterpret_cast<const void*>(c.ptr));
    return out;
}
// The display lists a frame's list called so far, in order.
inline std::vector<const GfxCommand*> called_lists(const TwoEndArena* list) {
    std::vector<const GfxCommand*> out;
    for (const GfxCommand& c : written_commands(list))
        if (c.w0 == kGfxCallList) out.push_back(reinterpret_cast<const GfxCommand*>(c.ptr));
    return out;
}
// The marks the tests give their lists (a first command's non-zero second word) of the called
// lists, in order; the draws' set-up lists carry none.
inline std::vector<uint32_t> called_marks(const TwoEndArena* list) {
    std::vector<uint32_t> out;
    for (const GfxCommand* called : called_lists(list))
        if (called != nullptr && called->w1 != 0) out.push_back(called->w1);
    return out;
}

class BuildingTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EventNeighbourFakes player_fakes;
    StructureWorld world;

    // A field of `columns` blocks by 3.
    explicit BuildingTest(int columns = 3) : world{fakes, columns, 3} {}

    void SetUp() override {
        world.start_controls(false);
        fakes.player_action = 7; // walking: not one of the wait actions
    }
    StructureActor* make(uint16_t item, int ux = 8, int uz = 8) {
        const Vec3f at = at_unit(ux, uz);
        return reinterpret_cast<StructureActor*>(
            service_table_pointers().structure->make_structure(world.play(), item, -1, at.x, at.z));
    }
    // The player at (dx, dz) from the building's drawn position.
    void near(const StructureActor* s, float dx, float dz, int16_t facing = 0, float speed = 0.0f,
              int16_t heading = 0) {
        world.place_player(s->actor.world.pos.x + dx, s->actor.world.pos.z + dz, facing, speed, heading);
    }
    // The positional sound numbers heard so far, then forgotten.
    std::vector<int> sounds() {
        std::vector<int> out;
        for (const std::string& call : fakes.log.starting("Vx_SourceSeStart("))
            out.push_back(std::stoi(call.substr(std::string("Vx_SourceSeStart(").size())));
        fakes.log.clear();
        return out;
    }
    // Frames until the building's action is `action` (at most a limit); the frames taken.
    int frames_until_action(const StructureActor* s, int action, int limit = 400) {
        for (int n = 1; n <= limit; n++) {
            world.frame();
            if (s->action == action) return n;
        }
        return -1;
    }
};

} // namespace orv::game_test
