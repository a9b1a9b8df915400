// The program's declarations of game data: every module's types and tables are accepted, the
// shipped data file lists them all and fills nothing, and the synthetic disc's game data file
// fills the scene table, the field's data and the player's animations.
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "bg_item/bg_item_common.h"
#include "fixtures/town_world.h"
#include "fixtures/world_models.h"
#include "fixtures/world_texts.h"
#include "game/common_block.h"
#include "game/game_data_tables.h"
#include "game/keyframe.h"
#include "game/m_clock_window.h"
#include "game/m_field_make.h"
#include "game/m_npc_record.h"
#include "game/m_player_anime.h"
#include "game/menu_draw.h"
#include "game/play.h"
#include "actor/control/ac_weather.h"
#include "actor/furniture/furniture_procs.h"
#include "actor/furniture/furniture_proc_kinds.h"
#include "actor/furniture/furniture_record.h"
#include "actor/room/room_surfaces.h"
#include "actor/npc/npc_data.h"
#include "actor/prop/ac_house_figure.h"
#include "actor/structure/ac_train.h"
#include "actor/structure/structure_actor.h"
#include "actor/npc/npc_procs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The listing the shipped file keeps in its comment: one line per type and table.
std::string declared_listing() {
    std::string text;
    for (uint32_t i = 0; i < data_type_count(); ++i) {
        const DataType* t = data_type_at(i);
        if (t->size == 0 || t->name == data_type_layout(i)) continue; // numbers, refs, forward names
        text += "#   type " + t->name + ": " + data_type_layout(i) + "\n";
    }
    for (uint32_t i = 0; i < data_table_count(); ++i) {
        const DataTable* t = data_table_at(i);
        text += "#   table " + t->name + ": " + data_type_at(t->type)->name + "[" + std::to_string(t->count) + "]\n";
    }
    return text;
}

TEST(GameDataTables, EveryModulesDeclarationsAreAcceptedAndTheShippedFileListsThemAndFillsNothing) {
    data_tables_clear();
    game_data_declare_all();
    EXPECT_EQ(data_declarations_refused(), 0u);
    // The tables the whole-program run needs are among them.
    for (const char* name : {"play_scene_table", "field_game_data", "m_player_anime_table"})
        EXPECT_NE(data_table_find(name, static_cast<uint32_t>(std::strlen(name))), nullptr) << name;

    std::ifstream in(ORV_GAME_DATA_FILE, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    // The listing follows its heading.
    std::string listed;
    std::istringstream lines(file);
    bool heading = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "# Declared types and tables:") heading = true;
        if (heading && (line.rfind("#   type ", 0) == 0 || line.rfind("#   table ", 0) == 0)) listed += line + "\n";
    }
    EXPECT_EQ(listed, declared_listing()) << "the listing res/assets/game_data.txt should hold:\n"
                                          << declared_listing();

    DataFileError error;
    DataFileSummary summary;
    ASSERT_TRUE(data_file_apply(file.data(), file.size(), &error, &summary)) << error.line << ": " << error.reason;
    EXPECT_EQ(summary.records, 0u);
    EXPECT_EQ(summary.tables, 0u);
    data_file_unload();
    data_tables_clear();
}

} // namespace

namespace {

namespace fx = orv::fixtures;

// The synthetic disc's game data file against the program's declarations: it is accepted whole
// and fills the scene table, the field's data and the player's animations.
class WorldGameData : public ::testing::Test {
protected:
    void SetUp() override {
        data_tables_clear();
        game_data_declare_all();
        text = fx::game_data_text(fx::town_world());
        ok = data_file_apply(text.data(), text.size(), &error, &summary);
    }
    void TearDown() override {
        data_file_unload();
        data_tables_clear();
    }
    std::string text;
    DataFileError error;
    DataFileSummary summary;
    bool ok = false;
};

std::vector<int> command_kinds(const SceneTableRow* row) {
    std::vector<int> kinds;
    for (const SceneCommand* c = row->commands; c != nullptr && kinds.size() < 16; c++) {
        kinds.push_back(c->kind);
        if (c->kind == 10) break;
    }
    return kinds;
}

const SceneCommand* command_of(const SceneTableRow* row, int kind) {
    for (const SceneCommand* c = row->commands; c != nullptr && c->kind != 10; c++)
        if (c->kind == kind) return c;
    return nullptr;
}

std::vector<int16_t> controls_of(const SceneTableRow* row) {
    const SceneCommand* c = command_of(row, 1);
    if (c == nullptr) return {};
    const auto* ids = static_cast<const int16_t*>(c->ptr);
    return std::vector<int16_t>(ids, ids + c->count);
}

// Its tables: the field's data, the scenes, the player's bodies and animations, the villagers'
// models, the menus' lists, the structures' models, the player houses' footprints, the houses'
// rooms, the house rooms' surfaces, the villagers' house rows and their clothing, the special
// characters' names, the field items' hole palettes, the mannequin's model and record, the clay
// figure's body and dance, the weather's particles, the on-screen clock's panel and the view out
// of the train's window (its five lists and its texture animation).
TEST_F(WorldGameData, TheFileIsAcceptedAndFillsItsTwentyTables) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    EXPECT_EQ(summary.tables, 20u);
    for (const GfxCommand* list : train_window_models.lists) EXPECT_NE(list, nullptr);
    EXPECT_NE(train_window_models.texanim, nullptr);
    // The program's own first villager row stays; every other villager wears one of the eight
    // clothing items from 0x2420, by its number.
    EXPECT_EQ(npc_villager_table[0].clothing, 0x2426);
    EXPECT_EQ(npc_villager_table[0].catchphrase, 119);
    for (const auto& [n, clothing] : {std::pair{1, 0x2421}, std::pair{0x30, 0x2420}, std::pair{235, 0x2423}}) {
        EXPECT_EQ(npc_villager_table[n].clothing, clothing) << n;
        EXPECT_EQ(npc_villager_table[n].catchphrase, 0) << n;
    }
    // Both hole palettes: 16 entries of one colour each.
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(field_item_hole_palettes[i], nullptr) << i;
        for (int e = 0; e < 16; e++)
            EXPECT_EQ(field_item_hole_palettes[i][2 * e] << 8 | field_item_hole_palettes[i][2 * e + 1],
                      fx::kWorldHolePaletteEntries[i])
                << i << ", " << e;
    }
    // The built-in first special character stays; each character a new player meets names the
    // string that holds its name.
    EXPECT_EQ(npc_special_table[0].name_id, 0xD008);
    for (const fx::WorldSpecialName& n : fx::kWorldSpecialNames) {
        const auto row = std::find_if(std::begin(npc_special_table), std::end(npc_special_table),
                                      [&](const NpcSpecialRow& r) { return r.name_id == n.id; });
        ASSERT_NE(row, std::end(npc_special_table)) << std::hex << n.id;
        EXPECT_EQ(row->name_string, static_cast<uint32_t>(n.string)) << std::hex << n.id;
        EXPECT_EQ(row->value, 0) << std::hex << n.id;
        EXPECT_EQ(row->group, 2u) << std::hex << n.id;
    }
    ASSERT_NE(clay_figure_models.skeleton, nullptr);
    EXPECT_EQ(clay_figure_models.skeleton->joint_count, 2);
    EXPECT_NE(clay_figure_models.dance, nullptr);
    // The house rooms of size 0 draw their floor and wall; the mannequin has its set's list and a
    // record of one unit that takes the mannequins' procedure set.
    EXPECT_NE(room_surface_models().rooms[0].floor, nullptr);
    EXPECT_NE(room_surface_models().rooms[0].wall, nullptr);
    EXPECT_EQ(room_surface_models().rooms[1].floor, nullptr);
    // A villager's house room draws its floor and walls; every villager's house row, the first
    // and the last among them, names the room's two layouts (416 and 417) with wall 0 and floor 0.
    EXPECT_NE(room_surface_models().villager_floor, nullptr);
    EXPECT_NE(room_surface_models().villager_wall, nullptr);
    for (const int n : {0, 0x30, 235}) {
        const NpcHouseRow& row = npc_house_table[n];
        EXPECT_EQ(row.wall, 0) << n;
        EXPECT_EQ(row.floor, 0) << n;
        EXPECT_EQ(row.grid, 416) << n;
        EXPECT_EQ(row.second_grid, 417) << n;
    }
    EXPECT_NE(furniture_proc_model(fx::kWorldMannequin)->lists[0], nullptr);
    EXPECT_EQ(furniture_record(fx::kWorldMannequin)->procs, &furniture_kind_mannequin);
    EXPECT_EQ(furniture_record(fx::kWorldMannequin)->size_kind, 4);
    // The weather's particles: rain's drop and four splash frames, a flake, a petal, three leaves;
    // no set-up lists and nothing for clear weather.
    const struct { int kind, models; } weather[] = {{0, 0}, {1, 5}, {2, 1}, {3, 1}, {4, 3}};
    for (const auto& k : weather) {
        EXPECT_EQ(weather_models[k.kind].setup, nullptr) << k.kind;
        for (int m = 0; m < kWeatherModelSlots; m++)
            EXPECT_EQ(weather_models[k.kind].models[m] != nullptr, m < k.models) << k.kind << " model " << m;
    }
    // The pockets' window and its pockets' plates among the menus' named lists.
    EXPECT_NE(menu_asset("assets/inv_mwin_v.bin"), nullptr);
    EXPECT_NE(menu_asset("assets/inv_mwin_v.bin:plate"), nullptr);
    // The town's buildings by their structure profiles: the villagers' houses (40), the shop (42)
    // and the player houses (43), each a one-joint skeleton for both seasons.
    for (int p = 38; p < 46; p++) {
        const bool building = p == 40 || p == 42 || p == 43;
        EXPECT_EQ(structure_models[p] != nullptr, building) << "profile " << p;
        if (!building || structure_models[p] == nullptr) continue;
        for (const Skeleton* s : structure_models[p]->skeleton) {
            ASSERT_NE(s, nullptr) << "profile " << p;
            EXPECT_EQ(s->joint_count, 1);
            EXPECT_NE(s->joints[0].list, nullptr);
        }
    }
    // The player's body for both object banks: the root and one child.
    for (const Skeleton* body : m_player_skeletons) {
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->joint_count, 2);
        EXPECT_EQ(body->joints[0].child_count, 1);
    }
    // The town, the shop, the host's room, the demo and save scenes, the new player's first start,
    // the train ride, the room of the house the new player moves into, the start-of-play room, a
    // villager's house room and the travelling sale's room.
    const std::vector<int32_t> scenes = {
        fx::kWorldTownScene,      fx::kWorldShopScene,         fx::kWorldHostScene,    fx::kWorldDemoScene,
        fx::kWorldSaveScene,      fx::kWorldFirstStartScene,   fx::kWorldTrainScene,   fx::kWorldHouseRoomScene,
        fx::kWorldStartPlayScene, fx::kWorldVillagerRoomScene, fx::kWorldSaleRoomScene};
    for (int s = 0; s < kSceneCount; s++)
        EXPECT_EQ(play_scene_table[s] != nullptr, std::count(scenes.begin(), scenes.end(), s) == 1) << "scene " << s;
    ASSERT_NE(field_game_data(), nullptr);
    for (int i = 0; i < 157; i++) {
        const KeyAnimation* a = m_player_anime_table[i];
        ASSERT_NE(a, nullptr);
        // The door exits (57, 58) start at frame 25 of 51; the others take 20 frames.
        EXPECT_EQ(a->frame_count, i == 57 || i == 58 ? 51 : 20) << i;
        EXPECT_EQ(a->keys[0].frame, 1);
    }
}

