// The player's face and clothing banks from synthetic resources, and its sounds and rumbles.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_make.h"
#include "game/m_room.h"
#include "game/m_player.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/m_player_sound.h"
#include "game/m_rumble.h"
#include "game/m_player_neighbours.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/original_design.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

class PlayerFace : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerShell::fresh_player_town();
        record = common_data.rt.player_record;
        shell = std::make_unique<PlayerShell>(fakes);
        play = shell->play();
        buffer.assign(40960 + 32, 0);
        SceneBankList& list = play->bank_list;
        list.current = buffer.data();
        list.end = buffer.data() + 40960;
        list.count = 0;
        player_lib_banks_reset();
        // Resource 23: face sets then sun palettes, byte i holds (i / 32) low byte; 22 and 9 the patterns.
        std::vector<uint8_t> faces(64 * 3616 + 300 * 32);
        for (size_t i = 0; i < faces.size(); ++i) faces[i] = static_cast<uint8_t>(i / 32);
        fakes.data_resources[23] = faces;
        std::vector<uint8_t> textures(256 * 512), palettes(256 * 32);
        for (size_t i = 0; i < textures.size(); ++i) textures[i] = static_cast<uint8_t>(i / 512);
        for (size_t i = 0; i < palettes.size(); ++i) palettes[i] = static_cast<uint8_t>(i % 2 == 0 ? i / 32 : 0xEE);
        fakes.data_resources[22] = textures;
        fakes.data_resources[9] = palettes;
        // The first and last own designs: images of 0xD7 and 0xD8, palettes 5 and 15.
        auto* designs = reinterpret_cast<original_design*>(record + 0x1240);
        std::memset(designs[0].image, 0xD7, 512);
        designs[0].palette = 5;
        std::memset(designs[7].image, 0xD8, 512);
        designs[7].palette = 15;
    }
    FakeNeighbours fakes;
    std::unique_ptr<PlayerShell> shell;
    PlayState* play = nullptr;
    uint8_t* record = nullptr;
    std::vector<uint8_t> buffer;
};

TEST_F(PlayerFace, FaceSetIndexBySexFaceStungMarkAndFirstStart) {
    struct Case {
        uint8_t sex, face, stung, first;
        int32_t index;
    };
    for (const Case c : {Case{1, 3, 1, 1, 59}, Case{1, 3, 0, 1, 43}, Case{1, 3, 1, 0, 27}, Case{1, 3, 0, 0, 11},
                         Case{0, 0, 0, 0, 0}, Case{1, 7, 1, 1, 63}}) {
        record[0x14] = c.sex;
        record[0x15] = c.face;
        common_data.rt.player.player_stung_mark = c.stung;
        common_data.rt.player.new_player_flag = c.first;
        EXPECT_EQ(m_player_face_set_index(), c.index) << int(c.sex) << int(c.face) << int(c.stung) << int(c.first);
    }
}

TEST_F(PlayerFace, SunPalettesFollowTheLastFaceSet) {
    struct Case {
        uint8_t sex, face, stung;
        int32_t level, offset;
    };
    const int32_t base = 63 * 3616 + 3584;
    for (const Case c : {Case{0, 2, 1, 3, base + (3 + 8 * 18) * 32}, Case{0, 2, 0, 3, base + (3 + 8 * 2) * 32},
                         Case{1, 7, 1, 8, base + (8 + 8 * 31) * 32}, Case{0, 0, 0, 1, base + 32}}) {
        record[0x14] = c.sex;
        record[0x15] = c.face;
        common_data.rt.player.player_stung_mark = c.stung;
        EXPECT_EQ(player_lib_sun_palette_offset(c.level), c.offset);
    }
}

