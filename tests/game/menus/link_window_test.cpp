// The hand-held link window: received designs put on the player's slots in the original design
// window's copy, the worn-slot result, the confirmation answers, the single-design form and the
// window without a record.
#include "game/game_arena.h"
#include "game/m_design_window.h"
#include "game/m_item_tag.h"
#include "game/m_hand_window.h"
#include "game/m_link_window.h"
#include "game/m_tag_menu.h"
#include "game/m_submenu_ovl.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"

#include <cstring>
#include <vector>

namespace orv::game_test {
namespace {

// The tests use a design as a 16-byte name at 0, and its image from byte 32 to the end.
constexpr size_t kDesign = sizeof(original_design);

// Opens the link window the way the menu does, through the original design window, and gives the
// received and the player's own designs different contents. A copy can then be recognised by its
// bytes, and a drawn image by its address in received.
class LinkWindowTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        with_arena();
        received.assign(8 * kDesign, 0);
        for (int n = 0; n < 8; ++n) {
            uint8_t* d = received.data() + n * kDesign;
            std::memset(d, ' ', 16);
            std::memcpy(d, "RECEIVED", 8);
            d[9] = static_cast<uint8_t>('0' + n);
            d[16] = static_cast<uint8_t>(n);
            // Received design n is filled with 0x10 + n and the player's own with 0xA0 + n, so
            // number 3 is 0x13 on one side and 0xA3 on the other.
            std::memset(d + 32, 0x10 + n, kDesign - 32);
        }
        uint8_t* player = player_current();
        for (int n = 0; n < 8; ++n) {
            // The order is reversed on purpose: slot 5 shows design 2, so code that mixes up
            // display slots and design indexes fails the tests.
            player[kPrDesignOrder + n] = static_cast<uint8_t>(7 - n);
            uint8_t* own = player + kPrDesigns + kDesignBytes * n;
            std::memset(own, ' ', 16);
            std::memcpy(own, "OWN", 3);
            std::memset(own + 32, 0xA0 + n, kDesign - 32);
        }
    }
    // A new arena, player and overlay for the next case.
    void fresh() {
        // Ends the current setup and starts another inside one test. The calls stay paired,
        // because the framework's own TearDown then belongs to the last SetUp. The overlay is
        // emptied in between so that no pointer to a record in the old arena remains.
        TearDown();
        menu.overlay = submenu_overlay{};
        menu.manager.current_kind = 0;
        SetUp();
    }
    // A worn design is stored as 0x100 plus its index in the player's record: 0x102 is design 2.
    // Values below 0x100 are other clothing.
    void wear(uint16_t cloth) { std::memcpy(player_current() + kPrClothing, &cloth, sizeof cloth); }
    // The original design window with the argument, then the link window it asks for, slid in.
    void open(int32_t arg_a = 3) {
        // The labels and the design window have to exist before the link window: it is the design
        // window's constructor that requests the link window, and the received designs are put in
        // the slots of the design window's copy. An argument of 3 gives the list of eight, 4 the
        // single design.
        menu.overlay.hand_draw = submenu_empty_draw;
        item_tag_ct(&menu.manager);
        menu.open(kSubmenuDesignChoice, arg_a, 0, received.data());
        menu.manager.data = received.data();
        design_window_ct(&menu.manager);
        ASSERT_EQ(menu.manager.requested_kind, kSubmenuLink);
        menu.open_requested();
        link_window_ct(&menu.manager);
        frame();
        ASSERT_EQ(w()->state, 1);
        frame(); // the tag opens
    }
    // The player's design at display slot m (through the player's own order).
    const uint8_t* own(int32_t slot) {
        const uint8_t* player = player_current();
        return player + kPrDesigns + kDesignBytes * player[kPrDesignOrder + slot];
    }
    // Puts the window in the state where it waits for the confirmation, then opens and closes that
    // with the answer; the frame afterwards is when the link window acts on it.
    void finish(int32_t answer) {
        w()->state = 2;
        menu.open(kSubmenuConfirm, 3);
        menu.close(kSubmenuConfirm, answer);
        frame();
    }
    submenu_window_state* w() { return menu.window(kSubmenuLink); }
    link_window* r() { return link_window_record(&menu.manager); }

    std::vector<uint8_t> received;
};

