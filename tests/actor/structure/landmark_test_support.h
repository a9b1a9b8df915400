// What the landmark tests share: the building world with the synthetic models given to the
// landmark kinds too (their animations 100 frames long), and the commands of a display list.
#pragma once

#include "structure_test_support.h"

#include "game/gfx_list.h"

#include <vector>

namespace orv::game_test {

class LandmarkTest : public BuildingTest {
protected:
    static constexpr int16_t kLandmarkProfiles[] = {148, 154, 173, 175, 243};
    static constexpr uint32_t kEnvColour = 0xFB000000u;

    void SetUp() override {
        BuildingTest::SetUp();
        for (KeyAnimation& a : world.animations) a.frame_count = 100;
        for (int16_t profile : kLandmarkProfiles) structure_models[profile] = &world.models;
    }
    void TearDown() override {
        for (int16_t profile : kLandmarkProfiles) structure_models[profile] = nullptr;
    }
    // The commands written into a list so far.
    static std::vector<GfxCommand> commands(const TwoEndArena* list) {
        return {reinterpret_cast<const GfxCommand*>(list->base), reinterpret_cast<const GfxCommand*>(list->head)};
    }
    // The commands of one opcode (top byte of word 0).
    static std::vector<GfxCommand> with_opcode(const TwoEndArena* list, uint32_t opcode) {
        std::vector<GfxCommand> out;
        for (const GfxCommand& c : commands(list))
            if ((c.w0 >> 24) == (opcode >> 24)) out.push_back(c);
        return out;
    }
    TwoEndArena* list(GraphList which) { return graph_list(world.play()->state.graph, which); }
};

} // namespace orv::game_test
