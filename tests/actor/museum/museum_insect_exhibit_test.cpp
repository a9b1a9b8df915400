// The insect exhibit: which records a save's donations bring, the activity schedule, the fixed
// steps with the sound keeper on frames without one, the interpolated draw, and the case plaques.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/m_lib.h"
#include "support/game/game_data_file.h"
#include "support/game/museum_room.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
using namespace orv::game_test;

// Records 0, 13 and 39 are donated, one per call, and the loop then visits the whole record array,
// so a record wrongly switched on fails just as a missing one does.
TEST(InsectExhibit, DonationsDecideTheRecordsInUse) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(0, 1);
    MuseumRoom::donate_insect(13, 5);
    MuseumRoom::donate_insect(39, 2);
    InsectExhibit* ex = room.build_insects();
    for (int i = 0; i < kExhibitRecords; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ((ex->current[i].flags & kInsectInUse) != 0, i == 0 || i == 13 || i == 39);
        // -1 stands for no light. Slot 0 is a real slot, so a record that was merely zeroed would
        // look as if it held a light, and that goes for records not in use as well.
        EXPECT_EQ(ex->current[i].light_slot, -1);
        // The comparison is byte for byte over the whole struct. With both copies equal, a draw
        // made before the first step blends between identical values.
        EXPECT_EQ(std::memcmp(&ex->previous[i], &ex->current[i], sizeof(ExhibitInsect)), 0);
    }
    EXPECT_EQ(ex->current[13].kind, 13);
    EXPECT_FLOAT_EQ(ex->current[13].scale, 0.01f);
    // The global pointer lives exactly as long as the exhibit: set once construction is done, null
    // again after destruction.
    EXPECT_EQ(insect_exhibit, ex);
    room.destroy_insects();
    EXPECT_EQ(insect_exhibit, nullptr);
}

TEST(InsectExhibit, ScheduleRows) {
    FakeNeighbours fakes;
    MuseumRoom room;
    room.build_insects();
    // Kind 6's window by the time of construction.
    struct Kind6 {
        // All three are seconds of the day. Kind 6 has two windows, 4:00 to 8:00 and 16:00 to
        // 19:00, and one bound moves on 120 s ahead of each of those hours. At 14279 the row is
        // still 4:00 to 8:00; at 14280 (3:58) the start becomes 16:00 while the end stays 8:00,
        // which wraps midnight and so already contains 3:58.
        int32_t t, from, until;
    } evening[] = {{0, 14400, 28800},     {14279, 14400, 28800}, {14280, 57600, 28800}, {28679, 57600, 28800},
                   {28680, 57600, 68400}, {57479, 57600, 68400}, {57480, 14400, 68400}, {68279, 14400, 68400},
                   {68280, 14400, 28800}, {86399, 14400, 28800}};
    for (const Kind6& c : evening) {
        SCOPED_TRACE(c.t);
        MuseumRoom::set_time(c.t);
        ExhibitInsect r{};
        r.kind = 6;
        insect_exhibit_schedule_init(&r);
        // The bounds carry an offset, so they are compared with a tolerance. It cannot hide a
        // wrong row: the two possible starts lie 43200 s apart and the two possible ends 39600 s.
        EXPECT_LE(std::abs(r.active_from - c.from), 120);
        EXPECT_LE(std::abs(r.active_until - c.until), 120);
    }
    // Offsets stay within 120 s of the table and differ between the bounds and between kinds.
    int moved = 0;
    for (int n = 0; n < 200; n++) {
        ExhibitInsect r{};
        r.kind = 15;
        insect_exhibit_schedule_init(&r);
        ASSERT_LE(std::abs(r.active_from - 57600), 120);
        ASSERT_LE(std::abs(r.active_until - 28800), 120);
        // Counts the draws whose start was really shifted. An offset of zero is allowed, so the
        // check below asks for more than 150 of 200, not for all; an offset that is never applied
        // leaves the count at 0.
        moved += r.active_from != 57600;
    }
    EXPECT_GT(moved, 150);
    // Windows without bounds take no offset.
    ExhibitInsect always{};
    // Kind 28 has both bounds at 0, which means awake all day. An offset here would turn that into
    // a real window and break the meaning, so the bounds must stay exactly 0.
    always.kind = 28;
    insect_exhibit_schedule_init(&always);
    EXPECT_EQ(always.active_from, 0);
    EXPECT_EQ(always.active_until, 0);
    EXPECT_EQ(always.awake, 1);
    // The window test, across midnight and within the day.
    struct Window {
        // A start later than the end means that the window runs over midnight. The start belongs
        // to the window and the end does not: with 57600 to 28800, 16:00 sharp is in, 7:59 is in
        // and 8:00 sharp is out. Equal zero bounds contain any time.
        int32_t from, until, t;
        bool in;
    } windows[] = {
        {57600, 28800, 23 * kHour, true},  {57600, 28800, 7 * kHour + 59 * 60, true}, {57600, 28800, 8 * kHour, false},
        {57600, 28800, 12 * kHour, false}, {57600, 28800, 16 * kHour, true},          {28800, 61200, 8 * kHour, true},
        {28800, 61200, 17 * kHour, false}, {28800, 61200, 7 * kHour, false},          {0, 0, 3 * kHour, true}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.t);
        ExhibitInsect r{};
        r.active_from = w.from;
        r.active_until = w.until;
        MuseumRoom::set_time(w.t);
        EXPECT_EQ(insect_exhibit_in_window(&r), w.in);
    }
}

