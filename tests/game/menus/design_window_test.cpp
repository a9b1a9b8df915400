// The original design window: its copy, the slot operations, the commit, the drawing and the
// window's life without its block.
#include "game/m_design_window.h"
#include "game/m_submenu_ovl.h"
#include "game/two_end_arena.h"
#include "menu_window_fixture.h"

#include <cstring>

namespace orv::game_test {
namespace {

// Checks which eight designs a design window works on: the player's own, or a copy in the window's
// record that reaches the player only on commit. SetUp gives each design a palette and picture
// made from its index and reverses the order, so slot k shows design 7 - k and a slot number
// cannot pass for a design number. Tests open the window through open(), which readies the arena
// before running the constructor, then compare record() with the player's bytes. Tests that open
// several windows destroy each one and clean up its arena before the next.
class DesignWindowTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        // Design i: palette i, picture bytes 0x10 * i; the order shows design 7 - k at slot k.
        for (int i = 0; i < 8; i++) {
            original_design* d = player_design(i);
            d->palette = static_cast<uint8_t>(i);
            // Design 6 is filled with 0x60 and design 7 with 0x70, so a single byte tells which
            // picture was read.
            std::memset(d->image, 0x10 * i, sizeof d->image);
            order()[i] = static_cast<uint8_t>(7 - i);
        }
    }
    void TearDown() override {
        // A window opened without an arena has no record, so there is nothing to destroy for it
        // here.
        if (record() != nullptr) design_window_dt(&menu.manager);
        MenuWindowTest::TearDown();
    }
    // The cast comes before the addition, so i steps by whole designs rather than bytes; i must be
    // 0 to 7 and is not checked.
    original_design* player_design(int i) {
        return reinterpret_cast<original_design*>(player_current() + kPrDesigns) + i;
    }
    uint8_t* order() { return player_current() + kPrDesignOrder; }
    // Passing false for arena leaves the constructor without memory for its block. The window
    // state is returned either way, so a test can look at how a failed opening ended.
    submenu_window_state* open(int32_t arg_a, bool arena = true) {
        if (arena) with_arena();
        submenu_window_state* w = menu.open(kSubmenuDesignChoice, arg_a, 0);
        design_window_ct(&menu.manager);
        return w;
    }
    design_window* record() { return design_window_record(&menu.manager); }
    std::vector<uint8_t> order_now() { return std::vector<uint8_t>(order(), order() + 8); }
};

TEST_F(DesignWindowTest, SwapsReachThePlayerAtOnceOnlyInTheListLayouts) {
    struct Case {
        int32_t arg_a;
        bool player_changes;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}, Case{4, false}}) {
        // An earlier round may have left slots 0 and 5 swapped in the player. The order is reset
        // before the window opens because a copying layout starts from what the player holds then.
        for (int i = 0; i < 8; i++) order()[i] = static_cast<uint8_t>(7 - i);
        open(c.arg_a);
        EXPECT_EQ(design_window_uses_copy(&menu.manager), !c.player_changes) << c.arg_a;
        submenu_design_swap_slots(&menu.manager, 0, 5);
        // Slot 0 held 7 and slot 5 held 7 - 5 = 2, so the swap gives 2 and 7. The window's own
        // view changes in every layout; only the player's byte depends on the case.
        EXPECT_EQ(submenu_design_byte(&menu.manager, 0), 2) << c.arg_a;
        EXPECT_EQ(submenu_design_byte(&menu.manager, 5), 7) << c.arg_a;
        EXPECT_EQ(order()[0], c.player_changes ? 2 : 7) << c.arg_a;
        // Leaving without the commit keeps the player's designs as they were.
        design_window_dt(&menu.manager);
        EXPECT_EQ(order()[0], c.player_changes ? 2 : 7) << c.arg_a;
        game_arena_cleanup();
    }
}

TEST_F(DesignWindowTest, CommitWritesTheOrderAndEachDesignByIndex) {
    open(2);
    submenu_design_swap_slots(&menu.manager, 1, 2); // slots 1, 2 now show designs 5, 6
    // Slot 1 now shows design 5, and its record must be entry 5 of the copy: designs are found by
    // design number, not by slot.
    original_design* shown = reinterpret_cast<original_design*>(submenu_design_record(&menu.manager, 1));
    ASSERT_EQ(shown, &record()->designs[5]);
    shown->palette = 12;
    // The edit is still only in the copy, so the player keeps the palette 5 from SetUp until the
    // commit.
    EXPECT_EQ(player_design(5)->palette, 5);
    design_window_commit(&menu.manager);
    // The swap moved order bytes, not designs. Palette 12 therefore lands in the player's design
    // 5, while design 6 keeps palette 6 and picture byte 0x60.
    EXPECT_EQ(order_now(), (std::vector<uint8_t>{7, 5, 6, 4, 3, 2, 1, 0}));
    EXPECT_EQ(player_design(5)->palette, 12);
    EXPECT_EQ(player_design(6)->palette, 6);
    EXPECT_EQ(player_design(6)->image[0], 0x60);
}

