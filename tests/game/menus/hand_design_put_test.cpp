// The hand's puts onto the design grids: a design put onto another exchanges the two (the hand
// keeps its code, now holding the cell's design), a design put back into the cell it came from
// empties the hand and shows the cell again; in the player's list and in the design storage; a
// stored design in the hand drawn as the storage's icon.
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"
#include "port/save/home_town.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace orv::game_test;

class HandDesignPut : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        arena_.resize(512 * 1024);
        game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
        pc_keep_blocks_alloc();
        // Kept designs: drawer d slot s has palette d and picture bytes 16 d + s.
        uint8_t* kept = hmts::save::keep_block(0);
        for (int d = 0; d < 8; d++)
            for (int s = 0; s < 12; s++) {
                uint8_t* design = kept + 128 + 544 * (12 * d + s);
                design[16] = static_cast<uint8_t>(d);
                std::memset(design + 32, 16 * d + s, 512);
            }
        // The player's design i: picture bytes 0xA0 + i; slot k shows design 7 - k.
        for (int i = 0; i < 8; i++) {
            std::memset(player_current() + kPrDesigns + kDesignBytes * i + 32, 0xA0 + i, 512);
            player_current()[kPrDesignOrder + i] = static_cast<uint8_t>(7 - i);
        }
    }
    void TearDown() override {
        rig.reset(); // the windows give their blocks back first
        game_arena_cleanup();
        hmts::save::reset_save_layer();
        SubmenuTest::TearDown();
    }
    // The design window as the storage's backdrop, which opens the storage over itself at once.
    void open_storage() {
        rig->open(kSubmenuDesignChoice, 2, 0);
        for (int i = 0; i < 60 && manager().current_kind != kSubmenuDesignStorage; ++i) rig->frame();
        ASSERT_EQ(manager().current_kind, kSubmenuDesignStorage);
        ASSERT_TRUE(rig->settle());
    }
    hand_window* hand() { return hand_record(&manager()); }
    item_tag& label() { return item_tag_record(&manager())->tags[0]; }
    // L on a cell of the current window, then frames until the hand rests.
    void press_l(int32_t grid, int32_t column, int32_t row) {
        ASSERT_TRUE(item_tag_set_cursor(&manager(), grid, column, row));
        item_tag_grab_or_put(&manager(), rig->window(manager().current_kind), &label(), 1);
        rest();
    }
    void press_b() {
        item_tag_hand_return(&manager(), &label());
        rest();
    }
    void rest() {
        for (int i = 0; i < 120; ++i) {
            rig->frame();
            if (hand()->hand_anim == hand()->hand_anim_request &&
                (hand()->hand_anim == kHandClosed || hand()->hand_anim == kHandOpenIdle))
                return;
        }
        FAIL() << "the hand did not come to rest";
    }
    uint8_t picture(const uint8_t* design) { return design[32]; }
    std::vector<uint8_t> player_order() {
        return {player_current() + kPrDesignOrder, player_current() + kPrDesignOrder + 8};
    }

    std::vector<uint8_t> arena_;
};

TEST_F(HandDesignPut, InThePlayersListADesignSwapsPlacesAndGoesBackIntoItsEmptySlot) {
    ASSERT_TRUE(rig->open(kSubmenuDesignChoice, 1, 0));
    ASSERT_TRUE(rig->settle());
    // Slot 1 (column 1, row 0) shows design 6.
    press_l(kGridDesigns, 1, 0);
    EXPECT_EQ(hand()->held_item, kDesignCodeBase + 1);
    EXPECT_TRUE(design_window_is_held(&manager(), 1));
    // Onto slot 4 (column 0, row 2), design 3: the two change places in the player's own order.
    fakes.log.clear();
    press_l(kGridDesigns, 0, 2);
    EXPECT_EQ(player_order(), (std::vector<uint8_t>{7, 3, 5, 4, 6, 2, 1, 0}));
    EXPECT_EQ(hand()->held_item, kDesignCodeBase + 1); // now holding design 3
    EXPECT_EQ(hand()->hand_anim, kHandClosed);
    EXPECT_TRUE(design_window_is_held(&manager(), 1));
    EXPECT_FALSE(design_window_is_held(&manager(), 4));
    EXPECT_EQ(sounds(1052), 1);
    EXPECT_EQ(rig->log.count("mark_op(17,4,2)"), 1);
    // B: the slot it came from is empty, so it goes back there and shows again.
    fakes.log.clear();
    press_b();
    EXPECT_EQ(hand()->held_item, 0);
    EXPECT_EQ(hand()->hand_anim, kHandOpenIdle);
    EXPECT_FALSE(design_window_is_held(&manager(), 1));
    EXPECT_EQ(player_order(), (std::vector<uint8_t>{7, 3, 5, 4, 6, 2, 1, 0}));
    EXPECT_EQ(sounds(96), 1);
    EXPECT_EQ(sounds(1052), 0);
}

