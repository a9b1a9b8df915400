// The sound wrappers: direction and distance from the camera eye, the mute flag, the marked
// point, the music-kind tables and the player's sounds.
#include "support/game/game_harness.h"

#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_player_neighbours.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The eye sits at (100, 50, 100), so the source at (200, 50, 100) used by several tests is due +x
// and 100 away: angle 0x4000, logged in decimal as 16384.
class SoundWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        play_.camera_eye = {100, 50, 100};
        // play_running is a global pointer into this fixture's own member, so TearDown has to null
        // it before play_ is destroyed.
        play_running = &play_;
        sound_set_mute_flag(0);
        sound_marked_point_clear();
        common_block_clear();
        // Cleared last, so calls logged by the resets above cannot enter a test that compares the
        // whole log.
        fakes.log.clear();
    }
    // The mute flag and the marked point outlive the fixture; resetting them here keeps them from
    // reaching other tests in the same process.
    void TearDown() override {
        play_running = nullptr;
        sound_set_mute_flag(0);
        sound_marked_point_clear();
    }
    FakeNeighbours fakes;
    PlayState play_{};
};

// Angles are 16-bit fractions of a turn, 0 at +z and growing towards +x. Height counts for the
// distance but not for the angle: the offset (3, 4, 0) gives 5 and still 0x4000.
TEST_F(SoundWrappers, AngleAndDistanceFromTheEye) {
    const struct {
        Vec3f p;
        uint16_t angle;
        float distance;
    } rows[] = {
        {{100, 50, 200}, 0x0000, 100.0f}, // +z
        {{200, 50, 100}, 0x4000, 100.0f}, // +x
        {{100, 50, 0}, 0x8000, 100.0f},   // -z
        {{0, 50, 100}, 0xC000, 100.0f},   // -x
        {{103, 54, 100}, 0x4000, 5.0f},   // 3-D distance
        {{100, 50, 100}, 0x0000, 0.0f},   // at the eye
    };
    for (const auto& row : rows) {
        // Both start at values no row expects, so an output left unwritten fails, even in the row
        // at the eye where both answers are 0.
        float d = -1;
        uint16_t a = 1;
        sound_angle_distance(&d, &a, &row.p);
        EXPECT_EQ(a, row.angle) << row.p.x << "," << row.p.z;
        EXPECT_FLOAT_EQ(d, row.distance) << row.p.x << "," << row.p.z;
    }
    float d = -1;
    // The angle output may be null; the distance is still written.
    sound_angle_distance(&d, nullptr, &rows[0].p);
    EXPECT_FLOAT_EQ(d, 100.0f);
}

TEST_F(SoundWrappers, MuteFlagStopsOnlyLevelSounds) {
    const Vec3f p{200, 50, 100};
    sound_set_mute_flag(1);
    EXPECT_EQ(sound_mute_flag(), 1);
    sound_source_level_start(nullptr, 7, &p);
    sound_source_se_start(9, &p);
    // Comparing the whole log shows that the muted level start left no entry, while the one-shot
    // sound went through.
    EXPECT_EQ(fakes.log.all(), (std::vector<std::string>{"Vx_SourceSeStart(9,16384,100)"}));
    sound_set_mute_flag(0);
    sound_source_level_start(nullptr, 7, &p);
    EXPECT_TRUE(fakes.log.has("Vx_SourceLevelStart(7,16384,100)"));
    // Only the low byte of the sound number arrives: 0x1234 becomes 0x34, which is 52.
    sound_object_sound_move(nullptr, 0x1234, &p);
    EXPECT_TRUE(fakes.log.has("Vx_ObjectSoundMove(52,16384,100)"));
    // The train passes each distance and angle in the interface's order.
    sound_train_level(3.0f, nullptr, 40.0f, 0x100, nullptr, 80.0f, 0x200);
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundLevel(3,256,40,512,80)"));
}

