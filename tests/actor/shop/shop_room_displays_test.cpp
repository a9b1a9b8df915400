// The shop room's surfaces (previews flipping the sets, one sound for a restore, the lottery-day
// model), the clothing display (stands, the sold look, hiding by unit) and the umbrella display
// (shrinking away over ten frames once sold, the collision removed once).
#include "actor/shop/shop_goods_control.h"
#include "actor/shop/shop_room_displays.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_room.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/play.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

// Runs the shop room, the clothing stands and the umbrella stands as actors and checks what they
// load, draw and register. ShopRig supplies the memory, the scene, the kind of day, numbered floor
// and wall sets and empty draw lists that can be told apart by address. A test places items in the
// field, calls an actor's constructor, works through the service table it published, and ends with
// its destructor. The later tests join the parts: a sale reaching both displays, a reload after a
// menu, and models that come from a data file. The rig must be set up before an actor's
// constructor, which reads the scene, the day and the field.
struct ShopRig {
    FakeNeighbours fakes;
    PlayShell shell;
    CollisionField field{1, 1, 0x5000};
    std::vector<uint8_t> arena = std::vector<uint8_t>(256 * 1024);
    ShopRoomModels models{};
    // Indexed by kind (wall, floor, lottery), room, and opaque or translucent. The lists have no
    // content of their own; a test recognises them by address.
    GfxCommand lists[3][5][2][1] = {};
    GfxCommand mannequin[1] = {}, umbrellas[32][1] = {};
    // Initialised before the constructor's body runs, so it holds the kind of day from before the
    // rig changed it.
    int saved_mode = shop_day_kind;

    explicit ShopRig(int scene = 9, int mode = kShopDayOrdinary) {
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        common_data.save.header.scene = static_cast<uint16_t>(scene);
        shop_day_kind = mode;
        std::vector<uint8_t> floors(71 * kRoomFloorBytes), walls(71 * kRoomWallBytes);
        // Byte 32 of a set holds its number plus one, so a test can read which set was loaded: 69
        // means set 68. The added one keeps set 0 distinct from zeroed memory.
        for (int n = 0; n < 71; ++n) floors[n * kRoomFloorBytes + 32] = static_cast<uint8_t>(n + 1);
        for (int n = 0; n < 71; ++n) walls[n * kRoomWallBytes + 32] = static_cast<uint8_t>(n + 1);
        fakes.data_resources[29] = floors;
        fakes.data_resources[30] = walls;
        for (int r = 0; r < kShopRooms; ++r) {
            models.wall[r] = {lists[0][r][0], lists[0][r][1]};
            // Floors have no translucent list, so an ordinary room makes three calls: wall, floor,
            // then the translucent wall.
            models.floor[r] = {lists[1][r][0], nullptr};
            models.lottery[r] = {lists[2][r][0], lists[2][r][1]};
        }
        models.mannequin = mannequin;
        for (int k = 0; k < 32; ++k) models.umbrella[k] = {umbrellas[k], nullptr};
        shop_room_set_models(&models);
    }
    // The installed models point into this object, so they are taken out before its lists
    // disappear.
    ~ShopRig() {
        shop_room_set_models(nullptr);
        shop_day_kind = saved_mode;
        game_arena_cleanup();
    }
    PlayState* play() { return shell.play(); }
    // Matches the text of the logged call, so n = 283 looks for Vx_SystemSeStart(283).
    int sounds(int n) const { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(n) + ")"); }
    // The calls of the rig's own lists in both lists of a draw.
    template <typename Draw>
    std::vector<const void*> calls(Draw draw) {
        TwoEndArena* o = graph_list(play()->state.graph, kListOpaque);
        TwoEndArena* t = graph_list(play()->state.graph, kListTranslucent);
        // Both cursors are taken before the draw, so that only commands added by it are examined.
        GfxCommand *o0 = gfx_list_cursor(o), *t0 = gfx_list_cursor(t);
        draw();
        std::vector<const void*> out;
        const auto* low = reinterpret_cast<const uint8_t*>(this);
        for (auto [from, to] : {std::pair{o0, gfx_list_cursor(o)}, std::pair{t0, gfx_list_cursor(t)}})
            for (GfxCommand* c = from; c < to; ++c) {
                const auto* target = reinterpret_cast<const uint8_t*>(c->ptr);
                // An address inside this object can only be one of the rig's lists; calls to other
                // lists are left out. The check works because the lists are members and not
                // separate allocations.
                if (c->w0 == kGfxCallList && target >= low && target < low + sizeof *this) out.push_back(target);
            }
        return out;
    }
};

