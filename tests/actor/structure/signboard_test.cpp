// The signboard manager: a touch puts a sign up (refused near a villager or snowman or with every
// slot busy), the wobble dies down into the default design, a take-down eases to nothing, the
// near and far ranges with the on-screen test pick the drawn signs, a busy slot hides its unit
// row and column in every block, and a design is written only onto a sign.
#include <gtest/gtest.h>

#include "structure_test_support.h"
#include "support/game/menu_harness.h"
#include "support/game/segment_words.h"
#include "support/log_capture.h"

#include "actor/structure/ac_signboard.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/game.h"
#include "game/m_field_info.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_player_neighbours.h"
#include "game/m_pocket_window.h"
#include "game/m_tag_ground.h"
#include "game/m_tag_menu.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/original_design.h"
#include "game/player_records.h"

#include <cmath>

namespace orv::game_test {
namespace {

class Signboard : public BuildingTest {
protected:
    SignboardActor* sign = nullptr;

    void SetUp() override {
        BuildingTest::SetUp();
        common_data.rt.player_no = 0;
        PlayState* play = world.play();
        sign = reinterpret_cast<SignboardActor*>(
            m_actor_spawn(&play->actors, play, kSignboardProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0, 0, 255, -1));
        ASSERT_NE(sign, nullptr);
        play->camera.mode = 0;
    }
    void TearDown() override {
        if (debug_registers != nullptr) {
            debug_reg(30, 90) = 0;
            debug_reg(30, 0) = debug_reg(30, 1) = 0;
        }
    }
    // The item at an absolute unit.
    static uint16_t item(int ux, int uz) {
        uint16_t code = 0;
        field_item_at(&code, ux / 16, uz / 16, ux % 16, uz % 16);
        return code;
    }
    static void put(uint16_t code, int ux, int uz) {
        field_set_item_in_block(code, ux / 16, uz / 16, ux % 16, uz % 16);
    }
    // The focus point at unit (ux, uz): the camera's centre sits 80 behind it.
    void focus_at(int ux, int uz) {
        const Vec3f at = at_unit(ux, uz);
        world.play()->camera.center = {at.x, 0.0f, at.z + 80.0f};
    }
    // A projection that puts only x = screen_x in the middle of the screen (x offset 0, w 1).
    void screen_centred_on(float screen_x) {
        Matrix4f& m = world.play()->view_projection[0];
        m = {};
        m.m[0][0] = 1.0f;
        m.m[3][0] = -screen_x;
        m.m[3][3] = 1.0f;
    }
    bool shown(int ux, int uz) const { return signboard_is_visible(sign, uz / 16, ux / 16, uz % 16, ux % 16); }
};

// An actor linked into a list for the nearness test, unlinked when it goes.
struct Bystander {
    Actor actor{};
    ActorList* list;
    Bystander(PlayState* play, int part, int16_t profile, const Vec3f& at) : list(&play->actors.lists[part]) {
        actor.profile_id = profile;
        actor.world.pos = at;
        actor.next = list->head;
        list->head = &actor;
    }
    ~Bystander() { list->head = actor.next; }
};

TEST_F(Signboard, TouchIsRefusedNearAVillagerOrSnowmanOrWithEverySlotBusy) {
    PlayState* play = world.play();
    const Vec3f spot = at_unit(10, 10);
    {
        Bystander villager(play, kPartVillagers, 5, {spot.x + 19.0f, 0.0f, spot.z});
        EXPECT_EQ(signboard_touch(play, &spot), 0);
    }
    {
        Bystander snowman(play, kPartObjects, 88, {spot.x, 0.0f, spot.z - 12.0f});
        EXPECT_EQ(signboard_touch(play, &spot), 0);
    }
    {
        // Another object, or a villager 20 away, does not stop it.
        Bystander rock(play, kPartObjects, 87, spot);
        Bystander villager(play, kPartVillagers, 5, {spot.x + 20.0f, 0.0f, spot.z});
        EXPECT_EQ(sign->action, kSignWait);
        for (SignboardSlot& slot : sign->slots) slot.state = kSignSlotDown;
        EXPECT_EQ(signboard_touch(play, &spot), 0);
        sign->slots[9].state = kSignSlotFree;
        sounds();
        EXPECT_EQ(signboard_touch(play, &spot), 1);
        EXPECT_EQ(sign->action, kSignPutUp);
        EXPECT_EQ(sounds(), std::vector<int>{87});
    }
    // Without the manager nothing is taken.
    m_actor_delete_request(&sign->actor);
    world.frame();
    EXPECT_EQ(signboard_service(), nullptr);
    EXPECT_EQ(signboard_touch(play, &spot), 0);
    EXPECT_EQ(signboard_update_slots(play, &spot), 0);
}

TEST_F(Signboard, PutUpWobblesDownToTheDefaultDesign) {
    const Vec3f spot = at_unit(10, 12);
    ASSERT_EQ(signboard_touch(world.play(), &spot), 1);
    world.frame();
    const SignboardSlot& slot = sign->slots[0];
    ASSERT_EQ(slot.state, kSignSlotUp);
    EXPECT_EQ(item(10, 12), kSignboardRising);
    EXPECT_EQ(sign->action, kSignWait);
    // The amplitude shrinks by 0.4 each time the phase turns non-negative: 0.005 x 0.4^4 = 0.000128
    // is the first below 0.0002, after four reductions of the step (6,000 + 4 x 750).
    int frames = 1;
    while (slot.state == kSignSlotUp && frames < 1000) {
        EXPECT_LE(std::fabs(slot.scale.y - 0.01f), 0.005f + 1e-6f);
        world.frame();
        frames++;
    }
    EXPECT_EQ(slot.state, kSignSlotFree);
    EXPECT_NEAR(slot.amplitude, 0.005f * 0.4f * 0.4f * 0.4f * 0.4f, 1e-7f);
    EXPECT_EQ(slot.phase_step, 9000);
    EXPECT_EQ(item(10, 12), kSignboardDefault);
}

TEST_F(Signboard, TakeDownEasesToNothingAndRefusesBusyUnitsAndPointsOffTheField) {
    PlayState* play = world.play();
    put(0x0905, 20, 21);
    const Vec3f spot = at_unit(20, 21);
    ASSERT_EQ(signboard_update_slots(play, &spot), 1);
    const SignboardSlot& slot = sign->slots[0];
    EXPECT_EQ(slot.state, kSignSlotDown);
    EXPECT_EQ(slot.item, 0x0905);
    EXPECT_FLOAT_EQ(slot.scale.x, 0.0099f);
    EXPECT_EQ(slot.block_column, 1);
    EXPECT_EQ(slot.unit_row, 5);
    // The same unit again is refused while its slot is busy.
    EXPECT_EQ(signboard_update_slots(play, &spot), 0);
    world.frames(30);
    EXPECT_EQ(slot.state, kSignSlotFree);
    EXPECT_LE(slot.scale.x, 0.0f);
    EXPECT_EQ(signboard_update_slots(play, &spot), 1);

    // Points outside the 3 x 3 blocks take no slot.
    for (const Vec3f& off : {Vec3f{-30.0f, 0.0f, 100.0f}, Vec3f{100.0f, 0.0f, -5.0f}, Vec3f{1925.0f, 0.0f, 100.0f},
                             Vec3f{100.0f, 0.0f, 1930.0f}}) {
        EXPECT_EQ(signboard_update_slots(play, &off), 0) << off.x << "," << off.z;
    }
    int busy = 0;
    for (const SignboardSlot& s : sign->slots) busy += s.state != kSignSlotFree;
    EXPECT_EQ(busy, 1);
}

TEST_F(Signboard, NearFarAndOnScreenRangesPickTheDrawnSigns) {
    // The focus at unit (20, 20) (first half of block 1): the window is blocks 0-1.
    focus_at(20, 20);
    struct Case {
        int ux, uz;
        bool on_screen, drawn;
    } cases[] = {
        {25, 25, false, true},  // both 5: near
        {15, 20, false, true},  // 5 to the west
        {26, 20, false, false}, // 6 off screen
        {26, 20, true, true},   // 6 on screen
        {27, 27, true, true},   // 7: the far range
        {28, 20, true, false},  // 8: beyond it
        {20, 13, true, true},   {20, 12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ux << "," << c.uz << (c.on_screen ? " on" : " off"));
        put(kSignboardDefault, c.ux, c.uz);
        screen_centred_on(c.on_screen ? at_unit(c.ux, c.uz).x : -10000.0f);
        signboard_visibility_scan(sign, world.play());
        EXPECT_EQ(shown(c.ux, c.uz), c.drawn);
        put(0, c.ux, c.uz);
    }
    // Only signboard codes are drawn: 0x0A00 and 0x1900 are not.
    screen_centred_on(at_unit(22, 22).x);
    put(0x0A00, 22, 22);
    put(0x1900, 21, 21);
    put(0x09FF, 21, 22);
    signboard_visibility_scan(sign, world.play());
    EXPECT_FALSE(shown(22, 22));
    EXPECT_FALSE(shown(21, 21));
    EXPECT_TRUE(shown(21, 22));
}

TEST_F(Signboard, ABusySlotHidesItsUnitRowAndColumnInEveryBlock) {
    focus_at(20, 20);
    put(0x0901, 25, 25); // block (1, 1), unit (9, 9)
    put(0x0902, 24, 25); // block (1, 1), unit row 9, column 8
    SignboardSlot& slot = sign->slots[3];
    slot = {};
    slot.block_row = slot.block_column = 0;
    slot.unit_row = slot.unit_column = 9;
    slot.state = kSignSlotDown;
    signboard_visibility_scan(sign, world.play());
    EXPECT_FALSE(shown(25, 25));
    EXPECT_TRUE(shown(24, 25));
    slot.state = kSignSlotFree;
    signboard_visibility_scan(sign, world.play());
    EXPECT_TRUE(shown(25, 25));
}

TEST_F(Signboard, ADesignIsWrittenOnlyOnASignAndAVisitorGetsNoChoice) {
    sign->target_block_row = 1;
    sign->target_block_column = 0;
    sign->target_unit_row = 2;
    sign->target_unit_column = 3;
    put(kSignboardDefault, 3, 18);
    sounds();
    EXPECT_TRUE(signboard_write_design(sign, 8 * 2 + 5));
    EXPECT_EQ(item(3, 18), 0x0915);
    EXPECT_EQ(sounds(), std::vector<int>{1121});
    put(0x2100, 3, 18);
    EXPECT_FALSE(signboard_write_design(sign, 1));
    EXPECT_EQ(item(3, 18), 0x2100);
    EXPECT_TRUE(sounds().empty());

    EXPECT_EQ(signboard_talk_message(0), 12388);
    EXPECT_EQ(signboard_talk_message(3), 12388);
    EXPECT_EQ(signboard_talk_message(4), 12389);
    if (debug_registers == nullptr) debug_registers_create();
    debug_reg(30, 90) = 1;
    EXPECT_EQ(signboard_talk_message(0), 12389);
}

TEST_F(Signboard, TheSignInFrontOfThePlayerBecomesTheTarget) {
    // The player two thirds into unit (10, 11) facing north (0x8000) toward the sign in row 10.
    put(kSignboardDefault, 10, 10);
    const Vec3f stand = at_unit(10, 11, 0.0f, 5.0f);
    world.place_player(stand.x, stand.z, static_cast<int16_t>(0x8000));
    focus_at(10, 11);
    signboard_visibility_scan(sign, world.play());
    ASSERT_TRUE(shown(10, 10));
    EXPECT_TRUE(signboard_find_front(sign, world.play()));
    EXPECT_EQ(sign->target_unit_row, 10);
    EXPECT_EQ(sign->target_unit_column, 10);
    // Pressing A there reads it: a character-started talk, coloured (185, 60, 40, 255).
    game_current_state = &world.play()->state;
    world.play()->state.pads[0].on.buttons = 0x8000;
    fakes.log.clear();
    signboard_move(&sign->actor, world.play());
    world.play()->state.pads[0].on.buttons = 0;
    game_current_state = nullptr;
    ASSERT_TRUE(fakes.log.has("demo_queue_request(8)"));
    ASSERT_EQ(fakes.demo_actor, &sign->actor);
    EXPECT_EQ(sign->action, kSignTalk);
    const TalkWords words = talk_words_of(fakes.demo_start, &sign->actor, world.play());
    EXPECT_EQ(words.at("demo_set_talk_message"), 12388);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{185, 60, 40, 255}));
    sign->action = kSignWait;
    // Facing away, it is not in front.
    world.place_player(stand.x, stand.z, 0);
    EXPECT_FALSE(signboard_find_front(sign, world.play()));
}

