// The police box's item display and the letter display.
#include "support/game/field_item_harness.h"
#include "support/game/game_data_file.h"

#include "bg_item/bg_police_item.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_police.h"
#include "game/m_post_office.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

using namespace orv::game_test;

// Gives a test one display record in zeroed, 16-byte aligned memory and frees it at the end of the
// scope. T's constructor and destructor are not run, so whatever needs a value other than zero has
// to be set by the test or by the display's own _ct function.
template <typename T>
struct Instance {
    T* p;
    Instance() : p(static_cast<T*>(::operator new (sizeof(T), std::align_val_t{16}))) {
        std::memset(static_cast<void*>(p), 0, sizeof(T));
    }
    // The alignment has to match the one given to operator new, as aligned memory must go back
    // through the aligned form of delete.
    ~Instance() { ::operator delete (p, std::align_val_t{16}); }
};

// Row 0 belongs to the letter and row k to icon kind k; column 0 is the material and column 1 the
// geometry. The array is global because the display models keep pointers into it after
// install_display_models() returns.
GfxCommand g_lists[kPoliceIconKinds + 2][2];

// Synthetic display models: material and geometry lists marked with the icon kind (0x100 + k,
// 0x200 + k); the letter's are 0x1FF and 0x2FF.
void install_display_models() {
    for (int k = 1; k <= kPoliceIconKinds; k++) {
        // 0xE0000000 in the first word is the tag the tests look for when they follow a list call;
        // the second word then tells which list was called.
        g_lists[k][0] = {0xE0000000u, 0x100u + k, 0};
        g_lists[k][1] = {0xE0000000u, 0x200u + k, 0};
        police_display_models[k] = {&g_lists[k][0], &g_lists[k][1]};
    }
    g_lists[0][0] = {0xE0000000u, 0x1FF, 0};
    g_lists[0][1] = {0xE0000000u, 0x2FF, 0};
    letter_display_model = {&g_lists[0][0], &g_lists[0][1]};
}

TEST(PoliceItemDisplay, ShowsTheLostAndFoundOnItsUnits) {
    FakeNeighbours fakes;
    fakes.icon_kinds[0x2100] = 4;
    fakes.icon_kinds[0x1234] = 60; // outside 1-52: not shown
    FieldItemShell items(fakes, 1, 1, 1, {320.0f, 0.0f, 320.0f});
    install_display_models();
    // The list lives in the shared save data, so it is cleared first and nothing left by another
    // test can appear on a unit.
    uint16_t* lost = common_data.save.lost_and_found;
    std::memset(lost, 0, 20 * sizeof(uint16_t));
    lost[0] = 0x2100;
    lost[1] = 0;
    lost[2] = 0x2100;
    lost[3] = 0x1234;
    // The unit codes count up from 0xF128, one for each slot: 0xF12A is slot 2, and 0xF13C is
    // 0xF128 + 20, one past the last of the 20 slots.
    items.field().item(1, 1, 0xF128); // slot 0
    items.field().item(2, 1, 0xF129); // slot 1 holds nothing
    items.field().item(3, 1, 0xF12A); // slot 2
    items.field().item(4, 1, 0xF12B); // slot 3: icon kind 60
    items.field().item(5, 1, 0xF13C); // position 20: no slot
    items.field().item(6, 1, 0xF147); // position 31: no slot
    Instance<police_item_display> display;
    // The record is only zeroed memory, so its view of the near blocks has to be initialised by
    // hand before the first move.
    field_views_init(&display.p->near);
    field_set_near_blocks_changed();
    police_item_display_move(&display.p->actor, items.play());
    ASSERT_EQ(display.p->active, 1);
    // Both apples' units in one chain of kind 4, the later unit first; nothing else.
    EXPECT_EQ(display.p->heads[3], 2);
    // next is a step relative to the entry itself, not an index. From head 2, 2 - 1 leads to entry
    // 1, and 1 - 1 leads to 0, which ends the chain. Entry 0 is therefore never a real item, and a
    // head of 0 means an empty chain.
    EXPECT_EQ(display.p->entries[2].next, -1);
    EXPECT_EQ(display.p->entries[1].next, -1);
    // Units are 40 wide and the item stands at the centre: unit 3 gives 3 x 40 + 20 = 140 and unit
    // 1 gives 60.
    EXPECT_FLOAT_EQ(display.p->entries[2].matrix.m[3][0], 3 * 40 + 20.0f);
    EXPECT_FLOAT_EQ(display.p->entries[1].matrix.m[3][0], 1 * 40 + 20.0f);
    EXPECT_FLOAT_EQ(display.p->entries[1].matrix.m[3][1], -1.0f);
    // These zeros cover the refused units too: the empty slot, icon kind 60 and the two positions
    // past the list must not start a chain.
    for (int k = 0; k < kPoliceIconKinds; k++)
        if (k != 3) EXPECT_EQ(display.p->heads[k], 0) << k + 1;
    items.shell().new_frame();
    police_item_display_draw(&display.p->actor, items.play());
    std::vector<uint32_t> calls;
    // Only calls into tagged lists count. The pointer is tested before it is followed, so a call
    // without a target is passed over.
    for (const GfxCommand& c : items.commands(kListOpaque))
        if (c.w0 == 0xDE000000u && c.ptr != 0 && reinterpret_cast<const GfxCommand*>(c.ptr)->w0 == 0xE0000000u)
            calls.push_back(reinterpret_cast<const GfxCommand*>(c.ptr)->w1);
    EXPECT_EQ(calls, (std::vector<uint32_t>{0x104, 0x204, 0x204})) << "one material call, two units";
}

