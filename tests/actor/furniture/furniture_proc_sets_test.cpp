// The procedure sets of the first half by furniture number: each number's kind and values, the
// numbers without a set, the sets attached to the records when they are installed, the draws of
// the simple sets and the catalogue's furniture profiles.
#include "actor/furniture/furniture_proc_rig.h"

#include "actor/furniture/furniture_proc_kinds.h"
#include "game/m_catalogue_window.h"
#include "game/m_room.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_procs_rig;

// Each test gets a fresh rig, so slots, models and the log never carry over from one test to the
// next. Tests follow one path: register a Model with use(), make a slot, move or draw it, then
// read the slot's fields, the call log or the command lists. A Model has to be registered before
// the slot is made, since the set's constructor may take its skeleton from it.
class FurnitureSetsTest : public ::testing::Test {
protected:
    ProcRig rig;
    // A reference to the shared log, not a copy, so calls.clear() empties the very list the
    // callbacks write to.
    std::vector<std::string>& calls = service_calls();
};

// One row of expectations: all its numbers must give the same procedure set, compared by address,
// and the same value.
struct Wiring {
    std::vector<uint16_t> numbers;
    const FurnitureProcs* procs;
    int16_t value;
};

// The table spells the wiring out by hand rather than deriving it, so a number moved to another
// set or value fails here. The failure message carries the number, as one row can cover hundreds.
TEST_F(FurnitureSetsTest, EveryNumberOfTheFirstHalfHasItsKindAndValues) {
    // Both ends are included. The end must stay below 65535, because a uint16_t counter can never
    // pass that and the loop would not finish.
    auto range = [](uint16_t a, uint16_t b) {
        std::vector<uint16_t> v;
        for (uint16_t n = a; n <= b; n++) v.push_back(n);
        return v;
    };
    // What the value means depends on the kind. For use-animated pieces it is the last number
    // given to the step service, for instruments the sound number, and for static models the count
    // of lists drawn. With the rows of the second half, instruments cover 0 to 15 and chirps 54 to
    // 64 without a gap.
    const Wiring wiring[] = {
        {{1, 2, 30}, &furniture_kind_use_animated, 16},
        {{4, 5, 6, 11, 13, 14, 29, 1216}, &furniture_kind_use_animated, 12},
        {{12, 15, 16, 17, 23, 24, 25, 26, 27, 28, 1218}, &furniture_kind_use_animated, 10},
        {{85, 121, 894, 895, 897, 898, 899, 900, 901, 912, 918, 919, 948}, &furniture_kind_disc_player, 0},
        {{911, 917}, &furniture_kind_disc_animated, 0},
        {{114}, &furniture_kind_instrument, 5},
        {{115}, &furniture_kind_instrument, 6},
        {{125}, &furniture_kind_instrument, 7},
        {{291, 909}, &furniture_kind_instrument, 8},
        {{289}, &furniture_kind_instrument, 9},
        {{290}, &furniture_kind_instrument, 10},
        {{288}, &furniture_kind_instrument, 11},
        {{207}, &furniture_kind_instrument, 12},
        {{83}, &furniture_kind_instrument, 13},
        {{116}, &furniture_kind_instrument, 14},
        {{1139}, &furniture_kind_instrument, 15},
        {{772}, &furniture_kind_chirp, 54},
        {{771}, &furniture_kind_chirp, 57},
        {{767}, &furniture_kind_chirp, 58},
        {{768}, &furniture_kind_chirp, 59},
        {{761}, &furniture_kind_chirp, 60},
        {{124}, &furniture_kind_chirp, 62},
        {{759}, &furniture_kind_chirp, 63},
        {{758}, &furniture_kind_chirp, 64},
        {{1032, 1036, 1042, 1043, 1048, 1243}, &furniture_kind_palette_lamp, 0},
        {{1033, 1034}, &furniture_kind_house_palette_lamp, 0},
        {{95, 341, 907}, &furniture_kind_ticking_clock, 0},
        {{154}, &furniture_kind_record_model, 0},
        {{193}, &furniture_kind_cuckoo_clock, 0},
        {{914, 944, 1212, 941, 942}, &furniture_kind_looped, 0},
        {range(1066, 1080), &furniture_kind_station_clock, 0},
        {{84, 333, 353, 355, 1045}, &furniture_kind_static, 1},
        {{980, 1245}, &furniture_kind_static, 2},
        {range(1246, 1254), &furniture_kind_static, 2},
        {{1028, 1184}, &furniture_kind_static, 3},
        {range(834, 865), &furniture_kind_umbrella, 0},
        {range(874, 892), &furniture_kind_console, 0},
        {range(491, 745), &furniture_kind_mannequin, 0},
        {range(364, 490), &furniture_kind_sound_figure, 0},
        {{1127}, &furniture_kind_toggle_pot, 0},
        {{1181}, &furniture_kind_wheel_cage, 0},
        {{1242}, &furniture_kind_sprinkler, 0},
        {{1264}, &furniture_kind_stew_pot, 0},
        {{196}, &furniture_kind_tumbler, 0},
        {{195}, &furniture_set_drinking_bird, 0},
        {{1263}, &furniture_set_noise_maker, 0},
        {{1236, 1237}, &furniture_set_punching_bag, 0},
        {{1009}, &furniture_set_toy_figure, 0},
        {{1262}, &furniture_set_gong, 0},
        {{198}, &furniture_set_slot_machine, 0},
        {{1256}, &furniture_set_lawnmower, 0},
        {{1018}, &furniture_set_figure_fountain, 0},
        {{1017}, &furniture_set_lion_fountain, 0},
        {{1128}, &furniture_set_fireplace, 0},
        {{1081}, &furniture_set_shrine, 0},
        {{1239, 1240}, &furniture_set_campfire, 0},
        {{78, 134}, &furniture_set_television, 0},
        {{127}, &furniture_set_cake, 0},
        {{1132}, &furniture_set_lidded_box, 0},
        {{1006}, &furniture_set_opening_toy, 0},
        {{1049}, &furniture_set_compass, 0},
        {{1014}, &furniture_set_stone_mask, 0},
        {{1131}, &furniture_set_ice_shaver, 0},
        {{247}, &furniture_set_metronome, 0},
        {{1003}, &furniture_set_piggy_bank, 0},
    };
    for (const Wiring& w : wiring)
        for (uint16_t n : w.numbers) {
            EXPECT_EQ(furniture_procs_of(n), w.procs) << n;
            EXPECT_EQ(furniture_set_values(n).value, w.value) << n;
        }
    // Draws that do not load the matrix themselves, and the one that rests half a frame further.
    for (uint16_t n : {95, 154, 341, 907, 914, 944, 1212}) EXPECT_EQ(furniture_set_values(n).no_matrix, 1) << n;
    // 941 and 942 share the looped kind with 914, yet load their own matrix: the flag belongs to
    // the number, not to the kind.
    for (uint16_t n : {941, 942, 1066}) EXPECT_EQ(furniture_set_values(n).no_matrix, 0) << n;
    for (uint16_t n : {1, 2, 29, 1218}) EXPECT_EQ(furniture_set_values(n).late_stop, 0) << n;
    // Number 30 shares its kind and its value of 16 with 1 and 2, and differs from them only in
    // this flag.
    EXPECT_EQ(furniture_set_values(30).late_stop, 1);
    // Many of these sit right beside a wired number, so a range that is one too long shows up: 363
    // comes just before the sound figures at 364, 833 just before the umbrellas at 834, and 1255
    // lies between 1254 and 1256. 0xFFFF is the largest number the type can hold and must give
    // null too.
    for (uint16_t n : {31,  36,  50,  77,  79,  82,  86,  150,  153,  199,  208,  246,  292,   330,
                       334, 352, 356, 363, 757, 762, 833, 1001, 1046, 1255, 1265, 1266, 0xFFFF})
        EXPECT_EQ(furniture_procs_of(n), nullptr) << n;
}