TEST_F(Signboard, ThePlayersNeighbourSlotsReachTheManager) {
    const PlayerNeighbours n = player_neighbours_program_table();
    const Vec3f spot = at_unit(6, 6);
    put(0x0903, 6, 6);
    n.signboard_update_slots(&spot);
    EXPECT_EQ(sign->slots[0].state, kSignSlotDown);
    const Vec3f other = at_unit(7, 9);
    n.signboard_touch(&other);
    EXPECT_EQ(sign->action, kSignPutUp);
}

TEST_F(Signboard, APutUpOnABusyUnitDoesNothing) {
    PlayState* play = world.play();
    put(0x0904, 12, 3);
    const Vec3f spot = at_unit(12, 3);
    ASSERT_EQ(signboard_update_slots(play, &spot), 1);
    ASSERT_EQ(signboard_touch(play, &spot), 1);
    world.frame();
    EXPECT_EQ(sign->action, kSignWait);
    EXPECT_EQ(sign->slots[1].state, kSignSlotFree);
    EXPECT_EQ(item(12, 3), 0x0904);
}

// The sign item dropped from the pockets (the item tag's "Drop" over the program's ground search):
// the signboard puts it up on the first free unit ahead, and the pocket slot empties. A villager on
// that unit sends the search on to the next one. With every slot busy with a sign going up, the
// signboard refuses: the sign stays in its pocket slot and the sign's warning shows.
class SignboardDrop : public Signboard {
protected:
    MenuRuntimeFake menu;
    pocket_window pockets{};
    hand_window hand{};
    item_tag_work tags{};
    TagGroundNeighbours saved_ground{};