// Filled by record_move with one entry per step, so its size is the number of steps run and its
// values are the frame factors seen inside them.
std::vector<double> step_factors;
void record_move(ExhibitInsect*, PlayState* play) { step_factors.push_back(play->state.graph->frame_factor); }

// A frame factor of 0.5 adds half a step per frame, so four frames must give 0, 1, 0 and 1 steps.
// A factor of 3 must give three whole steps in a single frame.
TEST(InsectExhibit, AtOneHundredAndTwentyFramesEveryOtherFrameSteps) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(7, 1); // a cicada
    InsectExhibit* ex = room.build_insects(12 * kHour);
    // The table of procedures is global and outlives this test, so the entry is copied here and
    // put back at the end. Without that, later tests would run the recording stub for kind 7.
    const InsectKindProcs saved = insect_exhibit_procs[7];
    insect_exhibit_procs[7].move = &record_move;
    room.place_player(250, 0);
    ExhibitInsect& c = ex->current[7];
    // Singing with the abdomen at its angle: the keeper renews the song on frames without a step.
    c.work[4] = 1;
    c.work[1] = c.work[2] = -1820;
    room.shell.set_frame_factor(0.5);
    std::vector<int> steps;
    for (int f = 0; f < 4; f++) {
        // Both logs are emptied before each frame, so what is counted below belongs to this frame
        // alone.
        step_factors.clear();
        fakes.log.clear();
        room.insect_frame();
        steps.push_back(static_cast<int>(step_factors.size()));
        // Sound and step exclude each other here. A frame without a step gets one renewal from the
        // keeper; a frame with a step gets none, because the keeper stays out and the stub has
        // replaced the move that would have made the sound.
        EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(151,").size(), step_factors.empty() ? 1u : 0u) << f;
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(ex->actor.world.pos.y, 4000.0f);
    // Three frames in one: three steps at factor 1, the factor given back.
    room.shell.set_frame_factor(3.0);
    step_factors.clear();
    // Drops what the half steps left over, so that 3.0 makes exactly three steps.
    ex->step_accumulator = 0.0f;
    room.insect_frame();
    // The moves must see 1.0 and not 3.0, or each of the three steps would cover three steps'
    // distance. The line after checks that the caller's factor is back once the steps are done.
    EXPECT_EQ(step_factors, (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(room.play()->state.graph->frame_factor, 3.0);
    insect_exhibit_procs[7] = saved;
}

TEST(InsectExhibit, TheSoundKeeperRenewsEachContinuousSound) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k : {4, 5, 6, 7, 15, 16, 17, 18, 28, 33, 39}) MuseumRoom::donate_insect(k, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    // All records share one spot and the player stands 50 away from it, so in the first half
    // distance silences nothing and the state of each insect alone decides.
    for (ExhibitInsect& r : ex->current) r.pos = {100, 45, 100};
    room.place_player(100, 150);
    ExhibitInsect* c = ex->current;
    for (int k = 4; k <= 7; k++) {
        c[k].awake = 1;
        // Puts the four cicadas into the singing state; kind 5 is then taken out of it again by
        // moving its angle away from the wanted one.
        c[k].work[4] = 1;
        c[k].work[1] = c[k].work[2] = -1820;
    }
    c[5].work[1] = 0; // not yet at its singing angle
    for (int k = 15; k <= 18; k++) c[k].awake = 1, c[k].proc = &hopper_walk;
    c[16].proc = &hopper_air;
    c[17].proc = &hopper_rest; // awake and resting: silent
    // The runner is on the ground (work[1] is 0) and moving at its running speed of 3.5.
    c[28].work[1] = 0;
    c[28].speed = 3.5f;
    c[33].proc = &burrower_hop;
    fakes.log.clear();
    insect_exhibit_sound_keeper(ex, room.play());
    // The sound number is the first argument in the logged text. The call's name with its bracket
    // is 20 characters long, so substr(20) starts at the number and stoi stops at the comma.
    std::vector<int> heard;
    for (const std::string& call : fakes.log.all())
        if (call.rfind("Vx_SourceLevelStart(", 0) == 0) heard.push_back(std::stoi(call.substr(20)));
    // Comparing whole lists also fixes the order and catches an extra or doubled sound. 151 is the
    // song of kind 7.
    EXPECT_EQ(heard, (std::vector<int>{168, 207, 69, 155, 152, 151, 159, 157}));
    // Out of reach: 300 for the mosquito, 200 for the others; the runner is heard anywhere.
    room.place_player(100, 360);
    fakes.log.clear();
    insect_exhibit_sound_keeper(ex, room.play());
    heard.clear();
    for (const std::string& call : fakes.log.all())
        if (call.rfind("Vx_SourceLevelStart(", 0) == 0) heard.push_back(std::stoi(call.substr(20)));
    EXPECT_EQ(heard, (std::vector<int>{168, 207}));
}

TEST(InsectExhibit, TheDrawLerpsOnlyRecordsWhosePreviousIsInUse) {
    FakeNeighbours fakes;
    MuseumRoom room;
    InsectExhibit* ex = room.build_insects();
    ExhibitInsect prev{}, cur{};
    prev.flags = cur.flags = kInsectInUse;
    prev.kind = cur.kind = 2;
    prev.pos = {0, 10, 20};
    cur.pos = {10, 30, 0};
    // The x angles lie on either side of the half turn. Going up from 0x7000 to 0x9000 is 0x2000,
    // half of which lands on 0x8000; a plain average of the signed values would give 0 and turn
    // the insect the wrong way round.
    prev.rot = {static_cast<int16_t>(0x7000), 0, 100};
    cur.rot = {static_cast<int16_t>(-0x7000), 0x4000, -100};
    prev.value_a = 1.0f, cur.value_a = 2.0f;
    prev.value_b = 4.0f, cur.value_b = 8.0f;
    prev.frame = 0.0f, cur.frame = 1.0f;
    ExhibitInsect r = insect_exhibit_lerp_record(&prev, &cur, 0.5f);
    EXPECT_FLOAT_EQ(r.pos.x, 5.0f);
    EXPECT_FLOAT_EQ(r.pos.y, 20.0f);
    EXPECT_FLOAT_EQ(r.pos.z, 10.0f);
    EXPECT_EQ(r.rot.x, static_cast<int16_t>(0x8000)); // the shorter way, across the half turn
    EXPECT_EQ(r.rot.y, 0x2000);
    EXPECT_EQ(r.rot.z, 0);
    EXPECT_FLOAT_EQ(r.value_a, 1.5f);
    EXPECT_FLOAT_EQ(r.value_b, 6.0f);
    EXPECT_FLOAT_EQ(r.frame, 1.0f); // not the firefly: the frame is the current one
    // The firefly: frame and three angles instead of value_b.
    prev.kind = cur.kind = 27;
    // Work values are blended as whole numbers for this kind: halfway from 100 to 300 is 200. In
    // exchange value_b is taken unblended, so it reads 8 and not 6.
    prev.work[3] = 100, cur.work[3] = 300;
    r = insect_exhibit_lerp_record(&prev, &cur, 0.5f);
    EXPECT_FLOAT_EQ(r.frame, 0.5f);
    EXPECT_EQ(r.work[3], 200);
    EXPECT_FLOAT_EQ(r.value_b, 8.0f);
    // A previous copy not in use, or a kind drawn as it is: the current record.
    prev.kind = cur.kind = 2;
    // A record that has just come into use has no valid earlier state. Blending would slide it in
    // from whatever the old copy held, so x must be 10 here and not 5.
    prev.flags = 0;
    r = insect_exhibit_lerp_record(&prev, &cur, 0.5f);
    EXPECT_FLOAT_EQ(r.pos.x, 10.0f);
    prev.flags = kInsectInUse;
    // Kind 13 is in use in both copies and is still not blended, so it is the kind that decides
    // here and not the flag.
    prev.kind = cur.kind = 13;
    r = insect_exhibit_lerp_record(&prev, &cur, 0.5f);
    EXPECT_FLOAT_EQ(r.pos.x, 10.0f);
    (void)ex;
}

// Holds copies of the records handed to the draw, not pointers, so they can be checked after the
// draw has returned.
std::vector<ExhibitInsect> drawn;
void record_draw(ExhibitInsect* r, PlayState*) { drawn.push_back(*r); }

TEST(InsectExhibit, EachKindDrawsWithTheInterpolatedRecord) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(1, 1);
    MuseumRoom::donate_insect(20, 1);
    InsectExhibit* ex = room.build_insects();
    const InsectKindProcs saved1 = insect_exhibit_procs[1], saved20 = insect_exhibit_procs[20];
    insect_exhibit_procs[1].draw = insect_exhibit_procs[20].draw = &record_draw;
    ex->previous[1].pos = {100, 50, 100};
    ex->current[1].pos = {200, 70, 300};
    ex->previous[20].pos = {100, 50, 100};
    ex->current[20].pos = {200, 70, 300};
    // Written directly, with no step run afterwards, so the previous and current positions set
    // above stay as they are. A quarter of the way gives x = 100 + 0.25 x 100 = 125 and z = 100 +
    // 0.25 x 200 = 150.
    ex->step_accumulator = 0.25f;
    drawn.clear();
    room.shell.new_frame();
    room.draw_insects();
    // The entries are read by index below, so a wrong count must end the test here.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[0].pos.x, 125.0f);
    EXPECT_FLOAT_EQ(drawn[0].pos.z, 150.0f);
    EXPECT_FLOAT_EQ(drawn[1].pos.x, 200.0f); // a beetle is drawn where it is
    // Neither view pointer may stay set once the draw is over.
    EXPECT_EQ(insect_exhibit_firefly_view, nullptr);
    EXPECT_EQ(insect_exhibit_ant_view, nullptr);
    // The accumulator is clamped to 0..1 for the draw.
    ex->step_accumulator = 3.0f;
    drawn.clear();
    room.draw_insects();
    EXPECT_FLOAT_EQ(drawn[0].pos.x, 200.0f);
    insect_exhibit_procs[1] = saved1;
    insect_exhibit_procs[20] = saved20;
}

TEST(InsectExhibit, AnEmptyRoomDrawsOnlyTheWater) {
    FakeNeighbours fakes;
    MuseumRoom room;
    room.build_insects();
    room.shell.new_frame();
    TwoEndArena* list = graph_list(room.play()->state.graph, kListTranslucent);
    // Taken before the draw, so the scan below covers only the commands that the draw adds to this
    // list.
    GfxCommand* start = gfx_list_cursor(list);
    room.draw_insects();
    // Of the room's lists (past the set-up's own) only the water is called.
    std::vector<const void*> called;
    // Addresses from insect_lists up to insect_frames count as the room's lists. This relies on
    // insect_frames being placed after insect_lists in MuseumRoom; a member put between them would
    // be counted too.
    const auto* lo = reinterpret_cast<const char*>(&room.insect_lists);
    const auto* hi = reinterpret_cast<const char*>(&room.insect_frames);
    for (GfxCommand* c = start; c < gfx_list_cursor(list); c++) {
        const auto* p = reinterpret_cast<const char*>(c->ptr);
        if (c->w0 == kGfxCallList && p >= lo && p < hi) called.push_back(p);
    }
    // The whole list is compared, so a second call of the water fails as well as a call of another
    // list.
    EXPECT_EQ(called, (std::vector<const void*>{room.insect_lists[0]}));
}

TEST(InsectExhibit, PlaqueListsAndTheirMessages) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedMessages msgs{fakes};
    // Two residents exist, so donors 1 and 2 have names, Maren and Ilka, while donor numbers such
    // as 6 and 9 lead to none.
    town_with_players(2);
    MuseumRoom::donate_insect(0, 1);  // case 2, first
    MuseumRoom::donate_insect(26, 6); // third, no player's name
    MuseumRoom::donate_insect(2, 2);  // last
    InsectExhibit* ex = room.build_insects();
    insect_exhibit_plaque_list(ex, 2);
    ASSERT_EQ(ex->plaque_count, 3);
    // The list closes up over kinds that were not donated: 26 is third in the case but gets index
    // 1. The field named fish holds the insect's kind here.
    EXPECT_EQ(ex->plaque_list[0].fish, 0);
    EXPECT_EQ(ex->plaque_list[1].fish, 26);
    EXPECT_EQ(ex->plaque_list[2].fish, 2);
    message_window* w = mMsg_get_window();
    // The message depends on two things, whether the donor has a name and whether more entries
    // follow. Named gives 12194, or 12191 for the last entry; unnamed gives 12195, or 12192 for
    // the last.
    const int expected[] = {12194, 12195, 12191};
    const char* donors[] = {"Maren", nullptr, "Ilka"};
    for (int n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        // Filled with a marker, so that a message without a donor's name can be shown to leave the
        // word untouched.
        std::memset(w->insert_words[0], '-', 16);
        ex->plaque_next = n;
        EXPECT_EQ(insect_exhibit_plaque_message(ex), expected[n]);
        const std::string word(reinterpret_cast<char*>(w->insert_words[0]), 8);
        if (donors[n] != nullptr)
            EXPECT_EQ(word.substr(0, std::strlen(donors[n])), donors[n]);
        else
            EXPECT_EQ(word, std::string(8, '-'));
    }
    // The same kind now comes from a donor without a name. It is still last in the case, which
    // leads to the fourth message.
    MuseumRoom::donate_insect(2, 9);
    insect_exhibit_plaque_list(ex, 2);
    ex->plaque_next = 2;
    EXPECT_EQ(insect_exhibit_plaque_message(ex), 12192);
    // An empty case: the talk says so.
    insect_exhibit_plaque_list(ex, 0);
    EXPECT_EQ(ex->plaque_count, 0);
    // Static because the lambda below captures nothing and could not reach an ordinary local.
    static int32_t first = -1;
    demo_talk_observer = [](const char* name, int32_t value) {
        if (std::string(name) == "demo_set_talk_message") first = value;
    };
    insect_exhibit_plaque_talk_start(&ex->actor, room.play());
    // The observer is global; left in place, it would go on receiving calls from later talks.
    demo_talk_observer = nullptr;
    EXPECT_EQ(first, 12193);
}

