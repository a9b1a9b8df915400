// The house rooms' walls and floors: the numbers a room takes when built, the requests of the
// pocket menu and when they apply, the stored bytes of the houses and the island house, the two
// surface sets, the basement, the drawn lists and staircases, the footsteps' floor kind and the
// villager house's clamp.
#include "actor/room/room_surfaces.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_neighbours.h"
#include "game/m_house.h"
#include "game/m_room.h"
#include "game/m_room_rating.h"
#include "game/mail_letter.h"
#include "game/m_tag_ground.h"
#include "game/play.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class RoomSurfaces : public ::testing::Test {
protected:
    void SetUp() override {
        use_fresh_player(0);
        arena_.resize(256 * 1024);
        game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
        // Floor n's first texture byte is n + 1, wall n's too.
        std::vector<uint8_t> floors(95 * kRoomFloorBytes), walls(80 * kRoomWallBytes);
        for (int n = 0; n < 95; ++n) floors[n * kRoomFloorBytes + 32] = static_cast<uint8_t>(n + 1);
        for (int n = 0; n < 80; ++n) walls[n * kRoomWallBytes + 32] = static_cast<uint8_t>(n + 1);
        fakes.data_resources[29] = floors;
        fakes.data_resources[30] = walls;
        saved_field_ = field_current;
        field_ = field_info{};
        field_.id = 0x6002; // house 2
        field_current = &field_;
        common_data.rt.place_kind = 1;
        for (int k = 0; k < kRoomSizes; ++k) {
            models_.rooms[k] = {lists_[k][0],
                                lists_[k][1],
                                {lists_[k][2], lists_[k][4]},
                                {lists_[k][3], lists_[k][5]},
                                k == 0 ? 0u : (k == 1 || k == 4 ? 1u : 2u)};
        }
        models_.rooms[5].wall = models_.rooms[5].design_wall[0] = models_.rooms[5].design_wall[1] = nullptr;
        models_.step_down = step_down_;
        models_.step_up = step_up_;
        models_.villager_floor = villager_lists_[0];
        models_.villager_wall = villager_lists_[1];
        room_surface_set_models(&models_);
    }
    void TearDown() override {
        if (built_) home_interior_dt(&room_->actor, shell.play());
        room_surface_set_models(nullptr);
        field_current = saved_field_;
        common_data.rt.place_kind = 0;
        game_arena_cleanup();
    }
    uint8_t* record(int layer) { return field_house_room_record(2, layer); }
    void set_room(int scene, int layer, int floor, int wall, int flags) {
        common_data.save.header.scene = static_cast<uint16_t>(scene);
        uint8_t* r = scene == 47 ? field_cottage_room_record() : record(layer);
        r[2208] = static_cast<uint8_t>(floor);
        r[2209] = static_cast<uint8_t>(wall);
        if (scene != 47) r[2212] = static_cast<uint8_t>(flags);
    }
    HomeInteriorActor* build() {
        room_ = std::make_unique<HomeInteriorActor>();
        room_->actor.profile_id = kHomeInteriorProfile;
        home_interior_ct(&room_->actor, shell.play());
        built_ = true;
        return room_.get();
    }
    void move() { home_interior_move(&room_->actor, shell.play()); }
    home_room_service_table* service() { return service_table_pointers().home_room_service; }
    uint8_t shown_floor() { return room_->sets[room_->floor_set].floor[32]; }
    uint8_t shown_wall() { return room_->sets[room_->wall_set].wall[32]; }
    std::vector<GfxCommand> draw() {
        TwoEndArena* opaque = graph_list(shell.play()->state.graph, kListOpaque);
        GfxCommand* from = gfx_list_cursor(opaque);
        home_interior_draw(&room_->actor, shell.play());
        return {from, gfx_list_cursor(opaque)};
    }
    // The calls of the fixture's own lists (the set-up lists the draw also calls are left out).
    std::vector<const void*> calls(const std::vector<GfxCommand>& cmds) const {
        std::vector<const void*> out;
        const auto* low = reinterpret_cast<const uint8_t*>(this);
        for (const GfxCommand& c : cmds) {
            const auto* target = reinterpret_cast<const uint8_t*>(c.ptr);
            if (c.w0 == kGfxCallList && target >= low && target < low + sizeof *this) out.push_back(target);
        }
        return out;
    }
    int sounds(int n) const { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(n) + ")"); }

    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> arena_;
    field_info field_{};
    field_info* saved_field_ = nullptr;
    std::unique_ptr<HomeInteriorActor> room_;
    bool built_ = false;
    RoomSurfaceModels models_{};
    GfxCommand lists_[kRoomSizes][6][1] = {};
    GfxCommand step_down_[1] = {}, step_up_[1] = {}, villager_lists_[2][1] = {};
};

