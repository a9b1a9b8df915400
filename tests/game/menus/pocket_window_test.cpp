// The pocket window: its modes, the first label, the page jump, the debug keys and the picture.
#include "support/game/segment_words.h"
#include "actor/creature/ac_gyo_kage.h"
#include "actor/creature/ac_insect.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_player_anime.h"
#include "game/m_player_lib.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/m_tag_menu.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "menu_window_fixture.h"
#include "port/save/home_town.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

using namespace orv::game_test;

void set_letters(const std::vector<uint8_t>& statuses) {
    for (int32_t n = 0; n < 10; ++n)
        menu_letter(n)[kMailStatus] = n < static_cast<int32_t>(statuses.size()) ? statuses[n] : kMailStatusEmpty;
}

TEST_F(SubmenuTest, EachModeSetsItsSlotsLettersCompanionAndSlide) {
    struct Case {
        int32_t mode, arg_b;
        uint16_t items, letters;
        int32_t companion, companion_a, companion_b;
        int16_t slide_flags;
        int32_t next_state, sound;
    };
    const Case cases[] = {
        {0, 0, 0x7FFF, 0x3FF, 0, 0, 0, 1, 1, 48},
        {1, 0, 0, 0x3FF, kSubmenuMailbox, 0, 0, 1, 3, 0x8004},
        {2, 5, 0x7FFD, 0, kSubmenuStall, 0, 5, 1, 3, 48},
        {3, 6, 0, 0, kSubmenuStall, 1, 6, 1, 3, 48},
        {4, 6, 1 << 6, 0, 0, 0, 0, 1, 1, 48},
        {7, 0, 0, 1 << 0, 0, 0, 0, 1, 1, 48},
        {13, 0x2300, 0x3, 0x3FF, 0, 0, 0, 1, 1, 48},
        {14, 0, 0, 0x3FE, kSubmenuLetterStorage, 0, 0, 3, 3, 48},
        {16, 0x0A, 0x0A, 0, 0, 0, 0, 1, 1, 48},
        {5, 0, 0x1, 0, 0, 0, 0, 1, 1, 48},
        {20, 0, 0, 0, 0, 0, 0, 1, 1, 48},
    };
    // The letter storage (the companion of mode 14) keeps its block in the game arena.
    alignas(16) static uint8_t arena[256 * 1024];
    game_arena_init(arena, sizeof arena);
    pc_keep_blocks_alloc();
    for (int32_t i = 0; i < 3; ++i) pc_keep_block_reset(i);
    for (const Case& c : cases) {
        // Slot 0 stationery, slot 1 a money bag; letter 0 the player's own, letter 1 received.
        fill_pockets({{0x2000, 0}, {0x2101, 0}});
        set_letters({kMailStatusWritten, kMailStatusDelivered});
        fakes.log.clear();
        submenu_manager_clear(&manager());
        submenu_set_request(&manager(), kSubmenuPocket, c.mode, c.arg_b, nullptr, 0);
        for (int i = 0; i < 8 && pocket_record(&manager()) == nullptr; ++i) rig->frame();
        const pocket_window* p = pocket_record(&manager());
        ASSERT_NE(p, nullptr) << c.mode;
        const submenu_window_state* w = rig->window(kSubmenuPocket);
        EXPECT_EQ(p->allowed_items, c.items) << c.mode;
        EXPECT_EQ(p->allowed_letters, c.letters) << c.mode;
        EXPECT_EQ(w->slide_flags, c.slide_flags) << c.mode;
        EXPECT_EQ(w->next_state, c.next_state) << c.mode;
        EXPECT_EQ(sounds(c.sound), 1) << c.mode;
        EXPECT_EQ(p->page_front, kPagePockets);
        EXPECT_EQ(p->page_middle, kPageFish);
        EXPECT_EQ(p->page_back, kPageInsects);
        // The companion opens on top of the pocket as soon as the overlay runs.
        if (c.companion != 0) {
            EXPECT_EQ(manager().current_kind, c.companion) << c.mode;
            EXPECT_EQ(rig->window(c.companion)->arg_a, c.companion_a) << c.mode;
            EXPECT_EQ(rig->window(c.companion)->arg_b, c.companion_b) << c.mode;
            EXPECT_EQ(rig->window(c.companion)->parent_kind, kSubmenuPocket) << c.mode;
        } else {
            EXPECT_EQ(manager().current_kind, kSubmenuPocket) << c.mode;
        }
        EXPECT_EQ(p->release_possible, c.mode == 13 ? 1 : 0) << c.mode;
        submenu_release_overlay(&manager());
        submenu_pre_init();
    }
    game_arena_cleanup();
}