// A tan earned outdoors shows on the next face: the sun count reached in the scene raises the
// record's sun level from 3 to 4 as the player is taken down, and the face palette loaded next is
// that level's sun palette (face set 0: the palettes after the 64 face sets, level 4).
TEST_F(PlayerFace, TheSunLevelRaisedAtTheSceneEndGivesTheNextFaceItsPalette) {
    record[0x14] = 0;
    record[0x15] = 0;
    common_data.rt.player.player_stung_mark = 0;
    common_data.rt.player.new_player_flag = 0;
    record[0x23C8] = 3;
    game_clock().now = rtc_at(2026, 8, 10, 12);
    PlayerActor* p = shell->player();
    ASSERT_NE(p, nullptr);
    p->sun_reached = 1;
    m_player_sun_end(p, play);
    ASSERT_EQ(record[0x23C8], 4);
    player_lib_register_banks(play);
    player_lib_load_face_palette(play);
    EXPECT_EQ(player_lib_face_palette_data(play)[1], static_cast<uint8_t>((63 * 3616 + 3584 + 4 * 32) / 32));
}

TEST_F(PlayerFace, BanksRegisterInOrderAndTheSelectsFlip) {
    record[0x14] = 1;
    player_lib_register_banks(play);
    EXPECT_EQ(m_player_profile.bank_id, 51);
    EXPECT_EQ(player_cloth_bank[0], 0);
    EXPECT_EQ(player_cloth_palette_bank[0], 1);
    EXPECT_EQ(player_cloth_bank[1], 2);
    EXPECT_EQ(player_cloth_palette_bank[1], 3);
    EXPECT_EQ(player_face_bank, 4);
    EXPECT_EQ(player_face_palette_bank[0], 5);
    EXPECT_EQ(player_face_palette_bank[1], 6);
    EXPECT_EQ(play->bank_list.count, 7);
    EXPECT_EQ(player_lib_cloth_palette_data(play), player_lib_cloth_data(play) + 512);

    // Face set 59 (girl, face 3, stung, first start) and, at sun level 3 outdoors... no: the
    // first-start flag keeps the set's own palette.
    record[0x15] = 3;
    common_data.rt.player.player_stung_mark = 1;
    common_data.rt.player.new_player_flag = 1;
    record[0x23C8] = 3;
    player_lib_load_face_textures(play);
    EXPECT_EQ(player_lib_eye_texture(play, 0)[0], static_cast<uint8_t>(59 * 3616 / 32));
    EXPECT_EQ(player_lib_mouth_texture(play, 5), player_lib_face_bank_data(play) + 13 * 256);
    EXPECT_EQ(player_lib_eye_texture(play, 8), nullptr);
    EXPECT_EQ(player_face_palette_select, 1);
    const uint8_t own = static_cast<uint8_t>((59 * 3616 + 3584) / 32);
    EXPECT_EQ(player_lib_face_palette_data(play)[1], own); // byte-swapped
    // Without the first-start flag the sun palette of level 3 is loaded into the other buffer.
    common_data.rt.player.new_player_flag = 0;
    player_lib_load_face_palette(play);
    EXPECT_EQ(player_face_palette_select, 0);
    EXPECT_EQ(player_lib_face_palette_data(play)[1], static_cast<uint8_t>(player_lib_sun_palette_offset(3) / 32));

    // Changing clothes flips to buffer B with the stock pattern's texture and swapped palette.
    player_lib_change_cloth(play, 7);
    EXPECT_EQ(player_cloth_select, 1);
    EXPECT_EQ(player_lib_cloth_data(play)[0], 7);
    EXPECT_EQ(player_lib_cloth_palette_data(play)[0], 0xEE);
    EXPECT_EQ(player_lib_cloth_palette_data(play)[1], 7);
    // Pattern 256 is the player's first design.
    player_lib_change_cloth(play, 256);
    EXPECT_EQ(player_cloth_select, 0);
    EXPECT_EQ(player_lib_cloth_data(play)[0], 0xD7);
    EXPECT_EQ(std::memcmp(player_lib_cloth_palette_data(play), design_palette(5), 32), 0);
    player_lib_change_cloth(play, 263);
    EXPECT_EQ(player_lib_cloth_data(play)[511], 0xD8);
    EXPECT_EQ(std::memcmp(player_lib_cloth_palette_data(play), design_palette(15), 32), 0);
    // Beyond 263 nothing is copied (the select still flips).
    player_lib_cloth_data(play)[0] = 0x11;
    player_lib_change_cloth(play, 264);
    player_lib_change_cloth(play, 264);
    EXPECT_EQ(player_lib_cloth_data(play)[0], 0x11);
}