TEST_F(RoomSurfaces, StoredNumbersAsTheRoomTakesThem) {
    struct Case {
        int floor, wall;
        int floor_taken, wall_taken;
    };
    for (const Case c : {Case{66, 66, 66, 66}, Case{67, 67, 0, 0}, Case{70, 70, 0, 0}, Case{71, 71, 0, 0},
                         Case{86, 72, 0, 72}, Case{87, 79, 87, 79}, Case{94, 80, 94, 0}, Case{95, 85, 0, 0}}) {
        EXPECT_EQ(room_floor_validated(c.floor), c.floor_taken) << c.floor;
        EXPECT_EQ(room_wall_validated(c.wall), c.wall_taken) << c.wall;
    }
    struct Size {
        int scene, size;
    };
    for (const Size s : {Size{20, 0}, Size{21, 1}, Size{22, 2}, Size{40, 3}, Size{41, 4}, Size{42, 5}, Size{45, 5},
                         Size{47, 2}, Size{6, 0}})
        EXPECT_EQ(room_size_of_scene(s.scene), s.size) << s.scene;
}

TEST_F(RoomSurfaces, BuiltFromTheRoomRecordWithItsDesignVariants) {
    set_room(21, 0, 90, 75, 3);
    HomeInteriorActor* room = build();
    EXPECT_EQ(room->floor, 90);
    EXPECT_EQ(room->wall, 75);
    EXPECT_EQ(room->floor_variant, 1);
    EXPECT_EQ(room->wall_variant, 1);
    EXPECT_EQ(room->size_index, 1);
    EXPECT_EQ(field_floor_of_scene, 83); // a pattern design underfoot
    EXPECT_EQ(player_neighbours_program_table().floor_sound(), 83);
    // Variant 1's design lists of size 1, wall first.
    const std::vector<const void*> drawn = calls(draw());
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], lists_[1][5]);
    EXPECT_EQ(drawn[1], lists_[1][4]);
    // A plain room: the plain lists and the numbers' own textures in both sets.
    home_interior_dt(&room->actor, shell.play());
    set_room(20, 0, 12, 34, 0);
    room = build();
    EXPECT_EQ(room->sets[0].floor[32], 13);
    EXPECT_EQ(room->sets[1].floor[32], 13);
    EXPECT_EQ(room->sets[1].wall[32], 35);
    EXPECT_EQ(field_floor_of_scene, 12);
    const std::vector<const void*> plain = calls(draw());
    ASSERT_GE(plain.size(), 2u);
    EXPECT_EQ(plain[0], lists_[0][1]);
    EXPECT_EQ(plain[1], lists_[0][0]);
}