// Opened from play, the pockets look for open water ahead of the player (13 points 10 apart along
// the facing): a point counts when it and the points 12 beside it on both axes are water, and the
// fish would go onto the water surface there.
TEST_F(SubmenuPlayerTest, OpenedFromPlayThePocketsFindOpenWaterAheadOnItsSurface) {
    struct Case {
        int water_row;
        uint8_t possible;
        float z;
    };
    const Case cases[] = {
        {3, 1, 140.0f}, // row 3 spans z 120-160: 120 and 130 lie within 12 of its near edge
        {5, 0, 0.0f},   // past the last point (z 180)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.water_row);
        CollisionField field(2, 2);
        field.flat_rect(0, 0, 31, 31, 0, 0);
        field.flat(1, c.water_row, 12, 0);
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        menu_pocket_write(0, 0x2300, 0);
        actor()->actor.world.pos = {60.0f, 0.0f, 60.0f};
        actor()->actor.shape_angle.y = 0;
        submenu_manager_clear(&manager());
        submenu_set_request(&manager(), kSubmenuPocket, 0, 0, nullptr, 0);
        for (int i = 0; i < 8 && pocket_record(&manager()) == nullptr; ++i) rig->frame();
        const pocket_window* p = pocket_record(&manager());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->release_possible, c.possible);
        if (c.possible != 0) {
            EXPECT_NEAR(p->water_position.x, 60.0f, 0.001f);
            EXPECT_NEAR(p->water_position.z, c.z, 0.001f);
            // The water's ground lies at height 0 and its surface 20 above.
            EXPECT_NEAR(p->water_position.y, 20.0f, 0.001f);
        }
        submenu_release_overlay(&manager());
        submenu_pre_init();
    }
}

// A fish let go from the pockets flies to the water the pockets found ahead of the player: the
// release hands the place to the submenu record, and the released fish that the player then shows
// sets off toward it (farther than 40: forward at 2 x distance / 60 along its facing).
TEST_F(SubmenuPlayerTest, AFishReleasedFromThePocketsFliesToTheWaterAhead) {
    CollisionField field(2, 2);
    field.flat_rect(0, 0, 31, 31, 0, 0);
    field.flat(1, 3, 12, 0); // water over z 120-160
    for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
    menu_pocket_write(0, 0x2300, 0);
    actor()->actor.world.pos = {60.0f, 0.0f, 60.0f};
    actor()->actor.shape_angle.y = 0;
    manager().release_position = {500.0f, 0.0f, -500.0f}; // an earlier reel-in elsewhere
    submenu_manager_clear(&manager());
    submenu_set_request(&manager(), kSubmenuPocket, 0, 0, nullptr, 0);
    for (int i = 0; i < 8 && item_tag_record(&manager()) == nullptr; ++i) rig->frame();
    const pocket_window* p = pocket_record(&manager());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->release_possible, 1);
    ASSERT_NE(item_tag_record(&manager()), nullptr);
    ASSERT_EQ(tag_label_cell(&manager()), 0);
    tag_act_release(&manager(), submenu_window(&manager(), kSubmenuPocket), 1);
    EXPECT_EQ(menu_pocket(0), 0);
    ReleasedFish fish{};
    fish.actor.world.pos = actor()->actor.world.pos;
    fish.actor.argument = 0x2300;
    released_fish_ct(&fish.actor, play());
    // The water point lies 80 ahead along +z (facing 0).
    EXPECT_NEAR(fish.actor.velocity.x, 0.0f, 0.001f);
    EXPECT_NEAR(fish.actor.velocity.z, 80.0f / 60.0f * 2.0f, 0.001f);
    submenu_release_overlay(&manager());
    submenu_pre_init();
}