    void SetUp() override {
        Signboard::SetUp();
        make_town_player(0, "Maren", 0xF001, true);
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        saved_ground = tag_ground_neighbours();
        install_tag_ground_neighbours(tag_ground_program_table());
        // The play state's own manager runs the pocket window, whose records are the fake's.
        world.play()->submenu.overlay = &menu.overlay;
        menu.overlay.window_data[kSubmenuPocket] = &pockets;
        menu.overlay.window_data[kSubmenuItemTag] = &tags;
        menu.overlay.window_data[kSubmenuHand] = &hand;
        world.place_player(at_unit(10, 10).x, at_unit(10, 10).z, 0);
    }
    void TearDown() override {
        for (int32_t k : {kSubmenuPocket, kSubmenuItemTag, kSubmenuHand}) menu.overlay.window_data[k] = nullptr;
        world.play()->submenu.overlay = nullptr;
        install_tag_ground_neighbours(saved_ground);
        Signboard::TearDown();
    }
    // "Drop" chosen on the sign in pocket slot 0.
    void drop_the_sign() {
        menu_pocket_write(0, 0x251E, 0);
        submenu_window_state* w = menu.open(kSubmenuPocket);
        tags = item_tag_work{};
        tags.top = 1;
        tags.target = -1;
        tags.tags[0].grid = tags.tags[1].grid = kGridPocketItems;
        tags.tags[1].menu = 72;
        menu.log.clear();
        tag_act_drop(&world.play()->submenu, w, 1);
    }
    bool warned(int32_t n) { return menu.log.has("set_request(16," + std::to_string(n) + ",0,0)"); }
};