const ClockWindowGraphics& clock_graphics_of_file() {
    const DataTable* t = data_table_find("clock_window_graphics", 21);
    EXPECT_NE(t, nullptr);
    static const ClockWindowGraphics none{};
    return t != nullptr ? *static_cast<const ClockWindowGraphics*>(t->storage) : none;
}

// The on-screen clock's panel: every list; a texture for every value, each its own image and as
// large as the list that shows it reads (4-bit texels: the weekdays and the month and day numbers
// 32 x 16, the digits and the AM and PM labels 16 x 16); each card kind a skeleton whose joint
// draws the kind's card and the turn that poses it (the loader's pairing rule holds: the file is
// accepted).
TEST_F(WorldGameData, TheClockPanelHasItsListsTexturesAndTurningCards) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    const ClockWindowGraphics& g = clock_graphics_of_file();
    for (const GfxCommand* list : {g.frame_opaque, g.frame_translucent, g.weekday_plate, g.colon, g.am_pm_plate,
                                   g.extra_plate, g.date_card, g.digit_card})
        EXPECT_NE(list, nullptr);
    const auto images_of = [](const auto& textures) {
        return std::vector<const void*>(std::begin(textures), std::end(textures));
    };
    struct Textures {
        const char* what;
        std::vector<const void*> images;
        uint64_t bytes;
    };
    const Textures kinds[] = {
        {"weekday", images_of(g.weekday_textures), 32 * 16 / 2},
        {"number", images_of(g.number_textures), 32 * 16 / 2},
        {"digit", images_of(g.digit_textures), 16 * 16 / 2},
        {"label", std::vector<const void*>{g.am_texture, g.pm_texture}, 16 * 16 / 2},
    };
    for (const Textures& k : kinds) {
        std::vector<std::string> images;
        for (size_t i = 0; i < k.images.size(); i++) {
            ASSERT_NE(k.images[i], nullptr) << k.what << ' ' << i;
            EXPECT_EQ(data_file_readable(k.images[i]), k.bytes) << k.what << ' ' << i;
            images.emplace_back(static_cast<const char*>(k.images[i]), k.bytes);
        }
        std::sort(images.begin(), images.end());
        EXPECT_EQ(std::unique(images.begin(), images.end()), images.end()) << k.what << ": each value its own image";
    }
    // The blank digit (10) shows nothing; one and eleven differ in the tens' half only.
    EXPECT_EQ(std::string(static_cast<const char*>(g.digit_textures[10]), 128), std::string(128, '\0'));
    const auto* one = static_cast<const uint8_t*>(g.number_textures[0]);
    const auto* eleven = static_cast<const uint8_t*>(g.number_textures[10]);
    for (int row = 0; row < 16; row++) {
        EXPECT_EQ(std::memcmp(one + row * 16 + 8, eleven + row * 16 + 8, 8), 0) << "row " << row;
        EXPECT_EQ(std::count(one + row * 16, one + row * 16 + 8, 0), 8) << "row " << row;
    }
    const struct {
        const Skeleton* skeleton;
        const KeyAnimation* turn;
        const GfxCommand* card;
    } cards[] = {{g.date_skeleton, g.date_turn, g.date_card}, {g.digit_skeleton, g.digit_turn, g.digit_card}};
    for (const auto& c : cards) {
        ASSERT_NE(c.skeleton, nullptr);
        ASSERT_NE(c.turn, nullptr);
        EXPECT_EQ(c.skeleton->joints[0].list, c.card);
        EXPECT_LE(c.skeleton->joint_count + 1, kClockCardPoseSlots);
        EXPECT_GE(keyframe_animation_joints(c.turn), c.skeleton->joint_count);
    }
}

// Each card kind's turn, played as the panel plays it: from frame 1 to 15 the card turns half round
// its horizontal axis, edge-on at frame 8 (its keys eased at both ends meet halfway there).
TEST_F(WorldGameData, TheClockCardsTurnHalfRoundOverFramesOneToFifteen) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    const ClockWindowGraphics& g = clock_graphics_of_file();
    const struct {
        float frame;
        int16_t x; // the joint's rotation about x
    } cases[] = {{1.0f, 0}, {8.0f, 0x4000}, {15.0f, INT16_MIN}};
    for (const auto& [skeleton, turn] :
         {std::pair{g.date_skeleton, g.date_turn}, std::pair{g.digit_skeleton, g.digit_turn}}) {
        ASSERT_NE(skeleton, nullptr);
        for (const auto& c : cases) {
            SkeletonAnime anime;
            RotAngles joints[kClockCardPoseSlots]{}, morph[kClockCardPoseSlots]{};
            keyframe_skeleton_ct(&anime, skeleton, turn, joints, morph);
            keyframe_frame_set(&anime.frame, 1.0f, 15.0f, 15.0f, c.frame, 0.0f, 0);
            keyframe_play(&anime);
            EXPECT_LE(std::abs(static_cast<int16_t>(joints[1].x - c.x)), 2) << c.frame << ": " << joints[1].x;
            EXPECT_EQ(joints[1].y, 0) << c.frame;
            EXPECT_EQ(joints[1].z, 0) << c.frame;
        }
    }
}

// The characters' model data: a record for each villager (0xE000 + n, record n) and special
// character (0xD000 + n, record 238 + n) up to 0xD08E, each with the 26-joint body; every one of
// the 246 animations plays the 40-frame animation, and the walk and run animations 0-4 step at
// frames 10 and 30.
TEST_F(WorldGameData, EveryCharacterHasABodyAndEveryAnimationPlays) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    EXPECT_EQ(npc_model_data.character_count, 238 + 0x8F);
    for (const uint16_t id : {0xE000, 0xE002, 0xD00A, 0xD01F, 0xD06A}) {
        const NpcCharacterData* c = npc_character_record(id);
        ASSERT_NE(c, nullptr) << std::hex << id;
        ASSERT_NE(c->skeleton, nullptr);
        EXPECT_EQ(c->skeleton->joint_count, 26);
        EXPECT_EQ(c->skeleton->joints[0].child_count, 25);
        EXPECT_NE(c->textures[0], nullptr);
    }
    for (int a = 0; a < 246; a++) {
        const NpcAnimation* r = npc_animation_record(a);
        ASSERT_NE(r, nullptr) << a;
        ASSERT_NE(r->animation, nullptr);
        EXPECT_EQ(r->animation->frame_count, 40);
        EXPECT_EQ(r->end, 40);
        if (a <= 4) {
            ASSERT_NE(r->foot_frames[0], nullptr);
            EXPECT_EQ(r->foot_frames[0][0], 10);
            EXPECT_EQ(r->foot_frames[1][0], 30);
        } else {
            EXPECT_EQ(r->foot_frames[0], nullptr);
        }
    }
}

// Every field scene's shape is the field's own: the town 7 x 10, the demonstration town 7 x 8,
// the shop's interior 0x3001, the host's room 0x5002, ...
TEST_F(WorldGameData, TheFieldScenesHaveTheFieldsShapes) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    const FieldGameData* data = field_game_data();
    for (int32_t s = 0; s < kFieldScenes; s++) {
        uint16_t id = 0;
        uint8_t columns = 0, rows = 0;
        ASSERT_TRUE(field_scene_shape(s, &id, &columns, &rows));
        EXPECT_EQ(data->scenes[s].id, id) << "scene " << s;
        EXPECT_EQ(data->scenes[s].columns, columns) << "scene " << s;
        EXPECT_EQ(data->scenes[s].rows, rows) << "scene " << s;
    }
    EXPECT_EQ(data->scenes[9].id, 0x3001);
    EXPECT_EQ(data->scenes[27].id, 0x5002);
    // Row 0 is the empty block: model 292, layout 203, no kind.
    ASSERT_GT(data->type_row_count, 0);
    EXPECT_EQ(data->type_rows[0].model, 292);
    EXPECT_EQ(data->type_rows[0].layout, 203);
    EXPECT_EQ(data->type_rows[0].kind, 255);
    // The demonstration town's block (2, 2) takes the shop's layout.
    ASSERT_NE(data->demo_layouts, nullptr);
    EXPECT_EQ(data->demo_layouts[2 + 7 * 2], fx::kWorldShopLayout);
}

// The town's scene data: the player at unit centre (8, 8) of block (2, 2), 2 x 640 + 8 x 40 + 20
// = 1620 on both axes; the control actors; the field set-up with the season's field item layer.
TEST_F(WorldGameData, TheTownSceneEntersThePlayerAndSpawnsTheTownsControlActors) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    const SceneTableRow* town = play_scene_table[7];
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(command_kinds(town), (std::vector<int>{0, 1, 5, 8, 10}));
    EXPECT_EQ(command_of(town, 8)->count, 0) << "lit by the time of day, without a room lamp";
    const auto* player = static_cast<const SceneActorEntry*>(command_of(town, 0)->ptr);
    EXPECT_EQ(player->profile, 0);
    EXPECT_EQ(player->x, 1620);
    EXPECT_EQ(player->z, 1620);
    // The villager set manager (115) sets the town's residents into the field around the player;
    // the hand-over (64) and the villagers' conversations (38) run there too. The move-in
    // director (91) is none of them: the actor lists' set-up spawns it while a player moves in,
    // and a second one would bring a second house character.
    EXPECT_EQ(controls_of(town), (std::vector<int16_t>{32, 33, 52, 55, 4, 69, 49, 41, 115, 64, 38}));
    const SceneCommand* field = command_of(town, 5);
    EXPECT_EQ(field->count, 0) << "the season's field item layer";
    EXPECT_EQ(field->extra, 4) << "four near-block slots";
    EXPECT_EQ(field->word >> 16, 0x1000u);
    // The title demo's town: the title logo first, then the town's control actors but the
    // villager set manager.
    const SceneTableRow* demo = play_scene_table[33];
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(controls_of(demo), (std::vector<int16_t>{171, 32, 33, 52, 55, 4, 69, 49, 41}));
    EXPECT_NE(command_of(demo, 0), nullptr);
}