TEST_F(RoomSurfaces, ItemRequestsTakeNumbersUpToSeventyAndApplyOnceTheMenuHasClosed) {
    set_room(20, 0, 12, 34, 0);
    HomeInteriorActor* room = build();
    EXPECT_EQ(service()->request_floor_item(0x2647), 0); // 71
    EXPECT_EQ(room->floor_pending, 0);
    EXPECT_EQ(service()->request_floor_item(0x2646), 0x2600 + 12); // 70
    EXPECT_EQ(service()->request_floor_item(0x2601), 0);           // one change at a time
    // While the menu is open the change waits.
    shell.play()->submenu.process_state = 3;
    move();
    EXPECT_EQ(room->floor, 12);
    EXPECT_EQ(room->floor_pending, 1);
    shell.play()->submenu.process_state = 0;
    move();
    EXPECT_EQ(room->floor, 70);
    EXPECT_EQ(room->floor_set, 1);
    EXPECT_EQ(shown_floor(), 71);
    EXPECT_EQ(room->sets[0].floor[32], 13); // the other set keeps the old carpet until a reload
    EXPECT_EQ(record(0)[2208], 70);
    EXPECT_EQ(field_floor_of_scene, 70);
    EXPECT_EQ(sounds(283), 1);
    // Number 70 becomes 0 the next time the room is built.
    home_interior_dt(&room->actor, shell.play());
    room = build();
    EXPECT_EQ(room->floor, 0);
    // The wall the same way with 0x2700.
    EXPECT_EQ(service()->request_wall_item(0x2705), 0x2700 + 34);
    move();
    EXPECT_EQ(room->wall, 5);
    EXPECT_EQ(shown_wall(), 6);
    EXPECT_EQ(record(0)[2209], 5);
    // Reset to default: both requests, the floor's answer.
    EXPECT_EQ(service()->reset_to_default(), 0x2600);
    move();
    EXPECT_EQ(room->wall, 0);
}

TEST_F(RoomSurfaces, DesignsGiveBackThePlainSurfaceOnlyAndKeepTheirVariantBit) {
    set_room(20, 0, 12, 34, 0);
    HomeInteriorActor* room = build();
    EXPECT_EQ(service()->request_floor_design(89, 1), 0x2600 + 12);
    move();
    EXPECT_EQ(room->floor, 89);
    EXPECT_EQ(room->floor_variant, 1);
    EXPECT_EQ(record(0)[2212], 2);
    EXPECT_EQ(field_floor_of_scene, 83);
    // A design over a design gives nothing back.
    EXPECT_EQ(service()->request_floor_design(90, 0), 0);
    move();
    EXPECT_EQ(record(0)[2212], 0);
    EXPECT_EQ(service()->request_wall_design(72, 1), 0x2700 + 34);
    move();
    EXPECT_EQ(record(0)[2209], 72);
    EXPECT_EQ(record(0)[2212], 1);
    EXPECT_EQ(service()->request_wall_design(73, 0), 0);
}

TEST_F(RoomSurfaces, AChangeAskedInAnotherHouseIsDroppedWhenTheMenuCloses) {
    set_room(20, 0, 12, 34, 0);
    HomeInteriorActor* room = build();
    common_data.rt.place_kind = 2;
    EXPECT_EQ(service()->request_floor_item(0x2605), 0x2600 + 12);
    move();
    EXPECT_EQ(room->floor_pending, 0);
    EXPECT_EQ(room->floor, 12);
    EXPECT_EQ(record(0)[2208], 12);
    EXPECT_EQ(sounds(283), 0);
}

TEST_F(RoomSurfaces, TheBasementRefusesEveryRequestAndDrawsNoWall) {
    set_room(43, 2, 12, 34, 0);
    HomeInteriorActor* room = build();
    EXPECT_EQ(room->layer, 2);
    EXPECT_EQ(field_floor_of_scene, 82);
    EXPECT_EQ(service()->request_floor_item(0x2601), 0);
    EXPECT_EQ(service()->request_wall_item(0x2701), 0);
    EXPECT_EQ(service()->request_floor_design(87, 0), 0);
    EXPECT_EQ(service()->request_wall_design(72, 0), 0);
    EXPECT_EQ(room->floor_pending + room->wall_pending, 0);
    const std::vector<const void*> drawn = calls(draw());
    // The basement's own floor list, then the staircase up mirrored at position 2.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], lists_[5][0]);
    EXPECT_EQ(drawn[1], step_up_);
}