TEST_F(SignboardDrop, ASignTheSignboardRefusesStaysInThePocket) {
    PlayState* play = world.play();
    // Facing +z from unit (10, 10): its own unit is skipped, (10, 11) comes first.
    {
        Bystander villager(play, kPartVillagers, 5, at_unit(10, 11, 6.0f, -4.0f));
        drop_the_sign();
        EXPECT_EQ(menu_pocket(0), 0);
        EXPECT_FALSE(warned(19));
        EXPECT_EQ(sign->action, kSignPutUp);
        EXPECT_EQ(sign->touch.x, at_unit(10, 11).x + 40.0f) << "the next unit of the search, (11, 11)";
        EXPECT_EQ(sign->touch.z, at_unit(10, 11).z);
    }
    world.frame();
    ASSERT_EQ(sign->slots[0].state, kSignSlotUp);
    // Nine more signs going up, each put up by a touch and the frame after: all ten slots busy.
    for (int i = 1; i < kSignboardSlots; i++) {
        const Vec3f spot = at_unit(2 + 2 * i, 20);
        ASSERT_EQ(signboard_touch(play, &spot), 1) << i;
        world.frame();
    }
    for (const SignboardSlot& slot : sign->slots) ASSERT_EQ(slot.state, kSignSlotUp);
    drop_the_sign();
    EXPECT_EQ(menu_pocket(0), 0x251E) << "the refused sign is lost";
    EXPECT_TRUE(warned(19));
    EXPECT_EQ(sign->action, kSignWait);
    // Once the first sign stands, its slot is free again and the sign goes up.
    while (sign->slots[0].state != kSignSlotFree) world.frame();
    drop_the_sign();
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(sign->action, kSignPutUp);
}

