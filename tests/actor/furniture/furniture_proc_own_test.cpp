// The second part of the sets with logic of their own: the roller, the eased lamps, fans and
// spinner, pinwheels, the note toy, frame sounds, the beacon's pulse, the music maker's notes, the
// lamp of which only one is lit, effects on use, screens and signs, the house owner's designs,
// the variant families, the water colours and the draws without their scroll list.
#include "actor/furniture/furniture_proc_rig.h"

#include <algorithm>
#include <cmath>

#include "actor/furniture/furniture_proc_kinds.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/svc_menus.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_procs_rig;

// Stands for the side at which the player touches the furniture, with -1 for no contact record.
// The hook below captures nothing and reads it at call time. The value carries over between tests,
// so a test sets it before the moves that depend on it.
int32_t g_side = -1;
const FurnitureProcHooks kSideHooks = {nullptr, [](FurnitureManager*) { return g_side; }, nullptr};

class FurnitureOwnTest : public ::testing::Test {
protected:
    ProcRig rig;
    std::vector<std::string>& calls = service_calls();
    void SetUp() override { furniture_procs_set_hooks(&kSideHooks); }
    void TearDown() override { furniture_procs_set_hooks(nullptr); }
    std::vector<std::string> effects() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("effect", 0) == 0) out.push_back(c);
        return out;
    }
    // Numbers of the sounds started, in order and with repeats. std::stoi stops at the first
    // character that is not a digit, so whatever follows the number in the log line is ignored.
    std::vector<int> started_sounds() const {
        std::vector<int> out;
        for (const std::string& line : rig.fakes.log.starting("Vx_SourceSeStart("))
            out.push_back(std::stoi(line.substr(std::strlen("Vx_SourceSeStart("))));
        return out;
    }
};

TEST_F(FurnitureOwnTest, RollerTurnsWithTheDistanceMovedAtItsSidesOnly) {
    Model roller(20);
    rig.use(1030, roller);
    struct Case {
        uint16_t state;
        int32_t side;
        float moved;
        float speed, start, end;
    };
    // Going from side 3 to side 1, or from pushing to pulling, reverses the turn, and doing both
    // restores it. Forward runs from 1 to 20 and backward from 20 to 1. A held roller that has not
    // moved still turns at 0.05, while sides 0 and 2 and a missing contact give no turn at all.
    const Case cases[] = {
        {2, 3, 1.55f, 0.55f, 1.0f, 20.0f}, // pushed at side 3: forward
        {2, 1, 1.55f, 0.55f, 20.0f, 1.0f}, // pushed at side 1: backward
        {4, 3, 0.0f, 0.05f, 1.0f, 20.0f},  // standing still while held at a side
        {6, 1, 1.55f, 0.55f, 1.0f, 20.0f}, // pulled at side 1: forward
        {7, 3, 0.0f, 0.05f, 20.0f, 1.0f},  // pulled at side 3: backward
        {2, 0, 1.55f, 0.0f, 0.0f, 0.0f},   // at the back: slides
        {5, 2, 1.55f, 0.0f, 0.0f, 0.0f},   // at the front: slides
        {0, 3, 1.55f, 0.0f, 0.0f, 0.0f},   // neither pushed nor pulled
        {2, -1, 1.55f, 0.0f, 0.0f, 0.0f},  // no contact record
    };
    for (const Case& c : cases) {
        FurnitureSlot* s = rig.make(1030, 0, c.state);
        EXPECT_EQ(s->keyframe.frame.speed, 0.0f);
        g_side = c.side;
        // The distance is taken from the last position, so that is set back along x by the wanted
        // amount before the single move.
        s->last_position = {s->position.x - c.moved, s->position.y, s->position.z};
        rig.move(s);
        EXPECT_NEAR(s->keyframe.frame.speed, c.speed, 1e-5f) << c.state << " " << c.side;
        // The cases without a turn hold zeros for start and end only to fill the table; those are
        // no expectation.
        if (c.speed == 0.0f) continue;
        EXPECT_EQ(s->keyframe.frame.start, c.start) << c.state << " " << c.side;
        EXPECT_EQ(s->keyframe.frame.end, c.end) << c.state << " " << c.side;
    }
    // Without a manager the roller stands still.
    service_table_pointers().furniture_service = nullptr;
    // State 2 with side 3 would roll if the manager were there, as the first case shows, so the
    // zero speed comes from its absence alone.
    FurnitureSlot* alone = rig.make(1030, 0, 2);
    g_side = 3;
    rig.move(alone);
    EXPECT_EQ(alone->keyframe.frame.speed, 0.0f);
}