TEST_F(RoomSurfaces, TheIslandHouseStoresIntoItsOwnBytesWithoutVariantBits) {
    set_room(47, 0, 5, 6, 0);
    field_cottage_room_record()[2212] = 0x40;
    HomeInteriorActor* room = build();
    EXPECT_EQ(room->floor, 5);
    EXPECT_EQ(room->size_index, 2);
    EXPECT_EQ(service()->request_floor_design(88, 1), 0x2605);
    move();
    EXPECT_EQ(field_cottage_room_record()[2208], 88);
    EXPECT_EQ(field_cottage_room_record()[2212], 0x40);
}

TEST_F(RoomSurfaces, AReloadLoadsBothSetsAgain) {
    set_room(20, 0, 12, 34, 0);
    HomeInteriorActor* room = build();
    service()->request_floor_item(0x2603);
    move();
    EXPECT_EQ(room->sets[0].floor[32], 13);
    room_surfaces_reload();
    EXPECT_EQ(room->sets[0].floor[32], 4);
    EXPECT_EQ(room->sets[1].floor[32], 4);
    EXPECT_EQ(room->floor_set, 1);
}

// The disc's floor and wall resources are read only where they hold a whole surface: a number
// past the end of a short resource is not read and its buffer is cleared, said once for the floors
// and once for the walls however often it is loaded; the numbers the resource holds load as before.
TEST_F(RoomSurfaces, ANumberPastAShortResourceIsNotRead) {
    orv::test::LogCapture log;
    // Three floors and two walls, each one's first texture byte its number + 1.
    std::vector<uint8_t> floors(3 * kRoomFloorBytes), walls(2 * kRoomWallBytes);
    for (int n = 0; n < 3; ++n) floors[n * kRoomFloorBytes + 32] = static_cast<uint8_t>(n + 1);
    for (int n = 0; n < 2; ++n) walls[n * kRoomWallBytes + 32] = static_cast<uint8_t>(n + 1);
    fakes.data_resources[29] = floors;
    fakes.data_resources[30] = walls;
    set_room(20, 0, 2, 1, 0); // the last of each
    HomeInteriorActor* room = build();
    EXPECT_EQ(shown_floor(), 3);
    EXPECT_EQ(shown_wall(), 2);
    fakes.log.clear();
    // One past the last of each, hung from the pocket menu.
    service()->request_floor_item(0x2603);
    service()->request_wall_item(0x2702);
    move();
    EXPECT_EQ(room->floor, 3);
    EXPECT_EQ(room->wall, 2);
    EXPECT_EQ(shown_floor(), 0);
    EXPECT_EQ(shown_wall(), 0);
    room_surfaces_reload();
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(room->sets[set].floor[32], 0) << set;
        EXPECT_EQ(room->sets[set].wall[32], 0) << set;
    }
    EXPECT_TRUE(fakes.log.starting("aram_copy(29,").empty());
    EXPECT_TRUE(fakes.log.starting("aram_copy(30,").empty());
    EXPECT_EQ(log.count("The disc's floor resource 29 holds 24672 bytes, too few for floor 3"), 1);
    EXPECT_EQ(log.count("The disc's wall resource 30 holds 8256 bytes, too few for wall 2"), 1);
}

TEST_F(RoomSurfaces, StaircasesByScene) {
    struct Case {
        int scene, layer;
        bool third;
        std::vector<const void*> steps;
    };
    const Case cases[] = {
        {20, 0, true, {}},           {21, 0, false, {}},
        {21, 0, true, {step_down_}}, {40, 0, true, {step_down_, step_up_}},
        {40, 0, false, {step_up_}},  {41, 1, false, {step_down_}},
    };
    for (const Case& c : cases) {
        if (built_) home_interior_dt(&room_->actor, shell.play());
        common_data.save.houses[2][0x24] = c.third ? 8 : 0;
        set_room(c.scene, c.layer, 1, 1, 0);
        build();
        std::vector<const void*> drawn = calls(draw());
        drawn.erase(drawn.begin(), drawn.begin() + 2); // wall and floor
        EXPECT_EQ(drawn, c.steps) << c.scene << " " << c.third;
    }
}