TEST(ShopRoom, PreviewsFlipTheSetsAndARestorePlaysOneSound) {
    ShopRig rig(23);
    ShopRoomActor room{};
    shop_room_ct(&room.actor, rig.play());
    EXPECT_EQ(room.room, 1);
    EXPECT_EQ(room.floor, 68);
    EXPECT_EQ(room.floors[0][32], 69);
    EXPECT_EQ(room.walls[1][32], 69);
    shop_room_service_table* s = service_table_pointers().shop_room;
    ASSERT_EQ(s, &room.service);
    // The low byte is the set number. 0x47 is 71, one past the last of the sets 0 to 70, so the
    // call is refused without a flip or a sound.
    EXPECT_EQ(s->set_floor_item(0x2647), 0); // number 71
    EXPECT_EQ(room.floor_set, 0);
    EXPECT_EQ(rig.sounds(283), 0);
    // A preview loads into the set not being shown and then flips to it. Number 5 goes into set 1
    // (marker 6), then 0x46 = 70 goes into set 0 (marker 71), which leaves floor_set at 0 again.
    EXPECT_EQ(s->set_floor_item(0x2605), 1);
    EXPECT_EQ(s->set_floor_item(0x2646), 1);
    EXPECT_EQ(room.floor_set, 0);
    EXPECT_EQ(room.floors[0][32], 71); // the set loaded last
    EXPECT_EQ(room.floors[1][32], 6);
    EXPECT_EQ(s->set_wall_item(0x2702), 1);
    EXPECT_EQ(room.walls[room.wall_set][32], 3);
    EXPECT_EQ(rig.sounds(283), 3);
    // Clears the three preview sounds so that the next count covers the restore alone, which
    // brings back floor and wall together.
    rig.fakes.log.clear();
    EXPECT_EQ(s->restore(), 1);
    EXPECT_EQ(rig.sounds(283), 1);
    EXPECT_EQ(room.floor, 68);
    EXPECT_EQ(room.wall, 68);
    EXPECT_EQ(room.walls[room.wall_set][32], 69);
    // Walls (both lists), then the floor.
    EXPECT_EQ(rig.calls([&] { shop_room_draw(&room.actor, rig.play()); }),
              (std::vector<const void*>{rig.lists[0][1][0], rig.lists[1][1][0], rig.lists[0][1][1]}));
    shop_room_dt(&room.actor, rig.play());
    EXPECT_EQ(service_table_pointers().shop_room, nullptr);
    // The table is a member of the room, which still exists here, so the kept pointer can be
    // followed. Once the destructor has run, the call changes nothing and returns 0.
    EXPECT_EQ(s->set_floor_item(0x2605), 0);
}

TEST(ShopRoom, OnLotteryDaysOnlyTheLotteryModelExceptUpstairs) {
    struct Case {
        int scene, room;
        bool lottery;
    };
    // The scene decides the room: 9 gives 0, 25 gives 3 and 29 gives 4. Room 4 keeps its ordinary
    // walls and floor even at the month's end.
    for (const Case c : {Case{9, 0, true}, Case{25, 3, true}, Case{29, 4, false}}) {
        ShopRig rig(c.scene, kShopDayMonthEnd);
        ShopRoomActor room{};
        shop_room_ct(&room.actor, rig.play());
        EXPECT_EQ(room.lottery_layout, c.lottery ? 1 : 0) << c.scene;
        const std::vector<const void*> drawn = rig.calls([&] { shop_room_draw(&room.actor, rig.play()); });
        if (c.lottery)
            EXPECT_EQ(drawn, (std::vector<const void*>{rig.lists[2][c.room][0], rig.lists[2][c.room][1]})) << c.scene;
        else
            EXPECT_EQ(drawn.size(), 3u) << c.scene;
        shop_room_dt(&room.actor, rig.play());
    }
}