TEST_F(Signboard, DebugCommandsFillAndClearSigns) {
    if (debug_registers == nullptr) debug_registers_create();
    put(0x0804, 4, 4);
    put(0x2100, 6, 6);
    debug_reg(30, 1) = 1;
    debug_reg(30, 0) = 1000;
    world.frame();
    EXPECT_EQ(debug_reg(30, 0), 0);
    EXPECT_TRUE(item(4, 4) >= 0x0900 && item(4, 4) < 0x0920) << item(4, 4);
    EXPECT_EQ(item(6, 6), 0x2100);
    put(kSignboardDefault, 8, 8);
    put(0x0921, 9, 8);
    debug_reg(30, 0) = 10;
    world.frame();
    EXPECT_EQ(item(4, 4), 0);
    EXPECT_EQ(item(8, 8), 0);
    EXPECT_EQ(item(9, 8), 0x0921);
    EXPECT_EQ(item(6, 6), 0x2100);
}

// The draw: the busy slots first (matrix at the unit, z - 1, scaled by the slot), then every sign
// the records mark with its design (player design or the default), the board and the season's
// frame under the manager's matrix moved to the sign, and its shadow at z - 1 with the flagged
// vertices moved by the scene's shadow offset x 50.
class SignboardDraw : public Signboard {
protected:
    GfxCommand board[1]{}, frames[2][1]{}, shadow_list[1]{};
    GfxVertex shadow_vertices[4]{};
    uint8_t default_texture[32]{}, default_palette[32]{};

