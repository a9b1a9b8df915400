// The pocket menu end to end over the real player: Start opens it over the paused play, L grabs
// an item, the cursor carries it to another slot, L puts it down, B closes the menu, play goes on
// and the opener reads the first hand-over entry.
#include "game/m_errand.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_submenu.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "tag_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Frames until the hand rests (its animation settled, over its cell).
void until_hand_rests(SubmenuRig& rig) {
    for (int i = 0; i < 120; ++i) {
        const hand_window* h = hand_record(&rig.manager());
        if (h->hand_anim == h->hand_anim_request && h->hand_side == kHandFollow &&
            (h->hand_anim == kHandOpenIdle || h->hand_anim == kHandClosed))
            return;
        rig.frame();
    }
    FAIL() << "the hand does not rest";
}

TEST_F(SubmenuPlayerTest, StartOpensThePocketsLMovesAnItemAndBGivesPlayBack) {
    for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
    menu_pocket_write(0, 0x2000, 0);
    rig->frame(kPadStart);
    EXPECT_EQ(actor()->menu_opened, 1);
    ASSERT_TRUE(rig->settle());
    ASSERT_EQ(manager().current_kind, kSubmenuPocket);
    EXPECT_EQ(manager().menu_open, 1);
    EXPECT_EQ(submenu_player_overlay_linked(), 0);
    // L grabs the item of slot 0.
    rig->frame(kPadL);
    EXPECT_EQ(hand_record(&manager())->held_item, 0x2000);
    EXPECT_EQ(menu_pocket(0), 0);
    until_hand_rests(*rig);
    EXPECT_EQ(hand_record(&manager())->hand_anim, kHandClosed);
    // Right moves the cursor (and the hand) to slot 1; L puts the item there.
    rig->frame(kPadRight);
    EXPECT_EQ(item_tag_cell_index(&item_tag_record(&manager())->tags[0]), 1);
    until_hand_rests(*rig);
    rig->frame(kPadL);
    until_hand_rests(*rig);
    EXPECT_EQ(menu_pocket(1), 0x2000);
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(hand_record(&manager())->held_item, 0);
    // B slides the pockets out and the menu ends.
    rig->frame(kPadB);
    ASSERT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(manager().menu_open, 0);
    EXPECT_EQ(manager().capture_state, 0);
    EXPECT_EQ(submenu_player_overlay_linked(), 1);
    // The opener reads entry 0: nothing was chosen.
    EXPECT_EQ(manager().handover_list[0].item, 0);
    EXPECT_EQ(manager().handover_list[0].slot, 15);
    // Play goes on: the player steps again and no menu holds it.
    player->move();
    EXPECT_EQ(manager().process_state, 0);
    EXPECT_EQ(player_lib_can_be_controlled(play()), 1);
}

// Two errand items change places through the hand and each keeps its errand: L takes X from slot
// 0, L on slot 1 swaps it with Y, L on slot 0 puts Y into the emptied slot.
TEST_F(SubmenuPlayerTest, ErrandItemsSwappedThroughTheHandKeepTheirErrands) {
    constexpr uint16_t kX = 0x1000, kY = 0x1004;
    for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
    menu_pocket_write(0, kX, 2);
    menu_pocket_write(1, kY, 2);
    errand_set_fields(errand_slot_errand(0), kErrandSlot, 1, 0, 2);
    errand_set_fields(errand_slot_errand(1), kErrandSlot, 3, 0, 1);
    rig->frame(kPadStart);
    ASSERT_TRUE(rig->settle());
    ASSERT_EQ(manager().current_kind, kSubmenuPocket);
    rig->frame(kPadL);
    ASSERT_EQ(hand_record(&manager())->held_item, kX);
    until_hand_rests(*rig);
    rig->frame(kPadRight);
    until_hand_rests(*rig);
    rig->frame(kPadL);
    until_hand_rests(*rig);
    ASSERT_EQ(menu_pocket(1), kX);
    ASSERT_EQ(hand_record(&manager())->held_item, kY);
    rig->frame(kPadLeft);
    until_hand_rests(*rig);
    rig->frame(kPadL);
    until_hand_rests(*rig);
    EXPECT_EQ(hand_record(&manager())->held_item, 0);
    EXPECT_EQ(menu_pocket(0), kY);
    EXPECT_EQ(menu_pocket_condition(0), 2u);
    EXPECT_EQ(menu_pocket_condition(1), 2u);
    // X's errand (type 1, step 2) is in slot 1 and Y's (type 3, step 1) in slot 0.
    const uint8_t* at0 = errand_slot_errand(0);
    const uint8_t* at1 = errand_slot_errand(1);
    EXPECT_EQ(errand_state(at0), kErrandSlot);
    EXPECT_EQ(errand_type(at0), 3);
    EXPECT_EQ(errand_step(at0), 1);
    EXPECT_EQ(errand_state(at1), kErrandSlot);
    EXPECT_EQ(errand_type(at1), 1);
    EXPECT_EQ(errand_step(at1), 2);
}

} // namespace

namespace {

// A on a pocket item opens its menu from the real choosers; "Drop" puts it on the unit the ground
// search finds around the player and the pockets slide out.
TEST_F(SubmenuPlayerTest, DropOutdoorsPlacesThroughTheFieldService) {
    ItemTagParts parts = item_tag_parts();
    const ItemTagParts program = item_tag_parts_program_table();
    parts.tag_menu_choose = program.tag_menu_choose;
    parts.tag_menu_get = program.tag_menu_get;
    install_item_tag_parts(parts);
    FakeGround ground;
    FakeGround::active() = &ground;
    ground.player = actor() != nullptr ? &actor()->actor : nullptr;
    const TagGroundNeighbours saved = tag_ground_neighbours();
    install_tag_ground_neighbours(ground.table());
    common_data.rt.place_kind = 0;
    for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
    menu_pocket_write(0, 0x1000, 0);
    rig->frame(kPadStart);
    ASSERT_TRUE(rig->settle());
    ASSERT_EQ(manager().current_kind, kSubmenuPocket);
    rig->frame(kPadA);
    item_tag_work* work = item_tag_record(&manager());
    ASSERT_EQ(work->top, 1);
    EXPECT_EQ(work->tags[1].menu, 1); // "Grab", "Drop", "Quit"
    for (int i = 0; i < 40 && work->tags[1].open_scale < 1.0f; ++i) rig->frame();
    rig->frame(kPadDown);
    rig->frame(kPadA);
    ASSERT_GT(rig->run_until_idle(), 0);
    const Vec3f& at = actor()->actor.world.pos;
    const std::string own = "field(4096," + std::to_string(static_cast<int32_t>(std::floor(at.x / 40.0f))) + "," +
                            std::to_string(static_cast<int32_t>(std::floor(at.z / 40.0f))) + ")";
    EXPECT_TRUE(ground.logged(own));
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(manager().menu_open, 0);
    install_tag_ground_neighbours(saved);
    FakeGround::active() = nullptr;
}

} // namespace