TEST(ClothingDisplay, StandsByUnitWithTheSoldLookAndHidingByUnit) {
    ShopRig rig;
    // The items must be in the field before the constructor runs, because that is where the stands
    // are made.
    rig.field.item(2, 0, 0x2405);
    rig.field.item(5, 1, 0xFE0F);
    rig.field.item(7, 3, 0x24FF); // not clothing a stand shows
    ClothingDisplayActor d{};
    clothing_display_ct(&d.actor, rig.play());
    ASSERT_EQ(d.count, 2);
    EXPECT_EQ(d.stands[0].item, 0x2405);
    EXPECT_EQ(d.stands[0].sold, 0);
    // 0xFE0F in the field stands for goods already sold. The stand is still made, with 0x2400 as
    // its item and the sold look on.
    EXPECT_EQ(d.stands[1].item, 0x2400);
    EXPECT_EQ(d.stands[1].sold, 1);
    // A unit is 40 wide and the stand is at its centre: unit 5, 1 gives x = 220 and z = 60.
    EXPECT_FLOAT_EQ(d.stands[1].position.x, 5 * 40 + 20);
    EXPECT_FLOAT_EQ(d.stands[1].position.z, 1 * 40 + 20);
    EXPECT_NE(m_collision_bg_move_record(d.stands[0].collision_slot), nullptr);
    shop_display_service_table* s = service_table_pointers().shop_display;
    // The remainder of a negative number keeps its sign in C++, so -14 does not wrap round to unit
    // 2 and nothing is hidden.
    s->hide_at_unit(-14, 0); // -14 % 16 is -14: no stand
    EXPECT_EQ(d.stands[0].sold, 0);
    // Coordinates beyond the first block are reduced by 16: 18 becomes 2 and 16 becomes 0.
    s->hide_at_unit(18, 16); // 2, 0
    EXPECT_EQ(d.stands[0].sold, 1);
    s->show_at_unit(5, 1);
    EXPECT_EQ(d.stands[1].sold, 0);
    // A sold stand draws the sold look (the pair after the stands').
    TwoEndArena* o = graph_list(rig.play()->state.graph, kListOpaque);
    GfxCommand* from = gfx_list_cursor(o);
    clothing_display_draw(&d.actor, rig.play());
    std::vector<const void*> textures;
    for (GfxCommand* c = from; c < gfx_list_cursor(o); ++c)
        if (c->w0 == 0xDB060020u) textures.push_back(reinterpret_cast<const void*>(c->ptr));
    // The two stands take 512 entries each, so the sold look starts at 2 * 512 = 1024. Stand 0
    // uses it after the hiding above, while stand 1, shown again, is back to its own texture.
    EXPECT_EQ(textures, (std::vector<const void*>{d.textures + 2 * 512, d.stands[1].texture}));
    // The slot number is saved first, so that the collision table can be asked about it after the
    // destructor.
    const int32_t slot = d.stands[0].collision_slot;
    clothing_display_dt(&d.actor, rig.play());
    EXPECT_EQ(m_collision_bg_move_record(slot), nullptr);
    EXPECT_EQ(service_table_pointers().shop_display, nullptr);
}

