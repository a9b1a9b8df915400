// The fishing tournament played in the harness town: a Sunday of November with the tournament
// (event type 54) running, the town's pool block holding the tournament's places (the stand's item
// and the judge), and the player coming into that block by the scene's start or on foot. The
// event manager puts the stand's item into the field and has the judge made once the player's
// block is known; the block spawner makes the stand from its item. Whichever comes first, the
// judge made there tries the rival's record, so the record has a holder and a size afterwards.
#include "actor/ac_creatures.h"
#include "actor/control/ac_event_manager.h"
#include "actor/control/control_actors.h"
#include "actor/creature/ac_turi.h"
#include "actor/npc/ac_npc.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/special/ac_fishing_judge.h"
#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/structure_actors.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_fishing.h"
#include "game/m_npc_event.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "support/game/game_harness.h"
#include "support/game/town_play.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

constexpr int32_t kTournament = 54; // outside June
constexpr int kPoolColumn = 3, kPoolRow = 4;
// The tournament's places in the pool block: entry 5 the judge, entry 6 the stand's item.
constexpr uint16_t kTournamentIds[7] = {0, 0, 0, 0, 0, kFishingJudgeId, kTuriStandItem};
constexpr uint8_t kTournamentUnits[14] = {1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 8, 11, 8, 6};

struct TournamentLayout {
    EventNpcLayoutData data{};
    TournamentLayout() {
        for (int l = 0; l < kEventNpcLayouts; l++) {
            data.ids[l] = kTournamentIds;
            data.positions[l] = kTournamentUnits;
        }
        event_npc_layout_data[event_npc_table_index(kTournament)] = &data;
    }
    ~TournamentLayout() { event_npc_layout_data[event_npc_table_index(kTournament)] = nullptr; }
};

template <typename Done>
bool frames_until(TownPlay& town, FixedClock& clock, int limit, Done done) {
    for (int f = 0; f < limit && !done(); f++) town.frames(clock, 1);
    return done();
}

const tournament_slot* record() { return reinterpret_cast<const tournament_slot*>(event_slot_data(kTournament, 0)); }

TEST(FishingTournamentTown, TheJudgeMadeInThePoolBlockTriesTheRivalsRecord) {
    const struct {
        const char* name;
        int start_column, start_row; // the player's first block; the pool block is walked into
    } cases[] = {
        {"the town starts in the pool block", kPoolColumn, kPoolRow},
        {"walked in from the block above", kPoolColumn, kPoolRow - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNeighbours fakes;
        RealDemoAndEvents demos;
        ScriptedMessages messages(fakes);
        messages.install();
        VillagerModels models(fakes);
        FixedClock clock;
        TournamentLayout layout;
        TownPlay town(fakes);
        scene_return_record = {};
        make_town_player(0, "ALICE   ");
        common_data.rt.player_record = ::player_record(0);
        install_structure_actors();
        install_villager_actors();
        install_control_actors();
        install_creature_actors();
        install_fishing_judge();
        town.pool(kPoolColumn, kPoolRow);
        town.controls = {kStructureControlProfile, kBlockSpawnerProfile, kNpcControllerProfile, kEventManagerProfile};
        set_game_now(rtc_at(2003, 11, 9, 12, 0, 0, 0));
        // The tournament's opening scene was seen before: the day's tournament is under way.
        event_keep_set(kTournament);
        const Vec3f at = TownPlay::unit_centre(c.start_column * 16 + 8, c.start_row * 16 + 2);
        town.player_entry.x = static_cast<int16_t>(at.x);
        town.player_entry.z = static_cast<int16_t>(at.z);
        scene_pending = {};
        town.start({});
        if (c.start_row != kPoolRow) {
            ASSERT_TRUE(frames_until(town, clock, 120, [&] { return town.play()->transition_state == 0; }));
            town.stick(0, -100); // south
            ASSERT_TRUE(frames_until(town, clock, 600, [&] { return town.play()->block_view.row == kPoolRow; }))
                << "never reached the pool block";
            town.stick(0, 0);
        }
        const auto judge = [&] { return m_actor_find_name(&town.play()->actors, kFishingJudgeId, kPartVillagers); };
        ASSERT_TRUE(frames_until(town, clock, 120, [&] { return judge() != nullptr; })) << "no judge";
        town.frames(clock, 5);
        ASSERT_NE(m_actor_find_name(&town.play()->actors, kTuriStandItem, kPartStructures), nullptr) << "no stand";
        const tournament_slot* r = record();
        ASSERT_NE(r, nullptr);
        // At noon the rival rolls at least 3, which beats the empty record: a villager holds it.
        EXPECT_GE(r->record_size, 3) << "the rival's try was lost";
        EXPECT_NE(r->holder[0], 0);
        scene_return_record = {};
    }
}

} // namespace