TEST_F(FurnitureOwnTest, EasedSwitchesFollowTheirSwitchWithTheirOwnFractions) {
    Model model;
    // The square root makes two steps equal one step of the plain factor: sqrt(0.95) applied twice
    // leaves 0.95 of the remaining distance. One step closes about 0.0253 of it for up and 0.0513
    // for down_194.
    const float up = 1.0f - std::sqrt(0.95f), down_194 = 1.0f - std::sqrt(0.9f);
    struct Case {
        uint16_t number;
        uint8_t made_on, now_on;
        float made_value, after_one; // proc_value after ct and after one move
        int level;                   // the continuous sound while on (0 none)
    };
    // 194 and 34 ease between 0 and 0.5, so the first step up gives about 0.0127. 194 comes down
    // faster than it goes up, to about 0.4743 after one move, while 34 uses the same fraction both
    // ways. 1052 runs between 0 and 1 and covers 0.3 of the way per move. 1063 starts at its
    // target and has to stay there.
    const Case cases[] = {
        {194, 0, 1, 0.0f, 0.5f * up, 3}, {194, 1, 0, 0.5f, 0.5f - 0.5f * down_194, 0},
        {34, 0, 1, 0.0f, 0.5f * up, 1},  {34, 1, 0, 0.5f, 0.5f - 0.5f * up, 0},
        {1052, 0, 1, 0.0f, 0.3f, 0},     {1052, 1, 0, 1.0f, 0.7f, 0},
        {1063, 1, 1, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        rig.use(c.number, model);
        rig.fakes.log.clear();
        FurnitureSlot* s = rig.make(c.number, c.made_on);
        EXPECT_EQ(s->proc_value, c.made_value) << c.number;
        // Setting the switch and listening by hand is what a use amounts to: the new position is
        // already in the slot when the move hears of it.
        s->switch_on = c.now_on;
        s->listening = 1;
        rig.move(s);
        EXPECT_NEAR(s->proc_value, c.after_one, 1e-6f) << c.number;
        // The two factors cancel, so for all four numbers the animation speed equals the eased
        // value.
        const float speed = c.number == 194 || c.number == 34 ? c.after_one : c.after_one * 0.5f * 2.0f;
        EXPECT_NEAR(s->keyframe.frame.speed, speed, 1e-6f) << c.number;
        if (c.level != 0) EXPECT_EQ(rig.levels(c.level), 1) << c.number;
        // Only 194 and 34 are checked for the switch sound, 22 on and 23 off.
        if (c.number == 194 || c.number == 34) EXPECT_EQ(rig.sounds(c.now_on ? 22 : 23), 1) << c.number;
    }
}

TEST_F(FurnitureOwnTest, FanBladeTextureFollowsItsSpeedAndStopsAtRest) {
    Model fan;
    rig.use(34, fan);
    struct Case {
        float speed;
        int steps;      // frame steps run
        int16_t blades; // anim_frame after them
    };
    // Frames per texture step: 0.5 -> 1, 0.4 (row 1) -> 1, 0.25 (row 4) -> 2, 0.05 (row 8) -> 3,
    // 0 (row 9) -> never.
    const Case cases[] = {{0.5f, 4, 4}, {0.4f, 7, 1}, {0.25f, 6, 3}, {0.05f, 6, 2}, {0.0f, 10, 0}};
    // The blade counter runs over six values, so 7 steps at one frame each end on 1. At 0.25 each
    // value lasts two frames and 6 steps give 3; at 0.05 it lasts three and 6 steps give 2.
    for (const Case& c : cases) {
        FurnitureSlot* s = rig.make(34, 1);
        s->proc_value = c.speed;
        s->switch_on = 0; // easing toward rest moves the speed less than a row
        for (int f = 0; f < c.steps; f++) {
            // Each move eases the speed toward 0. Putting it back afterwards keeps a slow drift
            // from carrying the case into the next row of the table.
            const float keep = s->proc_value;
            rig.move(s);
            s->proc_value = keep; // hold the speed where the case puts it
        }
        EXPECT_EQ(s->anim_frame, c.blades) << c.speed;
    }
    FurnitureSlot* s = rig.make(34, 1);
    s->anim_frame = 5;
    rig.draw(s);
    // Six counter values share three textures, two values to each.
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), fan.textures[2]); // entry 5 / 2
}