// Works as the test of the first half does, and also counts its rows' numbers.
TEST_F(FurnitureSetsTest, EveryNumberOfTheSecondHalfHasItsKindAndValues) {
    auto range = [](uint16_t a, uint16_t b) {
        std::vector<uint16_t> v;
        for (uint16_t n = a; n <= b; n++) v.push_back(n);
        return v;
    };
    const Wiring wiring[] = {
        {{0, 3, 989}, &furniture_kind_use_animated, 16},
        {{7, 8, 9, 10}, &furniture_kind_use_animated, 12},
        {{18, 19, 20, 21, 22, 988}, &furniture_kind_use_animated, 10},
        {{54}, &furniture_kind_instrument, 0},
        {{55}, &furniture_kind_instrument, 1},
        {{56}, &furniture_kind_instrument, 2},
        {{192}, &furniture_kind_instrument, 3},
        {{90}, &furniture_kind_instrument, 4},
        {{57, 123, 225, 322, 343}, &furniture_kind_static, 1},
        {{1156}, &furniture_kind_static, 2},
        {{272}, &furniture_kind_static, 4},
        {{927}, &furniture_kind_static, 5},
        {{113}, &furniture_set_empty, 0},
        {{321, 913, 915, 920, 921, 922, 923, 924, 990}, &furniture_kind_looped, 0},
        {{916}, &furniture_kind_ticking_clock, 0},
        {{760}, &furniture_kind_chirp, 61},
        {{769}, &furniture_kind_chirp, 56},
        {{770}, &furniture_kind_chirp, 55},
        {{896}, &furniture_kind_disc_player, 0},
        {{1035, 1057, 1129}, &furniture_kind_palette_lamp, 0},
        {{305}, &furniture_set_use_triggered, 0},
        {{893}, &furniture_set_console_event, 0},
        {{1007}, &furniture_set_link_console, 0},
        {{34, 194, 1052, 1063}, &furniture_set_eased_switch, 0},
        {{112}, &furniture_set_lit_model, 0},
        {{190, 987, 1209}, &furniture_set_screen, 0},
        {{248}, &furniture_set_pendulum_sound, 0},
        {{260}, &furniture_set_frame_sound, 0},
        {{287}, &furniture_set_note_toy, 0},
        {range(746, 753), &furniture_set_design, 0},
        {range(866, 873), &furniture_set_design, 0},
        {{781}, &furniture_set_beacon, 0},
        {{787, 793, 827}, &furniture_set_chirp_sound, 0},
        {{1011}, &furniture_set_music_maker, 0},
        {range(1020, 1027), &furniture_set_pinwheel, 0},
        {{1030}, &furniture_set_roller, 0},
        {range(1103, 1126), &furniture_set_variant, 0},
        {{1134}, &furniture_set_age_scroll, 0},
        {{1169}, &furniture_set_effect_emitter, 0},
        {{1174}, &furniture_set_water_colours, 0},
        {{1177}, &furniture_set_billboard, 0},
        {{1190, 1221, 1222, 1227}, &furniture_set_timed_texture, 0},
        {{1214, 1217, 1219, 1224}, &furniture_set_sound_on_use, 0},
        {{1223}, &furniture_set_exclusive_lamp, 0},
        {{1225}, &furniture_set_use_effect, 0},
    };
    // Counts the numbers as they are checked, so that the total can be compared with the expected
    // one below.
    size_t numbers = 0;
    for (const Wiring& w : wiring)
        for (uint16_t n : w.numbers) {
            numbers++;
            EXPECT_EQ(furniture_procs_of(n), w.procs) << n;
            EXPECT_EQ(furniture_set_values(n).value, w.value) << n;
        }
    // A number dropped from the table would otherwise pass unnoticed. This counts entries, not
    // different numbers, so one listed twice would count twice. When a number is added to a row,
    // the total has to be raised as well.
    EXPECT_EQ(numbers, 126u);
    // Draws without a matrix load of their own, the late rest, the modes set before the skeleton.
    for (uint16_t n : {3, 321, 913, 915, 916, 920, 921, 922, 923, 924, 990})
        EXPECT_EQ(furniture_set_values(n).no_matrix, 1) << n;
    // 0 has the same kind and value as 3, which is in the list above, so only the number tells
    // them apart.
    for (uint16_t n : {0, 7, 18, 988}) EXPECT_EQ(furniture_set_values(n).no_matrix, 0) << n;
    EXPECT_EQ(furniture_set_values(989).late_stop, 1);
    EXPECT_EQ(furniture_set_values(988).late_stop, 0);
    // The flag crosses kinds: 923 and 924 are looped models, 57 and 343 static ones.
    for (uint16_t n : {923, 924, 57, 343}) EXPECT_EQ(furniture_set_values(n).setup_opaque, 1) << n;
    for (uint16_t n : {920, 922, 272, 927}) EXPECT_EQ(furniture_set_values(n).setup_opaque, 0) << n;
    EXPECT_EQ(furniture_set_values(1156).segments, 1);
    // Again mostly direct neighbours, such as 33 and 35 around 34, or 1208 and 1210 around 1209,
    // to catch a set that reaches one number too far.
    for (uint16_t n : {33,   35,   53,   58,   89,   91,   111,  122,  189,  191,  226,  249,  259,  261,  271,
                       273,  286,  304,  306,  320,  342,  754,  780,  782,  786,  788,  826,  828,  925,  926,
                       928,  986,  991,  1008, 1010, 1012, 1019, 1029, 1031, 1102, 1133, 1135, 1155, 1157, 1168,
                       1170, 1173, 1175, 1176, 1178, 1189, 1191, 1208, 1210, 1213, 1215, 1220, 1226, 1228})
        EXPECT_EQ(furniture_procs_of(n), nullptr) << n;
}