TEST(InsectExhibit, ThePressAtACaseAsksForItsTalkAndTheAnswersWalkTheList) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedMessages msgs{fakes};
    town_with_players(1);
    for (int k : {35, 8, 33, 9, 10, 11, 12}) MuseumRoom::donate_insect(k, 1); // the whole of case 4
    InsectExhibit* ex = room.build_insects();
    // Position and facing must both fit. The limits are exclusive: 199.9 is in reach and 200 is
    // not. The facing must be less than 0x3000 away from 0x8000, so 0x5001 and 0xAFFF (0x2FFF off
    // either way) pass and 0x5000 fails.
    struct Reach {
        float x, z;
        int16_t facing;
        int spot;
    } reach[] = {{180, 540, static_cast<int16_t>(0x8000), 4},  {199.9f, 559.9f, static_cast<int16_t>(0x5001), 4},
                 {200, 540, static_cast<int16_t>(0x8000), -1}, {180, 540, static_cast<int16_t>(0x5000), -1},
                 {140, 60, static_cast<int16_t>(0xAFFF), 0},   {340, 540, static_cast<int16_t>(0x8000), 5}};
    for (const Reach& c : reach) {
        room.place_player(c.x, c.z, c.facing);
        // Stays -1 when no case answers.
        int found = -1;
        for (int s = 0; s < kInsectCases; s++)
            if (insect_exhibit_at_spot(room.play(), s)) found = s;
        EXPECT_EQ(found, c.spot) << c.x << "," << c.z;
    }
    room.place_player(180, 540, static_cast<int16_t>(0x8000));
    // The press is read through the global current state, so that is pointed at the room's own
    // state for this one step and put back afterwards.
    GameState* saved_state = game_current_state;
    game_current_state = &room.play()->state;
    game_current_state->pads[0].on.buttons = 0x8000;
    insect_exhibit_plaque_step(ex, room.play());
    game_current_state->pads[0].on.buttons = 0;
    game_current_state = saved_state;
    EXPECT_EQ(fakes.log.count("demo_queue_request(8)"), 1);
    EXPECT_EQ(fakes.demo_actor, &ex->actor);
    // The list is already built when the talk is asked for, before the talk starts.
    EXPECT_EQ(ex->plaque_count, 7);
    fakes.demo_start(&ex->actor, room.play());
    // The opening message has used entry 0, so the answers go on from entry 1.
    EXPECT_EQ(ex->plaque_next, 1);
    // During the talk: each answer 0 names the next kind until the list ends; then the window holds.
    fakes.demo_running = 1;
    room.place_player(180, 540, 0x7000);
    std::vector<int32_t> messages;
    for (int n = 0; n < 7; n++) {
        MuseumRoom::window_waits(12194, 0);
        // Reset on each pass, so a frame that chooses no message shows up as -1 and not as the
        // previous choice.
        mMsg_get_window()->next_message = -1;
        room.insect_frame();
        messages.push_back(mMsg_get_window()->next_message);
    }
    // Seven entries, the first already named: entries 1 to 5 have a successor and give 12194,
    // entry 6 is the last and gives 12191, and the seventh answer finds nothing more.
    EXPECT_EQ(messages, (std::vector<int32_t>{12194, 12194, 12194, 12194, 12194, 12191, -1}));
    EXPECT_EQ(mMsg_get_window()->hold_at_continue, 1);
    EXPECT_EQ(ex->plaque_next, 7);
    EXPECT_FALSE(room.forced_yaw.empty());
}

} // namespace