TEST_F(FurnitureOwnTest, SpinnerTurnsOnceIn36000FramesFromTheClockTime) {
    ProcRig::set_time(10, 30, 0);
    FurnitureSlot* s = rig.make(1063, 1);
    EXPECT_FLOAT_EQ(s->proc_phase_timer, 3.0f); // 1800 seconds / 600
    // On the full hour the start is 0, which makes the turn below easy to count. The slot is made
    // switched off and still turns.
    ProcRig::set_time(3, 0, 0);
    s = rig.make(1063, 0);
    EXPECT_EQ(s->proc_phase_timer, 0.0f);
    // A turn is 65536 units in 36000 frames, about 1.82 per frame, so 35990 frames give roughly
    // 65518. The next 20 pass the end and leave about 18. Bounds are used instead of exact values
    // because the float sum gathers rounding errors.
    for (int f = 0; f < 35990; f++) rig.move(s);
    EXPECT_GT(s->proc_phase_timer, 65500.0f);
    for (int f = 0; f < 20; f++) rig.move(s);
    EXPECT_LT(s->proc_phase_timer, 40.0f); // a whole turn, and on from 0
    EXPECT_EQ(furniture_procs_of(1063)->dt, nullptr);
}

TEST_F(FurnitureOwnTest, PinwheelSpinsUpOnUseAndRunsDown) {
    Model wheels[8];
    // Eight numbers with a model each: the skeleton check shows that 1023 takes the fourth and not
    // one shared by the family.
    for (int i = 0; i < 8; i++) rig.use(static_cast<uint16_t>(1020 + i), wheels[i]);
    FurnitureSlot* s = rig.make(1023);
    EXPECT_EQ(s->keyframe.skeleton, &wheels[3].skeleton);
    EXPECT_EQ(s->proc_value, 0.0f);
    // Half a unit in 50 frames is 0.01 per frame. The last step has to land on the target exactly,
    // hence the strict bound one frame earlier and the equality after it.
    for (int f = 0; f < 49; f++) rig.move(s);
    EXPECT_LT(s->proc_value, 0.5f);
    rig.move(s);
    EXPECT_EQ(s->proc_value, 0.5f); // from rest in 50 frames
    EXPECT_EQ(s->keyframe.frame.speed, 0.5f);
    rig.use_slot(s);
    for (int f = 0; f < 9; f++) rig.move(s);
    rig.use_slot(s); // a second use on the way up keeps the target
    // The first use, 9 moves, the second use and these 63 make 74 frames, since use_slot moves
    // too. The 75th completes the climb of 0.75 from 0.5 to 1.25. Had the second use restarted or
    // raised the target, the top would come at another frame or value.
    for (int f = 0; f < 63; f++) rig.move(s);
    EXPECT_LT(s->proc_value, 1.25f);
    rig.move(s);
    EXPECT_EQ(s->proc_value, 1.25f); // 75 frames up
    for (int f = 0; f < 74; f++) rig.move(s);
    EXPECT_GT(s->proc_value, 0.5f);
    rig.move(s);
    EXPECT_EQ(s->proc_value, 0.5f); // 75 frames down
    // After running down, the wheel idles at 0.5 and does not fall back to rest.
    for (int f = 0; f < 10; f++) rig.move(s);
    EXPECT_EQ(s->proc_value, 0.5f);
}

TEST_F(FurnitureOwnTest, NoteToyPlaysItsNineNotesInOrderOncePerUse) {
    Model toy(140);
    rig.use(287, toy);
    FurnitureSlot* s = rig.make(287);
    for (int f = 0; f < 5; f++) rig.move(s);
    EXPECT_TRUE(started_sounds().empty());
    rig.use_slot(s);
    EXPECT_EQ(s->proc_mode, 1);
    int frames = 0;
    // The limit of 400 only keeps a toy that never finishes from hanging the test. At half a frame
    // per move the 140 frames need about 280 moves.
    for (; frames < 400 && s->proc_mode == 1; frames++) {
        if (frames == 100) s->listening = 1; // a use during the run is ignored
        rig.move(s);
    }
    EXPECT_EQ(s->proc_mode, 0);
    const std::vector<int> notes = {1061, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034};
    std::vector<int> expected;
    for (int n : notes) expected.insert(expected.end(), {n, n}); // each note's frame lasts two game frames
    EXPECT_EQ(started_sounds(), expected);
    rig.fakes.log.clear();
    rig.use_slot(s); // accepted again after the last frame
    EXPECT_EQ(s->proc_mode, 1);
    // 30 moves reach the first note but not the second, so the run has started again from the
    // beginning.
    for (int f = 0; f < 30; f++) rig.move(s);
    EXPECT_EQ(started_sounds(), (std::vector<int>{1061, 1061}));
}