    void SetUp() override {
        Signboard::SetUp();
        board[0] = frames[0][0] = frames[1][0] = shadow_list[0] = {kGfxEndList, 0, 0};
        for (GfxVertex& v : shadow_vertices) v.x = 10;
        signboard_models = {board,           {frames[0], frames[1]}, default_texture,
                            default_palette, shadow_vertices,        shadow_list};
    }
    void TearDown() override {
        signboard_models = {};
        Signboard::TearDown();
    }
    static original_design* design(int player, int n) {
        return reinterpret_cast<original_design*>(player_record_ptr(player) + kPrDesigns + kDesignBytes * n);
    }
    static uint8_t* player_record_ptr(int player) { return common_data.save.players[player]; }
    std::vector<GfxCommand> list(GraphList which) {
        return written_commands(graph_list(world.play()->state.graph, which));
    }
    static Matrix4f matrix_of(const GfxCommand& c) {
        Matrix4f m{};
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(c.ptr), &m);
        return m;
    }
};

TEST_F(SignboardDraw, EachMarkedSignIsDrawnWithItsDesignBoardFrameAndShadow) {
    focus_at(20, 20);
    put(0x091A, 21, 22); // player 3, design 2
    put(0x0905, 22, 22); // player 0, design 5
    put(kSignboardDefault, 23, 22);
    design(3, 2)->palette = 9;
    design(0, 5)->palette = 4;
    screen_centred_on(at_unit(22, 22).x);
    signboard_visibility_scan(sign, world.play());
    PlayState* play = world.play();
    play->env.shadow_direction = 0.5f;
    play->env.current.shadow_colour[0] = 10;
    play->env.current.shadow_colour[1] = 20;
    play->env.current.shadow_colour[2] = 30;
    play->env.shadow_strength = 90;
    world.draw_scaled(&sign->actor);

    // The opaque list: per sign its palette (8), texture (9), matrix, board and frame, in the
    // records' order (row 6 of block (1, 1), columns 5, 6, 7); the mode command around them.
    const std::vector<GfxCommand> opaque = list(kListOpaque);
    struct Drawn {
        const void *palette, *texture;
        Matrix4f matrix;
        int lists;
    };
    std::vector<Drawn> drawn;
    int mode_on = -1, mode_off = -1;
    for (size_t i = 0; i < opaque.size(); i++) {
        const GfxCommand& c = opaque[i];
        if (c.w0 == 0xD5020001u) mode_on = static_cast<int>(i);
        if (c.w0 == 0xD5020000u) mode_off = static_cast<int>(i);
        if (c.w0 == (kSegmentCommand | 32)) drawn.push_back({reinterpret_cast<const void*>(c.ptr), nullptr, {}, 0});
        if (drawn.empty()) continue;
        if (c.w0 == (kSegmentCommand | 36)) drawn.back().texture = reinterpret_cast<const void*>(c.ptr);
        if (c.w0 == kGfxLoadModelMatrix) drawn.back().matrix = matrix_of(c);
        if (c.w0 == kGfxCallList &&
            (c.ptr == reinterpret_cast<uintptr_t>(board) || c.ptr == reinterpret_cast<uintptr_t>(frames[0])))
            drawn.back().lists++;
    }
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].palette, design_palette(9));
    EXPECT_EQ(drawn[0].texture, design(3, 2)->image);
    EXPECT_EQ(drawn[1].palette, design_palette(4));
    EXPECT_EQ(drawn[1].texture, design(0, 5)->image);
    EXPECT_EQ(drawn[2].palette, default_palette);
    EXPECT_EQ(drawn[2].texture, default_texture);
    for (int i = 0; i < 3; i++) {
        const Vec3f at = at_unit(21 + i, 22);
        EXPECT_NEAR(drawn[i].matrix.m[3][0], at.x, 0.01f) << i;
        EXPECT_NEAR(drawn[i].matrix.m[3][2], at.z, 0.01f) << i;
        EXPECT_NEAR(drawn[i].matrix.m[0][0], 0.01f, 1e-4f) << i; // the manager's own scale
        EXPECT_EQ(drawn[i].lists, 2) << i;
    }
    EXPECT_GE(mode_on, 0);
    EXPECT_GT(mode_off, mode_on);

    // The shadow list: per sign a pipe sync, the matrix at z - 1, the moved vertices (segment 10),
    // the shadow colour and the shadow list.
    const std::vector<GfxCommand> shadow = list(kListShadow);
    int shadows = 0;
    for (size_t i = 0; i + 4 < shadow.size(); i++) {
        if (shadow[i].w0 != kGfxPipeSync) continue;
        shadows++;
        const Matrix4f m = matrix_of(shadow[i + 1]);
        EXPECT_NEAR(m.m[3][2], at_unit(21, 22).z - 1.0f, 0.01f);
        ASSERT_EQ(shadow[i + 2].w0, kSegmentCommand | 40);
        const auto* v = reinterpret_cast<const GfxVertex*>(shadow[i + 2].ptr);
        EXPECT_EQ(v[0].x, 35);
        EXPECT_EQ(v[1].x, 10);
        EXPECT_EQ(v[2].x, 10);
        EXPECT_EQ(v[3].x, 35);
        EXPECT_EQ(shadow[i + 3].w0, kGfxPrimColour | 90u);
        EXPECT_EQ(shadow[i + 3].w1, 0x0A141E5Au);
        EXPECT_EQ(shadow[i + 4].ptr, reinterpret_cast<uintptr_t>(shadow_list));
    }
    EXPECT_EQ(shadows, 3);
}

