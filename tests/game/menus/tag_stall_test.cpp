// The item tags' actions on the clay figure's stall, the house's music set and the price entry.
#include "game/m_house.h"
#include "game/m_tag_stall.h"
#include "tag_fixture.h"

#include <cstring>

namespace orv::game_test {
namespace {

std::vector<std::pair<int32_t, int32_t>> g_said; // {message, column}

class TagStallTest : public TagWindowTest {
protected:
    void SetUp() override {
        TagWindowTest::SetUp();
        saved_ = tag_stall_neighbours();
        TagStallNeighbours n = tag_stall_program_table();
        n.figure_stall_say = [](submenu_manager*, int32_t message, const item_tag* t) {
            g_said.push_back({message, t != nullptr ? t->column : -1});
        };
        install_tag_stall_neighbours(n);
        g_said.clear();
        for (int32_t s = 0; s < 4; ++s) tag_stall_put(kHouse, s, tag_stall_slot{});
    }
    void TearDown() override {
        install_tag_stall_neighbours(saved_);
        TagWindowTest::TearDown();
    }
    // The clay figure's stall window of house 1 (a visitor: first argument 1) on a stall cell.
    submenu_window_state* stall(int32_t column, int32_t menu_number, int32_t arg_a = 1) {
        submenu_window_state* w = pocket(kGridStall, column, 0, menu_number);
        w->kind = kSubmenuStall;
        w->arg_a = arg_a;
        w->arg_b = kHouse;
        return w;
    }
    static constexpr int32_t kHouse = 1;
    TagStallNeighbours saved_{};
};

TEST(TagStallStep, WalletStepMovesTowardZeroWhenTheChangeIsNearAMultipleOf210) {
    struct Case {
        int32_t change, step;
    };
    // change / 42, one step toward zero when |change| mod 210 is below 42.
    for (const Case c : {Case{100, 2}, Case{-900, -21}, Case{-420, -9}, Case{250, 4}, Case{-250, -4}, Case{42, 1},
                         Case{252, 6}, Case{211, 4}})
        EXPECT_EQ(tag_wallet_step_of(c.change), c.step) << c.change;
}

TEST_F(TagStallTest, TakeItSpendsBagsFromTheSmallestUp) {
    // 50 in the wallet and a 1,000 bag for a 900 item: the bag goes and the wallet ends at 150.
    menu_set_wallet(50);
    fill_pockets({{0x2100, 0}, {0x1000, 0}});
    tag_stall_put(kHouse, 2, {0x1500, 2, 900});
    const int32_t takings = tag_stall_takings(kHouse);
    tag_act_take_from_stall(&menu.manager, stall(2, 40), 0);
    EXPECT_EQ(menu_wallet(), 150);
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(menu_pocket(2), 0x1500);
    EXPECT_EQ(tag_stall_get(kHouse, 2).item, 0);
    EXPECT_EQ(tag_stall_takings(kHouse), takings + 900);
    EXPECT_EQ(g_said, (std::vector<std::pair<int32_t, int32_t>>{{8, 2}}));
    EXPECT_EQ(sounds(4178), 1);
    EXPECT_EQ(hand_->money_timer, 42);
    EXPECT_EQ(pocket_->wallet_step, 2);

    // Several bags: the 100s go before the 1,000 until the price is covered.
    menu_set_wallet(0);
    fill_pockets({{0x2100, 0}, {0x2103, 0}, {0x2103, 0}, {0x2103, 2}});
    tag_stall_put(kHouse, 0, {0x1501, 2, 250});
    tag_act_take_from_stall(&menu.manager, stall(0, 40), 0);
    EXPECT_EQ(menu_wallet(), 950); // -250 + 100 + 100 + 1,000
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(menu_pocket(1), 0);
    EXPECT_EQ(menu_pocket(2), 0);
    EXPECT_EQ(menu_pocket(3), 0x2103); // a bag of another condition is not money here
    EXPECT_EQ(menu_pocket(4), 0x1501);
}

TEST_F(TagStallTest, TakeItRefusals) {
    struct Case {
        const char* name;
        int32_t wallet;
        bool full;
        int32_t message;
    };
    for (const Case c : {Case{"no room", 5000, true, 6}, Case{"too dear", 799, false, 7}}) {
        menu_set_wallet(c.wallet);
        if (c.full)
            fill_pockets(std::vector<std::pair<uint16_t, uint32_t>>(kPockets, {0x1000, 0}));
        else
            fill_pockets({{0x2103, 0}});
        tag_stall_put(kHouse, 1, {0x1500, 2, 900});
        g_said.clear();
        fakes.log.clear();
        tag_act_take_from_stall(&menu.manager, stall(1, 40), 0);
        EXPECT_EQ(g_said, (std::vector<std::pair<int32_t, int32_t>>{{c.message, 1}})) << c.name;
        EXPECT_EQ(sounds(4099), 1) << c.name;
        EXPECT_EQ(menu_wallet(), c.wallet) << c.name;
        EXPECT_EQ(tag_stall_get(kHouse, 1).item, 0x1500) << c.name;
    }
    // A free item costs nothing and ends with sound 95.
    menu_set_wallet(0);
    fill_pockets({});
    tag_stall_put(kHouse, 3, {0x1502, 0, 0});
    fakes.log.clear();
    tag_act_take_from_stall(&menu.manager, stall(3, 40), 0);
    EXPECT_EQ(menu_pocket(0), 0x1502);
    EXPECT_EQ(sounds(95), 1);
}

TEST_F(TagStallTest, GiveAwayDisplayAndThePriceEntry) {
    tag_stall_put(kHouse, 1, {0x1500, 2, 700});
    tag_act_display(&menu.manager, stall(1, 37, 0), 3);
    EXPECT_EQ(tag_stall_get(kHouse, 1).state, 1);
    EXPECT_EQ(tag_stall_get(kHouse, 1).price, 0);
    tag_stall_put(kHouse, 1, {0x1500, 2, 700});
    tag_act_give_away(&menu.manager, stall(1, 37, 0), 1);
    EXPECT_EQ(tag_stall_get(kHouse, 1).state, 0);
    EXPECT_EQ(g_said, (std::vector<std::pair<int32_t, int32_t>>{{4, 1}, {4, 1}}));

    // Set Price opens menu 39 on the slot's price; up and down step the selected digit within
    // 0-99,999 (sound 1062 only when not clamped), A stores it for sale.
    tag_stall_put(kHouse, 1, {0x1500, 2, 700});
    submenu_window_state* w = stall(1, 37, 0);
    tags_->tags[1].row = 2;
    tags_->tags[1].open_scale = 1.0f;
    tag_act_set_price(&menu.manager, w, 2);
    ASSERT_EQ(tags_->top, 2);
    item_tag* price = &tags_->tags[2];
    EXPECT_EQ(price->menu, 39);
    EXPECT_EQ(tags_->stall_price, 700);
    auto press = [&](int32_t buttons) {
        menu.overlay.repeat_buttons = buttons;
        item_tag_price_input_real(&menu.manager, w, price);
        menu.overlay.repeat_buttons = 0;
    };
    price->column = 2;
    fakes.log.clear();
    press(kMenuUp);
    EXPECT_EQ(tags_->stall_price, 800);
    press(kMenuLeft);
    press(kMenuDown);
    EXPECT_EQ(tags_->stall_price, 0); // 800 - 1,000 clamps at 0
    EXPECT_EQ(sounds(1062), 1);
    press(kMenuLeft);
    press(kMenuLeft);
    EXPECT_EQ(price->column, 0);
    for (int i = 0; i < 11; ++i) press(kMenuUp);
    EXPECT_EQ(tags_->stall_price, 99999);
    press(kPadA);
    EXPECT_EQ(tag_stall_get(kHouse, 1).state, 2);
    EXPECT_EQ(tag_stall_get(kHouse, 1).price, 99999);
    tags_->stall_price = 0;
    press(kPadA);
    EXPECT_EQ(tag_stall_get(kHouse, 1).state, 0);
}

TEST_F(TagStallTest, SongsGoIntoTheHousesMusicSetAndComeOutAgain) {
    const int32_t house = house_of_player(common_data.rt.player_no);
    uint8_t* record = house_record(house);
    ASSERT_NE(record, nullptr);
    std::memset(record + 0x2684, 0, 8);
    fill_pockets({{0x2A05, 0}, {0x2A23, 0}, {0x2A05, 0}});
    tag_act_put_away(&menu.manager, pocket(kGridPocketItems, 0, 0, 35, 10), 0);
    tag_act_put_away(&menu.manager, pocket(kGridPocketItems, 1, 0, 35, 10), 0);
    uint32_t words[2];
    std::memcpy(words, record + 0x2684, 8);
    EXPECT_EQ(words[0], 1u << 5);
    EXPECT_EQ(words[1], 1u << 3); // song 35
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(menu_pocket(1), 0);
    // The same song again: warning 17, nothing handed over, the slot keeps it.
    tag_act_put_away(&menu.manager, pocket(kGridPocketItems, 2, 0, 35, 10), 0);
    EXPECT_TRUE(warned(17));
    EXPECT_EQ(menu.manager.handover_list[0].item, 0);
    EXPECT_EQ(menu_pocket(2), 0x2A05);
    // First argument 11 keeps the item in its slot; others empty it.
    tag_act_put_away(&menu.manager, pocket(kGridPocketItems, 2, 0, 36, 11), 0);
    EXPECT_EQ(menu_pocket(2), 0x2A05);
    EXPECT_EQ(menu.manager.handover_list[0].item, 0x2A05);
    tag_act_put_away(&menu.manager, pocket(kGridPocketItems, 2, 0, 35, 9), 0);
    EXPECT_EQ(menu_pocket(2), 0);
}

uint32_t g_song_marks[2];

TEST_F(TagStallTest, TakeOutAllMovesMarkedSongsWhileSlotsLast) {
    const ItemTagParts saved = item_tag_parts();
    ItemTagParts parts = saved;
    parts.music_list_marks = [](submenu_manager*) -> uint32_t* { return g_song_marks; };
    install_item_tag_parts(parts);
    uint8_t* record = house_record(house_of_player(common_data.rt.player_no));
    // Songs 2, 7, 20, 33 and 40 owned and marked; two free slots.
    const uint32_t owned[2] = {(1u << 2) | (1u << 7) | (1u << 20), (1u << 1) | (1u << 8)};
    std::memcpy(record + 0x2684, owned, 8);
    std::memcpy(g_song_marks, owned, 8);
    std::vector<std::pair<uint16_t, uint32_t>> pockets(kPockets, {0x1000, 0});
    pockets[4] = pockets[9] = {0, 0};
    fill_pockets(pockets);
    submenu_window_state* w = pocket(kGridMusic, 9, 1, 50); // cell 20, marked
    w->kind = kSubmenuMusicList;
    tag_act_take_out(&menu.manager, w, 0);
    EXPECT_EQ(menu_pocket(4), 0x2A02);
    EXPECT_EQ(menu_pocket(9), 0x2A07);
    EXPECT_FALSE(tag_music_owned(2));
    EXPECT_FALSE(tag_music_owned(7));
    EXPECT_TRUE(tag_music_owned(20));
    EXPECT_TRUE(tag_music_owned(40));
    // Full pockets: warning 16.
    menu.log.clear();
    tag_act_take_out(&menu.manager, w, 0);
    EXPECT_TRUE(warned(16));
    // Without marks only the song of the cell comes out.
    g_song_marks[0] = g_song_marks[1] = 0;
    pockets[0] = {0, 0};
    fill_pockets(pockets);
    tag_act_take_out(&menu.manager, pocket(kGridMusic, 9, 1, 49), 1);
    EXPECT_EQ(menu_pocket(0), 0x2A14);
    install_item_tag_parts(saved);
}

TEST_F(TagStallTest, StallAndSongCellsChooseTheirMenus) {
    struct Case {
        const char* name;
        tag_stall_slot slot;
        int32_t arg_a, menu;
    };
    // The owner (first argument 0) gets 37; a visitor 40, none for a slot shown only; empty none.
    for (const Case c :
         {Case{"owner", {0x1500, 2, 500}, 0, 37}, Case{"owner, shown only", {0x1500, 1, 0}, 0, 37},
          Case{"visitor, for sale", {0x1500, 2, 500}, 1, 40}, Case{"visitor, free", {0x1500, 0, 0}, 1, 40},
          Case{"visitor, shown only", {0x1500, 1, 0}, 1, 0}, Case{"empty", {0, 0, 0}, 0, 0}}) {
        tag_stall_put(kHouse, 2, c.slot);
        submenu_window_state* w = stall(2, 0, c.arg_a);
        EXPECT_EQ(tag_menu_choose_real(&menu.manager, w, &tags_->tags[0]), c.menu) << c.name;
    }
    // Songs: none unless owned; 50 when marked among marks, else 49.
    const ItemTagParts saved = item_tag_parts();
    ItemTagParts parts = saved;
    parts.music_list_marks = [](submenu_manager*) -> uint32_t* { return g_song_marks; };
    install_item_tag_parts(parts);
    uint8_t* record = house_record(house_of_player(common_data.rt.player_no));
    const uint32_t owned[2] = {1u << 12, 0};
    std::memcpy(record + 0x2684, owned, 8);
    submenu_window_state* w = pocket(kGridMusic, 1, 1, 0); // cell 12
    w->kind = kSubmenuMusicList;
    g_song_marks[0] = g_song_marks[1] = 0;
    EXPECT_EQ(tag_menu_choose_real(&menu.manager, w, &tags_->tags[0]), 49);
    g_song_marks[0] = 1u << 12;
    EXPECT_EQ(tag_menu_choose_real(&menu.manager, w, &tags_->tags[0]), 50);
    g_song_marks[0] = 1u << 3;
    EXPECT_EQ(tag_menu_choose_real(&menu.manager, w, &tags_->tags[0]), 49);
    tags_->tags[0].column = 2; // song 13, not owned
    EXPECT_EQ(tag_menu_choose_real(&menu.manager, w, &tags_->tags[0]), 0);
    install_item_tag_parts(saved);
}

TEST_F(TagStallTest, TheHandCarriesAStallItemWithItsStateAndPrice) {
    menu.window(kSubmenuStall)->arg_b = kHouse;
    tag_stall_put(kHouse, 1, {0x1500, 2, 900});
    // The owner (first argument 0) grabs the item for sale in slot 1.
    submenu_window_state* w = stall(1, 0, 0);
    item_tag_grab(&menu.manager, w, &tags_->tags[0], 0);
    EXPECT_EQ(hand_->held_item, 0x1500);
    EXPECT_EQ(hand_->source_grid, kGridStall);
    EXPECT_EQ(hand_->source_cell, 1);
    EXPECT_EQ(hand_->held_extra_a, 2);
    EXPECT_EQ(hand_->held_extra_b, 900);
    EXPECT_EQ(hand_->hand_anim_request, kHandClose);
    EXPECT_EQ(tag_stall_get(kHouse, 1).item, 0);
    EXPECT_EQ(sounds(51), 1);
    // An empty slot gives nothing.
    const uint16_t before = hand_->held_item;
    tags_->tags[0].column = 3;
    item_tag_grab(&menu.manager, w, &tags_->tags[0], 0);
    EXPECT_EQ(hand_->held_item, before);
    EXPECT_EQ(sounds(51), 1);

    // B: back into its slot with the state and price it had.
    hand_->held_from_source = 1;
    hand_put(&menu.manager, hand_.get());
    const tag_stall_slot back = tag_stall_get(kHouse, 1);
    EXPECT_EQ(back.item, 0x1500);
    EXPECT_EQ(back.state, 2);
    EXPECT_EQ(back.price, 900);
    EXPECT_EQ(hand_->held_item, 0);

    // A pocket item (state 1, price 0 in the hand) put on that slot: the two change places.
    hand_->held_item = 0x1000;
    hand_->held_condition = 0;
    hand_->held_extra_a = 1;
    hand_->held_extra_b = 0;
    tags_->tags[0].column = 1;
    hand_put(&menu.manager, hand_.get());
    const tag_stall_slot swapped = tag_stall_get(kHouse, 1);
    EXPECT_EQ(swapped.item, 0x1000);
    EXPECT_EQ(swapped.state, 1);
    EXPECT_EQ(swapped.price, 0);
    EXPECT_EQ(hand_->held_item, 0x1500);
    EXPECT_EQ(hand_->held_extra_a, 2);
    EXPECT_EQ(hand_->held_extra_b, 900);
    // Put into a pocket, the hand's extras are plain again.
    tags_->tags[0].grid = kGridPocketItems;
    tags_->tags[0].column = 0;
    hand_put(&menu.manager, hand_.get());
    EXPECT_EQ(menu_pocket(0), 0x1500);
    EXPECT_EQ(hand_->held_extra_a, 1);
    EXPECT_EQ(hand_->held_extra_b, 0);
}

} // namespace
} // namespace orv::game_test