TEST_F(FurnitureOwnTest, FrameSoundsAtTheirAnimationFrames) {
    // The starting frame varies from one slot to the next, so twenty are made. A whole start
    // matters because half-frame steps then keep landing on whole frames such as 20, where the
    // sound belongs.
    for (int i = 0; i < 20; i++) {
        const float start = rig.make(248)->keyframe.frame.current;
        EXPECT_EQ(start, std::floor(start));
        EXPECT_GE(start, 1.0f);
        EXPECT_LE(start, 119.0f);
    }
    struct Case {
        uint16_t number;
        float frame;
        uint16_t state;
        int sound; // 0: none
    };
    // 260 sounds at frames 8 and 24 but not midway at 16. States 12 and 13 silence frames that
    // would otherwise sound.
    const Case cases[] = {{248, 20.0f, 0, 24},    {248, 19.0f, 0, 0}, {248, 20.0f, 13, 0}, {260, 8.0f, 0, 33068},
                          {260, 24.0f, 0, 33068}, {260, 16.0f, 0, 0}, {260, 24.0f, 12, 0}};
    for (const Case& c : cases) {
        FurnitureSlot* s = rig.make(c.number, 0, c.state);
        // The whole frame control is overwritten to place the animation on the wanted frame just
        // before the move.
        s->keyframe.frame = {1.0f, 40.0f, 40.0f, 0.5f, c.frame, c.frame - 0.5f, 1};
        rig.fakes.log.clear();
        rig.move(s);
        EXPECT_EQ(started_sounds(), c.sound ? std::vector<int>{c.sound} : std::vector<int>{})
            << c.number << " " << c.frame;
    }
    EXPECT_EQ(furniture_procs_of(248)->draw, nullptr);
    const FurnitureProcs* p260 = furniture_procs_of(260);
    EXPECT_TRUE(p260->ct != nullptr && p260->draw != nullptr && p260->dt != nullptr);
}

TEST_F(FurnitureOwnTest, ChirpSoundsAskForTheirChirpOutsideAppearing) {
    const struct {
        uint16_t number;
        int chirp;
    } cases[] = {{787, 66}, {793, 67}, {827, 65}};
    for (const auto& c : cases) {
        rig.fakes.log.clear();
        rig.move(rig.make(c.number));
        // State 14 counts as appearing, so of the two moves only the first may ask, and the count
        // stays at one.
        rig.move(rig.make(c.number, 0, 14));
        EXPECT_EQ(rig.fakes.log.count("Vx_SourceTrackedStart(" + std::to_string(c.chirp) + ")"), 1) << c.number;
    }
}

TEST_F(FurnitureOwnTest, BeaconGlowFadesInAndOutEvery68Frames) {
    Model beacon;
    rig.use(781, beacon);
    FurnitureSlot* s = rig.make(781);
    struct Case {
        int16_t mode;
        uint32_t alpha;
    };
    // The glow mirrors about the middle of its 68 frames: mode m and 67 - m have the same alpha,
    // as with 16 and 51 at 50. It holds 255 at both ends and 0 from 20 to 47. 68 and 72 repeat 0
    // and 4. Negative modes count by their size, so -4 matches 4; wrapping it up to 64 would give
    // 255 instead of 240.
    const Case cases[] = {{0, 255},  {3, 255},  {4, 240},  {15, 75},  {16, 50},  {19, 5},
                          {20, 0},   {47, 0},   {48, 5},   {51, 50},  {52, 75},  {63, 240},
                          {64, 255}, {67, 255}, {68, 255}, {72, 240}, {-4, 240}, {-20, 0}};
    for (const Case& c : cases) {
        s->proc_mode = c.mode;
        rig.draw(s);
        const auto* list = static_cast<const GfxCommand*>(ProcRig::segment(kListOpaque, 8));
        ASSERT_NE(list, nullptr);
        // One colour list serves both passes, so the opaque and translucent parts cannot differ in
        // brightness.
        EXPECT_EQ(ProcRig::segment(kListTranslucent, 8), list);
        EXPECT_EQ(list[1].w0, kGfxPrimColour | 255u);
        EXPECT_EQ(list[1].w1, 0xFFB40000u | c.alpha) << c.mode;
        EXPECT_EQ(list[2].w1, 0x00FF00FFu);
    }
    // This overflow is how the negative modes in the table above come about.
    s->proc_mode = 0x7FFF;
    rig.move(s);
    EXPECT_EQ(s->proc_mode, -0x8000); // wraps as a 16-bit counter
    EXPECT_EQ(s->keyframe.frame.speed, 0.5f);
}

TEST_F(FurnitureOwnTest, MusicMakerSendsItsFirstNoteAfter37StepsWhileOn) {
    FurnitureSlot* s = rig.make(1011, 1);
    s->angle = 0x3000;
    // The first note needs one step more than the later ones: 37, then 36 each. The checks just
    // before and just after pin the exact step.
    for (int f = 0; f < 36; f++) rig.move(s);
    EXPECT_TRUE(effects().empty());
    rig.move(s);
    EXPECT_EQ(effects(), (std::vector<std::string>{"effect 32 100.0,-3.0,60.0 1 8192 8140 1 0"}));
    // The next ones every 36 steps.
    for (int f = 0; f < 35; f++) rig.move(s);
    EXPECT_EQ(effects().size(), 1u);
    rig.move(s);
    EXPECT_EQ(effects().size(), 2u);
    s->switch_on = 0;
    // 80 steps are more than two full intervals, so a maker that kept counting while off would
    // have sent another note.
    for (int f = 0; f < 80; f++) rig.move(s);
    EXPECT_EQ(effects().size(), 2u);
}