TEST_F(FurnitureSetsTest, SecondHalfMembersDrawAndStepAsTheirKinds) {
    Model m(16);
    // 3 draws at the manager's matrix; 0 loads its own; 989 rests half a frame further than 988.
    for (uint16_t n : {0, 3, 988, 989}) rig.use(n, m);
    rig.draw(rig.make(0));
    // The first command tells who loads the matrix: a set that loads its own does so before
    // anything else.
    EXPECT_EQ(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix);
    rig.draw(rig.make(3));
    EXPECT_NE(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix);
    EXPECT_EQ(rig.make(988)->keyframe.frame.current, 1.0f);
    EXPECT_EQ(rig.make(989)->keyframe.frame.current, 1.5f);
    // Emptied here so that the comparison below sees only the two moves. The log is not emptied
    // again until the instruments, and the check after 113 depends on that.
    calls.clear();
    // Slots 2 and 3 are 988 and 989, made third and fourth after 0 and 3.
    rig.move(rig.slots[2].get());
    rig.move(rig.slots[3].get());
    EXPECT_EQ(calls, (std::vector<std::string>{"step 988 1 10", "step 989 1 16"}));
    // Five lists for 927, four for 272; 57 sets the opaque mode first.
    Model five;
    // A Model fills only four lists. The fifth borrows an extra part, whose address differs from
    // those of the other lists and can be counted by itself.
    five.data.lists[4] = five.extra[0];
    for (uint16_t n : {927, 272, 57}) rig.use(n, five);
    rig.draw(rig.make(927));
    for (int i = 0; i < 4; i++) EXPECT_EQ(ProcRig::calls_of(kListOpaque, five.lists[i]), 1) << i;
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, five.extra[0]), 1);
    rig.draw(rig.make(272));
    // The fifth list is present in the model but not called: the number's value of 4 sets the
    // count, not how many lists the model has.
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, five.extra[0]), 0);
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, five.lists[3]), 1);
    rig.draw(rig.make(57));
    EXPECT_NE(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix); // the mode commands come first
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, five.lists[0]), 1);
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, five.lists[1]), 0);
    // 113 does nothing in any of its four entries.
    FurnitureSlot* plain = rig.make(113);
    rig.move(plain);
    rig.draw(plain);
    EXPECT_TRUE(ProcRig::commands(kListOpaque).empty());
    // The two entries are the steps of 988 and 989 from above, so neither the draws since then nor
    // 113 called a recorded service.
    EXPECT_TRUE(calls.size() == 2u);
    // 923 sets up both draw modes before its skeleton; 920 draws the skeleton alone. Neither
    // loads a matrix of its own.
    for (uint16_t n : {920, 923}) rig.use(n, m);
    rig.draw(rig.make(920));
    // The sizes for 920 are kept as a baseline. Both numbers draw the same model, so any surplus
    // for 923 comes from its mode commands.
    const size_t plain_opaque = ProcRig::commands(kListOpaque).size();
    const size_t plain_translucent = ProcRig::commands(kListTranslucent).size();
    rig.draw(rig.make(923));
    EXPECT_GT(ProcRig::commands(kListOpaque).size(), plain_opaque);
    EXPECT_GT(ProcRig::commands(kListTranslucent).size(), plain_translucent);
    EXPECT_NE(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix);
    // Instruments and the disc player hand their numbers to the manager.
    calls.clear();
    // 54 has the value 0 and 90 the value 4, and these arrive as the sound numbers. The disc
    // player goes through the second step service instead, with zeros.
    for (uint16_t n : {54, 90, 896}) rig.move(rig.make(n));
    EXPECT_EQ(calls, (std::vector<std::string>{"play_sound 54 0", "play_sound 90 4", "step_b 896 0 0"}));
}