TEST_F(DesignWindowTest, SlotLookupsFollowTheOrder) {
    open(0);
    // Layout 0 has no copy in use, so slot 2 gives a pointer straight into the player's design 7 -
    // 2 = 5.
    EXPECT_EQ(submenu_design_record(&menu.manager, 2), reinterpret_cast<uint8_t*>(player_design(5)));
    EXPECT_EQ(submenu_design_record_at(&menu.manager, 2), reinterpret_cast<uint8_t*>(player_design(5)));
    EXPECT_EQ(submenu_design_texture(&menu.manager, 0), player_design(7)->image);
    // Slot 1 shows design 6, whose palette number is also 6.
    EXPECT_EQ(submenu_design_palette(&menu.manager, 1), design_palette(6));
}

TEST_F(DesignWindowTest, BitsAboveSevenAreIgnored) {
    open(2);
    design_window_hold(&menu.manager, 8);
    design_window_hold(&menu.manager, -1);
    EXPECT_EQ(record()->held_bits, 0);
    design_window_hold(&menu.manager, 7);
    EXPECT_EQ(record()->held_bits, 0x80);
    EXPECT_TRUE(design_window_is_held(&menu.manager, 7));
    // Every bit is set directly in the field, so bit 8 really is on. The false answer for slot 8
    // must come from the range check, not from an empty bit.
    record()->mark_bits = 0xFFFF;
    EXPECT_TRUE(design_window_is_marked(&menu.manager, 7));
    EXPECT_FALSE(design_window_is_marked(&menu.manager, 8));
    EXPECT_FALSE(design_window_is_held(&menu.manager, 15));
    // Slot 8 does not exist, so the whole swap is dropped and slot 1 still shows 7 - 1 = 6.
    submenu_design_swap_slots(&menu.manager, 1, 8);
    EXPECT_EQ(submenu_design_byte(&menu.manager, 1), 6);
    // Marks and held slots are separate masks: clearing one leaves 0x80 in the other.
    design_window_clear_marks(&menu.manager);
    EXPECT_EQ(record()->mark_bits, 0);
    EXPECT_EQ(record()->held_bits, 0x80);
    design_window_clear_held(&menu.manager);
    EXPECT_EQ(record()->held_bits, 0);
    // The item tags ask for the design grid only.
    design_window_hold(&menu.manager, 3);
    EXPECT_EQ(item_tag_parts_program_table().design_window_is_held(&menu.manager, kGridDesigns, 3), 1);
    EXPECT_EQ(item_tag_parts_program_table().design_window_is_held(&menu.manager, kGridStoredDesigns, 3), 0);
}

TEST_F(DesignWindowTest, DesignByteWithoutAMenuReadsThePlayer) {
    EXPECT_EQ(submenu_design_byte(nullptr, 3), 4);
    // A manager with no menu behind it is treated like a null one: slot 6 reads 7 - 6 = 1 from the
    // player's order.
    submenu_manager bare{};
    EXPECT_EQ(submenu_design_byte(&bare, 6), 1);
    EXPECT_EQ(submenu_design_record(nullptr, 0), reinterpret_cast<uint8_t*>(player_design(7)));
}

TEST_F(DesignWindowTest, HeldSlotsAreDrawnEmpty) {
    std::vector<std::string> quads;
    for (int n = 0; n < 8; n++) quads.push_back("assets/inv_original_v.bin:" + std::to_string(n));
    register_assets(quads);
    open(1);
    design_window_hold(&menu.manager, 3);
    design_window_hold(&menu.manager, 6);
    const auto called = called_assets(drawn());
    for (int n = 0; n < 8; n++) {
        const bool drawn_slot = std::find(called.begin(), called.end(), quads[n]) != called.end();
        // The quads are matched by slot number, so holding slots 3 and 6 must remove just those
        // two and leave the other six.
        EXPECT_EQ(drawn_slot, n != 3 && n != 6) << n;
    }
}