// Items handed to the police fill the list from the front; the display shows entry n on the
// unit of slot n: the first item on the slot-0 unit, the second on the slot-1 unit.
TEST(PoliceItemDisplay, ItemsHandedToThePoliceShowInTheOrderTheyCame) {
    FakeNeighbours fakes;
    fakes.icon_kinds[0x2100] = 4;
    fakes.icon_kinds[0x1300] = 7;
    FieldItemShell items(fakes, 1, 1, 1, {320.0f, 0.0f, 320.0f});
    install_display_models();
    std::memset(common_data.save.lost_and_found, 0, sizeof common_data.save.lost_and_found);
    police_add_lost_item(0x2100);
    police_add_lost_item(0x0800); // not an item the police keep
    // The refused 0x0800 must leave no gap: this item goes into slot 1, directly behind the first.
    police_add_lost_item(0x1300);
    items.field().item(1, 1, 0xF128); // slot 0
    items.field().item(2, 1, 0xF129); // slot 1
    items.field().item(3, 1, 0xF12A); // slot 2: empty
    Instance<police_item_display> display;
    field_views_init(&display.p->near);
    field_set_near_blocks_changed();
    police_item_display_move(&display.p->actor, items.play());
    ASSERT_EQ(display.p->active, 1);
    // heads is indexed by icon kind minus 1, so kind 4 is at 3 and kind 7 at 6.
    const int apple = display.p->heads[3];
    const int lamp = display.p->heads[6];
    // A head of 0 would index the unused entry 0 below, so the test has to stop here rather than
    // compare its matrix.
    ASSERT_NE(apple, 0);
    ASSERT_NE(lamp, 0);
    EXPECT_FLOAT_EQ(display.p->entries[apple].matrix.m[3][0], 1 * 40 + 20.0f);
    EXPECT_FLOAT_EQ(display.p->entries[lamp].matrix.m[3][0], 2 * 40 + 20.0f);
    for (int k = 0; k < kPoliceIconKinds; k++)
        if (k != 3 && k != 6) EXPECT_EQ(display.p->heads[k], 0) << k + 1;
}

TEST(LetterDisplay, CountFixedWhileItLivesAndAtMostTwelvePlaces) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes, 1, 1, 1, {320.0f, 0.0f, 320.0f});
    install_display_models();
    PostOfficeRecord* po = post_office_record();
    for (int letters : {3, 14}) {
        po->player_letter_count = static_cast<int16_t>(letters);
        po->other_letter_count = 0;
        Instance<letter_display> display;
        // The constructor is where the count is taken, so the record has to be filled before this
        // call and each count needs a fresh display.
        letter_display_ct(&display.p->actor, items.play());
        std::vector<float> xs;
        // Two frames are drawn and xs is cleared in each, so the comparison below sees the second
        // frame, drawn after the post office count has already dropped to 1.
        for (int frame = 0; frame < 2; frame++) {
            items.shell().new_frame();
            letter_display_draw(&display.p->actor, items.play());
            po->player_letter_count = 1; // a letter arrives or leaves: the display keeps its count
            xs.clear();
            for (const GfxCommand& c : items.commands(kListOpaque))
                if (c.w0 == 0xDA380003u) {
                    // Each place loads one fixed-point matrix; it is turned back to floats to read
                    // the x translation. Whole numbers survive that round trip exactly, so the
                    // lists can be compared without a tolerance.
                    Matrix4f m;
                    mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(c.ptr), &m);
                    xs.push_back(m.m[3][0]);
                }
        }
        // 14 letters are cut to 12 matrices. The first five stand 40 apart from x = 80 to 240, and
        // the other seven are expected at x = 0.
        if (letters == 3)
            EXPECT_EQ(xs, (std::vector<float>{80, 120, 160}));
        else
            EXPECT_EQ(xs, (std::vector<float>{80, 120, 160, 200, 240, 0, 0, 0, 0, 0, 0, 0}));
    }
}