// The two consoles differ in the event they send and in their bank constructor, while the model
// and its draw are the same.
TEST_F(FurnitureSetsTest, ConsoleModelsSendTheirEventsAndDrawTheSameModel) {
    Model console;
    rig.use(893, console);
    rig.use(1007, console);
    calls.clear();
    FurnitureSlot* eight_bit = rig.make(893);
    FurnitureSlot* link = rig.make(1007);
    rig.move(eight_bit);
    rig.move(link);
    // The log was emptied before the slots were made, so this also shows that making them calls no
    // recorded service. The unnamed integer of the event is not part of the entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"event 893 0 -1", "event 1007 20 20"}));
    for (FurnitureSlot* s : {eight_bit, link}) {
        rig.draw(s);
        EXPECT_EQ(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 8), console.textures[0]);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 9), console.palettes[0]);
        for (int i = 0; i < 3; i++) EXPECT_EQ(ProcRig::calls_of(kListOpaque, console.lists[i]), 1);
    }
    EXPECT_EQ(furniture_procs_of(893)->bank_ct, nullptr);
    ASSERT_NE(furniture_procs_of(1007)->bank_ct, nullptr);
    // Filled with values other than zero, so that clearing the last byte would show.
    uint8_t bank[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    furniture_procs_of(1007)->bank_ct(0x1000 + 4 * 1007, bank, nullptr, 0);
    EXPECT_EQ(bank[7], 8); // present and empty
}