TEST_F(RoomSurfaces, TheTagActionsHangACarpetThatAppearsAfterTheMenu) {
    set_room(20, 0, 12, 34, 0);
    HomeInteriorActor* room = build();
    const TagGroundNeighbours n = tag_ground_program_table();
    EXPECT_EQ(n.room_surface_present(), 1);
    shell.play()->submenu.process_state = 3;
    EXPECT_EQ(n.room_floor_swap(0x2609), 0x2600 + 12);
    // Refused (one change pending): the item comes back as itself.
    EXPECT_EQ(n.room_floor_swap(0x2608), 0x2608);
    shell.play()->submenu.process_state = 0;
    move();
    EXPECT_EQ(room->floor, 9);
    // Design n of the cell on the wall, then a wallpaper over that design gives nothing back.
    EXPECT_EQ(n.room_wall_design(3, 1), 0x2700 + 34);
    move();
    EXPECT_EQ(room->wall, 75);
    EXPECT_EQ(n.room_wall_swap(0x2702), 0);
    move();
    EXPECT_EQ(room->wall, 2);
    home_interior_dt(&room->actor, shell.play());
    built_ = false;
    EXPECT_EQ(n.room_surface_present(), 0);
    EXPECT_EQ(n.room_floor_swap(0x2609), 0x2609);
}

// The owner puts up a wallpaper at home: the room stores its number and marks the visit, so the
// next day's rating letter scores the house with that wallpaper.
TEST_F(RoomSurfaces, AWallpaperPutUpAtHomeIsScoredInTheNextDaysRatingLetter) {
    std::vector<uint8_t> furniture(1266 * 6, 0), paper(152, 39);
    for (int i = 0; i < 1266; ++i) furniture[i * 6] = 53; // in no series
    paper[3] = 4;                                         // wallpaper 3: category 4
    uint8_t names[60][16];
    std::memset(names, ' ', sizeof names);
    const RatingTables tables{furniture.data(), paper.data(), names};
    rating_install_tables(&tables);
    house_init(2);
    ASSERT_EQ(house_assign(0, 2), 1); // the fixture's room is house 2's
    uint8_t* house = house_record(2);
    const auto open_mailbox = [house] {
        for (int i = 0; i < 10; ++i) house[kHouseRatingMailbox + i * kMailLetterBytes + kMailStatus] = 255;
    };
    open_mailbox();
    set_game_now(rtc_at(2003, 4, 1, 9));
    rating_daily(); // the first day: the introduction
    ASSERT_EQ(fakes.log.starting("text_fill_letter("), std::vector<std::string>{"text_fill_letter(495)"});
    set_game_now(rtc_at(2003, 4, 2, 9));
    set_room(20, 0, 12, 34, 0);
    build();
    EXPECT_EQ(service()->request_wall_item(0x2703), 0x2700 + 34);
    move();
    ASSERT_EQ(record(0)[2209], 3);
    open_mailbox();
    fakes.log.clear();
    set_game_now(rtc_at(2003, 4, 3, 9));
    rating_daily();
    EXPECT_EQ(fakes.log.starting("text_fill_letter("), std::vector<std::string>{"text_fill_letter(67)"})
        << "the score letter of a size-0 house";
    // The wallpaper's 1,000 and the new house's two set-up pieces (category 0: 51 each).
    EXPECT_EQ(fakes.log.count("text_set_letter_word(0,      1102)"), 1);
    EXPECT_EQ(house[kHouseRatingMailbox + kMailStatus], 0) << "the letter waits in the house's mailbox";
    rating_install_tables(nullptr);
}