TEST(UmbrellaDisplay, ASoldUmbrellaShrinksAwayInTenFramesAndLeavesItsCollisionOnce) {
    ShopRig rig;
    rig.field.item(3, 2, 0x2206);
    rig.field.item(4, 2, 0x2225); // beyond the 32 models
    UmbrellaDisplayActor d{};
    umbrella_display_ct(&d.actor, rig.play());
    ASSERT_EQ(d.count, 2);
    // The index is the item less 0x2204: 0x2206 gives 2 and 0x2225 gives 33, past the last model,
    // 31.
    EXPECT_EQ(d.stands[0].index, 2);
    EXPECT_EQ(d.stands[1].index, 33);
    // One move while still standing sets the full scale of 0.01 that the shrinking starts from.
    umbrella_display_move(&d.actor, rig.play());
    EXPECT_FLOAT_EQ(d.stands[0].scale, 0.01f);
    // Only the umbrella with a model is drawn; the other keeps its collision.
    EXPECT_EQ(rig.calls([&] { umbrella_display_draw(&d.actor, rig.play()); }),
              (std::vector<const void*>{rig.umbrellas[2]}));
    EXPECT_NE(m_collision_bg_move_record(d.stands[1].collision_slot), nullptr);
    // Unlike the clothing stands, this mask wraps negative units: -13 & 15 is 3 and 18 & 15 is 2.
    service_table_pointers().shop_umbrella->mark_sold(-13, 18); // & 15: 3, 2
    EXPECT_EQ(d.stands[0].state, 1);
    EXPECT_EQ(d.stands[1].state, 0);
    const int32_t slot = d.stands[0].collision_slot;
    // Nine frames are not enough: the umbrella is still in state 1 and its collision is still
    // registered. The tenth move below brings state 2, scale 0 and the removal together.
    for (int frame = 1; frame <= 9; ++frame) umbrella_display_move(&d.actor, rig.play());
    EXPECT_EQ(d.stands[0].state, 1);
    EXPECT_NE(m_collision_bg_move_record(slot), nullptr);
    umbrella_display_move(&d.actor, rig.play());
    EXPECT_EQ(d.stands[0].state, 2);
    EXPECT_EQ(d.stands[0].scale, 0.0f);
    EXPECT_EQ(m_collision_bg_move_record(slot), nullptr);
    // Something else takes the slot: the gone umbrella never removes it again.
    BgMovingObject other{};
    Vec3f at{};
    float scale[3] = {1, 1, 1};
    const int32_t taken =
        m_collision_bg_move_add(&other, &at, &at, nullptr, 1.0f, nullptr, scale, nullptr, nullptr, 0, 0, 1.0f);
    // The check only means something if the new object gets the very slot the umbrella gave up, so
    // the test stops here if it does not.
    ASSERT_EQ(taken, slot);
    umbrella_display_move(&d.actor, rig.play());
    umbrella_display_dt(&d.actor, rig.play());
    EXPECT_EQ(m_collision_bg_move_record(taken), &other);
    // The record holds the address of the local object, so it is removed before that object goes
    // out of scope.
    m_collision_bg_move_remove(taken);
    EXPECT_EQ(service_table_pointers().shop_umbrella, nullptr);
}

} // namespace