// The shop's interior: the furniture manager its actor and the shop keeper (0xD00A) in its field
// actor list on unit (8, 4), the player entering at (160, 300), and one door back to the town
// three units (120 on each axis) out from the shop's door spot: the shop of unit (8, 4) of block
// (2, 2) stands at (1600, 1480), its door spot (x - 68.29, z + 68.29) is (1531.71, 1548.29), so
// the door leads to (1411, 1668) in whole units, facing 7 with start argument 3. The characters of
// an interior are made by the block spawner from its records.
TEST_F(WorldGameData, TheShopsInteriorHasItsActorsAndADoorBackToTheShop) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    const SceneTableRow* shop = play_scene_table[9];
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(command_kinds(shop), (std::vector<int>{0, 1, 2, 4, 5, 8, 10}));
    EXPECT_EQ(command_of(shop, 8)->count, 1) << "lit by the time of day with its room lamp";
    EXPECT_EQ(controls_of(shop), (std::vector<int16_t>{34, 33, 37, 51, 53, 49}));
    const auto* player = static_cast<const SceneActorEntry*>(command_of(shop, 0)->ptr);
    EXPECT_EQ(player->x, 160);
    EXPECT_EQ(player->z, 300);
    const SceneCommand* actors = command_of(shop, 2);
    ASSERT_EQ(actors->count, 1);
    EXPECT_EQ(static_cast<const SceneActorEntry*>(actors->ptr)[0].profile, 11);
    const FieldActorListEntry* keeper = field_game_data()->scenes[9].actors;
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper[0].code, 0xD00A);
    EXPECT_EQ(keeper[0].column, 0);
    EXPECT_EQ(keeper[0].row, 0);
    EXPECT_EQ(keeper[0].ux, 8);
    EXPECT_EQ(keeper[0].uz, 4);
    EXPECT_EQ(keeper[1].code, 0xFFFF);
    const SceneCommand* doors = command_of(shop, 4);
    ASSERT_EQ(doors->count, 1);
    const auto* exit = static_cast<const SceneExit*>(doors->ptr);
    EXPECT_EQ(exit->scene, 7);
    EXPECT_EQ(exit->x, 1411);
    EXPECT_EQ(exit->z, 1668);
    EXPECT_EQ(exit->direction, 7);
    EXPECT_EQ(exit->argument, 3);
    EXPECT_EQ(exit->door_name, 0x5804);
    // The start-up host's room: the host (0xD01F) on unit (2, 1), in front of the fixed camera.
    const SceneTableRow* host = play_scene_table[27];
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(command_of(host, 2), nullptr);
    EXPECT_EQ(controls_of(host), (std::vector<int16_t>{34, 33, 49}));
    const FieldActorListEntry* guest = field_game_data()->scenes[27].actors;
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest[0].code, 0xD01F);
    EXPECT_EQ(guest[0].ux, 2);
    EXPECT_EQ(guest[0].uz, 1);
    EXPECT_EQ(guest[1].code, 0xFFFF);
    EXPECT_NE(command_of(host, 0), nullptr);
    // The save attendant's room is built as the host's: the attendant (0xD06A) on unit (2, 1).
    const SceneTableRow* save_room = play_scene_table[34];
    ASSERT_NE(save_room, nullptr);
    EXPECT_EQ(controls_of(save_room), (std::vector<int16_t>{34, 33, 49}));
    const FieldActorListEntry* attendant = field_game_data()->scenes[34].actors;
    ASSERT_NE(attendant, nullptr);
    EXPECT_EQ(attendant[0].code, 0xD06A);
    EXPECT_EQ(attendant[0].ux, 2);
    EXPECT_EQ(attendant[0].uz, 1);
    EXPECT_EQ(attendant[1].code, 0xFFFF);
}

// The flat ground's display list draws in its vertex colours times the program's ground texture:
// it turns texturing on and lighting off, loads its palette from the program's ground palette 0
// and its texels from ground texture 0 (the buffers field make fills, which the file names but does
// not fill), loads the four corners of the block's box at the ground (0 to 10240 across, 640 world
// units at the 1/16 the program draws a block with) and draws two triangles over them.
TEST_F(WorldGameData, TheFlatGroundsDisplayListCoversTheBlockBox) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    const FieldGameData* data = field_game_data();
    const FieldModelRecord* flat = nullptr;
    for (int i = 0; i < data->model_count; i++)
        if (data->models[i].model == 1) flat = &data->models[i];
    ASSERT_NE(flat, nullptr);
    const auto* list = static_cast<const GfxCommand*>(flat->display[0]);
    ASSERT_NE(list, nullptr);
    std::vector<uint8_t> opcodes;
    const GfxCommand* texture = nullptr;
    const GfxCommand* geometry = nullptr;
    const GfxCommand* vertices = nullptr;
    std::vector<uint64_t> images;
    for (const GfxCommand* c = list; opcodes.size() < 32; c++) {
        opcodes.push_back(static_cast<uint8_t>(c->w0 >> 24));
        if ((c->w0 >> 24) == 0xD7) texture = c;
        if ((c->w0 >> 24) == 0xFD) images.push_back(c->ptr);
        if ((c->w0 >> 24) == 0xD9) geometry = c;
        if ((c->w0 >> 24) == 0x01) vertices = c;
        if ((c->w0 >> 24) == 0xDF) break;
    }
    EXPECT_EQ(opcodes.back(), 0xDF);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ((texture->w0 >> 1) & 0x7F, 1u) << "texturing on";
    EXPECT_EQ(images, (std::vector<uint64_t>{reinterpret_cast<uintptr_t>(field_ground_palette_buffers[0]),
                                             reinterpret_cast<uintptr_t>(field_ground_texture_buffers[0])}));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->w0 & 0x20000u, 0u) << "lighting cleared";
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ((vertices->w0 >> 12) & 0xFF, 4u) << "four vertices";
    const auto* corners = reinterpret_cast<const GfxVertex*>(vertices->ptr);
    std::vector<std::pair<int, int>> xz;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(corners[i].y, 0);
        xz.emplace_back(corners[i].x, corners[i].z);
    }
    std::sort(xz.begin(), xz.end());
    EXPECT_EQ(xz, (std::vector<std::pair<int, int>>{{0, 0}, {0, 10240}, {10240, 0}, {10240, 10240}}));
    EXPECT_EQ(opcodes[opcodes.size() - 2], 0x06) << "two triangles";
}

// The layout resources the disc's archives carry: 518-byte big-endian records from layout 0 to the
// last one below 416 (359, the travelling sale's room) in resource 0, the villager room's layouts 416 and 417 in resource 24.
// The shop's block layout (4) holds 0x5804 at unit 8 + 16 x 4 = 72; the villager room's first
// layout holds the exit 0x4080 on the door units (3, 8) and (4, 8), units 131 and 132, and nothing
// else, its second nothing.
TEST(WorldLayouts, TheLayoutResourcesHoldEveryLayoutInTheFieldsFormat) {
    const std::map<int, fx::Bytes> resources = fx::world_layout_resources(fx::town_world());
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources.at(0).size(), 360u * 518u);
    ASSERT_EQ(resources.at(24).size(), 2u * 518u);
    const fx::Bytes& rooms = resources.at(24);
    for (int u = 0; u < 256; u++) {
        const int first = rooms[2 + 2 * u] << 8 | rooms[2 + 2 * u + 1];
        const int second = rooms[518 + 2 + 2 * u] << 8 | rooms[518 + 2 + 2 * u + 1];
        EXPECT_EQ(first, u == 131 || u == 132 ? 0x4080 : 0) << "unit " << u;
        EXPECT_EQ(second, 0) << "unit " << u;
    }
    EXPECT_EQ(rooms[518] << 8 | rooms[519], 417);
    const fx::Bytes& first = resources.at(0);
    const size_t shop = 4 * 518;
    EXPECT_EQ(first[shop], 0);
    EXPECT_EQ(first[shop + 1], 4);
    EXPECT_EQ(first[shop + 2 + 2 * 72], 0x58);
    EXPECT_EQ(first[shop + 2 + 2 * 72 + 1], 0x04);
    EXPECT_EQ(resources.at(24)[0] << 8 | resources.at(24)[1], 416);
}

} // namespace