TEST_F(SignboardDraw, ABusySlotIsDrawnFirstAtItsUnitScaledByItsOwnScaleWithTheWinterFrame) {
    focus_at(20, 20);
    sign->winter = 1;
    ASSERT_EQ(signboard_touch(world.play(), &(const Vec3f&)at_unit(24, 25)), 1);
    world.frame(); // the put-up starts: item 0x0920, scale 0.01 -/+ the wobble
    const SignboardSlot& slot = sign->slots[0];
    ASSERT_EQ(slot.state, kSignSlotUp);
    world.draw_scaled(&sign->actor);
    const std::vector<GfxCommand> opaque = list(kListOpaque);
    size_t first_matrix = opaque.size(), mode_on = opaque.size();
    for (size_t i = 0; i < opaque.size(); i++) {
        if (opaque[i].w0 == kGfxLoadModelMatrix && first_matrix == opaque.size()) first_matrix = i;
        if (opaque[i].w0 == 0xD5020001u) mode_on = i;
    }
    ASSERT_LT(first_matrix, mode_on);
    const Matrix4f m = matrix_of(opaque[first_matrix]);
    const Vec3f at = at_unit(24, 25);
    EXPECT_NEAR(m.m[3][0], at.x, 0.01f);
    EXPECT_NEAR(m.m[3][2], at.z - 1.0f, 0.01f);
    EXPECT_NEAR(m.m[0][0], slot.scale.x, 2e-4f);
    EXPECT_NEAR(m.m[1][1], slot.scale.y, 2e-4f);
    // The default design and the winter frame.
    EXPECT_EQ(opaque[first_matrix - 2].ptr, reinterpret_cast<uintptr_t>(default_palette));
    EXPECT_EQ(opaque[first_matrix - 1].ptr, reinterpret_cast<uintptr_t>(default_texture));
    EXPECT_EQ(opaque[first_matrix + 2].ptr, reinterpret_cast<uintptr_t>(frames[1]));
    EXPECT_EQ(list(kListShadow).size(), 5u);
}

