// The program's declarations of game data: every module's types and tables are accepted, the
// shipped data file lists them all and fills nothing, and the synthetic disc's game data file
// fills the scene table, the field's data and the player's animations.
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "fixtures/town_world.h"
#include "game/game_data_tables.h"
#include "game/keyframe.h"
#include "game/m_field_make.h"
#include "game/m_player_anime.h"
#include "game/play.h"
#include "actor/npc_data.h"
#include "actor/npc_procs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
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

TEST_F(WorldGameData, TheFileIsAcceptedAndFillsItsFiveTables) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    EXPECT_EQ(summary.tables, 5u);
    // The player's body for both object banks: the root and one child.
    for (const Skeleton* body : m_player_skeletons) {
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->joint_count, 2);
        EXPECT_EQ(body->joints[0].child_count, 1);
    }
    for (int s = 0; s < kSceneCount; s++)
        EXPECT_EQ(play_scene_table[s] != nullptr, s == 7 || s == 9 || s == 27 || s == 33 || s == 34) << "scene " << s;
    ASSERT_NE(field_game_data(), nullptr);
    for (int i = 0; i < 157; i++) {
        const KeyAnimation* a = m_player_anime_table[i];
        ASSERT_NE(a, nullptr);
        // The door exits (57, 58) start at frame 25 of 51; the others take 20 frames.
        EXPECT_EQ(a->frame_count, i == 57 || i == 58 ? 51 : 20) << i;
        EXPECT_EQ(a->keys[0].frame, 1);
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
    EXPECT_EQ(command_kinds(town), (std::vector<int>{0, 1, 5, 10}));
    const auto* player = static_cast<const SceneActorEntry*>(command_of(town, 0)->ptr);
    EXPECT_EQ(player->profile, 0);
    EXPECT_EQ(player->x, 1620);
    EXPECT_EQ(player->z, 1620);
    // The villager set manager (115) sets the town's residents into the field around the player.
    EXPECT_EQ(controls_of(town), (std::vector<int16_t>{32, 33, 52, 55, 4, 69, 49, 41, 115}));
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
// actor list on unit (8, 4), the player entering at (160, 300), and one door back to the town at
// the shop's door spot: the shop of unit (8, 4) of block (2, 2) stands at (1600, 1480), its door
// spot (x - 68.29, z + 68.29) is (1531.71, 1548.29), kept in whole units, facing 7 with start
// argument 3. The characters of an interior are made by the block spawner from its records.
TEST_F(WorldGameData, TheShopsInteriorHasItsActorsAndADoorBackToTheShop) {
    ASSERT_TRUE(ok) << error.line << ": " << error.reason;
    const SceneTableRow* shop = play_scene_table[9];
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(command_kinds(shop), (std::vector<int>{0, 1, 2, 4, 5, 10}));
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
    EXPECT_EQ(exit->x, 1531);
    EXPECT_EQ(exit->z, 1548);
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

// The ground's display list draws: it makes the 8 x 8 texture current (its 128 bytes), loads the
// four corners of the block's square and draws two triangles over them.
TEST_F(WorldGameData, AModelsDisplayListSetsItsTextureAndDrawsTwoTriangles) {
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
    const GfxCommand* vertices = nullptr;
    for (const GfxCommand* c = list; opcodes.size() < 32; c++) {
        opcodes.push_back(static_cast<uint8_t>(c->w0 >> 24));
        if ((c->w0 >> 24) == 0xFD) texture = c;
        if ((c->w0 >> 24) == 0x01) vertices = c;
        if ((c->w0 >> 24) == 0xDF) break;
    }
    EXPECT_EQ(opcodes.back(), 0xDF);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->ptr, 0u);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ((vertices->w0 >> 12) & 0xFF, 4u) << "four vertices";
    const auto* corners = reinterpret_cast<const GfxVertex*>(vertices->ptr);
    EXPECT_EQ(corners[2].x, 640);
    EXPECT_EQ(corners[2].z, 640);
    EXPECT_EQ(opcodes[opcodes.size() - 2], 0x06) << "two triangles";
}

// The layout resources the disc's archives carry: 518-byte big-endian records from layout 0 to the
// last one below 416 (358) in resource 0, the villager room layout 416 alone in resource 24. The
// shop's block layout (4) holds 0x5804 at unit 8 + 16 x 4 = 72.
TEST(WorldLayouts, TheLayoutResourcesHoldEveryLayoutInTheFieldsFormat) {
    const std::map<int, fx::Bytes> resources = fx::world_layout_resources(fx::town_world());
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources.at(0).size(), 359u * 518u);
    EXPECT_EQ(resources.at(24).size(), 518u);
    const fx::Bytes& first = resources.at(0);
    const size_t shop = 4 * 518;
    EXPECT_EQ(first[shop], 0);
    EXPECT_EQ(first[shop + 1], 4);
    EXPECT_EQ(first[shop + 2 + 2 * 72], 0x58);
    EXPECT_EQ(first[shop + 2 + 2 * 72 + 1], 0x04);
    EXPECT_EQ(resources.at(24)[0] << 8 | resources.at(24)[1], 416);
}

} // namespace