namespace {
using namespace orv::game_test;

// The markers of the data file's lists that a shop room draw calls, opaque then translucent.
std::vector<uint32_t> drawn_markers(ShopRig& rig, ShopRoomActor& room) {
    TwoEndArena* o = graph_list(rig.play()->state.graph, kListOpaque);
    TwoEndArena* t = graph_list(rig.play()->state.graph, kListTranslucent);
    GfxCommand *o0 = gfx_list_cursor(o), *t0 = gfx_list_cursor(t);
    shop_room_draw(&room.actor, rig.play());
    // Lists from a data file lie outside the rig, where ShopRig::calls would skip them, so they
    // are recognised by the markers they contain.
    std::vector<uint32_t> out = called_markers(o0, gfx_list_cursor(o));
    for (uint32_t m : called_markers(t0, gfx_list_cursor(t))) out.push_back(m);
    return out;
}

// The sale through the goods control's own table reaches the displays' own tables: a bought
// piece of clothing turns its stand to the sold look and a bought umbrella shrinks away, while
// the other stands stay as they are.
TEST(ShopRoom, ASaleHidesTheClothingStandAndShrinksTheUmbrella) {
    ShopRig rig;
    use_fresh_player(0);
    common_data.save.header.scene = 9;
    std::memset(shop_record()->stock, 0, sizeof shop_record()->stock);
    rig.field.item(2, 0, 0x2405);
    rig.field.item(6, 0, 0x2410);
    rig.field.item(3, 2, 0x2206);
    rig.field.item(4, 2, 0x2207);
    ClothingDisplayActor clothes{};
    UmbrellaDisplayActor umbrellas{};
    ShopGoodsControl goods{};
    // Both displays are constructed before the sale, because it reaches them through the service
    // tables they publish.
    clothing_display_ct(&clothes.actor, rig.play());
    umbrella_display_ct(&umbrellas.actor, rig.play());
    shop_goods_ct(&goods.actor, rig.play());
    shop_goods_service_table* sale = service_table_pointers().shop_goods;
    ASSERT_NE(sale, nullptr);
    ASSERT_EQ(clothes.count, 2);
    ASSERT_EQ(umbrellas.count, 2);
    EXPECT_EQ(sale->buy_at_unit(2, 0), 0);
    EXPECT_EQ(clothes.stands[0].sold, 1);
    // The second stand proves that the sale is matched by unit and does not hide all the clothing.
    EXPECT_EQ(clothes.stands[1].sold, 0);
    EXPECT_EQ(sale->buy_at_unit(4, 2), 0);
    EXPECT_EQ(umbrellas.stands[0].state, 0);
    // State 1 only means that the shrinking has begun; no display move has run yet.
    EXPECT_EQ(umbrellas.stands[1].state, 1);
    shop_goods_dt(&goods.actor, rig.play());
    umbrella_display_dt(&umbrellas.actor, rig.play());
    clothing_display_dt(&clothes.actor, rig.play());
}

// The world's reload after a menu reaches the shop room's own table: the floor the room shows now
// (a previewed carpet) is loaded into both of its sets again.
TEST(ShopRoom, TheReloadAfterAMenuLoadsTheShownFloorIntoBothSets) {
    ShopRig rig(23);
    ShopRoomActor room{};
    shop_room_ct(&room.actor, rig.play());
    ASSERT_EQ(service_table_pointers().shop_room->set_floor_item(0x2605), 1);
    // One preview leaves the sets different, number 5 shown and number 68 in the other. Without
    // that, the reload could not be seen to fill both.
    ASSERT_EQ(room.floors[room.floor_set][32], 6);
    ASSERT_EQ(room.floors[room.floor_set ^ 1][32], 69); // the room's own floor 68
    scene_managers_reload();
    // Both sets now hold marker 6: the reload takes the floor on show, not the room's own floor
    // 68.
    EXPECT_EQ(room.floors[0][32], 6);
    EXPECT_EQ(room.floors[1][32], 6);
    shop_room_dt(&room.actor, rig.play());
}

TEST(ShopRoom, TheDataFilesModelsAreInstalledAndGoWithTheFile) {
    ShopRig rig(9, kShopDayMonthEnd);
    // Only the first room's lottery-day models: the 21st and 22nd references of the record.
    const std::string body = data_list("lottery_opaque", 0x710) + data_list("lottery_translucent", 0x711) +
                             "table shop_room_file_models\n  " + data_repeat("-", 20) +
                             " @lottery_opaque @lottery_translucent " + data_repeat("-", 73) + "\nend\n";
    // The room outlives both data files, so the draws below show that the models are looked up at
    // draw time and not kept by the constructor.
    ShopRoomActor room{};
    {
        // The record has 20 + 2 + 73 = 95 references. Five rooms with two lists each for walls and
        // for floors fill the first 20, so the next two are the opaque and translucent lottery
        // lists of room 0, the room of scene 9.
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        shop_room_ct(&room.actor, rig.play());
        EXPECT_EQ(drawn_markers(rig, room), (std::vector<uint32_t>{0x710, 0x711}));
        EXPECT_TRUE(rig.calls([&] { shop_room_draw(&room.actor, rig.play()); }).empty()) << "the rig's are replaced";
    }
    // The file gone, no model is left.
    EXPECT_TRUE(drawn_markers(rig, room).empty());
    EXPECT_TRUE(rig.calls([&] { shop_room_draw(&room.actor, rig.play()); }).empty());
    // Models installed after the file's stay when the file goes.
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        // Installed while the file is still loaded, so its end must take out only the models it
        // put in itself and leave these alone.
        shop_room_set_models(&rig.models);
    }
    EXPECT_EQ(rig.calls([&] { shop_room_draw(&room.actor, rig.play()); }),
              (std::vector<const void*>{rig.lists[2][0][0], rig.lists[2][0][1]}));
    shop_room_dt(&room.actor, rig.play());
}

} // namespace
