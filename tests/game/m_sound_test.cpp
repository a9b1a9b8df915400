// The sound wrappers: direction and distance from the camera eye, the mute flag, the marked
// point and the music-kind tables.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_sound.h"
#include "game/play.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

class SoundWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        play_.camera_eye = {100, 50, 100};
        play_running = &play_;
        sound_set_mute_flag(0);
        sound_marked_point_clear();
        common_block_clear();
        fakes.log.clear();
    }
    void TearDown() override {
        play_running = nullptr;
        sound_set_mute_flag(0);
        sound_marked_point_clear();
    }
    FakeNeighbours fakes;
    PlayState play_{};
};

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
        float d = -1;
        uint16_t a = 1;
        sound_angle_distance(&d, &a, &row.p);
        EXPECT_EQ(a, row.angle) << row.p.x << "," << row.p.z;
        EXPECT_FLOAT_EQ(d, row.distance) << row.p.x << "," << row.p.z;
    }
    float d = -1;
    sound_angle_distance(&d, nullptr, &rows[0].p);
    EXPECT_FLOAT_EQ(d, 100.0f);
}

TEST_F(SoundWrappers, MuteFlagStopsOnlyLevelSounds) {
    const Vec3f p{200, 50, 100};
    sound_set_mute_flag(1);
    EXPECT_EQ(sound_mute_flag(), 1);
    sound_source_level_start(nullptr, 7, &p);
    sound_source_se_start(9, &p);
    EXPECT_EQ(fakes.log.all(), (std::vector<std::string>{"Vx_SourceSeStart(9,16384,100)"}));
    sound_set_mute_flag(0);
    sound_source_level_start(nullptr, 7, &p);
    EXPECT_TRUE(fakes.log.has("Vx_SourceLevelStart(7,16384,100)"));
    sound_object_sound_move(nullptr, 0x1234, &p);
    EXPECT_TRUE(fakes.log.has("Vx_ObjectSoundMove(52,16384,100)"));
    // The train passes each distance and angle in the interface's order.
    sound_train_level(3.0f, nullptr, 40.0f, 0x100, nullptr, 80.0f, 0x200);
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundLevel(3,256,40,512,80)"));
}

TEST_F(SoundWrappers, MarkedPoint) {
    const Vec3f mark{0, 0, 0};
    const Vec3f at{0, 500, 0}, inside{62.9f, 0, 0}, edge{63, 0, 0};
    EXPECT_EQ(sound_near_marked_point(&at, 23), 0);
    sound_marked_point_set(&mark);
    EXPECT_EQ(sound_near_marked_point(&at, 23), 1); // horizontal distance only
    EXPECT_EQ(sound_near_marked_point(&at, 22), 0);
    EXPECT_EQ(sound_near_marked_point(&inside, 23), 1);
    EXPECT_EQ(sound_near_marked_point(&edge, 23), 0);
    sound_marked_point_clear();
    EXPECT_EQ(sound_near_marked_point(&at, 23), 0);
}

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
        game_clock().season = row.season;
        EXPECT_EQ(sound_music_kind(row.place), row.music) << row.place;
        EXPECT_EQ(sound_music_index(sound_music_kind(row.place)), row.index) << row.place;
    }
    sound_set_output_mode(1);
    EXPECT_EQ(fakes.log.starting("Vx_SetOutputMode").size(), 1u);
}

} // namespace