namespace {
using namespace orv::game_test;

// Every kind donated: 20,000 steps through the day's turn with the player walking about, every
// record in use inside the room, and every frame's draw done.
TEST(InsectExhibit, AFullRoomRunsTwentyThousandStepsInsideTheRoom) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k = 0; k < kExhibitKinds; k++) MuseumRoom::donate_insect(k, 1 + k % 5);
    InsectExhibit* ex = room.build_insects(19 * kHour + 10 * 60);
    int fireflies = 0, ants = 0;
    for (int s = 0; s < 20000; s++) {
        if (s % 500 == 0) {
            const float t = static_cast<float>(s) * 0.001f;
            // The path circles (280, 320), with x from 80 to 480 and z from 70 to 570, and jumps
            // to a new point every 500 steps. The speed is 3 in one stretch out of three, so
            // insects meet both a moving and a standing player.
            room.place_player(280.0f + 200.0f * std::sin(t), 320.0f + 250.0f * std::cos(t));
            room.player()->actor.speed = (s / 500) % 3 == 0 ? 3.0f : 0.0f;
        }
        // Halfway through, the clock jumps to 7:58, two minutes short of the 8:00 bound that
        // several windows share.
        if (s == 10000) MuseumRoom::set_time(7 * kHour + 58 * 60);
        room.insect_frame();
        if (s % 100 == 0) {
            room.shell.new_frame();
            room.draw_insects();
        }
        for (int i = 0; i < kExhibitRecords; i++) {
            const ExhibitInsect& r = ex->current[i];
            if (!(r.flags & kInsectInUse) || i == 38) continue; // 38's own record only spawns ants
            if (i == 8) {                                       // the bee's position is an offset on its flower head
                ASSERT_LE(std::fabs(r.pos.y), 10.0f + 1e-3f);
                continue;
            }
            ASSERT_GE(r.pos.x, 40.0f) << i;
            ASSERT_LE(r.pos.x, 520.0f) << i;
            // Past z 40 the mosquito and the fliers only begin a slow turn (at most 91 units a
            // step): the back wall's margin is theirs.
            ASSERT_GE(r.pos.z, i == 39 || i >= kInsectFirstFirefly ? -300.0f : -30.0f) << i;
            ASSERT_LE(r.pos.z, 610.0f) << i;
            ASSERT_GE(r.pos.y, 20.0f) << i;
            ASSERT_LE(r.pos.y, 170.0f) << i;
            ASSERT_TRUE(std::isfinite(r.pos.x) && std::isfinite(r.pos.y) && std::isfinite(r.pos.z)) << i;
            // These add up records over all steps, not single insects. They show that fliers and
            // ants really appeared; otherwise the bounds above would have passed without testing
            // them.
            fireflies += i >= kInsectFirstFirefly && i < kInsectFirstAnt;
            ants += i >= kInsectFirstAnt;
        }
    }
    EXPECT_GT(fireflies, 0);
    EXPECT_GT(ants, 0);
    room.destroy_insects();
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(InsectExhibitModels, AKindsFramesAreTheDataFilesListsUpToTheFirstMissingOne) {
    // Looks for a kind with at least two frames, since a kind with one could not show that the
    // second list is reached.
    int kind = 0;
    while (kind < kExhibitKinds && insect_exhibit_frame_counts[kind] < 2) kind++;
    ASSERT_LT(kind, kExhibitKinds);
    // The kind's frames: two lists and the null that ends them.
    std::string body = data_list("frame_0", 0xA50) + data_list("frame_1", 0xA51) +
                       "record frames InsectExhibitFrame 3\n  @frame_0 @frame_1 -\nend\n" +
                       "table insect_exhibit_models\n  ";
    // One table entry per kind: the chosen one points at the frames and the others are null. The
    // 13 nulls added after the loop fill the rest of the table.
    for (int k = 0; k < kExhibitKinds; k++) body += k == kind ? "@frames " : "- ";
    body += data_repeat("-", 5 + 4 + 4) + "\nend\n";
    {
        // The inner block limits the data file's life, so the last check runs after it has been
        // taken down.
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        const GfxCommand* second = insect_exhibit_model_frame(kind, 1);
        ASSERT_NE(second, nullptr);
        // The number given to data_list comes back in w1, which tells the second list from the
        // first.
        EXPECT_EQ(second->w1, 0xA51u);
        EXPECT_EQ(insect_exhibit_model_frame(kind, 2), nullptr);
        // Any other kind will do, as their entries are null; kind 1 is used when the chosen kind
        // is 0.
        EXPECT_EQ(insect_exhibit_model_frame(kind == 0 ? 1 : 0, 0), nullptr);
    }
    EXPECT_EQ(insect_exhibit_model_frame(kind, 1), nullptr) << "the frames go with the file";
}

} // namespace