TEST_F(PlayerFace, AFullBankListKeepsEveryRefusedIndexAtMinusOne) {
    // Room for the first two banks only.
    play->bank_list.count = 67;
    player_lib_register_banks(play);
    EXPECT_EQ(player_cloth_bank[0], 67);
    EXPECT_EQ(player_cloth_palette_bank[0], 68);
    EXPECT_EQ(player_cloth_bank[1], -1);
    EXPECT_EQ(player_cloth_palette_bank[1], -1);
    EXPECT_EQ(player_face_bank, -1);
    EXPECT_EQ(player_face_palette_bank[0], -1);
    EXPECT_EQ(player_face_palette_bank[1], -1);
    EXPECT_EQ(play->bank_list.count, 69);
    // Nothing is bound for a missing bank.
    EXPECT_EQ(player_lib_face_bank_data(play), nullptr);
    EXPECT_EQ(player_lib_eye_texture(play, 0), nullptr);
    player_cloth_select = 1;
    EXPECT_EQ(player_lib_cloth_data(play), nullptr);
    player_lib_load_face_textures(play); // writes nowhere
    player_lib_banks_reset();
    EXPECT_EQ(player_cloth_bank[0], -1);
    EXPECT_EQ(player_cloth_select, 0);
}

TEST_F(PlayerFace, ClothItemsGiveTheirPattern) {
    struct Case {
        uint16_t item, pattern;
    };
    for (const Case c : {Case{0x2400, 0}, Case{0x2401, 1}, Case{0x24FE, 254}, Case{0x24FF, 0}, Case{0x2300, 0}}) {
        player_lib_set_player_cloth(record, c.item);
        uint16_t pattern, item;
        std::memcpy(&pattern, record + 0x1088, 2);
        std::memcpy(&item, record + 0x108A, 2);
        EXPECT_EQ(pattern, c.pattern) << c.item;
        EXPECT_EQ(item, c.item);
    }
    EXPECT_EQ(player_lib_is_stock_pattern(255), 1);
    EXPECT_EQ(player_lib_is_stock_pattern(256), 0);
    EXPECT_EQ(player_lib_is_stock_pattern(-1), 1);
}

// ---- Sounds and rumbles ------------------------------------------------------------------

TEST_F(PlayerFace, SoundProceduresPlayTheirFixedSounds) {
    PlayerActor* p = shell->player();
    fakes.log.clear();
    m_player_sound_1045(p);
    record[0x14] = 0;
    m_player_sound_344_346(p);
    record[0x14] = 1;
    m_player_sound_344_346(p);
    m_player_furniture_open_sound(p, 1300); // no sound of its own
    m_player_furniture_close_sound(p, 1300);
    const auto played = fakes.log.starting("Vx_SourceSeStart(");
    ASSERT_EQ(played.size(), 5u);
    const char* numbers[] = {"(1045,", "(344,", "(346,", "(1056,", "(1059,"};
    for (int i = 0; i < 5; ++i) EXPECT_NE(played[i].find(numbers[i]), std::string::npos) << played[i];
    // A rolling value of 0 plays nothing.
    fakes.log.clear();
    m_player_roll_sound(p, 0.0f);
    EXPECT_TRUE(fakes.log.all().empty());
}