TEST_F(LinkWindowTest, TakeDesignAcceptsOnlyReceivedCodesOnOwnSlots) {
    struct Case {
        uint16_t received, slot;
        int32_t copied_slot; // -1 none
        int32_t from;
    };
    // Received designs have the codes 0xFE99 to 0xFEA0 and own slots 0xFE31 to 0xFE38, each giving
    // 0 to 7. The first two cases are the ends of both ranges; the other four have one code just
    // outside and must copy nothing.
    const Case cases[] = {
        {0xFE99, 0xFE31, 0, 0},  {0xFEA0, 0xFE38, 7, 7},  {0xFE98, 0xFE31, -1, 0},
        {0xFEA1, 0xFE31, -1, 0}, {0xFE99, 0xFE39, -1, 0}, {0xFE9B, 0xFE30, -1, 0},
    };
    wear(0x0020);
    open();
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> before;
        // Taken again for each case, since the copies made by earlier cases stay in the slots.
        for (int s = 0; s < 8; ++s) {
            const uint8_t* d = submenu_design_record(&menu.manager, s);
            before.emplace_back(d, d + kDesign);
        }
        link_window_take_design(&menu.manager, c.received, c.slot);
        for (int s = 0; s < 8; ++s) {
            const uint8_t* d = submenu_design_record(&menu.manager, s);
            if (s == c.copied_slot)
                EXPECT_EQ(0, std::memcmp(d, received.data() + c.from * kDesign, kDesign)) << std::hex << c.received;
            else
                EXPECT_EQ(0, std::memcmp(d, before[s].data(), kDesign)) << std::hex << c.received << " slot " << s;
        }
    }
    EXPECT_EQ(r()->worn_slot, 255);
    EXPECT_EQ(link_window_result(), 0);
}

TEST_F(LinkWindowTest, OverwritingTheWornSlotAndTheThreeAnswers) {
    struct Case {
        int32_t answer;
        uint8_t result;
        bool committed;
        int32_t state;
    };
    // Answer 0 writes the designs to the player and closes with result 1. Answer 1 returns to the
    // window with the result still 1 and nothing written. Answer 2 closes, writes nothing and sets
    // the result back to 0.
    const Case cases[] = {{0, 1, true, 0}, {1, 1, false, 1}, {2, 0, false, 0}};
    for (const Case& c : cases) {
        fresh();
        // Design index 2 worn: it sits at display slot 5 under the order 7, 6, ... 0.
        wear(0x102);
        open();
        EXPECT_EQ(r()->worn_slot, 5);
        std::vector<uint8_t> player_before(own(5), own(5) + kDesign);
        // Received design 3 goes on slot 5, the worn one, and the result turns to 1 at once,
        // before any answer is given.
        link_window_take_design(&menu.manager, 0xFE99 + 3, 0xFE31 + 5);
        EXPECT_EQ(link_window_result(), 1);
        finish(c.answer);
        EXPECT_EQ(link_window_result(), c.result) << c.answer;
        EXPECT_EQ(w()->state, c.state) << c.answer;
        if (c.state == 0) {
            EXPECT_EQ(w()->next_state, 4);
            EXPECT_EQ(w()->slide_flags, kSlideNegative);
        }
        // This is the player's own record, which changes only with answer 0; the window's copy was
        // changed already when the design was taken.
        const bool now = std::memcmp(own(5), received.data() + 3 * kDesign, kDesign) == 0;
        EXPECT_EQ(now, c.committed) << c.answer;
        if (!c.committed) EXPECT_EQ(0, std::memcmp(own(5), player_before.data(), kDesign));
        // The backdrop's copy keeps the overwrite while the player goes on.
        if (c.answer == 1)
            EXPECT_EQ(0, std::memcmp(submenu_design_record(&menu.manager, 5), received.data() + 3 * kDesign, kDesign));
    }
}

TEST_F(LinkWindowTest, NoWornDesignMeansNoOverwriteSetsTheResult) {
    // 0x00FF is the last value below the worn designs, so worn_slot stays at 255 for none, and
    // overwriting all eight slots must leave the result at 0.
    wear(0x00FF);
    open();
    EXPECT_EQ(r()->worn_slot, 255);
    for (int s = 0; s < 8; ++s) link_window_take_design(&menu.manager, 0xFE99, static_cast<uint16_t>(0xFE31 + s));
    EXPECT_EQ(link_window_result(), 0);
}

TEST_F(LinkWindowTest, TheSingleFormShowsAndUsesTheFirstDesignOnly) {
    open(4);
    EXPECT_EQ(item_tag_record(&menu.manager)->tags[0].grid, kGridLinkSingle);
    const std::vector<GfxCommand> cmds = drawn();
    std::vector<int> images;
    for (const GfxCommand& c : cmds)
        for (int n = 0; n < 8; ++n)
            if (reinterpret_cast<const uint8_t*>(c.ptr) == received.data() + n * kDesign + 32) images.push_back(n);
    EXPECT_EQ(images, std::vector<int>{0});
    // The list form draws all eight, less the ones in the hand.
    fresh();
    open(3);
    // Bit n marks received design n as being in the hand: with bit 6 set, design 6 is missing from
    // the drawn list.
    r()->held_bits = 1u << 6;
    images.clear();
    for (const GfxCommand& c : drawn())
        for (int n = 0; n < 8; ++n)
            if (reinterpret_cast<const uint8_t*>(c.ptr) == received.data() + n * kDesign + 32) images.push_back(n);
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 3, 4, 5, 7}));
}

