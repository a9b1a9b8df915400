// The design tab end to end over the real player: the pocket's design tab opens the original
// design window, whose "Use" and "Use on Clothes" dress the player in the design.
#include "game/game_arena.h"
#include "game/m_design_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/m_tag_menu.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

TEST_F(SubmenuPlayerTest, DesignTabUseOnClothesDressesThePlayerInTheDesign) {
    std::vector<uint8_t> arena(512 * 1024);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    install_item_tag_parts(item_tag_parts_program_table());
    uint8_t* order = player_current() + kPrDesignOrder;
    for (int k = 0; k < 8; k++) order[k] = static_cast<uint8_t>(7 - k);
    common_data.rt.place_kind = 0;
    rig->frame(kPadStart);
    ASSERT_TRUE(rig->settle());
    ASSERT_EQ(manager().current_kind, kSubmenuPocket);
    // The design tab: A opens the design window over the pockets.
    ASSERT_TRUE(item_tag_set_cursor(&manager(), kGridDesignTab, 0, 0));
    rig->tags_rest();
    rig->frame(kPadA);
    for (int i = 0; i < 60 && manager().current_kind != kSubmenuDesignChoice; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuDesignChoice);
    EXPECT_EQ(rig->window(kSubmenuDesignChoice)->arg_a, 1);
    ASSERT_TRUE(rig->settle());
    // Slot 0 shows design 7: A opens menu 56 outdoors, Down, A "Use", A "Use on Clothes".
    rig->tags_rest();
    rig->frame(kPadA);
    rig->tags_rest();
    ASSERT_EQ(item_tag_record(&manager())->tags[1].menu, 56);
    rig->frame(kPadDown);
    rig->tags_rest();
    rig->frame(kPadA);
    rig->tags_rest();
    ASSERT_EQ(item_tag_record(&manager())->tags[2].menu, 59);
    rig->frame(kPadA);
    const hand_window* hand = hand_record(&manager());
    EXPECT_EQ(hand->held_item, 0xFE20);
    EXPECT_EQ(hand->source_cell, 7);
    for (int i = 0; i < 200 && menu_cloth_item() != 0xFE20 && hand->held_item == 0xFE20; ++i) rig->frame();
    uint16_t pattern = 0;
    std::memcpy(&pattern, player_current() + kPrClothing, 2);
    EXPECT_EQ(pattern, 0x100 + 7); // worn code 0x100 + the design number
    EXPECT_EQ(menu_cloth_item(), 0xFE20);
    rig.reset(); // the windows give their blocks back first
    game_arena_cleanup();
}

} // namespace