TEST_F(FurnitureOwnTest, OnlyOneExclusiveLampIsLitInARoom) {
    Model lamp;
    rig.use(1223, lamp);
    // The lamp looks for its rivals through the global slot table, so that is pointed at this
    // local array. The old pointers must be put back before the test ends, or the globals would
    // name dead stack memory.
    FurnitureSlot room[3] = {};
    uint8_t live[3] = {1, 1, 1};
    FurnitureSlot* saved_slots = furniture_slots;
    uint8_t* saved_live = furniture_slot_live;
    const int32_t saved_count = furniture_slot_count;
    furniture_slots = room;
    furniture_slot_live = live;
    furniture_slot_count = 3;
    // Switching a lamp on sets a glow request on the player, so one has to be at the head of the
    // player list. The old head goes back before this object is destroyed.
    auto player = std::make_unique<PlayerActor>();
    ActorList& players = rig.shell.play()->actors.lists[kPartPlayer];
    Actor* const saved_head = players.head;
    players.head = &player->actor;
    // The third slot is a different kind that is also switched on. It shows that only lamps of the
    // same number are put out.
    const uint16_t numbers[3] = {1223, 1223, 1221};
    for (int i = 0; i < 3; i++) {
        room[i].furniture = numbers[i];
        room[i].in_use = 1;
        room[i].switch_on = 1;
        if (const FurnitureProcs* p = furniture_procs_of(numbers[i]); p->ct != nullptr) p->ct(&room[i], rig.bank);
    }
    EXPECT_EQ(room[0].switch_on, 0); // always made off
    EXPECT_EQ(room[1].switch_on, 0);
    // Mimics a use: the switch is already on when the lamp hears of it, and the lamp then turns
    // off the others.
    auto switch_on = [&](FurnitureSlot* s) {
        s->switch_on = 1;
        s->listening = 1;
        rig.move(s);
    };
    switch_on(&room[0]);
    EXPECT_EQ(room[0].switch_on, 1);
    switch_on(&room[1]);
    EXPECT_EQ(room[1].switch_on, 1);
    EXPECT_EQ(player->glow_request, 1);
    EXPECT_EQ(room[0].switch_on, 0); // switched off in the same frame, and hears a use
    EXPECT_EQ(room[0].listening, 1);
    EXPECT_EQ(room[2].listening, 0);
    EXPECT_EQ(room[2].switch_on, 1);
    // The first lamp now handles the use it was handed. With its switch off it must stay dark and
    // must not put out the second lamp in turn.
    rig.move(&room[0]);
    EXPECT_EQ(room[0].switch_on, 0);
    EXPECT_EQ(room[1].switch_on, 1);
    // The lit one cycles its four textures, 10 frames each; an unlit one shows the first.
    rig.fakes.log.clear();
    for (int f = 0; f < 24; f++) rig.move(&room[1]);
    EXPECT_EQ(rig.levels(95), 24);
    rig.draw(&room[1]);
    // The index is worked out from the slot's own counter, since the earlier switching moves may
    // have advanced it too. After 40 frames it wraps to the first texture.
    EXPECT_EQ(ProcRig::segment(kListOpaque, 9), lamp.textures[(static_cast<int>(room[1].proc_value) / 10) & 3]);
    // 25 / 10 would pick texture 2. The unlit lamp in a room ignores that and shows texture 0, but
    // once in_use is cleared the same value counts.
    room[0].proc_value = 25.0f;
    rig.draw(&room[0]);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 9), lamp.textures[0]);
    room[0].in_use = 0; // the catalogue's model runs its textures
    rig.draw(&room[0]);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 9), lamp.textures[2]);
    players.head = saved_head;
    furniture_slots = saved_slots;
    furniture_slot_live = saved_live;
    furniture_slot_count = saved_count;
}