// An insect let go from the pockets flies off in front of the player: the release posts the show
// (83) for the insect's number, and the player's show makes that insect where the release put it,
// 7 units ahead and 13 up (the insect record kept for the player, record 8).
TEST_F(SubmenuPlayerTest, AnInsectReleasedFromThePocketsIsMadeAsThatInsect) {
    std::vector<uint8_t> arena(1 << 20);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    auto* insects = static_cast<InsectManager*>(::operator new(sizeof(InsectManager)));
    std::memset(static_cast<void*>(insects), 0, sizeof(InsectManager));
    insect_manager_ct(&insects->actor, play());
    const struct {
        uint16_t item;
        int32_t kind;
    } cases[] = {{0x2D05, 5}, {0x2D27, 39}, {0x2D29, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        insects->records[kInsectPool].in_use = 0;
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        menu_pocket_write(0, c.item, 0);
        actor()->actor.world.pos = {60.0f, 0.0f, 60.0f};
        actor()->actor.shape_angle.y = 0;
        submenu_manager_clear(&manager());
        submenu_set_request(&manager(), kSubmenuPocket, 0, 0, nullptr, 0);
        for (int i = 0; i < 8 && item_tag_record(&manager()) == nullptr; ++i) rig->frame();
        ASSERT_NE(item_tag_record(&manager()), nullptr);
        ASSERT_EQ(tag_label_cell(&manager()), 0);
        tag_act_release(&manager(), submenu_window(&manager(), kSubmenuPocket), 1);
        ASSERT_GT(rig->run_until_idle(), 0);
        for (int i = 0; i < 3 && actor()->action != 83; ++i) player->move();
        ASSERT_EQ(actor()->action, 83);
        const InsectRecord& made = insects->records[kInsectPool];
        ASSERT_EQ(made.in_use, 1);
        EXPECT_EQ(made.kind, c.kind);
        EXPECT_FLOAT_EQ(made.actor.world.pos.z, 67.0f);
        EXPECT_FLOAT_EQ(made.actor.world.pos.y, 13.0f);
        m_player_request_action(play(), 7, 45);
        player->move();
    }
    insect_manager_dt(&insects->actor, play());
    ::operator delete(insects);
    game_arena_cleanup();
}

TEST_F(SubmenuTest, WithEveryPocketEmptyTheLabelOpensOnTheFirstSlot) {
    for (const int32_t mode : {0, 16}) {
        fill_pockets({});
        submenu_manager_clear(&manager());
        ASSERT_TRUE(rig->open(kSubmenuPocket, mode, 0));
        ASSERT_TRUE(rig->settle());
        const item_tag_work* tag = item_tag_record(&manager());
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->top, 0) << mode;
        EXPECT_EQ(tag->tags[0].grid, kGridPocketItems) << mode;
        EXPECT_EQ(item_tag_cell_index(&tag->tags[0]), 0) << mode;
        EXPECT_EQ(hand_record(&manager())->active, 1);
        submenu_release_overlay(&manager());
        submenu_pre_init();
    }
}

TEST_F(SubmenuTest, APageJumpSwapsThePagesOnceWhenItsTimerReachesTwenty) {
    struct Case {
        uint8_t target, front, middle, back;
    };
    // Bringing the fish page (the middle one) forward keeps the back page; bringing the insects
    // (the back one) forward sends the old middle to the back.
    for (const Case c : {Case{kPageFish, kPageFish, kPagePockets, kPageInsects},
                         Case{kPageInsects, kPageInsects, kPagePockets, kPageFish}}) {
        fill_pockets({{0x2000, 0}});
        submenu_manager_clear(&manager());
        ASSERT_TRUE(rig->open(kSubmenuPocket, 0, 0));
        ASSERT_TRUE(rig->settle());
        pocket_window* p = pocket_record(&manager());
        submenu_window_state* w = rig->window(kSubmenuPocket);
        // The page switch takes the hand out of the overlay; the jump's end puts it back.
        hand_uninstall(&manager());
        p->page_target = c.target;
        p->page_timer = 40;
        int swaps = 0;
        uint8_t front = p->page_front;
        for (int frame = 1; frame <= 40; ++frame) {
            rig->frame();
            EXPECT_EQ(p->page_timer, 40 - frame);
            if (p->page_front != front) {
                ++swaps;
                front = p->page_front;
                EXPECT_EQ(frame, 20);
            }
            if (p->page_timer > 0) {
                EXPECT_NEAR(w->position_y, 100.0f * std::sin(p->page_timer * 3.14159265f / 40.0f), 0.01f);
            }
        }
        EXPECT_EQ(swaps, 1);
        EXPECT_EQ(p->page_front, c.front);
        EXPECT_EQ(p->page_middle, c.middle);
        EXPECT_EQ(p->page_back, c.back);
        EXPECT_EQ(w->position_y, 0.0f);
        EXPECT_EQ(manager().overlay->hand_move, &hand_window_move);
        submenu_release_overlay(&manager());
        submenu_pre_init();
    }
}