// Follows one whole run: at rest, started by a use, deaf to further uses until the end, then at
// rest again with its sound played once.
TEST_F(FurnitureSetsTest, UseTriggeredToyRunsOncePerUseWithItsSound) {
    Model toy(10);
    rig.use(305, toy);
    FurnitureSlot* s = rig.make(305);
    EXPECT_EQ(s->keyframe.frame.speed, 0.0f);
    // A move without a use must leave the toy in mode 0, so the start below is owed to the use
    // alone.
    rig.move(s);
    EXPECT_EQ(s->proc_mode, 0);
    // The use is heard within this one move, which starts the sound, the mode and the speed
    // together.
    rig.use_slot(s);
    EXPECT_EQ(rig.sounds(324), 1);
    EXPECT_EQ(s->proc_mode, 1);
    EXPECT_EQ(s->keyframe.frame.speed, 0.5f);
    int frames = 0;
    // The limit of 100 keeps a toy that never stops from hanging the test. Ten frames at 0.5 a
    // move are over in about 20 moves, well inside it.
    for (; frames < 100 && s->proc_mode == 1; frames++) {
        s->listening = 1; // uses during the run are not heard
        rig.move(s);
    }
    EXPECT_EQ(s->proc_mode, 0);
    // Still one, although every move of the run had the listening flag set.
    EXPECT_EQ(rig.sounds(324), 1);
    EXPECT_EQ(s->keyframe.frame.speed, 0.5f); // the end leaves the speed
    // A slot in state 12 starts its run on a use like the other, but without the sound, so the
    // count stays at one.
    FurnitureSlot* appearing = rig.make(305, 0, 12);
    rig.use_slot(appearing);
    EXPECT_EQ(appearing->proc_mode, 1);
    EXPECT_EQ(rig.sounds(324), 1);
}

// The resting frame and the step range come from separate values: the first from the late-stop
// flag, the second from the number's value.
TEST_F(FurnitureSetsTest, StorageRestsOnFrameOneAndOpensOverItsFrames) {
    Model chest(16);
    struct Case {
        uint16_t number;
        float rest;
        const char* step;
    };
    // 30 is the odd one: it rests at 1.5, yet its step is given the same 1 and 16 as that of
    // number 1.
    const Case cases[] = {{1, 1.0f, "step 1 1 16"},
                          {4, 1.0f, "step 4 1 12"},
                          {12, 1.0f, "step 12 1 10"},
                          {30, 1.5f, "step 30 1 16"},
                          {1216, 1.0f, "step 1216 1 12"}};
    for (const Case& c : cases) {
        rig.use(c.number, chest);
        FurnitureSlot* s = rig.make(c.number);
        EXPECT_EQ(s->keyframe.frame.current, c.rest) << c.number;
        // The speed of zero means the set does not run the animation by itself; opening is left to
        // the step service, which is only recorded here.
        EXPECT_EQ(s->keyframe.frame.speed, 0.0f) << c.number;
        // Emptied in each round, so that the single entry checked below belongs to this number.
        calls.clear();
        rig.move(s);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.step);
    }
}