TEST_F(SoundWrappers, MarkedPoint) {
    const Vec3f mark{0, 0, 0};
    const Vec3f at{0, 500, 0}, inside{62.9f, 0, 0}, edge{63, 0, 0};
    // With no point marked the answer is 0, even for a position and second argument that pass once
    // a mark is set.
    EXPECT_EQ(sound_near_marked_point(&at, 23), 0);
    sound_marked_point_set(&mark);
    EXPECT_EQ(sound_near_marked_point(&at, 23), 1); // horizontal distance only
    // The same position fails with 22 and passes with 23, so the second argument decides as well
    // as the distance.
    EXPECT_EQ(sound_near_marked_point(&at, 22), 0);
    EXPECT_EQ(sound_near_marked_point(&inside, 23), 1);
    // The limit is strict: 62.9 is near, exactly 63 is not.
    EXPECT_EQ(sound_near_marked_point(&edge, 23), 0);
    sound_marked_point_clear();
    EXPECT_EQ(sound_near_marked_point(&at, 23), 0);
}

// The indexes form two runs: kinds 16897 to 16902 map to 14 to 19 (kind less 16883), while 16904
// and 16905 map to 342 and 343 (kind less 16562).
TEST_F(SoundWrappers, MusicKindsAndIndexes) {
    const struct {
        int place;
        int season;
        uint16_t music;
        int index;
    } rows[] = {
        {0, 0, 16897, 14},   {2, 3, 16902, 19},   {7, 3, 16899, 16},  {9, 0, 16901, 18},
        {11, 0, 16905, 343}, {22, 0, 16904, 342}, {23, 0, 16900, 17}, {3, 0, 16898, 15},
    };
    for (const auto& row : rows) {
        // Set for each row before the lookup, so a row never inherits the season of the one before
        // it.
        game_clock().season = row.season;
        EXPECT_EQ(sound_music_kind(row.place), row.music) << row.place;
        EXPECT_EQ(sound_music_index(sound_music_kind(row.place)), row.index) << row.place;
    }
    sound_set_output_mode(1);
    EXPECT_EQ(fakes.log.starting("Vx_SetOutputMode").size(), 1u);
}