TEST_F(SubmenuTest, TheDebugKeysWorkOnlyFromDebugLevelTwoInThePlainPockets) {
    struct Case {
        int32_t level, mode;
        uint16_t key;
        int32_t wallet;
        std::vector<uint16_t> pockets;
    };
    const std::vector<uint16_t> before = {0x2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint16_t> bags(15, 0x2102);
    bags[0] = 0x2000;
    std::vector<uint16_t> tools = before;
    tools[1] = 0x2200, tools[2] = 0x2201, tools[3] = 0x2202, tools[4] = 0x2203;
    const Case cases[] = {
        {1, 0, kPadCLeft, 500, before}, {2, 0, kPadCLeft, 1500, before}, {2, 13, kPadCLeft, 500, before},
        {2, 0, kPadCRight, 500, bags},  {2, 0, kPadCDown, 500, tools},
    };
    for (const Case& c : cases) {
        fill_pockets({{0x2000, 0}});
        menu_set_wallet(500);
        zazivuve_flag = c.level;
        submenu_manager_clear(&manager());
        ASSERT_TRUE(rig->open(kSubmenuPocket, c.mode, c.mode == 13 ? 0x2000 : 0));
        rig->settle();
        rig->frame(c.key);
        EXPECT_EQ(menu_wallet(), c.wallet) << c.level << " " << c.mode;
        for (int32_t n = 0; n < kPockets; ++n) EXPECT_EQ(menu_pocket(n), c.pockets[n]) << n;
        if (c.wallet == 1500) {
            EXPECT_EQ(pocket_record(&manager())->wallet_shown, 1500);
        }
        submenu_release_overlay(&manager());
        submenu_pre_init();
    }
    zazivuve_flag = 0;
    fill_pockets({});
    for (int32_t n = 0; n < 14; ++n) menu_pocket_write(n, 0x2000, 0);
    zazivuve_flag = 2;
    submenu_manager_clear(&manager());
    ASSERT_TRUE(rig->open(kSubmenuPocket, 0, 0));
    rig->settle();
    // With one free slot the tools stop after the first.
    rig->frame(kPadCDown);
    EXPECT_EQ(menu_pocket(14), 0x2200);
    zazivuve_flag = 0;
}

TEST(PocketPicture, SwitchesMorphByTheAnimationTheyGoTo) {
    struct Case {
        int32_t from, to;
        float morph;
    };
    for (const Case c : {Case{0, 3, 6}, Case{1, 3, 6}, Case{0, 2, -5}, Case{3, 2, -5}, Case{0, 1, -7}, Case{1, 0, -8},
                         Case{2, 0, -5}, Case{3, 0, -5}})
        EXPECT_EQ(pocket_picture_morph(c.from, c.to), c.morph) << c.from << "->" << c.to;
}

TEST_F(SubmenuTest, TheClothesChangeThrowsSparklesAndReturnsToTheIdlePicture) {
    ASSERT_TRUE(rig->open(kSubmenuPocket, 0, 0));
    ASSERT_TRUE(rig->settle());
    pocket_window* p = pocket_record(&manager());
    pocket_picture_state& pic = manager().overlay->picture;
    pic.request = 2;
    rig->frame();
    EXPECT_EQ(pic.anim, 2);
    EXPECT_EQ(p->body[0].morph, -5.0f);
    int live = 0;
    for (int frame = 0; frame < 100 && pic.anim == 2; ++frame) rig->frame();
    for (const pocket_sparkle& s : p->sparkles) live += s.life > 0.0f;
    EXPECT_EQ(pic.anim, 0);
    EXPECT_GT(live, 0);
    // The timer held at 5 during the change counts down afterwards.
    EXPECT_GT(pic.timer, 0);
    rig->frames(6);
    EXPECT_EQ(pic.timer, 0);
    // The shown item rises and shrinks along its two segments from frame 27.
    Vec3f at;
    float scale;
    ASSERT_TRUE(pocket_shown_item_place(12.0f, &at, &scale));
    EXPECT_FLOAT_EQ(at.x, 1400.0f);
    EXPECT_FLOAT_EQ(at.z, -700.0f);
    EXPECT_FLOAT_EQ(scale, 0.01f);
    ASSERT_TRUE(pocket_shown_item_place(36.5f, &at, &scale));
    EXPECT_FLOAT_EQ(scale, 0.005f);
    EXPECT_FALSE(pocket_shown_item_place(2.0f, &at, &scale));
}

TEST_F(SubmenuTest, CollectionCellsShowTheCaughtOnes) {
    std::memset(player_current() + kPrFurnitureCatalog, 0, 106);
    player_list_a_set(4);
    player_list_b_set(39);
    EXPECT_EQ(pocket_collection_item(4, kPageFish), 0x2304);
    EXPECT_EQ(pocket_collection_item(5, kPageFish), 0);
    EXPECT_EQ(pocket_collection_item(39, kPageInsects), 0x2D27);
    EXPECT_EQ(pocket_collection_item(4, kPageInsects), 0);
    EXPECT_EQ(pocket_collection_item(40, kPageFish), 0);
}

// The player picture as the pockets draw it over the real player: a body of 21 joints, the root and
// its 20 children (the hand is joint 20), each joint with a list of its own; the tool model of the shovel, the
// model of shown item 3, the shadow's and the sparkle's lists; the player's face and clothing
// banks registered.
class PocketPictureTest : public SubmenuPlayerTest {
protected:
    static constexpr int kJoints = 21;
    void SetUp() override {
        SubmenuPlayerTest::SetUp();
        for (int j = 0; j < kJoints; ++j) {
            joint_lists[j][0] = GfxCommand{kGfxEndList, static_cast<uint32_t>(j), 0};
            joints[j] = {joint_lists[j], static_cast<uint8_t>(j == 0 ? kJoints - 1 : 0), 0, 0, 100, 0};
        }
        m_player_skeletons[0] = m_player_skeletons[1] = &skeleton;
        banks.assign(40960, 0);
        SceneBankList& list = play()->bank_list;
        list.current = banks.data();
        list.end = banks.data() + banks.size();
        list.count = 0;
        player_lib_banks_reset();
        player_lib_register_banks(play());
        data.tools[1] = tool;
        data.shown[3] = shown;
        pocket_set_picture_data(&data);
        menu_asset_register("assets/ef_shadow_in_0.bin", shadow);
        menu_asset_register("assets/ef_takurami01_1.bin", sparkle);
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        menu_set_tool(0x2200);
    }
    void TearDown() override {
        pocket_set_picture_data(nullptr);
        m_player_skeletons[0] = m_player_skeletons[1] = nullptr;
        SubmenuPlayerTest::TearDown();
    }
    // The commands of the last frame's menu drawing.
    std::vector<GfxCommand> drawn() {
        GraphContext* graph = play()->state.graph;
        auto* first = graph->list_start[kListFont];
        auto* end = reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head);
        return {first, end};
    }
    static int calls(const std::vector<GfxCommand>& cmds, const GfxCommand* list) {
        return static_cast<int>(std::count_if(cmds.begin(), cmds.end(), [&](const GfxCommand& c) {
            return c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr) == list;
        }));
    }
    // The data bound to a segment by the last command that binds it (null: never bound).
    static const void* bound(const std::vector<GfxCommand>& cmds, uint32_t segment) {
        const void* at = nullptr;
        for (const GfxCommand& c : cmds)
            if (c.w0 == (kSegmentCommand | segment * 4)) at = reinterpret_cast<const void*>(c.ptr);
        return at;
    }

    GfxCommand joint_lists[kJoints][1];
    SkeletonJoint joints[kJoints];
    Skeleton skeleton{kJoints, 0, joints};
    std::vector<uint8_t> banks;
    GfxCommand tool[1] = {{kGfxEndList, 100, 0}}, shown[1] = {{kGfxEndList, 101, 0}};
    GfxCommand shadow[1] = {{kGfxEndList, 102, 0}}, sparkle[1] = {{kGfxEndList, 103, 0}};
    pocket_picture_data data{};
};