TEST_F(FurnitureSetsTest, AnimatedDiscPlayersAndTheRobotClock) {
    uint8_t screens[4][32] = {};
    // Entries 0 to 3 and 4 to 7 share the same four addresses, so the checks depend on the
    // position within a group of four and not on which group a number uses.
    for (int i = 0; i < 4; i++) rig.shared.small_textures[4 + i] = rig.shared.small_textures[i] = screens[i];
    Model player(20);
    rig.use(917, player);
    rig.use(911, player);
    rig.use(914, player);
    FurnitureSlot* quiet = rig.make(917, 0);
    // The resting frame is read rather than assumed, and the checks below are relative to it.
    const float rest = quiet->keyframe.frame.current;
    rig.move(quiet);
    EXPECT_EQ(quiet->keyframe.frame.current, rest); // plays only while on
    quiet->switch_on = 1;
    rig.move(quiet);
    EXPECT_EQ(quiet->keyframe.frame.current, rest + 0.5f);
    // The service is called on both moves, off as well as on; the switch decides only whether the
    // animation advances.
    EXPECT_EQ(calls, (std::vector<std::string>{"step_b 917 0 0", "step_b 917 0 0"}));

    FurnitureSlot* stereo = rig.make(911, 0);
    // The timer counts while the piece is off. That is why the draw after switching on shows
    // screen 2 without another move, as 6 leaves 2 when divided by 4.
    for (int f = 0; f < 6; f++) rig.move(stereo); // timer 6 of period 4: 2
    rig.draw(stereo);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), player.textures[0]); // off: its fixed screen
    stereo->switch_on = 1;
    rig.draw(stereo);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), screens[2]);

    FurnitureSlot* robot = rig.make(914);
    // Seven moves leave 3 when divided by 4, hence screen 3. This slot was made with its switch
    // off, so its screen does not wait for the switch.
    for (int f = 0; f < 7; f++) rig.move(robot);
    rig.draw(robot);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), screens[3]);
    EXPECT_NE(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix); // no matrix of its own
}

TEST_F(FurnitureSetsTest, SimpleModelsDrawTheirListsAndTextures) {
    Model m;
    // A null segment means that the draw must not set it at all, not merely that its address does
    // not matter.
    struct Case {
        uint16_t number;
        int lists;
        const void* segment8;
        const void* segment9;
    };
    // The count of lists does not settle the segments: 1028 and 1184 both draw three lists, but
    // only 1184 sets textures. 1245 and 1250 put a palette, not a texture, in segment 8.
    const Case cases[] = {
        {84, 1, nullptr, nullptr},
        {980, 2, nullptr, nullptr},
        {1028, 3, nullptr, nullptr},
        {1045, 1, nullptr, nullptr},
        {1184, 3, m.textures[0], m.textures[1]},
        {1245, 2, m.palettes[0], nullptr},
        {1250, 2, m.palettes[0], nullptr},
    };
    for (const Case& c : cases) {
        rig.use(c.number, m);
        rig.draw(rig.make(c.number));
        const std::vector<GfxCommand> opaque = ProcRig::commands(kListOpaque);
        ASSERT_FALSE(opaque.empty());
        // All four lists are checked each time, so drawing one too many fails just as drawing one
        // too few does.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(ProcRig::calls_of(kListOpaque, m.lists[i]), i < c.lists ? 1 : 0) << c.number;
        EXPECT_EQ(ProcRig::segment(kListOpaque, 8), c.segment8) << c.number;
        EXPECT_EQ(ProcRig::segment(kListOpaque, 9), c.segment9) << c.number;
        EXPECT_TRUE(ProcRig::commands(kListTranslucent).empty());
    }
    rig.use(850, m);
    rig.draw(rig.make(850));
    const std::vector<GfxCommand> opaque = ProcRig::commands(kListOpaque);
    // The one command is the call of the first list; the second list goes to the translucent side,
    // unlike in the cases above.
    ASSERT_EQ(opaque.size(), 1u); // no matrix of its own
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, m.lists[0]), 1);
    EXPECT_EQ(ProcRig::calls_of(kListTranslucent, m.lists[1]), 1);
}