TEST_F(SignboardDraw, TheModelAGameDataFileGivesIsTheOneDrawn) {
    signboard_models = {};
    // The board marked 1, the frames 2 and 3, the default design's texture and palette as one
    // byte each, four shadow vertices at x 7 and the shadow list marked 4.
    GameDataFile file(R"(orvelan-game-data 1
record lists GfxCommand 4
  0xDF000000 1 -   0xDF000000 2 -   0xDF000000 3 -   0xDF000000 4 -
end
record design u8 2
  0xD1 0xD2
end
record vertices GfxVertex 4
  7 0 0 0 0 0 x00000000   7 0 0 0 0 0 x00000000   7 0 0 0 0 0 x00000000   7 0 0 0 0 0 x00000000
end
table signboard_models
  @lists[0] @lists[1] @lists[2] @design[0] @design[1] @vertices @lists[3]
end
)");
    ASSERT_TRUE(file.applied());
    focus_at(20, 20);
    put(kSignboardDefault, 22, 22);
    screen_centred_on(at_unit(22, 22).x);
    signboard_visibility_scan(sign, world.play());
    world.play()->env.shadow_direction = 0.5f;
    world.draw_scaled(&sign->actor);
    const TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
    EXPECT_EQ(called_marks(opaque), (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(segment_addresses(opaque, 8).size(), 1u);
    ASSERT_EQ(segment_addresses(opaque, 9).size(), 1u);
    EXPECT_EQ(*static_cast<const uint8_t*>(segment_addresses(opaque, 8)[0]), 0xD2);
    EXPECT_EQ(*static_cast<const uint8_t*>(segment_addresses(opaque, 9)[0]), 0xD1);
    // The shadow: the file's vertices, the flagged ones moved by 0.5 x 50, and its list.
    const TwoEndArena* shadow = graph_list(world.play()->state.graph, kListShadow);
    EXPECT_EQ(called_marks(shadow), std::vector<uint32_t>{4});
    const std::vector<const void*> moved = segment_addresses(shadow, 10);
    ASSERT_EQ(moved.size(), 1u);
    const auto* v = static_cast<const GfxVertex*>(moved[0]);
    EXPECT_EQ(v[0].x, 32);
    EXPECT_EQ(v[1].x, 7);
    EXPECT_EQ(v[2].x, 7);
    EXPECT_EQ(v[3].x, 32);
}

TEST_F(SignboardDraw, AShadowRecordOfFewerThanFourVerticesDrawsNoShadowAndIsLoggedOnce) {
    signboard_models = {};
    // The shadow's four corners from a record of one vertex: the board is drawn, the shadow not.
    GameDataFile file(R"(orvelan-game-data 1
record lists GfxCommand 4
  0xDF000000 1 -   0xDF000000 2 -   0xDF000000 3 -   0xDF000000 4 -
end
record design u8 2
  0xD1 0xD2
end
record vertices GfxVertex 1
  7 0 0 0 0 0 x00000000
end
table signboard_models
  @lists[0] @lists[1] @lists[2] @design[0] @design[1] @vertices @lists[3]
end
)");
    ASSERT_TRUE(file.applied());
    orv::test::LogCapture log;
    focus_at(20, 20);
    put(kSignboardDefault, 22, 22);
    screen_centred_on(at_unit(22, 22).x);
    signboard_visibility_scan(sign, world.play());
    for (int frame = 0; frame < 2; frame++) {
        world.draw_scaled(&sign->actor);
        EXPECT_EQ(called_marks(graph_list(world.play()->state.graph, kListOpaque)), (std::vector<uint32_t>{1, 2}));
        const TwoEndArena* shadow = graph_list(world.play()->state.graph, kListShadow);
        EXPECT_TRUE(called_marks(shadow).empty());
        EXPECT_TRUE(segment_addresses(shadow, 10).empty());
    }
    int logged = 0;
    for (const std::string& text : log.texts())
        logged += text.find("signboard shadow's vertex read") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

} // namespace
} // namespace orv::game_test