TEST_F(FurnitureOwnTest, UseEffectComesOutBehindOrInFront) {
    struct Case {
        int32_t side;
        uint16_t state;
        const char* effect; // null: none
    };
    // The effect leaves along the furniture's angle for side 0 and half a turn round for side 2:
    // 0x1000 + 0x8000 = 0x9000, which is -28672 as a signed 16-bit angle. The other sides, no
    // contact and state 15 give nothing.
    const Case cases[] = {{0, 0, "effect 122 100.0,0.0,60.0 2 4096 -1 0 0"},
                          {2, 0, "effect 122 100.0,0.0,60.0 2 -28672 -1 0 0"},
                          {1, 0, nullptr},
                          {3, 0, nullptr},
                          {-1, 0, nullptr},
                          {0, 15, nullptr}};
    for (const Case& c : cases) {
        FurnitureSlot* s = rig.make(1225, 0, c.state);
        s->angle = 0x1000;
        g_side = c.side;
        calls.clear();
        // The log is not cleared between this move and the use, so an effect sent without a use
        // would show as an extra entry.
        rig.move(s); // no use: nothing
        rig.use_slot(s);
        EXPECT_EQ(effects(), c.effect ? std::vector<std::string>{c.effect} : std::vector<std::string>{}) << c.side;
    }
}

TEST_F(FurnitureOwnTest, EmitterSteamsEvery16FramesOutsideAppearing) {
    FurnitureSlot* s = rig.make(1169);
    // The counter fires on the 16th move and not at once, hence the empty check after 15.
    for (int f = 0; f < 15; f++) rig.move(s);
    EXPECT_TRUE(effects().empty());
    rig.move(s);
    EXPECT_EQ(effects(), (std::vector<std::string>{"effect 113 100.0,30.0,60.0 1 0 -1 9 0"}));
    for (int f = 0; f < 16; f++) rig.move(s);
    EXPECT_EQ(effects().size(), 2u);
    // The continuous sound is asked for on each of the 32 moves, unlike the steam. In state 12
    // both counts stand still.
    EXPECT_EQ(rig.levels(85), 32);
    s->state = 12;
    for (int f = 0; f < 32; f++) rig.move(s);
    EXPECT_EQ(effects().size(), 2u);
    EXPECT_EQ(rig.levels(85), 32);
}

TEST_F(FurnitureOwnTest, ScreensRunWhileOnAndShowTheirDarkScreenOff) {
    Model tv;
    struct Case {
        uint16_t number;
        int frames;  // moves while on
        int texture; // entry shown then
        int dark;    // the entry shown off
        int level;
    };
    // 190 and 987 show each texture for two frames: 25 / 2 = 12, and at 26 the 13 entries start
    // over. 1209 holds four textures for six frames each, so 23 gives 3 and 24 gives 0. In each
    // set the dark screen is the entry right after the last running one.
    const Case cases[] = {{190, 25, 12, 13, 6}, {190, 26, 0, 13, 6},  {987, 59, 29, 30, 43}, {987, 60, 0, 30, 43},
                          {1209, 13, 2, 4, 94}, {1209, 23, 3, 4, 94}, {1209, 24, 0, 4, 94}};
    for (const Case& c : cases) {
        rig.use(c.number, tv);
        rig.fakes.log.clear();
        FurnitureSlot* s = rig.make(c.number, 1);
        for (int f = 0; f < c.frames; f++) rig.move(s);
        EXPECT_EQ(rig.levels(c.level), c.frames) << c.number;
        rig.draw(s);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 8), tv.textures[c.texture]) << c.number << " " << c.frames;
        EXPECT_EQ(ProcRig::calls_of(kListOpaque, tv.lists[0]) + ProcRig::calls_of(kListOpaque, tv.lists[1]), 2);
        // Switched off, the screen must show its dark entry whatever texture the cycle had
        // reached.
        s->switch_on = 0;
        s->listening = 1;
        rig.move(s);
        EXPECT_EQ(rig.sounds(23), 1);
        rig.draw(s);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 8), tv.textures[c.dark]) << c.number;
    }
}