TEST_F(PlayerFace, RumblesStartTheirEnvelopes) {
    struct Case {
        void (*proc)();
        float strength;
        int32_t attack, hold, release;
    };
    const Case cases[] = {{&m_player_rumble_light_hit, 0.9f, 2, 4, 0},
                          {&m_player_rumble_tree_shake, 1.0f, 0, 34, 0},
                          {&m_player_rumble_tap, 0.9f, 0, 1, 10},
                          {&m_player_rumble_fill, 0.8f, 6, 60, 0}};
    for (const Case& c : cases) {
        rumble_clear();
        c.proc();
        ASSERT_EQ(rumble.count, 1);
        EXPECT_FLOAT_EQ(rumble.envelopes[0].strength, c.strength);
        EXPECT_EQ(rumble.envelopes[0].phases[0].frames, c.attack);
        EXPECT_EQ(rumble.envelopes[0].phases[1].frames, c.hold);
        EXPECT_EQ(rumble.envelopes[0].phases[2].frames, c.release);
    }
    rumble_clear();
}

TEST_F(PlayerFace, SongChoosers) {
    EXPECT_EQ(m_player_exit_song(), 74);
    common_data.rt.player.player_special_state = 1;
    EXPECT_EQ(m_player_exit_song(), 73);
    const int32_t songs[] = {73, 75, 76, 74, 74};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(m_player_fanfare_song(k), songs[k]);
}

uint16_t g_step = 0;

TEST_F(PlayerFace, StepSoundOnKind23NearTheSpecialPointIsReplaced) {
    CollisionField field(1, 1);
    field.flat(2, 2, 23, 0);
    PlayerActor* p = shell->player();
    player_neighbours.sound_step_start = [](uint16_t n, const Vec3f*) { g_step = n; };
    p->actor.world.pos = {100.0f, 0.0f, 100.0f};
    const Vec3f special = {100.0f, 0.0f, 162.0f};
    sound_marked_point_set(&special);
    m_player_step_sound(p, 40);
    EXPECT_EQ(g_step, 16906);
    const Vec3f far = {100.0f, 0.0f, 163.0f}; // 63 units: 3,969 is not below 3,969
    sound_marked_point_set(&far);
    m_player_step_sound(p, 40);
    EXPECT_EQ(g_step, 40);
    p->actor.world.pos = {20.0f, 0.0f, 20.0f}; // another ground kind
    sound_marked_point_set(&special);
    m_player_step_sound(p, 41);
    EXPECT_EQ(g_step, 41);
    sound_marked_point_clear();
}

// The furniture's own opening and closing sounds come from the furniture link table (synthetic:
// index i has link type i mod 5); a kind without a sound (type 0, or past index 1265) plays 1056 on
// opening and 1059 on closing.
TEST_F(PlayerFace, FurnitureSoundsComeFromTheLinkTable) {
    static uint8_t classes[1266] = {}, links[1266];
    for (int i = 0; i < 1266; ++i) links[i] = static_cast<uint8_t>(i % 5);
    ftr_install_tables(classes, links);
    PlayerActor* p = shell->player();
    struct Case {
        int32_t kind;
        const char* open;
        const char* close;
    } cases[] = {
        {1, "(1055,", "(1058,"},  {4, "(1040,", "(114,"},     {7, "(1056,", "(1059,"},
        {10, "(1056,", "(1059,"}, {1266, "(1056,", "(1059,"},
    };
    for (const Case& c : cases) {
        fakes.log.clear();
        m_player_furniture_open_sound(p, c.kind);
        m_player_furniture_close_sound(p, c.kind);
        const auto played = fakes.log.starting("Vx_SourceSeStart(");
        ASSERT_EQ(played.size(), 2u) << c.kind;
        EXPECT_NE(played[0].find(c.open), std::string::npos) << c.kind << " " << played[0];
        EXPECT_NE(played[1].find(c.close), std::string::npos) << c.kind << " " << played[1];
    }
    ftr_install_tables(nullptr, nullptr);
}

std::vector<std::string> g_steps;