TEST_F(RoomSurfaces, ASurfaceWithoutItsBufferIsNotDrawn) {
    game_arena_cleanup();
    std::vector<uint8_t> small(6 * 1024);
    game_arena_init(small.data(), static_cast<uint32_t>(small.size()));
    set_room(20, 0, 12, 34, 0);
    HomeInteriorActor* room = build();
    EXPECT_EQ(room->sets[0].floor, nullptr);
    EXPECT_EQ(room->sets[1].floor, nullptr);
    const std::vector<const void*> drawn = calls(draw());
    for (const void* list : drawn) EXPECT_NE(list, lists_[0][0]);
    home_interior_dt(&room->actor, shell.play());
    built_ = false;
    game_arena_cleanup();
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
}

TEST_F(RoomSurfaces, TheVillagerHouseClampsItsNumbersTo66) {
    common_data.save.header.scene = 6;
    field_.id = 0x4001;
    NpcRuntime& rt = npc_runtime();
    rt.visited_house_id = 0xE012;
    rt.homes[3].villager_id = 0xE012;
    rt.homes[3].house[2] = 80; // wall
    rt.homes[3].house[3] = 40; // floor
    VillagerRoomActor villager{};
    villager_room_ct(&villager.actor, shell.play());
    EXPECT_EQ(static_cast<uint16_t>(villager.actor.argument), 80 << 8 | 40);
    EXPECT_EQ(villager.wall, 66);
    EXPECT_EQ(villager.floor, 40);
    EXPECT_EQ(field_floor_of_scene, 40);
    EXPECT_EQ(villager.wall_buffer[32], 67);
    EXPECT_EQ(villager.floor_buffer[32], 41);
    ASSERT_NE(service_table_pointers().room_service, nullptr);
    villager.floor_buffer[32] = 0;
    room_surfaces_reload();
    EXPECT_EQ(villager.floor_buffer[32], 41);
    TwoEndArena* opaque = graph_list(shell.play()->state.graph, kListOpaque);
    GfxCommand* from = gfx_list_cursor(opaque);
    villager_room_draw(&villager.actor, shell.play());
    const std::vector<const void*> drawn = calls({from, gfx_list_cursor(opaque)});
    EXPECT_EQ(drawn, (std::vector<const void*>{villager_lists_[0], villager_lists_[1]}));
    villager_room_dt(&villager.actor, shell.play());
    EXPECT_EQ(service_table_pointers().room_service, nullptr);
    rt.visited_house_id = 0;
    rt.homes[3] = NpcHomePosition{};
}

} // namespace

namespace {
using namespace orv::game_test;

TEST_F(RoomSurfaces, TheDataFilesModelsAreDrawnAndOnlyTheyGoWithTheFile) {
    // The smallest room's floor and wall, and the second size's staircase place 2 (1 by default).
    const std::string body = data_list("room_floor", 0x740) + data_list("room_wall", 0x741) +
                             "table room_surface_file_models\n"
                             "  @room_floor @room_wall - - - - 0\n"
                             "  - - - - - - 2\n  - - - - - - 2\n  - - - - - - 2\n  - - - - - - 1\n  - - - - - - 2\n"
                             "  - - - -\nend\n";
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        EXPECT_EQ(room_surface_models().rooms[1].staircase, 2u);
        set_room(20, 0, 1, 1, 0);
        build();
        std::vector<uint32_t> drawn = called_markers(draw());
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, (std::vector<uint32_t>{0x740, 0x741}));
        EXPECT_TRUE(calls(draw()).empty()) << "the fixture's lists are replaced";
    }
    EXPECT_EQ(room_surface_models().rooms[0].floor, nullptr) << "the file's models go with it";
    EXPECT_EQ(room_surface_models().rooms[1].staircase, 1u) << "and the staircase places come back";
    EXPECT_TRUE(called_markers(draw()).empty());
    // Models installed after the file's stay.
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        room_surface_set_models(&models_);
    }
    EXPECT_EQ(room_surface_models().rooms[0].floor, lists_[0][0]);
}

} // namespace