// Covers the four outcomes of an installation: a set added by number, no set for the number, a
// record that keeps its own, and no record at all.
TEST_F(FurnitureSetsTest, InstalledRecordsGetTheSetOfTheirNumber) {
    // Empty on purpose, as only its address matters: it must come back untouched for 193, whose
    // number would otherwise give the cuckoo clock.
    const FurnitureProcs own = {};
    FurnitureRecord plain{};
    plain.size_kind = 4;
    FurnitureRecord with_own = plain;
    with_own.procs = &own;
    std::vector<const FurnitureRecord*> records(kFurnitureNumbers);
    // The same record serves three numbers, yet each must answer with its own procedures, so the
    // sets cannot be written into the shared record.
    records[1212] = &plain;
    records[78] = &plain;
    records[31] = &plain;
    records[193] = &with_own;
    furniture_install_records(records.data(), nullptr);
    EXPECT_EQ(furniture_record(1212)->procs, &furniture_kind_looped);
    EXPECT_EQ(furniture_record(78)->procs, &furniture_set_television);
    EXPECT_EQ(furniture_record(31)->procs, nullptr);
    EXPECT_EQ(furniture_record(193)->procs, &own);
    // Adding the set must leave the other fields of the record as they were given.
    EXPECT_EQ(furniture_record(1212)->size_kind, 4);
    EXPECT_EQ(furniture_record(95), furniture_default_record()); // no record: the default, no set
    EXPECT_EQ(furniture_default_record()->procs, nullptr);
    // Null takes the records out, and every number falls back to the default. It also drops the
    // pointers to this test's local records before they go out of scope.
    furniture_install_records(nullptr, nullptr);
    EXPECT_EQ(furniture_record(1212), furniture_default_record());
}

// A profile is put together from two sources: facing, skeleton and animation from the installed
// model, the texture animation's length from the installed record.
TEST_F(FurnitureSetsTest, CatalogueProfilesFaceTheirSideAndRunTheirTextureAnimation) {
    Model m;
    m.data.facing = 1;
    rig.use(1212, m);
    // The frames are null because only their count of 3 is checked here.
    const void* frames[3] = {};
    const FurnitureTextureAnim anim{frames, 3};
    FurnitureRecord record{};
    record.anim = &anim;
    std::vector<const FurnitureRecord*> records(kFurnitureNumbers);
    records[1212] = &record;
    furniture_install_records(records.data(), nullptr);
    const catalogue_furniture_profile* p = furniture_catalogue_profile(1212);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->facing, 1);
    EXPECT_EQ(p->texanim_length, 3);
    EXPECT_EQ(p->setup, nullptr);
    // The catalogue plays the model's own skeleton and animation.
    ASSERT_NE(m.data.skeleton, nullptr);
    EXPECT_EQ(p->skeleton, m.data.skeleton);
    EXPECT_EQ(p->animation, m.data.animation);
    // 31 has no model, record or set, but it is a valid number, so it gets a profile of zeros and
    // nulls rather than no profile.
    const catalogue_furniture_profile* plain = furniture_catalogue_profile(31);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->facing, 0);
    EXPECT_EQ(plain->texanim_length, 0);
    EXPECT_EQ(plain->skeleton, nullptr);
    // Only numbers outside 0 to kFurnitureNumbers - 1 give null, and both edges are tried.
    EXPECT_EQ(furniture_catalogue_profile(-1), nullptr);
    EXPECT_EQ(furniture_catalogue_profile(kFurnitureNumbers), nullptr);
    // Installed, the catalogue stands the model on the side it faces: direction 1 is x +20.
    furniture_procs_install();
    // Starts at zero, so x becoming 20 comes from the preparation, while z must stay where it was.
    catalogue_model model{};
    catalogue_prepare_furniture(&model, ftr_index_to_item(1212, 0));
    EXPECT_FLOAT_EQ(model.x, 20.0f);
    EXPECT_FLOAT_EQ(model.z, 0.0f);
    // The lookup is global and would outlast this test, so it is removed here together with the
    // records, which point at locals.
    catalogue_set_profile_lookup(nullptr);
    furniture_install_records(nullptr, nullptr);
}

} // namespace