namespace {

struct RuleCase {
    const char* records; // the records before the table that refers to the first
    bool taken;
    const char* reason_has;    // when refused
    bool at_reference = false; // refused at the table's reference, else at the first record's line
};

// Applies `records` with the table `table` referring to record `first`; a refusal names the
// line of that record, or of the first reference to it.
void expect_rule(const RuleCase& c, const char* table, const char* first) {
    data_tables_clear();
    game_data_declare_all();
    const std::string text =
        std::string("orvelan-game-data 1\n") + c.records + "table " + table + " 0 1\n@" + first + "\nend\n";
    DataFileError error;
    const bool ok = data_file_apply(text.data(), text.size(), &error, nullptr);
    EXPECT_EQ(ok, c.taken) << c.records << "\n" << error.line << ": " << error.reason;
    if (!ok && !c.taken) {
        EXPECT_NE(error.reason.find(c.reason_has), std::string::npos) << c.records << "\n" << error.reason;
        const auto line_of = [&](const std::string& start) {
            const size_t at = text.find(start);
            return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
        };
        EXPECT_EQ(error.line,
                  c.at_reference ? line_of("@" + std::string(first)) : line_of("record " + std::string(first) + " "))
            << c.records;
    }
    data_file_unload();
    data_tables_clear();
}

// An 8 x 8 texture of 16-bit texels (128 bytes) and four vertices (64 bytes).
std::string texture_and_square() {
    std::string text = "record tex u8 128\n";
    for (int i = 0; i < 128; i++) text += "0 ";
    text += "\nend\nrecord square GfxVertex 4\n";
    for (int i = 0; i < 4; i++) text += "0 0 0 0 0 0 255 255 255 255\n";
    return text + "end\n";
}

// A display list: the commands after the texture and the vertices; the table refers to it.
RuleCase list_case(const char* commands, bool taken, const char* reason_has = "", bool at_reference = false) {
    static std::deque<std::string> kept; // the cases point into it
    kept.push_back(texture_and_square() + "record dl GfxCommand " +
                   std::to_string(std::count(commands, commands + std::strlen(commands), '\n')) + "\n" + commands +
                   "end\n");
    return {kept.back().c_str(), taken, reason_has, at_reference};
}

// A display list is walked as the interpreter walks it, and every address a command reads
// through leads to records of the file holding what it reads.
TEST(GameDataRules, ADisplayListEndsInsideItsRecordAndReadsOnlyWhatItsAddressesHold) {
    const RuleCase cases[] = {
        // Texture image (16-bit), a block load of 64 texels (128 bytes), four vertices, two
        // triangles, the end.
        list_case("0xFD100000 0 @tex\n0xF3000000 0x0703F400 -\n0x01004008 0 @square\n0x06000204 0x406 -\n"
                  "0xDF000000 0 -\n",
                  true),
        list_case("0xE7000000 0 -\n", false, "\"@dl\" leads to GfxCommand records that do not end", true),
        // A run of four triangles takes the record after it: the end command there is data.
        list_case("0x09060000 0 -\n0xDF000000 0 -\n", false, "do not end", true),
        list_case("0x09060000 0 -\n0 0 -\n0xDF000000 0 -\n", true),
        // The texture rectangle takes three records.
        list_case("0xE4000000 0 -\n0xDF000000 0 -\n", false, "do not end", true),
        // A branch to the list itself never ends; a call of it comes back to nothing after it.
        list_case("0xDE010000 0 @dl\n", false, "\"@dl\" leads to GfxCommand records that lead back into themselves",
                  true),
        list_case("0xDE000000 0 @dl\n", false, "do not end", true),
        // Five vertices from four: 80 bytes where 64 are.
        list_case("0x0100500A 0 @square\n0xDF000000 0 -\n", false, "reads 80 bytes where its address leads to 64"),
        // A block load of 128 texels of 16 bits from a texture of 128 bytes.
        list_case("0xFD100000 0 @tex\n0xF3000000 0x0707F400 -\n0xDF000000 0 -\n", false,
                  "a block load reads 256 bytes of a texture image of 128"),
        // A tile load from (2, 2) to (0, 0): its width and height would wrap around.
        list_case("0xFD100007 0 @tex\n0xF5100000 0x07000000 -\n0xF4008008 0x07000000 -\n0xDF000000 0 -\n", false,
                  "loads a tile whose lower-right corner (0, 0) lies left of or above its upper-left (2, 2)"),
        list_case("0xFD100007 0 @tex\n0xF5100000 0x07000000 -\n0xF4008008 0x07008008 -\n0xDF000000 0 -\n", true),
        // Numbers taken as addresses, a segment set from the file, a call into vertices.
        list_case("0x01004008 0x80001000 -\n0xDF000000 0 -\n", false, "takes the number 2147487744 as an address"),
        list_case("0x01004008 0x06000000 -\n0xDF000000 0 -\n", true),
        list_case("0xDB060018 0 @tex\n0xDF000000 0 -\n", false, "sets a segment"),
        list_case("0xDE000000 0 @square\n0xDF000000 0 -\n", false, "calls records that are not display list commands"),
    };
    for (const RuleCase& c : cases) expect_rule(c, "shadow_plain_model", "dl");
}

// The ground's lists load their textures and palettes from the buffers field make fills, by their
// table names; what a load reads is bounded by the buffer's size (ground texture 4 holds 512
// bytes, a ground palette 32), and no file writes into a buffer.
TEST(GameDataRules, GroundListsReadTheGroundBuffersWithinTheirSizesAndNoFileWritesThem) {
    const RuleCase cases[] = {
        // 16 palette entries (32 bytes) from ground palette 0; 32 entries read 64.
        list_case("0xFD100000 0 @field_ground_palette_0\n0xF5000100 0x07000000 -\n0xF0000000 0x0703C000 -\n"
                  "0xDF000000 0 -\n",
                  true),
        list_case("0xFD100000 0 @field_ground_palette_0\n0xF5000100 0x07000000 -\n0xF0000000 0x0707C000 -\n"
                  "0xDF000000 0 -\n",
                  false, "a palette load reads 64 bytes of a texture image of 32"),
        // A block of 256 16-bit texels (512 bytes) from ground texture 4; 257 read 514.
        list_case("0xFD100000 0 @field_ground_texture_4\n0xF3000000 0x070FF000 -\n0xDF000000 0 -\n", true),
        list_case("0xFD100000 0 @field_ground_texture_4\n0xF3000000 0x07100000 -\n0xDF000000 0 -\n", false,
                  "a block load reads 514 bytes of a texture image of 512"),
    };
    for (const RuleCase& c : cases) expect_rule(c, "shadow_plain_model", "dl");

    data_tables_clear();
    game_data_declare_all();
    for (const char* table : {"field_ground_texture_26", "field_ground_palette_4"}) {
        SCOPED_TRACE(table);
        const uint8_t* buffer = std::string(table) == "field_ground_palette_4" ? field_ground_palette_buffers[4]
                                                                               : field_ground_texture_buffers[26];
        const uint8_t before = buffer[0];
        const std::string text = std::string("orvelan-game-data 1\ntable ") + table + " 0 1\n" +
                                 std::to_string((before + 1) & 0xFF) + "\nend\n";
        DataFileError error;
        EXPECT_FALSE(data_file_apply(text.data(), text.size(), &error, nullptr));
        EXPECT_NE(error.reason.find("copied there from the field's texture sets"), std::string::npos) << error.reason;
        EXPECT_EQ(buffer[0], before);
    }
    data_file_unload();
    data_tables_clear();
}

// A skeleton's joint count counts its joints, and the draw's walk through the joints' children
// stays inside that count.
TEST(GameDataRules, ASkeletonsJointsHoldItsCountAndItsChildren) {
    const char* const joints = "record joints SkeletonJoint 2\n- 1 0 0 0 0\n- 0 0 0 0 0\nend\n";
    static std::deque<std::string> kept; // the cases point into it
    const auto skeleton = [&](const char* joint_rows, const char* fields) {
        kept.push_back(std::string(joint_rows) + "record sk Skeleton 1\n" + fields + "\nend\n");
        return kept.back().c_str();
    };
    const RuleCase cases[] = {
        {skeleton(joints, "2 0 @joints"), true, ""},
        // One joint whose child would be a second.
        {skeleton(joints, "1 0 @joints"), false, "children pass its 1 joints"},
        {skeleton(joints, "3 0 @joints"), false, "a count of 3 for a reference that leads to 2 records"},
        {skeleton(joints, "0 0 -"), false, "a skeleton of 0 joints"},
        // Joint 0 has two children, joint 1 none: the walk wants a third joint.
        {skeleton("record joints SkeletonJoint 2\n- 2 0 0 0 0\n- 0 0 0 0 0\nend\n", "2 0 @joints"), false,
         "children pass its 2 joints"},
        // Joint 0's child has a child of its own past the count.
        {skeleton("record joints SkeletonJoint 2\n- 1 0 0 0 0\n- 1 0 0 0 0\nend\n", "2 0 @joints"), false,
         "children pass its 2 joints"},
    };
    for (const RuleCase& c : cases) expect_rule(c, "m_player_skeletons", "sk");
}

} // namespace