TEST_F(LinkWindowTest, WithoutARecordTheWindowReturnsAtOnceAndLeavesTheResultZero) {
    wear(0x102);
    open();
    // Brings the result to 1 first, so that the 0 below shows it was reset even though the window
    // got no record.
    link_window_take_design(&menu.manager, 0xFE99, 0xFE31 + 5);
    ASSERT_EQ(link_window_result(), 1);
    link_window_dt(&menu.manager);
    // Uses up the arena, so the constructor finds no memory for its record. The old record is
    // released before this, as its space has to be filled too.
    while (game_arena_alloc(64) != nullptr) {}
    menu.open(kSubmenuLink, 3, 0, received.data());
    link_window_ct(&menu.manager);
    EXPECT_EQ(link_window_record(&menu.manager), nullptr);
    EXPECT_EQ(link_window_result(), 0);
    EXPECT_EQ(w()->state, 4);
    for (const GfxCommand& c : drawn())
        EXPECT_FALSE(reinterpret_cast<const uint8_t*>(c.ptr) >= received.data() &&
                     reinterpret_cast<const uint8_t*>(c.ptr) < received.data() + received.size());
    menu.log.clear();
    frame();
    EXPECT_EQ(menu.log.count("open_window(26)"), 1);
}

TEST_F(LinkWindowTest, AReceivedDesignInTheHandIsHeldUntilItIsCopiedOrPutBack) {
    // The label on cell n of a grid.
    const auto label_on = [&](int32_t grid, int32_t cell) {
        // There is one label, and it is moved over a 4 by 4 range until its cell index matches. It
        // is left there, so calling this is also what points the label at the cell. If none
        // matches, the test fails, but a usable pointer still comes back.
        item_tag* t = &item_tag_record(&menu.manager)->tags[0];
        t->grid = grid;
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 4; ++column) {
                t->column = column;
                t->row = row;
                if (item_tag_cell_index(t) == cell) return t;
            }
        ADD_FAILURE() << "no cell " << cell << " on grid " << grid;
        return t;
    };
    const auto drawn_received = [&] {
        std::vector<int> images;
        for (const GfxCommand& c : drawn())
            for (int n = 0; n < 8; ++n)
                if (reinterpret_cast<const uint8_t*>(c.ptr) == received.data() + n * kDesign + 32) images.push_back(n);
        return images;
    };
    struct Case {
        const char* name;
        int32_t grid, cell;  // where the design goes: an own slot after "That's Fine", or B back
        int32_t copied_slot; // -1: the player's designs unchanged
    };
    const Case cases[] = {
        {"onto own slot 5", kGridLinkOwn, 5, 5},
        {"back with B", kGridLinkReceived, 2, -1},
    };
    for (const Case& c : cases) {
        fresh();
        open();
        // The hand lives only for one round while the overlay keeps a pointer to it, so the
        // pointer has to be cleared at the end of the round.
        hand_window hand{};
        menu.overlay.window_data[kSubmenuHand] = &hand;
        std::vector<uint8_t> copy_before(8 * kDesign);
        for (int s = 0; s < 8; ++s)
            std::memcpy(copy_before.data() + s * kDesign, submenu_design_record(&menu.manager, s), kDesign);

        // Grabbing cell 2 puts code 0xFE99 + 2 = 0xFE9B in the hand and sets bit 2, which takes
        // design 2 out of the drawn list.
        item_tag_grab(&menu.manager, w(), label_on(kGridLinkReceived, 2), 0);
        EXPECT_EQ(hand.held_item, 0xFE99 + 2) << c.name;
        EXPECT_TRUE(link_window_is_held(&menu.manager, 2)) << c.name;
        EXPECT_EQ(r()->held_bits, 1u << 2) << c.name;
        EXPECT_EQ(drawn_received(), (std::vector<int>{0, 1, 3, 4, 5, 6, 7})) << c.name;

        hand.hand_anim = kHandClosed;
        item_tag* target = label_on(c.grid, c.cell);
        if (c.grid == kGridLinkOwn)
            tag_act_confirm_overwrite(&menu.manager, w(), 0);
        else
            item_tag_hand_return(&menu.manager, target);
        // Letting go only requests the opening hand. The item stays held until hand_put, which
        // clears the hand and the held bit and, over an own slot, copies the design.
        EXPECT_EQ(hand.hand_anim_request, kHandOpen) << c.name;
        // The open hand puts at the end of its animation.
        hand_put(&menu.manager, &hand);
        EXPECT_EQ(hand.held_item, 0) << c.name;
        EXPECT_EQ(r()->held_bits, 0u) << c.name;
        EXPECT_EQ(drawn_received().size(), 8u) << c.name;
        for (int s = 0; s < 8; ++s) {
            const uint8_t* d = submenu_design_record(&menu.manager, s);
            const uint8_t* expect =
                s == c.copied_slot ? received.data() + 2 * kDesign : copy_before.data() + s * kDesign;
            EXPECT_EQ(0, std::memcmp(d, expect, kDesign)) << c.name << " slot " << s;
        }
        menu.overlay.window_data[kSubmenuHand] = nullptr;
    }
}

} // namespace
} // namespace orv::game_test