TEST_F(PocketPictureTest, TheOpenedPocketsDrawThePlayerWithTheToolTheShownItemAndTheSparkles) {
    ASSERT_NE(player_lib_cloth_data(play()), nullptr);
    ASSERT_NE(player_lib_eye_texture(play(), 0), nullptr);
    rig->frame(kPadStart);
    ASSERT_TRUE(rig->settle());
    ASSERT_EQ(manager().current_kind, kSubmenuPocket);
    rig->frame();
    std::vector<GfxCommand> cmds = drawn();
    // The round shadow, every joint of the body and the shovel at the hand.
    EXPECT_EQ(calls(cmds, shadow), 1);
    for (int j = 0; j < kJoints; ++j) EXPECT_EQ(calls(cmds, joint_lists[j]), 1) << "joint " << j;
    EXPECT_EQ(calls(cmds, tool), 1);
    EXPECT_EQ(calls(cmds, shown), 0);
    EXPECT_EQ(calls(cmds, sparkle), 0);
    // The body reads the player's own face and clothes on the segments the world's body reads.
    const PlayerActor* p = actor();
    const void* expected[5] = {player_lib_eye_texture(play(), p->eye_texture),
                               player_lib_mouth_texture(play(), p->mouth_texture), player_lib_cloth_data(play()),
                               player_lib_cloth_palette_data(play()), player_lib_face_palette_data(play())};
    for (uint32_t segment = 8; segment <= 12; ++segment) {
        ASSERT_NE(expected[segment - 8], nullptr) << segment;
        EXPECT_EQ(bound(cmds, segment), expected[segment - 8]) << segment;
    }

    // The clothes change throws sparkles, one drawn for each one alive.
    pocket_window* pocket = pocket_record(&manager());
    pocket_picture_state& pic = manager().overlay->picture;
    pic.request = 2;
    rig->frames(4);
    cmds = drawn();
    const int live = static_cast<int>(std::count_if(std::begin(pocket->sparkles), std::end(pocket->sparkles),
                                                    [](const pocket_sparkle& s) { return s.life > 0.0f; }));
    EXPECT_GT(live, 0);
    EXPECT_EQ(calls(cmds, sparkle), live);
    for (int i = 0; i < 200 && pic.anim != 0; ++i) rig->frame();
    ASSERT_EQ(pic.anim, 0);

    // Animation 3 shows item 3 during its frames 3-45, not before.
    pocket->shown_item = 3;
    pic.request = 3;
    bool before = false, during = false;
    for (int i = 0; i < 200 && (pic.anim == 3 || pic.request == 3); ++i) {
        rig->frame();
        if (pic.anim != 3) continue;
        const float frame = pocket_picture_frame_now(pocket);
        const int drawn_shown = calls(drawn(), shown);
        if (frame < 3.0f) before = before || drawn_shown != 0;
        if (frame >= 3.0f && frame <= 45.0f) {
            EXPECT_EQ(drawn_shown, 1) << frame;
            during = true;
        }
    }
    EXPECT_FALSE(before);
    EXPECT_TRUE(during);
}