// Plain forwards pass their arguments unchanged; a few with translated types or order.
std::vector<std::string> g_vx;
// %g drops trailing zeros, so whole numbers and fractions read naturally in the expected strings:
// 3 gives "3" and 0.5 gives "0.5". It keeps six significant digits, so larger values would be
// rounded.
std::string arg(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

TEST_F(SoundWrappers, PlainForwardsReachTheSoundInterface) {
    // Starting from a copy of the current table keeps the entries that are not replaced below.
    AudioServices vx = audio_services();
    // The replacements capture nothing and record into the namespace-level g_vx instead.
    vx.Vx_SetMusicVariation = [](int32_t v) { g_vx.push_back("variation " + arg(v)); };
    vx.Vx_SetWeatherAmbience = [](int32_t v) { g_vx.push_back("weather " + arg(v)); };
    vx.Vx_SetSong43Layer = [](int32_t v) { g_vx.push_back("song43 " + arg(v)); };
    vx.Vx_SetSeGainMode = [](int32_t m, float v) { g_vx.push_back("gain " + arg(m) + " " + arg(v)); };
    vx.Vx_MessageVoice = [](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
        // The six values are joined without separators, which stays unambiguous only while each is
        // a single digit.
        g_vx.push_back("voice " + arg(a) + arg(b) + arg(c) + arg(d) + arg(e) + arg(f));
    };
    vx.Vx_TrainSoundMode = [](int32_t v) { g_vx.push_back("train " + arg(v)); };
    vx.Vx_GetValueA = []() -> int32_t { return 77; };
    vx.Vx_ObjectSoundLevel = [](const void*) { return 0.25f; };
    vx.Vx_MusicPosition = [] { return GameMusicPosition{12, 96}; };
    vx.Vx_TrainSoundLevel = [](float speed, const void*, uint16_t ea, float ed, const void*, uint16_t ca, float cd) {
        g_vx.push_back("level " + arg(speed) + " " + arg(ea) + " " + arg(ed) + " " + arg(ca) + " " + arg(cd));
        return 3.0f;
    };
    install_audio_services(vx);
    // g_vx is shared by the tests of this file, so entries from an earlier one must go before the
    // exact comparison.
    g_vx.clear();
    // The wrapper names differ from their targets: ambient reaches the music variation, byte_d the
    // weather ambience and flag_commands the song 43 layer.
    sound_set_ambient(3);
    sound_set_byte_d(2);
    sound_set_flag_commands(1);
    sound_set_gain_mode(1, 0.5f);
    sound_message_voice(1, 2, 3, 4, 5, 6);
    sound_train_mode(4);
    EXPECT_EQ(sound_value_a(), 77);
    EXPECT_FLOAT_EQ(sound_object_sound_level(nullptr), 0.25f);
    EXPECT_EQ(sound_music_position().fraction, 96);
    // The train's distances and angles change places on the way.
    EXPECT_FLOAT_EQ(sound_train_level(2.0f, nullptr, 300.0f, 0x4000, nullptr, 500.0f, 0x8000), 3.0f);
    // The exact list checks the order of the calls and that none is repeated or added. In the last
    // entry each angle precedes its distance, though the wrapper takes the distance first.
    EXPECT_EQ(g_vx, (std::vector<std::string>{"variation 3", "weather 2", "song43 1", "gain 1 0.5", "voice 123456",
                                              "train 4", "level 2 16384 300 32768 500"}));
}

// The player's sounds through the program's neighbour table: the walk kind becomes the gain mode
// of the steps that follow, a level step is the table effect of its floor byte, the rolling ratio
// is kept, the beat counter is the music status's and, with nothing playing, there is no tempo; the
// net and rod groups set the music's tool words.
TEST_F(SoundWrappers, ThePlayersSoundsReachTheSoundInterface) {
    AudioServices vx = audio_services();
    vx.Vx_SetSeGainMode = [](int32_t m, float v) { g_vx.push_back("gain " + arg(m) + " " + arg(v)); };
    vx.Vx_SeStartWithGainMode = [](uint16_t n, uint16_t a, float d) {
        g_vx.push_back("step " + arg(n) + " " + arg(a) + " " + arg(d));
    };
    vx.Vx_SeStartFromTable = [](int32_t i, uint16_t a, float d) {
        g_vx.push_back("table " + arg(i) + " " + arg(a) + " " + arg(d));
    };
    // The status is filled through the pointer; the beat count of 7 is what the player's table
    // must hand back.
    vx.Vx_MusicStatus = [](GameMusicStatus* s) {
        s->state = 1;
        s->beats = 7;
    };
    install_audio_services(vx);
    g_vx.clear();
    const PlayerNeighbours n = player_neighbours_program_table();
    const Vec3f east{200, 50, 100};
    n.sound_set_walk(1, 0.5f);
    n.sound_step_start(16906, &east);
    n.sound_level_step_start(255, &east);
    // The sound numbers pass unchanged, while the position has become an angle and a distance from
    // the eye.
    EXPECT_EQ(g_vx, (std::vector<std::string>{"gain 1 0.5", "step 16906 16384 100", "table 255 16384 100"}));
    n.sound_set_roll_ratio(0.25f);
    EXPECT_FLOAT_EQ(sound_roll_ratio(), 0.25f);
    EXPECT_EQ(n.sound_music_beat_count(), 7);
    EXPECT_EQ(n.sound_music_tempo(), 0.0f);

    bgm_boot();
    // The first argument picks the group and the second is the word stored, so the two groups hold
    // different values to reveal a mix-up.
    n.bgm_tool_state(2, 1);
    n.bgm_tool_state(1, 3);
    n.bgm_tool_state(5, 1); // no such group
    // Both words are read after the call for group 5, so they also show that it disturbed neither.
    EXPECT_EQ(bgm_tool_word(1), 3);
    EXPECT_EQ(bgm_tool_word(2), 1);
}

} // namespace