namespace {

struct FileCase {
    std::string text; // after the header line
    bool taken;
    uint32_t line; // when refused
    std::string reason_has;
};

void expect_file(const FileCase& c) {
    data_tables_clear();
    game_data_declare_all();
    const std::string text = "orvelan-game-data 1\n" + c.text;
    DataFileError error;
    const bool ok = data_file_apply(text.data(), text.size(), &error, nullptr);
    EXPECT_EQ(ok, c.taken) << c.text << "\n" << error.line << ": " << error.reason;
    if (!ok && !c.taken) {
        EXPECT_EQ(error.line, c.line) << c.text << "\n" << error.reason;
        EXPECT_NE(error.reason.find(c.reason_has), std::string::npos) << c.text << "\n" << error.reason;
    }
    data_file_unload();
    data_tables_clear();
}

std::string bytes(const char* name, size_t n, int last = 0) {
    std::string text = "record " + std::string(name) + " u8 " + std::to_string(n) + "\n";
    for (size_t i = 0; i + 1 < n; i++) text += "65 ";
    return text + std::to_string(last) + "\nend\n";
}

std::string words(const char* name, size_t n) {
    std::string text = "record " + std::string(name) + " u16 " + std::to_string(n) + "\n";
    for (size_t i = 0; i < n; i++) text += "1 ";
    return text + "\nend\n";
}

std::string nulls(int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += " -";
    return text;
}

// Texts the program prints up to their end must end inside their record; texts and words it
// copies a fixed number of must hold that many; a length or a count read beside a reference may
// not pass what it leads to.
TEST(GameDataRules, TextsEndAndFixedReadsFindTheirRecords) {
    const size_t town = offsetof(CommonHeader, scene);
    const std::string demo = words("header", 8) + words("pads", 3) + bytes("town", town);
    const FileCase cases[] = {
        // A two-option text is printed as a string; lines: the record at 2, the table at 5.
        {bytes("t", 3) + "table two_option_texts 0 1\n@t 0 0 0 0 0\nend\n", true, 0, ""},
        {bytes("t", 3, 66) + "table two_option_texts 0 1\n@t 0 0 0 0 0\nend\n", false, 5,
         "table \"two_option_texts\" record 0: a text that does not end"},
        // The map select's texts likewise, the waiting texts among them (text 60).
        {bytes("t", 2) + "table map_select_texts\n" + nulls(60) + " @t" + nulls(12) + "\nend\n", true, 0, ""},
        {bytes("t", 2, 66) + "table map_select_texts\n" + nulls(60) + " @t" + nulls(12) + "\nend\n", false, 5,
         "text 60 does not end"},
        // The player select rows copy 18, 9, 10 and 10 characters.
        {bytes("a", 18) + bytes("b", 9) + bytes("c", 10) + "table player_select_texts\n@a @b @c @c\nend\n", true, 0,
         ""},
        {bytes("a", 17) + bytes("b", 9) + bytes("c", 10) + "table player_select_texts\n@a @b @c @c\nend\n", false, 12,
         "\"@a\" leads to 17 records; the field needs 18"},
        {bytes("a", 18) + bytes("b", 9) + bytes("c", 10) + "table player_select_texts\n@a @b @c @b\nend\n", false, 12,
         "\"@b\" leads to 9 records; the field needs 10"},
        // A title demo: eight header words, its pads with their count, the town record.
        {demo + "record d TitleDemoData 1\n@header @pads 3 @town -\nend\ntable title_demo_data 0 1\n@d\nend\n", true, 0,
         ""},
        {demo + "record d TitleDemoData 1\n@header[1] @pads 3 @town -\nend\ntable title_demo_data 0 1\n@d\nend\n",
         false, 12, "\"@header\" leads to 7 records; the field needs 8"},
        {demo + "record d TitleDemoData 1\n@header @pads 4 @town -\nend\ntable title_demo_data 0 1\n@d\nend\n", false,
         11, "a count of 4 for a reference that leads to 3 records"},
        {demo + "record d TitleDemoData 1\n@header @pads 3 @town[1] -\nend\ntable title_demo_data 0 1\n@d\nend\n",
         false, 11, "a demo town record of " + std::to_string(town - 1) + " bytes"},
        // The screen texts' lengths count their characters.
        {bytes("t", 4) + "table effect_scene_data\n- @t 4 0 - 0 0\nend\n", true, 0, ""},
        {bytes("t", 4) + "table effect_scene_data\n- @t 4 0 @t[1] 4 0\nend\n", false, 5,
         "a count of 4 for a reference that leads to 3 records"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

// A field item model: two display lists, one part, two shadow vertices with their flags; the
// model's record is at line 17.
std::string item_model(const char* part, const char* part_ref, const char* flags, const char* model) {
    return std::string("record segs field_item_segment 2\n- -\nend\n") + "record part field_item_model_part 1\n" +
           part + "\nend\nrecord parts field_item_part_ref 1\n" + part_ref +
           "\nend\nrecord verts GfxVertex 2\n0 0 0 0 0 0 0 0 0 0  1 1 1 0 0 0 0 0 0 0\nend\n" + flags +
           "record m field_item_model 1\n" + model + "\nend\ntable field_item_draw_kinds_plain 0 1\n@m 0\nend\n";
}

// A field item model's counts count its parts and shadow vertices, its parts are there and name
// display lists it has, and its shadow flags cover its vertices.
TEST(GameDataRules, AFieldItemModelsPartsAndShadowStayInsideItsRecords) {
    const char* const two_flags = "record flags u8 2\n0 1\nend\n";
    const char* const one_flag = "record flags u8 1\n1\nend\n";
    const char* const model = "@segs 1 @parts 2 @verts 0 @flags @part";
    const FileCase cases[] = {
        {item_model("0 0 1", "@part", two_flags, model), true, 0, ""},
        {item_model("0 0 1", "@part", two_flags, "@segs 2 @parts 2 @verts 0 @flags @part"), false, 17,
         "a count of 2 for a reference that leads to 1 records"},
        {item_model("0 0 1", "@part", two_flags, "@segs 1 @parts 3 @verts 0 @flags @part"), false, 17,
         "a count of 3 for a reference that leads to 2 records"},
        {item_model("0 0 2", "@part", two_flags, model), false, 17, "part 0 names a display list past its 2"},
        {item_model("0 2 0", "@part", two_flags, "@segs 0 @parts 2 @verts 0 @flags @part"), false, 17,
         "the shadow part names a display list past its 2"},
        {item_model("0 0 1", "-", two_flags, model), false, 17, "part 0 is missing"},
        {item_model("0 0 1", "@part", one_flag, model), false, 17, "fewer shadow flags than shadow vertices"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

// The default pictures stand in for a design: 32 x 32 texels of 4 bits (512 bytes) and a
// palette of 16 colours (32 bytes). Lines: the record at 2, the table at 5.
TEST(GameDataRules, DefaultPicturesHoldADesignsImageAndPalette) {
    const FileCase cases[] = {
        {bytes("t", 512) + "table house_default_design_texture\n@t\nend\n", true, 0, ""},
        {bytes("t", 511) + "table house_default_design_texture\n@t\nend\n", false, 5,
         "table \"house_default_design_texture\" record 0: leads to 511 bytes where 512 are read"},
        {words("p", 16) + "table house_default_design_palette\n@p\nend\n", true, 0, ""},
        {words("p", 15) + "table house_default_design_palette\n@p\nend\n", false, 5,
         "leads to 30 bytes where 32 are read"},
        {bytes("t", 512) + "table town_flag_blank_texture\n@t\nend\n", true, 0, ""},
        {bytes("t", 256) + "table town_flag_blank_texture\n@t\nend\n", false, 5,
         "table \"town_flag_blank_texture\" record 0: leads to 256 bytes where 512 are read"},
        {words("p", 16) + "table town_flag_blank_palette\n@p\nend\n", true, 0, ""},
        {words("p", 8) + "table town_flag_blank_palette\n@p[4]\nend\n", false, 5, "leads to 8 bytes where 32 are read"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

// The player's two bodies (two joints each) and one animation; the animation table is at 26.
std::string player_animation(const char* flags, const char* counts, const char* constants) {
    const auto numbers = [](const char* name, const char* type, const char* values) {
        std::istringstream in(values);
        int n = 0;
        for (std::string v; in >> v;) n++;
        return "record " + std::string(name) + ' ' + type + ' ' + std::to_string(n) + "\n" + values + "\nend\n";
    };
    return std::string("record joints SkeletonJoint 2\n- 1 0 0 0 0  - 0 0 0 0 0\nend\n") +
           "record sk Skeleton 1\n2 0 @joints\nend\n" + numbers("fl", "u8", flags) +
           "record keys AnimKey 1\n1 0 0\nend\n" + numbers("counts", "i16", counts) +
           numbers("consts", "i16", constants) + "record an KeyAnimation 1\n@fl @keys @counts @consts 0 20\nend\n" +
           "table m_player_skeletons\n@sk @sk\nend\ntable m_player_anime_table 0 1\n@an\nend\n";
}

// Posing a body of two joints reads the root's translation and each joint's rotation: nine
// values, each a constant or a keyed track as its flag bit says (the root and joint 1 share the
// first flag byte, joint 2 the second); a track's key count runs over the keys.
TEST(GameDataRules, EachPlayerAnimationHoldsWhatPosingEitherBodyReads) {
    const FileCase cases[] = {
        {player_animation("0 0", "1", "0 0 0 0 0 0 0 0 0"), true, 0, ""},
        {player_animation("0 0", "1", "0 0 0 0 0 0 0 0"), false, 26,
         "table \"m_player_anime_table\" record 0: an animation for a skeleton of 2 joints has 8 constants"},
        {player_animation("0", "1", "0 0 0 0 0 0 0 0 0"), false, 26, "has 1 joint flags"},
        // Joint 1's z keyed: one key count, eight constants.
        {player_animation("1 0", "1", "0 0 0 0 0 0 0 0"), true, 0, ""},
        {player_animation("1 0", "2", "0 0 0 0 0 0 0 0"), false, 26, "counts keys past its 1 keys"},
        {player_animation("1 0", "-1", "0 0 0 0 0 0 0 0"), false, 26, "counts keys past its 1 keys"},
        {player_animation("1 1", "1", "0 0 0 0 0 0 0"), false, 26, "has 1 key counts"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

// The line of the first line of `text` (after the header line) that starts with `start`.
uint32_t line_at(const std::string& text, const std::string& start) {
    const size_t at = ("\n" + text).find("\n" + start);
    return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 2);
}

// A skeleton of `n` joints in a chain, and an animation that poses it with constants alone.
std::string chain(int n) {
    std::string text = "record joints SkeletonJoint " + std::to_string(n) + "\n";
    for (int j = 0; j < n; j++) text += j + 1 < n ? "- 1 0 0 0 0\n" : "- 0 0 0 0 0\n";
    return text + "end\nrecord sk Skeleton 1\n" + std::to_string(n) + " 0 @joints\nend\n";
}
std::string still(int joints, int constants) {
    std::string text = "record fl u8 " + std::to_string(joints) + "\n";
    for (int j = 0; j < joints; j++) text += "0 ";
    text += "\nend\nrecord consts i16 " + std::to_string(constants) + "\n";
    for (int c = 0; c < constants; c++) text += "0 ";
    return text + "\nend\nrecord an KeyAnimation 1\n@fl - - @consts 0 20\nend\n";
}

// A skeleton posed into an actor's fixed joints leaves room for the root: a structure keeps 15
// entries (14 joints), a clay figure 16 (15 joints), the title logo's second word 15; a skeleton
// and the animation played on it in the same record go together.
TEST(GameDataRules, SkeletonsFitTheActorsJointsAndTheirAnimationsPoseThem) {
    const auto structure = [](int n) {
        return chain(n) + "record sm StructureModels 1\n@sk -  - - - -  - -  - -  -  - -\nend\n" +
               "table structure_models 0 1\n@sm\nend\n";
    };
    const auto figure = [](int n, int constants) {
        return chain(n) + still(n, constants) + "table clay_figure_models\n@sk @an - - -\nend\n";
    };
    const auto logo = [](int n, const char* words) {
        return chain(n) + "table title_logo_models\n" + words + "  - - -  - -  - - - -  - -  - - -  - -\nend\n";
    };
    const std::string structure_15 = structure(15), figure_16 = figure(16, 51), figure_short = figure(15, 47),
                      second_word_15 = logo(15, "- @sk -"),
                      clock_short = chain(7) + still(7, 23) + "table building_clock_models 0 1\n@sk @an - -\nend\n",
                      clock_8 = chain(8) + "table building_clock_models 0 1\n@sk - - -\nend\n",
                      lever_short = chain(3) + still(3, 11) + "table lighthouse_models\n- - -  @sk - @an\nend\n";
    // The clock window's cards keep 8 entries; the digit card's pair follows the date card's.
    const auto clock_cards = [](int n, int constants, const char* pairs) {
        std::string text = chain(n) + still(n, constants) + "table clock_window_graphics\n";
        for (int i = 0; i < 3 + 7 + 7 + 31 + 11; i++) text += "- "; // the lists and textures
        return text + "\n" + pairs + "\nend\n";
    };
    const std::string cards_8 = clock_cards(8, 27, "@sk @an - -"), digit_short = clock_cards(7, 23, "- - @sk @an");
    const FileCase cases[] = {
        {structure(14), true, 0, ""},
        {structure_15, false, line_at(structure_15, "record sm"),
         "record \"sm\" record 0: a skeleton of 15 joints where 14 are posed"},
        {figure(15, 48), true, 0, ""},
        {figure_16, false, line_at(figure_16, "table clay_figure_models"),
         "a skeleton of 16 joints where 15 are posed"},
        {figure_short, false, line_at(figure_short, "table clay_figure_models"),
         "an animation for a skeleton of 15 joints has 47 constants"},
        // A building clock keeps 8 entries; its animation poses its skeleton.
        {chain(7) + still(7, 24) + "table building_clock_models 0 1\n@sk @an - -\nend\n", true, 0, ""},
        {clock_short, false, line_at(clock_short, "table building_clock_models"),
         "an animation for a skeleton of 7 joints has 23 constants"},
        {clock_8, false, line_at(clock_8, "table building_clock_models"), "a skeleton of 8 joints where 7 are posed"},
        // The lighthouse's lever keeps 8 entries and is posed by either of its animations.
        {chain(3) + still(3, 12) + "table lighthouse_models\n- - -  @sk @an @an\nend\n", true, 0, ""},
        {lever_short, false, line_at(lever_short, "table lighthouse_models"),
         "an animation for a skeleton of 3 joints has 11 constants"},
        {clock_cards(7, 24, "@sk @an @sk @an"), true, 0, ""},
        {cards_8, false, line_at(cards_8, "table clock_window_graphics"), "a skeleton of 8 joints where 7 are posed"},
        {digit_short, false, line_at(digit_short, "table clock_window_graphics"),
         "an animation for a skeleton of 7 joints has 23 constants"},
        // The title logo's first word keeps 22 entries, the others 15.
        {logo(15, "@sk - -"), true, 0, ""},
        {second_word_15, false, line_at(second_word_15, "table title_logo_models"),
         "a skeleton of 15 joints where 14 are posed"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

// A furniture set's texture count counts its textures, and both its animations pose its
// skeleton (two joints: nine values).
TEST(GameDataRules, AFurnitureSetsTexturesAreCountedAndItsAnimationsPoseItsSkeleton) {
    const auto set = [](const std::string& animation, const char* fields) {
        return chain(2) + animation + "record tex u8 2\n0 0\nend\nrecord texs ref 2\n@tex[0] @tex[1]\nend\n" +
               "record fm FurnitureProcModel 1\n" + fields + "\nend\ntable furniture_proc_models 9 1\n@fm\nend\n";
    };
    const std::string two = set(still(2, 9), "@sk @an -  - - - - -  - - - -  @texs 2  - -  0");
    const std::string three = set(still(2, 9), "@sk @an -  - - - - -  - - - -  @texs 3  - -  0");
    const std::string short_b = set(still(2, 8), "@sk - @an  - - - - -  - - - -  @texs 2  - -  0");
    const FileCase cases[] = {
        {two, true, 0, ""},
        {three, false, line_at(three, "record fm"), "a count of 3 for a reference that leads to 2 records"},
        {short_b, false, line_at(short_b, "record fm"), "an animation for a skeleton of 2 joints has 8 constants"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

struct HookRecord {
    const void* model;
    int16_t count;
};
HookRecord g_hook_record{};
uint16_t g_hook_table[3];
int g_hook_calls = 0;
const HookRecord* g_hook_installed = nullptr;
const uint16_t* g_hook_table_installed = nullptr;

void hook_install(const HookRecord* r) {
    g_hook_calls++;
    g_hook_installed = r;
}

// A loaded hook installs the file's record while it holds anything; once emptied it takes it back
// only if it is still the one installed, and leaves alone a record the module took from elsewhere.
TEST(GameDataLoaded, InstallsAFilledRecordAndTakesItBackOnlyWhileInPlace) {
    static const HookRecord kOther{&kOther, 1};
    struct Case {
        bool filled;
        const HookRecord* before;
        const HookRecord* after;
        int calls;
    };
    const Case cases[] = {
        {true, nullptr, &g_hook_record, 1}, {true, &kOther, &g_hook_record, 1}, {false, &g_hook_record, nullptr, 1},
        {false, &kOther, &kOther, 0},       {false, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        g_hook_record = c.filled ? HookRecord{nullptr, 7} : HookRecord{};
        g_hook_installed = c.before;
        g_hook_calls = 0;
        game_data_loaded(g_hook_record, g_hook_installed == &g_hook_record, hook_install);
        EXPECT_EQ(g_hook_installed, c.after) << c.filled << " " << c.before;
        EXPECT_EQ(g_hook_calls, c.calls) << c.filled << " " << c.before;
    }
    g_hook_record = {};
    g_hook_installed = nullptr;
}

// A table is installed by its first element; a single non-zero byte anywhere in it counts as given.
TEST(GameDataLoaded, ATableIsInstalledByItsFirstElement) {
    const auto install = [](const uint16_t* t) { g_hook_table_installed = t; };
    g_hook_table[2] = 0x0100;
    game_data_loaded(g_hook_table, g_hook_table_installed == g_hook_table, install);
    EXPECT_EQ(g_hook_table_installed, &g_hook_table[0]);
    g_hook_table[2] = 0;
    game_data_loaded(g_hook_table, g_hook_table_installed == g_hook_table, install);
    EXPECT_EQ(g_hook_table_installed, nullptr);
}

} // namespace

namespace {

// Every type a declaration names (in place or behind a reference) is declared, so that a file
// can give records of it.
TEST(GameDataTables, NoTypeADeclarationNamesIsLeftUndeclared) {
    data_tables_clear();
    game_data_declare_all();
    for (uint32_t i = 0; i < data_type_count(); ++i) EXPECT_NE(data_type_at(i)->size, 0u) << data_type_at(i)->name;
    data_tables_clear();
}

// Display lists: `a` calls or branches as the case says; `b` is a second list.
std::string two_lists(const char* a, const char* b) {
    const auto count = [](const char* commands) {
        return std::to_string(std::count(commands, commands + std::strlen(commands), '\n'));
    };
    return std::string("record a GfxCommand ") + count(a) + "\n" + a + "end\nrecord b GfxCommand " + count(b) + "\n" +
           b + "end\ntable shadow_plain_model\n@a\nend\n";
}

// Calls and branches between lists never come back to a list on the way: a list that calls or
// branches into itself, directly or through another, is refused at the first reference into it.
TEST(GameDataRules, DisplayListsMayNotLeadBackIntoThemselves) {
    const char* const end = "0xDF000000 0 -\n";
    const std::string calls_b = std::string("0xDE000000 0 @b\n") + end;
    const std::string calls_a = std::string("0xDE000000 0 @a\n") + end;
    const std::string branches_to_a = "0xE7000000 0 -\n0xDE010000 0 @a\n";
    const FileCase cases[] = {
        // a calls b, b ends: the walk ends.
        {two_lists(calls_b.c_str(), end), true, 0, ""},
        // a calls b, b calls a: the first reference (a's, to b, on line 3) leads into the loop.
        {two_lists(calls_b.c_str(), calls_a.c_str()), false, 3,
         "\"@b\" leads to GfxCommand records that lead back into themselves"},
        // b branches back to the start of a, which calls b.
        {two_lists(calls_b.c_str(), "0xDE010000 0 @a\n"), false, 3, "lead back into themselves"},
        // a's second command branches to its first (line 4 in a's record).
        {two_lists(branches_to_a.c_str(), end), false, 4, "lead back into themselves"},
        // A call of the list itself.
        {two_lists(calls_a.c_str(), end), false, 3, "lead back into themselves"},
        // Both call b: no loop.
        {two_lists(("0xDE000000 0 @b\n" + calls_b).c_str(), end), true, 0, ""},
    };
    for (const FileCase& c : cases) expect_file(c);
}

// The list is read as the interpreter reads it: a branch ends it only where the interpreter
// surely jumps (a list of the file that starts with a known command); a branch to a list that
// starts with an unknown command, to nothing or through a segment falls through to what follows.
TEST(GameDataRules, ABranchEndsAListOnlyWhereTheInterpreterSurelyJumps) {
    const char* const end = "0xDF000000 0 -\n";
    const char* const unknown = "0x10000000 0 -\n0xDF000000 0 -\n";
    // The table's reference walks a: on line 10 with a one-command a and a two-command b, on line
    // 9 with one command each.
    const FileCase cases[] = {
        {two_lists("0xDE010000 0 @b\n", end), true, 0, ""},
        {two_lists("0xDE010000 0 @b\n", unknown), false, 10, "\"@a\" leads to GfxCommand records that do not end"},
        {two_lists("0xDE010000 0 @b\n0xDF000000 0 -\n", unknown), true, 0, ""},
        {two_lists("0xDE010000 0x08000000 -\n", end), false, 9, "do not end"},
        {two_lists("0xDE010000 0x08000000 -\n0xDF000000 0 -\n", end), true, 0, ""},
        {two_lists("0xDE010000 0 -\n", end), false, 9, "do not end"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

// A native command list would go to the command FIFO as it is: a file's list may not call one.
TEST(GameDataRules, AFilesListCallsNoNativeCommandList) {
    const FileCase cases[] = {
        {two_lists("0xDE000000 0 @b\n0xDF000000 0 -\n", "0xDF000000 0 -\n"), true, 0, ""},
        {two_lists("0xDE020020 0 @b\n0xDF000000 0 -\n", "0x61000000 0x12345678 -\n0 0 -\n"), false, 2,
         "record \"a\" record 0: a display list command 0xDE calls a native command list"},
        {two_lists("0xDE030010 0x80001000 -\n0xDF000000 0 -\n", "0xDF000000 0 -\n"), false, 2,
         "calls a native command list"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

// A scene's commands: the player entry, the control profiles and the doors the test names; the
// command under test at line 9 of the file, in the record of line 8.
std::string scene_commands(const char* command) {
    return std::string("record player SceneActorEntry 1\n0 0 0 0 0 0 0 0\nend\n") + "record ids i16 2\n1 2\nend\n" +
           "record cmds SceneCommand 2\n" + command + "\n10 0 0 0 0 0 0 0 0\nend\n" +
           "record door SceneExit 1\n7 0 0 0 0 0 0 0 0 0 0 0\nend\n";
}

// Kinds 0 to 4 point at the records they read: the player's entry (kind 0), i16 profile ids (1),
// actor entries (2), a list nothing reads (3, any record) and exit records (4), or at nothing; a
// number there is no address.
TEST(GameDataRules, SceneCommandsPointAtRecordsOfTheirKindsType) {
    struct Case {
        const char* command;
        bool taken;
        const char* reason_has;
    };
    const Case cases[] = {
        {"0 0 0 0 0 0 0 0 @player", true, ""},
        {"0 0 0 0 0 0 0 0 -", true, ""},
        {"0 0 0 0 0 0 0 0 0x41414140", false,
         "a command of kind 0 points at no record where it reads SceneActorEntry records"},
        {"0 0 0 0 0 0 0 0 @ids", false, "a command of kind 0 points at i16 bytes where it reads SceneActorEntry"},
        {"1 2 0 0 0 0 0 0 @ids", true, ""},
        {"1 2 0 0 0 0 0 0 @player", false,
         "a command of kind 1 points at SceneActorEntry bytes where it reads i16 records"},
        {"1 3 0 0 0 0 0 0 @ids", false, "a command of kind 1 counts 3 records that its list does not hold"},
        {"1 1 0 0 0 0 0 0 -", false, "a command of kind 1 counts 1 records that its list does not hold"},
        {"2 1 0 0 0 0 0 0 @player", true, ""},
        {"2 1 0 0 0 0 0 0 @door", false, "a command of kind 2 points at SceneExit bytes"},
        {"3 4 0 0 0 0 0 0 @ids", true, ""},
        {"3 4 0 0 0 0 0 0 0x1000", false, "a command of kind 3 points at no record where it reads a record"},
        {"4 1 0 0 0 0 0 0 @door", true, ""},
        {"4 1 0 0 0 0 0 0 @player", false,
         "a command of kind 4 points at SceneActorEntry bytes where it reads SceneExit"},
        {"4 0 0 0 0 0 0 0 -", true, ""},
        // Kind 5 holds a word.
        {"5 0 4 0 0 0 0 0 0x10000000", true, ""},
    };
    for (const Case& c : cases)
        expect_file({scene_commands(c.command), c.taken, 8, std::string("record \"cmds\" record 0: ") + c.reason_has});
}

// A field model record: its model number, the three references given, its numbers.
std::string field_model(const char* references) {
    return std::string("record fm FieldModelRecord 1\n1 ") + references + " 0 0 0\nx" + std::string(2048, '0') +
           "\n0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0\nend\n";
}

// A field model's first two references are display lists (one called through segment 10, one
// called directly), the third its texture-animation list; a list of texture animations ends with
// a negative segment code, and each entry names the record its kind reads.
TEST(GameDataRules, AFieldModelsReferencesAreItsListsAndItsTextureAnimation) {
    const std::string records = "record dl GfxCommand 1\n0xDF000000 0 -\nend\n"
                                "record bytes u8 16\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nend\n"
                                "record scroll TexAnimScroll 1\n1 2 32 32\nend\n"
                                "record scroll2 TexAnimScroll2 1\n1 2 32 32  3 4 16 16\nend\n";
    // The texture animations' record is on line 14, the model's references on line 18.
    const auto model = [&](const char* anims, const char* references) {
        return records + "record anim TexAnimEntry 2\n" + anims + "\nend\n" + field_model(references);
    };
    const FileCase cases[] = {
        {model("2 0 @scroll  -1 1 @scroll2", "@dl @dl @anim"), true, 0, ""},
        {model("2 0 @scroll  -1 1 @scroll2", "@bytes @dl @anim"), false, 18,
         "\"@bytes\" holds u8 records; the field wants GfxCommand"},
        {model("2 0 @scroll  -1 1 @scroll2", "@dl @bytes @anim"), false, 18, "the field wants GfxCommand"},
        {model("2 0 @scroll  -1 1 @scroll2", "@dl @dl @dl"), false, 18, "the field wants TexAnimEntry"},
        // No entry ends the list.
        {model("2 0 @scroll  1 1 @scroll2", "@dl @dl @anim"), false, 18,
         "\"@anim\" leads to TexAnimEntry records that do not end"},
        // Kind 1 reads two scrolls, kind 0 one; a kind outside 0-5 reads nothing.
        {model("2 1 @scroll  -1 1 @scroll2", "- - @anim"), false, 14,
         "record \"anim\" record 0: a texture animation of kind 1 wants a TexAnimScroll2 record"},
        {model("2 0 -  -1 1 @scroll2", "- - @anim"), false, 14, "a texture animation of kind 0 wants a TexAnimScroll"},
        {model("2 9 -  -1 1 @scroll2", "- - @anim"), true, 0, ""},
        // A code sets segment |code| + 7, and the interpreter has 16: codes up to 8 either way.
        {model("8 0 @scroll  -8 1 @scroll2", "- - @anim"), true, 0, ""},
        {model("9 0 @scroll  -1 1 @scroll2", "- - @anim"), false, 14,
         "record \"anim\" record 0: a texture animation's segment code 9 sets a segment past 15"},
        {model("2 0 @scroll  -128 1 @scroll2", "- - @anim"), false, 14,
         "record \"anim\" record 1: a texture animation's segment code -128 sets a segment past 15"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

// A field model's first list is called through segment 10, which holds that list: it may not call
// segment 10 itself, directly or through the lists it calls; no list of the model may call a
// segment its texture animation sets to a texture (kind 5, segment code -2: segment 9).
TEST(GameDataRules, AFieldModelsListsCallOnlySegmentsThatHoldLists) {
    const std::string records = "record dl GfxCommand 1\n0xDF000000 0 -\nend\n"
                                "record calls10 GfxCommand 2\n0xDE000000 0x0A000000 -\n0xDF000000 0 -\nend\n"
                                "record calls9 GfxCommand 2\n0xDE000000 0x09000000 -\n0xDF000000 0 -\nend\n"
                                "record via GfxCommand 2\n0xDE000000 0 @calls10\n0xDF000000 0 -\nend\n"
                                "record tex u8 4\n0 0 0 0\nend\nrecord texs ref 1\n@tex\nend\n"
                                "record idx u8 1\n0\nend\nrecord switch TexAnimTextures 1\n1 @texs @idx\nend\n"
                                "record anim TexAnimEntry 1\n-2 5 @switch\nend\n"
                                "record anim0 TexAnimEntry 2\n0 5 @switch\n-2 5 @switch\nend\n";
    struct Case {
        const char* references;
        const char* reason_has; // null: taken
    };
    const Case cases[] = {
        {"@dl @dl @anim", nullptr},
        {"@calls10 @dl -", "its first display list calls segment 10, which holds that list"},
        {"@via @dl -", "its first display list calls segment 10"},
        {"@dl @calls10 -", nullptr},
        {"@dl @calls9 -", nullptr},
        {"@dl @calls9 @anim", "a display list calls segment 9, which its texture animation sets to a texture"},
        {"@calls9 @dl @anim", "a display list calls segment 9"},
        // A texture animation whose first entry has code 0 sets no segment.
        {"@dl @calls9 @anim0", nullptr},
    };
    for (const Case& c : cases) {
        const std::string text = records + field_model(c.references);
        expect_file({text, c.reason_has == nullptr, line_at(text, "record fm"),
                     std::string("record \"fm\" record 0: ") + (c.reason_has ? c.reason_has : "")});
    }
}

// The synthetic world's file with one hostile texture animation: an entry of kind 5 sets segment 9
// to a texture while a display list of the same record calls segment 9, where the texture would
// run as commands. Each table that names a texture animation with its lists refuses it at its
// line: the field's models, the train window's view, the museum's fish and insects, the held
// tools. An entry of kind 5 whose "texture" is a display list (one branching through segment 9,
// which spins every frame of the train ride to the command cap) is refused at its record.
TEST(GameDataRules, ATextureAnimationOfTheWorldsFileSetsNoSegmentItsListsCallToATexture) {
    const std::string world = fx::game_data_text(fx::town_world());
    const std::string hostile = "record calls9 GfxCommand 2\n0xDE000000 0x09000000 -\n0xDF000000 0 -\nend\n"
                                "record tex u8 4\n0 0 0 0\nend\nrecord texs ref 1\n@tex\nend\n"
                                "record step u8 1\n0\nend\nrecord switch TexAnimTextures 1\n1 @texs @step\nend\n"
                                "record anim TexAnimEntry 1\n-2 5 @switch\nend\n";
    const std::string loop = "record calls9 GfxCommand 2\n0xDE000000 0x09000000 -\n0xDF000000 0 -\nend\n"
                             "record loop GfxCommand 2\n0xDE010000 0x09000000 -\n0xDF000000 0 -\nend\n"
                             "record loop_texs ref 1\n@loop\nend\nrecord step u8 1\n0\nend\n"
                             "record loop_switch TexAnimTextures 1\n1 @loop_texs @step\nend\n"
                             "record anim TexAnimEntry 1\n-2 5 @loop_switch\nend\n";
    // The records before the world's first; `from` replaced by `to` once; a table added at the end.
    const auto edited = [&](const std::string& records, const std::string& from, const std::string& to,
                            const std::string& table = "") {
        std::string text = world;
        const size_t first = text.find("\nrecord ");
        EXPECT_NE(first, std::string::npos);
        text.insert(first + 1, records);
        if (!from.empty()) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        return text + table;
    };
    // The world's line after `heading`, and that line with some of its values replaced.
    const auto line_after = [&](const std::string& heading) {
        const size_t at = world.find("\n" + heading);
        EXPECT_NE(at, std::string::npos) << heading;
        const size_t from = world.find('\n', at + 1) + 1;
        return world.substr(from, world.find('\n', from) - from);
    };
    const auto with_values = [](const std::string& line, const std::map<size_t, std::string>& values) {
        std::istringstream in(line);
        std::string out, value;
        for (size_t i = 0; in >> value; i++) out += (i > 0 ? " " : "") + (values.count(i) ? values.at(i) : value);
        return out;
    };
    // The window's five lists and its animation; the field's first model: number, lists, animation.
    const std::string window = line_after("table train_window_models");
    const std::string model = line_after("record field_models FieldModelRecord");
    struct Case {
        const char* name;
        std::string text;
        const char* line_of; // null: taken
        const char* reason;
    };
    const std::string calls_texture = "a display list calls segment 9, which its texture animation sets to a texture";
    const Case cases[] = {
        {"the world's file", world, nullptr, ""},
        {"a field model",
         edited(hostile, "\n" + model + "\n", "\n" + with_values(model, {{1, "@calls9"}, {3, "@anim"}}) + "\n"),
         "record field_models", "record \"field_models\" record 0: a display list calls segment 9"},
        {"the train window", edited(hostile, window, with_values(window, {{0, "@calls9"}, {5, "@anim"}})),
         "table train_window_models", calls_texture.c_str()},
        // The window's view animated by a texture switch on segment 9 that its lists do not call.
        {"the train window, segment 9 not called", edited(hostile, window, with_values(window, {{5, "@anim"}})),
         nullptr, ""},
        {"the train window, a list for a texture",
         edited(loop, window, with_values(window, {{0, "@calls9"}, {5, "@anim"}})), "record loop_switch",
         "record \"loop_switch\" record 0: texture 0 of a texture animation is a GfxCommand record, not a "
         "texture's bytes (u8)"},
        {"the museum's fish",
         edited(hostile, "", "", "table museum_fish_models\n" + nulls(88) + " - @calls9 - - -  @anim -  -  - -\nend\n"),
         "table museum_fish_models", calls_texture.c_str()},
        {"the museum's insects",
         edited(hostile + "record frames InsectExhibitFrame 2\n@calls9 -\nend\n", "", "",
                "table insect_exhibit_models\n@frames" + nulls(39) + " - @anim - - -" + nulls(8) + "\nend\n"),
         "table insect_exhibit_models", calls_texture.c_str()},
        {"the held tools",
         edited(hostile, "", "",
                "table held_tool_file_models\n@calls9" + nulls(67 + 40) + " - - -  @anim  - - -" + nulls(12) +
                    "\nend\n"),
         "table held_tool_file_models", calls_texture.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data_tables_clear();
        game_data_declare_all();
        DataFileError error;
        const bool ok = data_file_apply(c.text.data(), c.text.size(), &error, nullptr);
        EXPECT_EQ(ok, c.line_of == nullptr) << error.line << ": " << error.reason;
        if (!ok && c.line_of != nullptr) {
            // The whole file is given: its lines counted from its first.
            EXPECT_EQ(error.line, line_at(c.text, c.line_of) - 1) << error.reason;
            EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        }
        data_file_unload();
        data_tables_clear();
    }
}

// What each kind of texture animation reads: colour steps (5 primitive and 4 environment bytes a
// step of the period), colour keys (the same per key, the key count counting the frames) and
// textures (an index a step, each naming one of the textures).
TEST(GameDataRules, TextureAnimationRecordsHoldWhatTheirStepsRead) {
    const auto numbers = [](const char* name, const char* type, int n) {
        std::string text = "record " + std::string(name) + " " + type + " " + std::to_string(n) + "\n";
        for (int i = 0; i < n; i++) text += "0 ";
        return text + "\nend\n";
    };
    const std::string textures = "record texs ref 2\n@p @p\nend\n";
    const FileCase cases[] = {
        {numbers("p", "u8", 15) + numbers("e", "u8", 12) + "record s TexAnimColorSteps 1\n3 @p @e\nend\n", true, 0, ""},
        {numbers("p", "u8", 14) + numbers("e", "u8", 12) + "record s TexAnimColorSteps 1\n3 @p @e\nend\n", false, 8,
         "the primitive colours holds 14 bytes where 15 are read"},
        // A period of 0 reads the first step.
        {numbers("p", "u8", 5) + numbers("e", "u8", 3) + "record s TexAnimColorSteps 1\n0 @p @e\nend\n", false, 8,
         "the environment colours holds 3 bytes where 4 are read"},
        {numbers("p", "u8", 10) + numbers("e", "u8", 8) + numbers("f", "u16", 2) +
             "record k TexAnimColorKeys 1\n30 2 @p @e @f\nend\n",
         true, 0, ""},
        {numbers("p", "u8", 10) + numbers("e", "u8", 8) + numbers("f", "u16", 2) +
             "record k TexAnimColorKeys 1\n30 3 @p @e @f\nend\n",
         false, 11, "a count of 3 for a reference that leads to 2 records"},
        {numbers("p", "u8", 10) + numbers("e", "u8", 8) + numbers("f", "u16", 3) +
             "record k TexAnimColorKeys 1\n30 3 @p @e @f\nend\n",
         false, 11, "the primitive colours holds 10 bytes where 15 are read"},
        {numbers("p", "u8", 4) + textures + "record i u8 2\n0 1\nend\nrecord t TexAnimTextures 1\n2 @texs @i\nend\n",
         true, 0, ""},
        {numbers("p", "u8", 4) + textures + "record i u8 2\n0 2\nend\nrecord t TexAnimTextures 1\n2 @texs @i\nend\n",
         false, 11, "texture index 2 past its 2 textures"},
        {numbers("p", "u8", 4) + textures + "record i u8 1\n0\nend\nrecord t TexAnimTextures 1\n2 @texs @i\nend\n",
         false, 11, "the texture indexes holds 1 bytes where 2 are read"},
        // Each texture is a texture's bytes; a missing one names nothing.
        {numbers("p", "u8", 4) + "record texs ref 2\n@p -\nend\nrecord i u8 2\n0 1\nend\n" +
             "record t TexAnimTextures 1\n2 @texs @i\nend\n",
         true, 0, ""},
        {numbers("p", "u8", 4) + "record dl GfxCommand 1\n0xDF000000 0 -\nend\nrecord texs ref 2\n@p @dl\nend\n" +
             "record i u8 2\n0 0\nend\nrecord t TexAnimTextures 1\n2 @texs @i\nend\n",
         false, 14, "texture 1 of a texture animation is a GfxCommand record, not a texture's bytes (u8)"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

// A structure's shadow and a furniture record's procedure set can be given: the shadow's count
// counts its vertices and its flags cover them; a procedure set is named by a furniture number
// that has one, and the installed record carries that set.
TEST(GameDataRules, StructureShadowsAndFurnitureProcedureSetsCanBeGiven) {
    const std::string shadow_parts = "record v GfxVertex 2\n0 0 0 0 0 0 0 0 0 0  1 1 1 0 0 0 0 0 0 0\nend\n"
                                     "record dl GfxCommand 1\n0xDF000000 0 -\nend\n";
    const auto shadow = [&](const char* flags, const char* fields) {
        return shadow_parts + flags + "record sh structure_shadow_record 1\n" + fields +
               "\nend\ntable festival_table_models 0 1\n- - @sh\nend\n";
    };
    const char* const two_flags = "record f u8 2\n0 1\nend\n";
    const auto furniture = [](const char* number) {
        return "record p FurnitureProcs 1\n" + std::string(number) +
               "\nend\nrecord fr FurnitureRecord 1\n- - - -  - -  - -  15.7 0.01  4 0 0 0 0 0  0  @p\nend\n"
               "table furniture_records 7 1\n@fr\nend\n";
    };
    const FileCase cases[] = {
        {shadow(two_flags, "2 @f 0.5 @v @dl"), true, 0, ""},
        {shadow(two_flags, "3 @f 0.5 @v @dl"), false, 11, "a count of 3 for a reference that leads to 2 records"},
        {shadow("record f u8 1\n1\nend\n", "2 @f 0.5 @v @dl"), false, 11, "fewer shadow flags than shadow vertices"},
        {shadow(two_flags, "2 - 0.5 @v @dl"), true, 0, ""},
        {furniture("1212"), true, 0, ""},
        {furniture("31"), false, 2, "record \"p\" record 0: furniture 31 has no procedure set"},
        {furniture("1266"), false, 2, "furniture 1266 has no procedure set"},
    };
    for (const FileCase& c : cases) expect_file(c);

    data_tables_clear();
    game_data_declare_all();
    const std::string text = "orvelan-game-data 1\n" + furniture("1212");
    DataFileError error;
    ASSERT_TRUE(data_file_apply(text.data(), text.size(), &error, nullptr)) << error.line << ": " << error.reason;
    ASSERT_NE(furniture_procs_of(1212), nullptr);
    EXPECT_EQ(furniture_record(7)->procs, furniture_procs_of(1212));
    EXPECT_EQ(furniture_record(7)->size_kind, 4);
    data_file_unload();
    data_tables_clear();
}

// The held items' models by index: display lists (0-3), a net skeleton (4), net animations (6),
// a pinwheel animation (41).
TEST(GameDataRules, HeldItemModelsHaveTheTypeOfTheirIndex) {
    const std::string records =
        chain(2) + still(2, 9) + "record dl GfxCommand 1\n0xDF000000 0 -\nend\n" + "record bytes u8 4\n0 0 0 0\nend\n";
    const auto entry = [&](int index, const char* model) {
        return records + "table m_player_item_model_table " + std::to_string(index) + " 1\n" + model + "\nend\n";
    };
    const std::string sk_at_0 = entry(0, "@sk"), bytes_at_0 = entry(0, "@bytes"), dl_at_4 = entry(4, "@dl"),
                      sk_at_6 = entry(6, "@sk");
    const FileCase cases[] = {
        {entry(0, "@dl"), true, 0, ""},
        {sk_at_0, false, line_at(sk_at_0, "table m_player"), "model 0 is read as GfxCommand records"},
        {bytes_at_0, false, line_at(bytes_at_0, "table m_player"), "model 0 is read as GfxCommand records"},
        {entry(4, "@sk"), true, 0, ""},
        {dl_at_4, false, line_at(dl_at_4, "table m_player"), "model 4 is read as Skeleton records"},
        {entry(6, "@an"), true, 0, ""},
        {sk_at_6, false, line_at(sk_at_6, "table m_player"), "model 6 is read as KeyAnimation records"},
        {entry(41, "@an"), true, 0, ""},
        {entry(42, "-"), true, 0, ""},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

// Fixed-size reads the load can check: a title demo's 15 villagers of 20 bytes, the password
// gifts with their count, the goods lists walked to their 0, an event's layouts with an entry for
// each of its positions (the second event, index 1, has 8).
TEST(GameDataRules, FixedSizeReadsAreDeclared) {
    const size_t town = offsetof(CommonHeader, scene);
    const auto villagers = [](int n) {
        std::string text = "record v TitleDemoVillager " + std::to_string(n) + "\n";
        for (int i = 0; i < n; i++) text += "0xE000 0 1 2 8 8\n";
        return text + "end\n";
    };
    const std::string demo = words("header", 8) + words("pads", 3) + bytes("town", town);
    const auto title_demo = [&](const std::string& list) {
        return demo + list + "record d TitleDemoData 1\n@header @pads 3 @town @v\nend\n" +
               "table title_demo_data 0 1\n@d\nend\n";
    };
    const std::string fourteen = title_demo(villagers(14)), as_bytes = title_demo(bytes("v", 300));
    const std::string lists_tail = nulls(23) + "\nend\n";
    const auto zeros = [](int n) {
        std::string text;
        for (int i = 0; i < n; i++) text += "0 ";
        return text;
    };
    const auto layouts = [&](int ids, int units) {
        return "record ids u16 " + std::to_string(ids) + "\n" + zeros(ids) + "\nend\nrecord units u8 " +
               std::to_string(units) + "\n" + zeros(units) +
               "\nend\nrecord ev EventNpcLayoutData 1\n0 0 @ids - - - - - - -  @units - - - - - - -\nend\n" +
               "table event_npc_layout_data 1 1\n@ev\nend\n";
    };
    const std::string short_ids = layouts(7, 16), short_units = layouts(8, 15);
    const FileCase cases[] = {
        {title_demo(villagers(15)), true, 0, ""},
        // Refused at the reference, on the line after the demo's record.
        {fourteen, false, line_at(fourteen, "record d ") + 1, "\"@v\" leads to 14 records; the field needs 15"},
        {as_bytes, false, line_at(as_bytes, "record d ") + 1,
         "\"@v\" holds u8 records; the field wants TitleDemoVillager"},
        {words("codes", 2) + "table password_gift_list\n@codes 2\nend\n", true, 0, ""},
        {words("codes", 2) + "table password_gift_list\n@codes 3\nend\n", false, 5,
         "a count of 3 for a reference that leads to 2 records"},
        {"record l u16 2\n5 0\nend\ntable goods_lists 0 1\n@l" + lists_tail, true, 0, ""},
        {"record l u16 2\n5 6\nend\ntable goods_lists 0 1\n@l" + lists_tail, false, 5,
         "table \"goods_lists\" record 0: list 0 does not end with 0"},
        {layouts(8, 16), true, 0, ""},
        {short_ids, false, line_at(short_ids, "table event"), "layout 0 of an event of 8 positions holds 7"},
        {short_units, false, line_at(short_units, "table event"), "layout 0 of an event of 8 positions holds 7"},
    };
    for (const FileCase& c : cases) expect_file(c);
}

} // namespace

namespace {

// The loader works out how many joints each animation poses: an animation of two joints' values
// (the root's translation and two rotations, nine constants) poses a skeleton of two joints and
// never one of three, whose third joint it would read past its flags and constants.
TEST(GameDataRules, AnAnimationIsNeverPlayedOnMoreJointsThanItPoses) {
    data_tables_clear();
    game_data_declare_all();
    const std::string text = "orvelan-game-data 1\n" + chain(3) +
                             "record joints2 SkeletonJoint 2\n- 1 0 0 0 0\n- 0 0 0 0 0\nend\n"
                             "record sk2 Skeleton 1\n2 0 @joints2\nend\n" +
                             still(2, 9) + "table m_player_item_model_table 4 3\n@sk @sk2 @an\nend\n";
    DataFileError error;
    ASSERT_TRUE(data_file_apply(text.data(), text.size(), &error, nullptr)) << error.line << ": " << error.reason;
    const auto* three = static_cast<const Skeleton*>(m_player_item_model_table[4]);
    const auto* two = static_cast<const Skeleton*>(m_player_item_model_table[5]);
    const auto* animation = static_cast<const KeyAnimation*>(m_player_item_model_table[6]);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(keyframe_animation_joints(animation), 2);
    RotAngles joints[4], morph[4];
    const RotAngles marker{7, 7, 7};
    SkeletonAnime anime;
    for (const Skeleton* skeleton : {two, three}) {
        std::fill(std::begin(joints), std::end(joints), marker);
        keyframe_skeleton_ct(&anime, skeleton, animation, joints, morph);
        keyframe_set_animation_loop(&anime, animation, nullptr);
        keyframe_play(&anime);
        // Every value is the constant 0: a posed skeleton's entries lose the marker.
        EXPECT_EQ(joints[1].x, skeleton == two ? 0 : 7) << skeleton->joint_count << " joints";
    }
    data_file_unload();
    // Once the file is gone nothing is known of its animations.
    EXPECT_EQ(data_file_measure(animation), kDataNoMeasure);
    data_tables_clear();
}

} // namespace