// The player picture is lit: the picture's view loads an ambient and one directional light of
// their own before the body, so a lit body does not draw black over the frozen world.
TEST_F(PocketPictureTest, ThePictureLoadsItsOwnLightsBeforeTheBody) {
    rig->frame(kPadStart);
    ASSERT_TRUE(rig->settle());
    rig->frame();
    const std::vector<GfxCommand> cmds = drawn();
    const auto view = std::find_if(cmds.begin(), cmds.end(), [](const GfxCommand& c) { return c.w0 == kGfxPerspNorm; });
    ASSERT_NE(view, cmds.end());
    const auto body = std::find_if(view, cmds.end(), [&](const GfxCommand& c) {
        return c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr) == joint_lists[0];
    });
    ASSERT_NE(body, cmds.end());
    // The light count (24 bytes a light), then the light and the ambient, each with a colour.
    const auto count = std::find_if(view, body, [](const GfxCommand& c) { return c.w0 == 0xDB020000u; });
    ASSERT_NE(count, body) << "no lights loaded for the picture";
    EXPECT_EQ(count->w1, 24u);
    ASSERT_GE(body - count, 3);
    for (int i = 1; i <= 2; ++i) {
        const GfxCommand& slot = count[i];
        EXPECT_EQ(slot.w0 & 0xFFFF00FFu, 0xDC08000Au) << i;
        const auto* colour = reinterpret_cast<const uint8_t*>(slot.ptr);
        ASSERT_NE(colour, nullptr) << i;
        EXPECT_GT(colour[0] + colour[1] + colour[2], 0) << i;
    }
}

} // namespace