TEST_F(DesignWindowTest, IconsOverTheBackdropShowTheCopy) {
    open(2);
    submenu_design_swap_slots(&menu.manager, 0, 1);
    TwoEndArena* list = menu_list(play());
    // The list head is taken before and after the call, so the loop below sees only the commands
    // this icon added.
    auto* before = reinterpret_cast<GfxCommand*>(list->head);
    submenu_ovl_draw_design(list, 10.0f, 10.0f, 1.0f, 0xFE31, 0);
    auto* after = reinterpret_cast<GfxCommand*>(list->head);
    // Slot 0 now shows design 6 of the copy: its image is the picture segment.
    bool copy_image = false, player_image = false;
    for (GfxCommand* c = before; c != after; ++c) {
        const auto* at = reinterpret_cast<const uint8_t*>(c->ptr);
        copy_image |= at == record()->designs[6].image;
        // In the player's order slot 0 is design 7, in the copy it is design 6. Testing both
        // player pictures catches a wrong order as well as a wrong source.
        player_image |= at == player_design(6)->image || at == player_design(7)->image;
    }
    EXPECT_TRUE(copy_image);
    EXPECT_FALSE(player_image);
}

TEST_F(DesignWindowTest, OpeningAsABackdropAsksForItsWindowOnTop) {
    struct Case {
        int32_t arg_a;
        const char* request;
        int16_t slide;
    };
    // Layout 2 asks for window 24, layouts 3 and 4 for window 26, each passing its own layout
    // number on as the first argument. Layout 1 stands alone and goes to state 1.
    for (const Case c : {Case{2, "set_request(24,2,0,0)", 3}, Case{3, "set_request(26,3,0,0)", 1},
                         Case{4, "set_request(26,4,0,0)", 1}, Case{1, nullptr, 1}}) {
        menu.log.clear();
        submenu_window_state* w = open(c.arg_a);
        EXPECT_EQ(w->slide_flags, c.slide) << c.arg_a;
        EXPECT_EQ(w->next_state, c.request != nullptr ? 2 : 1) << c.arg_a;
        if (c.request != nullptr) EXPECT_TRUE(menu.log.has(c.request)) << c.arg_a;
        design_window_dt(&menu.manager);
        game_arena_cleanup();
    }
}

TEST_F(DesignWindowTest, ChildEndSlidesTheBackdropOut) {
    struct Case {
        int32_t arg_a, child;
        const char* slide;
    };
    for (const Case c :
         {Case{2, kSubmenuDesignStorage, "slide_start(23,2)"}, Case{3, kSubmenuLink, "slide_start(23,0)"}}) {
        submenu_window_state* w = open(c.arg_a);
        frame(); // slid in
        ASSERT_EQ(w->state, 2);
        menu.open(c.child, c.arg_a, 0);
        frame(); // nothing while the child runs
        EXPECT_EQ(w->state, 2);
        menu.close(c.child);
        // Cleared after the child closes, so the slide found below can only come from the move
        // step that notices the child has ended.
        menu.log.clear();
        menu.overlay.move_proc(&menu.manager);
        EXPECT_TRUE(menu.log.has(c.slide)) << c.arg_a;
        EXPECT_EQ(w->next_state, 4);
        design_window_dt(&menu.manager);
        game_arena_cleanup();
    }
}

TEST_F(DesignWindowTest, WithoutItsBlockTheWindowReturnsAndTheSlotsUseThePlayer) {
    submenu_window_state* w = open(2, false); // no game arena: the block cannot be had
    EXPECT_EQ(record(), nullptr);
    // The constructor goes straight to state 4 when it gets no block, and the frame at the end of
    // the test then hands control back.
    EXPECT_EQ(w->state, 4);
    EXPECT_TRUE(drawn().empty());
    // Layout 2 normally works on the copy. With no record the slot operations fall back to the
    // player, so the swap puts 6 in the player's slot 0 at once.
    EXPECT_FALSE(design_window_uses_copy(&menu.manager));
    submenu_design_swap_slots(&menu.manager, 0, 1);
    EXPECT_EQ(order()[0], 6);
    EXPECT_EQ(submenu_design_record(&menu.manager, 0), reinterpret_cast<uint8_t*>(player_design(6)));
    // The held bits live in the record, so without one the hold has nowhere to go and the query
    // answers false.
    design_window_hold(&menu.manager, 2);
    EXPECT_FALSE(design_window_is_held(&menu.manager, 2));
    frame();
    EXPECT_TRUE(menu.log.has("open_window(23)"));
}

} // namespace
} // namespace orv::game_test
