// Key sounds of the keyboard window and its reading of the main stick.
#include "game/m_keyboard_sound.h"
#include "menu_window_fixture.h"

namespace orv::game_test {
namespace {

class KeySoundTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        menu.link_keyboard();
    }
    std::vector<std::string> sound_of(uint8_t command, uint8_t character = 0, int16_t variant = -1) {
        menu.keyboard.command = command;
        menu.keyboard.char_code = character;
        menu.keyboard.variant = variant;
        fakes.log.clear();
        mKB_key_sound(&menu.manager);
        std::vector<std::string> out = fakes.log.starting("Vx_SystemSeStart");
        for (const std::string& v : fakes.log.starting("Vx_MessageVoice")) out.push_back(v);
        return out;
    }
};

TEST_F(KeySoundTest, FixedKeysPlayTheirTableSound) {
    const struct {
        uint8_t kind;
        int sound;
    } cases[] = {{0, 0}, {1, 53}, {2, 53}, {3, 53}, {4, 53}, {5, 95}, {6, 4148}, {9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(sound_of(c.kind), std::vector<std::string>{"Vx_SystemSeStart(" + std::to_string(c.sound) + ")"})
            << int(c.kind);
}

TEST_F(KeySoundTest, TypedCharactersSpeak) {
    const auto voice = [](int v) { return "Vx_MessageVoice(" + std::to_string(v) + ",255,255,0,32,1)"; };
    const struct {
        uint8_t character;
        int voice;
    } cases[] = {
        {'A', 93},   {'a', 93},   {'Z', 118}, {'0', 83},  {'9', 92},  // letters and digits by their speech index
        {0x0A, 97},                                                   // an accented E speaks as E
        {' ', 134},  {0xCD, 134}, {'/', 134}, {'?', 134}, {'!', 134}, // the space group and marks speak 134
        {0x7F, 134}, {0x80, 134},                                     // no speech index
    };
    for (const auto& c : cases)
        EXPECT_EQ(sound_of(8, c.character), std::vector<std::string>{voice(c.voice)}) << int(c.character);
}

TEST_F(KeySoundTest, NextFormSpeaksByTheFlagTable) {
    const auto voice = [](int v) { return "Vx_MessageVoice(" + std::to_string(v) + ",255,255,0,32,1)"; };
    // An accented form speaks with its base letter; a space-group form with 129 unchanged.
    EXPECT_EQ(sound_of(7, 0, 0x0A), std::vector<std::string>{voice(97)});
    EXPECT_EQ(sound_of(7, 0, 0xD2), std::vector<std::string>{voice(129)});
    EXPECT_EQ(sound_of(7, 0, 0xFF), std::vector<std::string>{voice(129)});
    // Back to the plain letter, or no next form: sound effect 54.
    EXPECT_EQ(sound_of(7, 0, 'e'), std::vector<std::string>{"Vx_SystemSeStart(54)"});
    EXPECT_EQ(sound_of(7, 0, -1), std::vector<std::string>{"Vx_SystemSeStart(54)"});
}

TEST(KeyFormFlags, RangesOfTheTable) {
    const struct {
        int code;
        int flag;
    } cases[] = {{0x00, 1}, {0x1F, 1}, {0x20, 0}, {0x22, 0}, {0x23, 1}, {0x24, 1}, {0x25, 0}, {0x5A, 0},
                 {0x5B, 1}, {0x5C, 0}, {0x5D, 1}, {0x5E, 1}, {0x5F, 0}, {0x60, 1}, {0x61, 0}, {0x7A, 0},
                 {0x7B, 1}, {0x7E, 1}, {0x7F, 0}, {0x85, 0}, {0x86, 1}, {0x8F, 1}, {0x90, 0}, {0x91, 1},
                 {0xBE, 1}, {0xBF, 0}, {0xC0, 1}, {0xCC, 1}, {0xCD, 0}, {0xCE, 1}, {0xFF, 1}};
    for (const auto& c : cases) EXPECT_EQ(mKB_form_voice_flags[c.code], c.flag) << std::hex << c.code;
}

class StickTest : public MenuWindowTest {
protected:
    std::pair<int, int> read(uint8_t before, int16_t angle, float strength) {
        keyboard_state k{};
        k.stick_dir = before;
        k.stick_dir_changed = 7;
        stick(angle, strength);
        mKB_stick_direction(&k);
        return {k.stick_dir, k.stick_dir_changed};
    }
};

TEST_F(StickTest, SectorsAndDeadBandsFromRest) {
    const struct {
        int angle;
        int dir, changed;
    } cases[] = {
        {0x3000, 2, 1},  {0x4FFF, 2, 1},  {0x1000, 8, 0},  {0x2FFF, 8, 0},  {0x5000, 8, 0},
        {0x6FFF, 8, 0},  {-0x1000, 4, 1}, {0x0FFF, 4, 1},  {0, 4, 1},       {-0x3000, 8, 0},
        {-0x1001, 8, 0}, {-0x3001, 6, 1}, {-0x5000, 6, 1}, {-0x5001, 8, 0}, {-0x7000, 8, 0},
        {-0x7001, 0, 1}, {-0x8000, 0, 1}, {0x7000, 0, 1},  {0x7FFF, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(8, static_cast<int16_t>(c.angle), 1.0f), std::make_pair(c.dir, c.changed))
            << std::hex << c.angle;
}

TEST_F(StickTest, StrengthHeldDirectionsAndRelease) {
    // Exactly 0.2 reads the angle; below it gives none whatever the angle.
    EXPECT_EQ(read(8, 0x4000, 0.2f), std::make_pair(2, 1));
    EXPECT_EQ(read(8, 0x4000, 0.19999f), std::make_pair(8, 0));
    EXPECT_EQ(read(4, 0x4000, 0.1f), std::make_pair(8, 1));
    // A held right through the upper right band stays right, unchanged; up is a change.
    EXPECT_EQ(read(4, 0, 1.0f), std::make_pair(4, 0));
    EXPECT_EQ(read(4, 0x2000, 1.0f), std::make_pair(4, 0));
    EXPECT_EQ(read(4, 0x3000, 1.0f), std::make_pair(2, 1));
    // Release: changed in the first frame only.
    keyboard_state k{};
    k.stick_dir = 4;
    stick(0, 0.0f);
    mKB_stick_direction(&k);
    EXPECT_EQ(k.stick_dir, 8);
    EXPECT_EQ(k.stick_dir_changed, 1);
    mKB_stick_direction(&k);
    EXPECT_EQ(k.stick_dir, 8);
    EXPECT_EQ(k.stick_dir_changed, 0);
}

} // namespace
} // namespace orv::game_test
