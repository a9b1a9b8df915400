// A trip by train and back through the save layer and the game's services as the boot installs
// them: what the player pays off the house loan at the loan window of the other town is still paid
// once the player is back home, takes the home slot again and the home town is saved.
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"
#include "support/game/save_folder.h"

#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_loan_window.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "game/save_bridge.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_requests.h"
#include "port/save/travel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace orv::game_test {
namespace {

constexpr uint16_t kHomeId = 0x3001, kOtherId = 0x3052;

class TravelLoan : public ::testing::Test {
protected:
    TravelLoan() : saved_messages_(message_services()) {}
    ~TravelLoan() override {
        hmts::save::set_game_services(nullptr);
        install_message_services(saved_messages_);
    }
    // A cleared town of this name and id on the program's message table, valid for saving, on the
    // game's own time at 10:00 on 20 May 2026.
    void town(const char* name, uint16_t id) {
        install_message_services(message_program_table());
        villagers_.reset();
        villagers_.emplace(fakes_);
        common_data.save.header.game_code = kGameCodeQHWE;
        common_data.save.header.town_id = id;
        std::memcpy(common_data.save.town.name, name, 8);
        common_data.save.town.town_id = id;
        set_game_now(rtc_at(2026, 5, 20, 10, 0, 0, 3));
    }
    static int32_t loan(const uint8_t* record) { return loan_of(record); }
    static int32_t wallet(const uint8_t* record) {
        int32_t v;
        std::memcpy(&v, record + kPrWallet, 4);
        return v;
    }
    FakeNeighbours fakes_;
    FixedClock clock_;
    ScriptedRandom random_;
    MessageServices saved_messages_;
    std::optional<VillagerTown> villagers_;
};

// Player 0 of ELMWOOD lives in a house grown to size 2 with a loan of 398,000 and 50,000 in the
// wallet. Leaving by train for FARAWAY, paying 20,000 at the loan window there and coming back,
// the player is player 0 of ELMWOOD again with 378,000 owed and 30,000 in the wallet, in play and
// in the home town saved at the arrival.
TEST_F(TravelLoan, ThePaymentInTheOtherTownIsStillPaidAtHome) {
    SaveFolder folder("travel_loan");
    install_save_bridge();
    pc_keep_blocks_alloc();
    hmts::save::home_state().save_allowed = true;

    town("FARAWAY ", kOtherId);
    ASSERT_TRUE(pc_save_town_to(folder.data("save/card_b/QHW-far.tsi").c_str()));

    std::memset(&common_data.save, 0, sizeof(SaveArea));
    town("ELMWOOD ", kHomeId);
    make_town_player(0, "ALICE   ", "ELMWOOD ", kHomeId);
    uint8_t* house = house_record(house_of_player(0));
    house[kHouseSize] = 2 | 2 << 3;
    loan_set(::player_record(0), 398'000);
    const int32_t start_wallet = 50'000;
    std::memcpy(::player_record(0) + kPrWallet, &start_wallet, 4);
    ASSERT_TRUE(pc_save_home_town());
    ASSERT_TRUE(pc_load_home_town());
    hmts::save::home_state().save_allowed = true; // as the start of play leaves it
    common_data.rt.player_no = 0;
    common_data.rt.player_record = ::player_record(0);

    int32_t out = -1;
    ASSERT_EQ(CheckStation(&out), 1);
    ASSERT_EQ(SaveStation_NextLand(&out), 0);
    toNextLand();
    ASSERT_EQ(common_data.rt.player_no, 4);
    ASSERT_EQ(std::memcmp(common_data.save.town.name, "FARAWAY ", 8), 0);

    loan_window_pay(20'000);
    ASSERT_EQ(loan(player_current()), 378'000);
    ASSERT_EQ(wallet(player_current()), 30'000);

    ASSERT_EQ(CheckStation(&out), 1);
    ASSERT_EQ(SaveStation_NextLand(&out), 0);
    toNextLand();
    ASSERT_EQ(std::memcmp(common_data.save.town.name, "ELMWOOD ", 8), 0);
    // The traveller's save on the train takes the player back into the home slot.
    int32_t result = -1;
    ASSERT_EQ(pc_card_save_step(common_data.rt.player_no, 0, 4, &result), 0);
    ASSERT_EQ(common_data.rt.player_no, 0);
    EXPECT_EQ(loan(::player_record(0)), 378'000) << "the payment made in the other town";
    EXPECT_EQ(wallet(::player_record(0)), 30'000);

    std::memset(&common_data.save, 0, sizeof(SaveArea));
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(loan(::player_record(0)), 378'000) << "the home town saved at the arrival";
    EXPECT_EQ(wallet(::player_record(0)), 30'000);
}

} // namespace
} // namespace orv::game_test