TEST_F(FurnitureOwnTest, SignsCycleTheirTexturesAndSoundOnUse) {
    Model sign;
    struct Case {
        uint16_t number;
        int frames;
        int entry;
        int sound; // on use, 0 none
        int lists;
    };
    // 1221 and 1222 step every 8 frames through seven entries: 33 / 8 = 4, and 56 wraps to 0. 1227
    // holds four entries for 20 frames each, and 1190 two entries for 2 frames each.
    const Case cases[] = {{1221, 33, 4, 378, 1}, {1221, 56, 0, 378, 1}, {1222, 55, 6, 383, 2}, {1227, 65, 3, 379, 2},
                          {1227, 80, 0, 379, 2}, {1190, 3, 1, 0, 2},    {1190, 4, 0, 0, 2}};
    for (const Case& c : cases) {
        rig.use(c.number, sign);
        rig.fakes.log.clear();
        FurnitureSlot* s = rig.make(c.number);
        for (int f = 0; f < c.frames; f++) rig.move(s);
        rig.draw(s);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 9), sign.textures[c.entry]) << c.number << " " << c.frames;
        // 1221 draws just its first list, so the second must be absent and not merely unchecked.
        for (int i = 0; i < 2; i++) EXPECT_EQ(ProcRig::calls_of(kListOpaque, sign.lists[i]), i < c.lists ? 1 : 0);
        rig.use_slot(s);
        EXPECT_EQ(started_sounds(), c.sound ? std::vector<int>{c.sound} : std::vector<int>{}) << c.number;
    }
    const struct {
        uint16_t number;
        int sound;
    } on_use[] = {{1214, 376}, {1217, 1102}, {1219, 33145}, {1224, 1124}};
    for (const auto& c : on_use) {
        rig.fakes.log.clear();
        FurnitureSlot* s = rig.make(c.number);
        // A move without a use and a use in state 13 must both be silent, so the list holds the
        // one sound from the normal use between them.
        rig.move(s);
        rig.use_slot(s);
        rig.use_slot(rig.make(c.number, 0, 13));
        EXPECT_EQ(started_sounds(), std::vector<int>{c.sound}) << c.number;
    }
}

TEST_F(FurnitureOwnTest, DesignFurnitureShowsTheHouseOwnersDesignOrABlankBank) {
    MenuServices& menus = menu_services();
    const MenuServices saved_menus = menus;
    // The real copy routines replace the ones in the service table, because the test compares
    // actual texture and palette bytes.
    menus.design_copy_texture = design_copy_texture_real;
    menus.design_copy_palette = design_copy_palette_real;
    const uint8_t saved_map = common_data.save.house_map;
    common_data.save.house_map = 1 << 4; // player 2 in house 1, the others in house 0
    uint8_t images[8][512];
    for (int d = 0; d < 8; d++) {
        // Each image differs from the others, and no byte is 0: the values run from 1 to 7 x 16 +
        // 6 + 1 = 119. A design can therefore not be mistaken for a blank bank.
        for (int b = 0; b < 512; b++) images[d][b] = static_cast<uint8_t>(d * 16 + b % 7 + 1);
        design_set_image(common_data.save.players[2] + kPrDesigns + 544 * d, images[d]);
    }
    struct Case {
        uint16_t number;
        uint16_t field;
        int design; // -1: blank
    };
    // Two families share the same eight designs, counted from 746 and from 866. Field 0x6001 leads
    // to the designs of player 2, while in 0x6003 the same furniture 749 stays blank.
    const Case cases[] = {{746, 0x6001, 0}, {749, 0x6001, 3}, {753, 0x6001, 7},
                          {866, 0x6001, 0}, {869, 0x6001, 3}, {749, 0x6003, -1}};
    for (const Case& c : cases) {
        CollisionField room(1, 1, c.field);
        uint8_t bank[544];
        // Filled with a value other than 0, so that a blank result means the zeros were really
        // written over all 544 bytes.
        std::memset(bank, 0xAA, sizeof bank);
        furniture_procs_of(c.number)->bank_ct(static_cast<uint16_t>(0x1000 + 4 * c.number), bank, nullptr, 0);
        if (c.design < 0) {
            EXPECT_EQ(std::count(bank, bank + 544, 0), 544) << c.number;
            continue;
        }
        EXPECT_EQ(0, std::memcmp(bank, images[c.design], 512)) << c.number;
        uint8_t palette[32];
        design_copy_palette_real(palette, common_data.save.players[2] + kPrDesigns + 544 * c.design);
        EXPECT_EQ(0, std::memcmp(bank + 512, palette, 32)) << c.number;
    }
    Model model;
    for (uint16_t n : {746, 866}) {
        rig.use(n, model);
        FurnitureSlot* s = rig.make(n);
        rig.shell.new_frame();
        furniture_procs_of(n)->draw(s, rig.manager.get(), rig.shell.play(), rig.bank);
        const bool first = n == 746;
        // The two families bind the same bank the other way round: 746 has the texture in segment
        // 8 and the palette in 9, 866 the palette in 8 and the texture in 9.
        EXPECT_EQ(ProcRig::segment(kListOpaque, 8), first ? rig.bank : rig.bank + 512);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 9), first ? rig.bank + 512 : rig.bank);
        EXPECT_NE(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix);
        EXPECT_EQ(ProcRig::calls_of(kListOpaque, model.lists[0]), 1);
    }
    common_data.save.house_map = saved_map;
    menus = saved_menus;
}