// Outdoors a step sounds the footstep of the ground kind under the player, from the sound wrappers'
// table of place kinds: grass (0-2) 16897, or 16902 in winter; 7 16899; 9 16901; the slope's wet
// side (11) 16905 and dry side (22) 16904; 23 16900; any other kind 16898.
TEST_F(PlayerFace, OutdoorStepsSoundTheFootstepOfTheGroundKind) {
    PlayerActor* p = shell->player();
    player_neighbours.sound_step_start = [](uint16_t n, const Vec3f*) { g_steps.push_back(std::to_string(n)); };
    const uint32_t saved_scene = common_data.save.header.scene;
    const int16_t saved_floor = field_floor_of_scene;
    const int32_t saved_season = game_clock().season;
    common_data.save.header.scene = 7;
    field_floor_of_scene = -1;
    const struct {
        uint32_t kind;
        int32_t season;
        const char* heard;
    } cases[] = {
        {0, 0, "16897"},  {2, 1, "16897"},  {1, 3, "16902"},  {7, 3, "16899"}, {9, 0, "16901"},
        {11, 0, "16905"}, {22, 0, "16904"}, {23, 0, "16900"}, {3, 0, "16898"}, {63, 0, "16898"},
    };
    for (const auto& c : cases) {
        game_clock().season = c.season;
        p->actor.world.pos = {100.0f, 0.0f, 100.0f};
        p->actor.bg.flags = c.kind << 15;
        g_steps.clear();
        m_player_step_sound_auto(p);
        ASSERT_EQ(g_steps.size(), 1u) << c.kind;
        EXPECT_EQ(g_steps[0], c.heard) << c.kind << " " << c.season;
    }
    game_clock().season = saved_season;
    common_data.save.header.scene = saved_scene;
    field_floor_of_scene = saved_floor;
}

// The automatic step sound reads the floor byte of the scene (negative outdoors: the ground's
// footstep) and, in the house rooms, whether the player stands past the upper-floor line.
TEST_F(PlayerFace, StepSoundFollowsTheFloorByteAndTheUpperFloorLine) {
    PlayerActor* p = shell->player();
    player_neighbours.sound_ground_kind_to_se = [](int32_t kind) -> uint16_t {
        return static_cast<uint16_t>(700 + kind);
    };
    player_neighbours.sound_step_start = [](uint16_t n, const Vec3f*) {
        g_steps.push_back("step " + std::to_string(n));
    };
    player_neighbours.sound_level_step_start = [](int32_t level, const Vec3f*) {
        g_steps.push_back("level " + std::to_string(level));
    };
    const uint32_t saved_scene = common_data.save.header.scene;
    const int16_t saved_floor = field_floor_of_scene;
    struct Case {
        uint32_t scene;
        int16_t floor;
        float z;
        const char* heard;
    } cases[] = {
        {7, -1, 100.0f, "step 703"},                         // outdoors: the footstep of ground kind 3
        {20, 12, 150.0f, "level 12"},                        // a room: its floor's level step
        {20, 12, 250.0f, "level 255"},                       // past the upper-floor line of scene 20 (200)
        {21, 12, 250.0f, "level 12"},                        // scene 21 draws its line at 280
        {22, 12, 361.0f, "level 255"}, {20, 86, 150.0f, ""}, // no level step for floor bytes from 86 on
    };
    for (const Case& c : cases) {
        common_data.save.header.scene = c.scene;
        field_floor_of_scene = c.floor;
        p->actor.world.pos = {100.0f, 0.0f, c.z};
        p->actor.bg.flags = 3u << 15;
        g_steps.clear();
        m_player_step_sound_auto(p);
        const std::string heard = g_steps.empty() ? "" : g_steps.back();
        EXPECT_EQ(heard, c.heard) << c.scene << " " << c.floor << " " << c.z;
    }
    common_data.save.header.scene = saved_scene;
    field_floor_of_scene = saved_floor;
}

} // namespace