TEST_F(HandDesignPut, InTheStorageDesignsChangePlacesBetweenTheDrawerAndTheCopy) {
    open_storage();
    ASSERT_NE(design_storage_record(), nullptr);
    // Drawer 0 slot 2 (column 2, row 0) into the hand: position 10, drawn hidden.
    press_l(kGridStoredDesigns, 2, 0);
    EXPECT_EQ(hand()->held_item, kDesignCodeBase + 10);
    EXPECT_EQ(hand()->source_grid, kGridStoredDesigns);
    EXPECT_TRUE(design_storage_slot_hidden(0, 2));
    // Onto the player's slot 3 (column 1, row 1), design 4 of the copy: the two records change
    // places; the player's own designs wait for the keep.
    press_l(kGridOwnDesigns, 1, 1);
    EXPECT_EQ(picture(submenu_design_record(&manager(), 3)), 2);
    EXPECT_EQ(picture(design_storage_design(0, 2)), 0xA4);
    EXPECT_EQ(picture(player_current() + kPrDesigns + kDesignBytes * 4), 0xA4);
    EXPECT_EQ(hand()->held_item, kDesignCodeBase + 10); // its position now holds design 4's copy
    EXPECT_EQ(hand()->hand_anim, kHandClosed);
    EXPECT_TRUE(design_storage_slot_hidden(0, 2));
    EXPECT_FALSE(design_window_is_held(&manager(), 3));
    EXPECT_EQ(design_storage_record()->position_list[3], 10);
    EXPECT_EQ(design_storage_record()->position_list[10], 3);
    // Onto another stored design (slot 7, column 1, row 2): those two change places too.
    press_l(kGridStoredDesigns, 1, 2);
    EXPECT_EQ(picture(design_storage_design(0, 7)), 0xA4);
    EXPECT_EQ(picture(design_storage_design(0, 2)), 7);
    EXPECT_TRUE(design_storage_slot_hidden(0, 2));
    EXPECT_FALSE(design_storage_slot_hidden(0, 7));
    // Put back into its own hidden slot: the hand empties and the slot shows design 7's picture.
    fakes.log.clear();
    press_l(kGridStoredDesigns, 2, 0);
    EXPECT_EQ(hand()->held_item, 0);
    EXPECT_FALSE(design_storage_slot_hidden(0, 2));
    EXPECT_EQ(picture(design_storage_design(0, 2)), 7);
    EXPECT_EQ(sounds(96), 1);
    // The player's slot 0 into the hand and onto stored slot 0: the slot keeps its held bit while
    // the hand holds the stored design; put back by label onto its own slot, it clears.
    press_l(kGridOwnDesigns, 0, 0);
    EXPECT_TRUE(design_window_is_held(&manager(), 0));
    press_l(kGridStoredDesigns, 0, 0);
    EXPECT_EQ(picture(design_storage_design(0, 0)), 0xA7);
    EXPECT_EQ(picture(submenu_design_record(&manager(), 0)), 0);
    EXPECT_TRUE(design_window_is_held(&manager(), 0));
    press_l(kGridOwnDesigns, 0, 0);
    EXPECT_EQ(hand()->held_item, 0);
    EXPECT_FALSE(design_window_is_held(&manager(), 0));
    EXPECT_EQ(item_tag_parts().design_window_is_held(&manager(), kGridOwnDesigns, 0), 0);
}

// A stored design in the hand is drawn by the storage's icon helper: its picture and palette on the
// storage's icon quad, first as a shadow in black at alpha 80, then in white.
TEST_F(HandDesignPut, AStoredDesignInTheHandIsDrawnAsTheStoragesIconWithItsShadow) {
    static GfxCommand tabs[8][1], drawer[1], icon[1];
    static uint8_t placeholder[4];
    DesignStorageGraphics g{};
    for (int d = 0; d < 8; d++) g.tabs[d] = tabs[d];
    g.drawer = drawer;
    g.icon = icon;
    g.placeholder = placeholder;
    design_storage_set_graphics(&g);
    open_storage();
    press_l(kGridStoredDesigns, 2, 0); // position 10: drawer 0 slot 2, palette 0
    ASSERT_EQ(hand()->held_item, kDesignCodeBase + 10);
    rig->frame();
    // Every icon drawn: the picture segment and the colour before its call of the icon quad.
    std::vector<std::pair<uintptr_t, uint32_t>> icons;
    const TwoEndArena* list = graph_list(graph_context(), kListFont);
    auto* first = reinterpret_cast<const GfxCommand*>(list->base);
    for (auto* c = first; c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
        if (c->w0 == kGfxCallList && c->ptr == reinterpret_cast<uintptr_t>(icon) && c - first >= 4)
            icons.emplace_back(c[-3].ptr, c[-2].w1);
    const auto picture10 = reinterpret_cast<uintptr_t>(design_storage_picture(10));
    const std::vector<std::pair<uintptr_t, uint32_t>> hand_icons = {{picture10, 0x00000050u}, {picture10, 0xFFFFFFFFu}};
    EXPECT_TRUE(std::search(icons.begin(), icons.end(), hand_icons.begin(), hand_icons.end()) != icons.end());
    design_storage_set_graphics(nullptr);
}

TEST_F(HandDesignPut, TheTagsSeeWhichDesignCellsAreHeldOnEveryDesignGrid) {
    open_storage();
    press_l(kGridStoredDesigns, 1, 1); // slot 4
    const ItemTagParts& parts = item_tag_parts();
    EXPECT_EQ(parts.design_window_is_held(&manager(), kGridStoredDesigns, 4), 1);
    EXPECT_EQ(parts.design_window_is_held(&manager(), kGridStoredDesigns, 3), 0);
    EXPECT_EQ(parts.design_window_is_held(&manager(), kGridOwnDesigns, 4), 0);
    press_b();
    press_l(kGridOwnDesigns, 0, 3); // slot 6
    EXPECT_EQ(parts.design_window_is_held(&manager(), kGridOwnDesigns, 6), 1);
    EXPECT_EQ(parts.design_window_is_held(&manager(), kGridStoredDesigns, 6), 0);
}

} // namespace