TEST_F(FurnitureOwnTest, VariantFamiliesDrawTheirMembersLists) {
    // Held by pointer because rig.use is given each model by reference: the vector may move its
    // elements as it grows, but the models stay where they are.
    std::vector<std::unique_ptr<Model>> models;
    for (uint16_t n = 1103; n <= 1126; n++) {
        models.push_back(std::make_unique<Model>());
        rig.use(n, *models.back());
    }
    auto of = [&](uint16_t n) -> Model& { return *models[n - 1103]; };
    struct Case {
        uint16_t number;
        int opaque;      // lists 0.. drawn opaque
        int translucent; // lists 2.. drawn translucent
    };
    // 1106 and 1126 are the members here with translucent parts. 1115 and 1122 draw a single
    // opaque list.
    const Case cases[] = {{1103, 2, 0}, {1105, 2, 0}, {1106, 2, 2}, {1110, 2, 0}, {1114, 2, 0},
                          {1115, 1, 0}, {1122, 1, 0}, {1124, 2, 0}, {1126, 2, 2}};
    for (const Case& c : cases) {
        rig.draw(rig.make(c.number));
        Model& m = of(c.number);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(ProcRig::calls_of(kListOpaque, m.lists[i]), i < c.opaque ? 1 : 0) << c.number;
        for (int i = 2; i < 4; i++)
            EXPECT_EQ(ProcRig::calls_of(kListTranslucent, m.lists[i]), c.translucent > 0 ? 1 : 0) << c.number;
        EXPECT_EQ(ProcRig::commands(kListTranslucent).empty(), c.translucent == 0) << c.number;
        // Another member of the family must stay undrawn, which catches a draw that takes the
        // first model for every number. 1103 is compared with 1104, since it cannot be compared
        // with itself.
        EXPECT_EQ(ProcRig::calls_of(kListOpaque, of(c.number == 1103 ? 1104 : 1103).lists[0]), 0) << c.number;
    }
}

TEST_F(FurnitureOwnTest, WaterColoursWithTheDebugRegistersAtZero) {
    Model water;
    rig.use(1174, water);
    rig.draw(rig.make(1174));
    const std::vector<GfxCommand> t = ProcRig::commands(kListTranslucent);
    bool prim = false, env = false;
    // The colours are looked for anywhere in the list, so the test does not depend on their place
    // among the other commands.
    for (const GfxCommand& c : t) {
        prim |= c.w0 == (kGfxPrimColour | 160u) && c.w1 == 0x37FFFFC8u; // LOD 160, (55, 255, 255, 200)
        env |= c.w0 == 0xFB000000u && c.w1 == 0x009BCDFFu;              // (0, 155, 205, 255)
    }
    EXPECT_TRUE(prim);
    EXPECT_TRUE(env);
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, water.lists[0]), 1);
    EXPECT_EQ(ProcRig::calls_of(kListTranslucent, water.lists[1]), 1);
    EXPECT_EQ(ProcRig::calls_of(kListTranslucent, water.lists[2]), 1);
}

TEST_F(FurnitureOwnTest, LitModelAndScrolledModelsDraws) {
    Model model;
    rig.use(112, model);
    rig.draw(rig.make(112));
    const std::vector<GfxCommand> opaque = ProcRig::commands(kListOpaque);
    ASSERT_GE(opaque.size(), 2u);
    // The pipe sync must come before the other commands and the model call after them, so that the
    // model is drawn with the settings made in between.
    EXPECT_EQ(opaque.front().w0, kGfxPipeSync);
    EXPECT_EQ(opaque.back().w0, kGfxCallList);
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, model.lists[0]), 1);
    // The scrolled ones draw nothing without their scroll list.
    for (uint16_t n : {1134, 1177}) {
        rig.use(n, model);
        FurnitureSlot* s = rig.make(n);
        rig.draw(s);
        EXPECT_NE(ProcRig::segment(kListTranslucent, 9), nullptr) << n;
        // Starts with empty lists, so that what is found after the second draw cannot come from
        // the first.
        rig.shell.new_frame();
        TwoEndArena* list = graph_list(graph_context(), kListOpaque);
        // Moving the tail down to the head leaves the two-ended arena without free space, so the
        // scroll list cannot be allocated. The draw must then write nothing to either list, not
        // even the parts that do not scroll.
        list->tail = list->head;
        furniture_procs_of(n)->draw(s, rig.manager.get(), rig.shell.play(), rig.bank);
        EXPECT_TRUE(ProcRig::commands(kListOpaque).empty()) << n;
        EXPECT_TRUE(ProcRig::commands(kListTranslucent).empty()) << n;
    }
    rig.fakes.log.clear();
    FurnitureSlot* board = rig.make(1177, 0, 13);
    rig.move(board);
    // State 13 silences other kinds, such as the stew pot's puffs, but 1177 asks for its
    // continuous sound all the same.
    EXPECT_EQ(rig.levels(87), 1); // no guard
}

} // namespace