// The lists called into the opaque list, by their marker words.
std::vector<uint32_t> called_markers(FieldItemShell& items) {
    // Markers come back in the order of the calls, so a material must show up ahead of its
    // geometry. Call this after a draw and before the next new_frame(), which starts the list
    // afresh.
    std::vector<uint32_t> calls;
    for (const GfxCommand& c : items.commands(kListOpaque))
        if (c.w0 == 0xDE000000u && c.ptr != 0 && reinterpret_cast<const GfxCommand*>(c.ptr)->w0 == 0xE0000000u)
            calls.push_back(reinterpret_cast<const GfxCommand*>(c.ptr)->w1);
    return calls;
}

TEST(PoliceItemDisplay, TheDisplayModelsComeFromTheGameDataFile) {
    // Other tests may have installed their models in this global table. Emptying it first is what
    // makes the null checks on entries 3 and 5 prove that the file filled entry 4 alone.
    for (police_display_model& m : police_display_models) m = {};
    // Icon kind 4 (entry 4 of the table; entry 0 is unused) and the letter.
    GameDataFile file("orvelan-game-data 1\n"
                      "record lists GfxCommand 8\n"
                      "  0xE0000000 0x104 -  0xDF000000 0 -  0xE0000000 0x204 -  0xDF000000 0 -\n"
                      "  0xE0000000 0x1FF -  0xDF000000 0 -  0xE0000000 0x2FF -  0xDF000000 0 -\n"
                      "end\n"
                      "table police_display_models 4 1\n"
                      "  @lists[0] @lists[2]\n"
                      "end\n"
                      "table letter_display_model\n"
                      "  @lists[4] @lists[6]\n"
                      "end\n");
    ASSERT_TRUE(file.applied()) << file.error();
    EXPECT_EQ(police_display_models[3].material, nullptr);
    EXPECT_EQ(police_display_models[5].material, nullptr);
    FakeNeighbours fakes;
    fakes.icon_kinds[0x2100] = 4;
    FieldItemShell items(fakes, 1, 1, 1, {320.0f, 0.0f, 320.0f});
    uint16_t* lost = common_data.save.lost_and_found;
    std::memset(lost, 0, 20 * sizeof(uint16_t));
    lost[0] = 0x2100;
    items.field().item(1, 1, 0xF128);
    Instance<police_item_display> display;
    field_views_init(&display.p->near);
    field_set_near_blocks_changed();
    police_item_display_move(&display.p->actor, items.play());
    items.shell().new_frame();
    police_item_display_draw(&display.p->actor, items.play());
    EXPECT_EQ(called_markers(items), (std::vector<uint32_t>{0x104, 0x204}));

    PostOfficeRecord* po = post_office_record();
    po->player_letter_count = 2;
    po->other_letter_count = 0;
    Instance<letter_display> letters;
    letter_display_ct(&letters.p->actor, items.play());
    items.shell().new_frame();
    letter_display_draw(&letters.p->actor, items.play());
    EXPECT_EQ(called_markers(items), (std::vector<uint32_t>{0x1FF, 0x2FF, 0x2FF})) << "one material, two letters";
    // The save list and the post office record are shared, so both are emptied again for the tests
    // that follow.
    std::memset(lost, 0, 20 * sizeof(uint16_t));
    po->player_letter_count = 0;
}

TEST(LetterDisplay, NightFlagAtItsEdges) {
    // Night runs from 19:00:00 up to and including 06:59:59. The pairs stand one second apart at
    // both borders, 68399 and 68400 in the evening, 25199 and 25200 in the morning, and 0 checks
    // midnight.
    const std::pair<int32_t, uint8_t> cases[] = {
        {18 * 3600 + 59 * 60 + 59, 0}, {19 * 3600, 1}, {6 * 3600 + 59 * 60 + 59, 1}, {7 * 3600, 0}, {0, 1}};
    FakeNeighbours fakes;
    FieldItemShell items(fakes, 1, 1, 1, {320.0f, 0.0f, 320.0f});
    for (auto [seconds, night] : cases) {
        game_clock().day_seconds = seconds;
        Instance<letter_display> display;
        // 2 is neither answer, so a constructor that left the flag alone would fail in both the
        // day and the night cases.
        police_night_flag = 2;
        letter_display_ct(&display.p->actor, items.play());
        EXPECT_EQ(police_night_flag, night) << seconds;
    }
}

} // namespace
