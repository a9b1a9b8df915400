// The orange crate: its service table while it stands, the owned songs and the song pick, the
// pages of text, the show steps, the beat-synchronised dance and the show timer with its guest.
#include "structure_test_support.h"

#include "actor/special/ac_performer_show.h"
#include "actor/structure/ac_mikanbox.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_field_info.h"
#include "game/m_font.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Calls of the villager and weather tables the crate uses.
std::vector<std::string> heard;
// The faked make_npc returns this; SetUp puts it back to 1 before each test.
int32_t make_npc_answer = 1;
// Copied out afresh at each beat query, so a test changes the song's state between two dance calls
// by assigning here. SetUp does not reset it or scripted_random, so a test that needs either must
// set it first.
SongBeatRecord scripted_beat{};
float scripted_random = 0.0f;

void rec(const std::string& call) { heard.push_back(call); }

// Runs the crate against a performer and a show record that are plain zeroed bytes, with the
// villager and weather tables replaced by recording lambdas. The crate's own table exists only
// after make(kMikanboxItem), so a test makes the crate before it calls crate().
class Mikanbox : public BuildingTest {
protected:
    // Raw storage aligned to 16 bytes; no performer_actor constructor runs, so each field starts
    // at zero. performer() and show() are two views of these same bytes.
    alignas(16) uint8_t performer_bytes[sizeof(performer_actor)]{};
    // Registered in SetUp as the event slot {71, 10}; record() reads the same bytes as a
    // show_record, so what a test writes there is what the crate finds in that slot.
    uint8_t slot[44]{};
    // Only the entries assigned in SetUp are filled, the rest stay null. A crate call through
    // another entry needs a lambda here first.
    npc_service_table npc{};
    weather_service_table weather{};
    npc_service_table* saved_npc = nullptr;

    void SetUp() override {
        BuildingTest::SetUp();
        heard.clear();
        make_npc_answer = 1;
        fakes.event_slots[{71, 10}] = slot;
        saved_npc = service_table_pointers().npc;
        npc.make_npc = [](PlayState*, uint16_t name, int32_t, int32_t, int32_t, int32_t bx, int32_t bz, int32_t ux,
                          int32_t uz) {
            rec("make_npc(" + std::to_string(name) + "," + std::to_string(bx) + "," + std::to_string(bz) + "," +
                std::to_string(ux) + "," + std::to_string(uz) + ")");
            return make_npc_answer;
        };
        // Logs y and z cut to whole numbers and leaves x out, so an expected string has no place
        // for the target's x.
        npc.set_target = [](Actor*, uint8_t kind, uint8_t priority, void*, const Vec3f* at) {
            rec("set_target(" + std::to_string(kind) + "," + std::to_string(priority) + "," +
                std::to_string(static_cast<int>(at->y)) + "," + std::to_string(static_cast<int>(at->z)) + ")");
            return 1;
        };
        npc.set_animation = [](Actor* actor, int32_t animation, int32_t) {
            rec("set_animation(" + std::to_string(animation) + ")");
            // Writing the animation back lets the next dance call see what is already playing; the
            // test that expects no second set_animation depends on it.
            performer_of(actor)->npc.animation = animation;
        };
        service_table_pointers().npc = &npc;
        weather.change = [](Actor*, int16_t kind, int16_t level) {
            rec("change(" + std::to_string(kind) + "," + std::to_string(level) + ")");
        };
        weather.set = [](Actor*, int16_t kind, int16_t level) {
            rec("set(" + std::to_string(kind) + "," + std::to_string(level) + ")");
            return 1;
        };
        weather.resume = []() {
            rec("resume");
            return 1;
        };
        service_table_pointers().weather_service = &weather;
        random_set_source([] { return scripted_random; });
        sound_song_beat_set_script([](SongBeatRecord* out) { *out = scripted_beat; });
        common_data.rt.player_no = 0;
        common_data.rt.player_record = ::player_record(0);
        // Clears both 32-bit words of the owned-song set. It comes after the current player is
        // chosen because owned_words() goes through player_current().
        std::memset(owned_words(), 0, 8);
        performer()->world.pos = {100.0f, 20.0f, 300.0f};
    }
    // The tables and the slot are members of the fixture, so the global pointers to them must be
    // taken back before the fixture is destroyed.
    void TearDown() override {
        sound_song_beat_set_script(nullptr);
        random_set_source(nullptr);
        service_table_pointers().weather_service = nullptr;
        service_table_pointers().npc = saved_npc;
        fakes.event_slots.erase({71, 10});
    }
    Actor* performer() { return reinterpret_cast<Actor*>(performer_bytes); }
    performer_show_fields& show() { return performer_of(performer())->show; }
    show_record* record() { return reinterpret_cast<show_record*>(slot); }
    // Read from the service table on each call, so it turns null as soon as the crate is deleted
    // or a test clears the pointer.
    mikanbox_service_table* crate() { return service_table_pointers().mikanbox_service; }
    // The current player's owned songs in the player's record.
    static uint8_t* owned_words() { return player_current() + kPrCatalog10; }
    // Word 0 holds songs 0 to 31 and word 1 songs 32 to 51, lowest bit first. The copy avoids
    // reading a 32-bit value from a byte address that may not be aligned.
    uint32_t owned(int word) {
        uint32_t w;
        std::memcpy(&w, owned_words() + 4 * word, 4);
        return w;
    }
    // Replaces the whole set rather than adding to it.
    void own(uint32_t first, uint32_t second) {
        std::memcpy(owned_words(), &first, 4);
        std::memcpy(owned_words() + 4, &second, 4);
    }
};

TEST_F(Mikanbox, TheCratePublishesItsTableMarksItsUnitAndWithdrawsTheTable) {
    // Cleared first, so that the pointer found after make() can only have been published by the
    // new crate.
    service_table_pointers().mikanbox_service = nullptr;
    StructureActor* box = make(kMikanboxItem, 8, 8);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->actor.profile_id, kMikanboxProfile);
    ASSERT_EQ(crate(), &mikanbox_services);
    // One frame is enough: the first move marks the unit and then leaves the empty procedure in
    // its place.
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), kMikanboxMarker);
    EXPECT_EQ(box->actor.move, &structure_proc_empty);
    m_actor_delete(&world.play()->actors, &box->actor, world.play());
    EXPECT_EQ(crate(), nullptr);
}

TEST_F(Mikanbox, TheCrateDrawsItsModelWithPalette88InEverySeasonAndNoShadow) {
    StructureActor* box = make(kMikanboxItem);
    ASSERT_NE(box, nullptr);
    for (int season : {0, 3}) {
        game_clock().season = season;
        fakes.log.clear();
        world.draw(&box->actor);
        const TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
        std::vector<const void*> palettes;
        std::vector<uint32_t> modes;
        bool model = false;
        // Walks the commands written to the opaque list, from its base up to its head.
        for (const auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
             c < reinterpret_cast<const GfxCommand*>(opaque->head); ++c) {
            // The low bits are the segment number times 4, so 32 selects segment 8.
            if (c->w0 == (kSegmentCommand | 32)) palettes.push_back(reinterpret_cast<const void*>(c->ptr));
            // The texel-centre mode in the command word (kind 2), the edge alpha in the value.
            if ((c->w0 >> 16) == 0xD502) modes.push_back(c->w0 & 0xFF);
            if ((c->w0 >> 24) == 0xCE) modes.push_back(c->w1);
            model =
                model || (c->w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c->ptr) == world.model_lists[0]);
        }
        EXPECT_EQ(palettes, std::vector<const void*>{StructureWorld::palette(season == 3 ? 1 : 0, 88)}) << season;
        // In drawing order: mode 1 with edge alpha 127 for the crate, then mode 0 with edge alpha
        // 144 to close the bracket.
        EXPECT_EQ(modes, (std::vector<uint32_t>{1, 127, 0, 144})) << season;
        EXPECT_TRUE(model);
        EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 0);
    }
    // The clock is global and outlives this test, so the season goes back to 0.
    game_clock().season = 0;
}

TEST_F(Mikanbox, TheNoticeAndThePagesDrawOverThePictureAndLeaveTheMatrixStackAsTheyFoundIt) {
    StructureActor* box = make(kMikanboxItem);
    ASSERT_NE(box, nullptr);
    // Each list is a lone end command with its own mark, 0xC0 or 0xB0, so called_marks can tell
    // which list was called and in what order.
    GfxCommand caption[1] = {{kGfxEndList, 0xC0, 0}}, board[1] = {{kGfxEndList, 0xB0, 0}};
    const GfxCommand* saved[2] = {mikanbox_notice_lists[0], mikanbox_notice_lists[1]};
    mikanbox_notice_lists[kNoticeCaption] = caption;
    mikanbox_notice_lists[kNoticeBoard] = board;
    GraphContext* graph = world.play()->state.graph;
    // The notice at half opacity: white with alpha 128, the caption, then the board under its
    // own matrix; the stack is where the crate found it, frame after frame.
    record()->notice_alpha = 128;
    Matrix4f* top = nullptr;
    for (int frame = 0; frame < 3; frame++) {
        world.draw(&box->actor);
        // The reference is taken after the first draw, so frame 0 compares with itself and only
        // frames 1 and 2 can show a drift.
        if (frame == 0) top = mtxstk_current();
        EXPECT_EQ(mtxstk_current(), top) << frame;
    }
    const TwoEndArena* text = font_list(graph, 1);
    EXPECT_EQ(called_marks(text), (std::vector<uint32_t>{0xC0, 0xB0}));
    bool white = false;
    // The colour word is red, green, blue, alpha from the top byte down: 0x80 in the last byte is
    // the notice's alpha of 128.
    for (const GfxCommand& c : written_commands(text)) white = white || (c.w0 == kGfxPrimColour && c.w1 == 0xFFFFFF80u);
    EXPECT_TRUE(white);
    // Hidden at alpha 0.
    record()->notice_alpha = 0;
    world.draw(&box->actor);
    EXPECT_TRUE(called_marks(font_list(graph, 1)).empty());
    // A page drawn for the performer leaves the stack as it was too.
    record()->flags |= kShowPageShown;
    show().page_number = 7;
    crate()->run_step(performer(), world.play(), kShowStepNextPage);
    for (int frame = 0; frame < 3; frame++) {
        world.draw(&box->actor);
        // At 200 mikanbox_page_alpha gives 255, so the page is drawn at full strength.
        crate()->draw_page(world.play(), 200, 7);
        EXPECT_EQ(mtxstk_current(), top) << frame;
    }
    mikanbox_notice_lists[0] = saved[0];
    mikanbox_notice_lists[1] = saved[1];
}

TEST_F(Mikanbox, OwnedSongsAreMarkedByBitAndThePickSkipsThem) {
    make(kMikanboxItem);
    crate()->mark_song_owned(31);
    crate()->mark_song_owned(32);
    // Song 52 is one past the last song. The mark is ignored, which is why word 1 below holds only
    // the bit of song 32.
    crate()->mark_song_owned(52);
    EXPECT_EQ(owned(0), 0x80000000u);
    EXPECT_EQ(owned(1), 1u);
    // Songs 0-49 owned: r 0.0 gives song 50, r 0.99 song 51.
    own(0xFFFFFFFFu, 0x3FFFFu);
    // 0x3FFFF is 18 bits, songs 32 to 49, so 52 - 50 = 2 remain. The pick cuts r x 2 to a whole
    // number and counts that far through the unowned songs: 0.99 x 2 = 1.98 gives index 1, song
    // 51.
    EXPECT_EQ(mikanbox_count_unowned(), 2);
    scripted_random = 0.0f;
    EXPECT_EQ(crate()->pick_new_song(), 50);
    scripted_random = 0.99f;
    EXPECT_EQ(crate()->pick_new_song(), 51);
    // Songs 32-51 unowned only after 0-31: r 0.5 of 20 is the 11th, song 42.
    own(0xFFFFFFFFu, 0);
    scripted_random = 0.5f;
    EXPECT_EQ(crate()->pick_new_song(), 42);
    // All 52 owned: the set clears and the pick ranges over 52.
    own(0xFFFFFFFFu, 0xFFFFFu);
    // 0.999 x 52 = 51.9, cut to 51.
    scripted_random = 0.999f;
    EXPECT_EQ(crate()->pick_new_song(), 51);
    // Both words are 0 although song 51 was just picked: picking does not mark a song,
    // mark_song_owned is a separate step.
    EXPECT_EQ(owned(0), 0u);
    EXPECT_EQ(owned(1), 0u);
    // The previous pick emptied the set, so it is filled again to reach the clearing case a second
    // time; 0.5 x 52 = 26.
    own(0xFFFFFFFFu, 0xFFFFFu);
    scripted_random = 0.5f;
    EXPECT_EQ(crate()->pick_new_song(), 26);
}

TEST_F(Mikanbox, PagesHoldTheirLinesAtTheirPlacesAndFadeInAndOut) {
    EXPECT_EQ(mikanbox_page_lines(7), 9);
    for (int j = 0; j < 9; j++) EXPECT_EQ(mikanbox_page_line_y(7, j), 40.0f + 18.0f * j) << j;
    EXPECT_EQ(mikanbox_page_lines(15), 2);
    EXPECT_EQ(mikanbox_page_line_y(15, 0), 110.0f);
    EXPECT_EQ(mikanbox_page_line_y(15, 1), 128.0f);
    EXPECT_TRUE(mikanbox_line_is_small(57));
    EXPECT_FALSE(mikanbox_line_is_small(58));
    const struct {
        int t, alpha;
    } fades[] = {{0, 0},     {39, 0},    {40, 0},    {80, 127}, {119, 251}, {120, 255},
                 {200, 255}, {366, 255}, {367, 251}, {446, 0},  {447, 0}};
    // The fade in runs over 80 counts from 40: at 80 it is 40 / 80 x 255 = 127.5, cut to 127, and
    // at 119 it is 79 / 80 x 255 = 251. The fade out mirrors it from 366 to 446, so 367 gives 251
    // again.
    for (const auto& f : fades) EXPECT_EQ(mikanbox_page_alpha(f.t), f.alpha) << f.t;

    // Page 7 loads lines 57-65 from strings 1972 on; page 15 lines 122 and 123 (strings 2037, 2038).
    make(kMikanboxItem);
    for (int n = 57; n <= 66; n++) fakes.strings[1915 + n] = "line " + std::to_string(n);
    for (int n = 122; n <= 131; n++) fakes.strings[1915 + n] = "line " + std::to_string(n);
    show().page_number = 7;
    // The step loads the page that page_number already holds; it does not move on to the next
    // number before loading.
    crate()->run_step(performer(), world.play(), kShowStepNextPage);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mikanbox_page_buffer[0]), 7), "line 57");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mikanbox_page_buffer[8]), 7), "line 65");
    EXPECT_EQ(record()->flags & kShowPageShown, kShowPageShown);
    EXPECT_EQ(show().page_timer, 0);
    show().page_number = 15;
    crate()->run_step(performer(), world.play(), kShowStepNextPage);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mikanbox_page_buffer[1]), 8), "line 123");
    // Without the crate's table nothing is loaded.
    service_table_pointers().mikanbox_service = nullptr;
    // A known fill shows whether anything was written. The call below goes to mikanbox_services
    // directly, because crate() is null here.
    std::memset(mikanbox_page_buffer, 'x', sizeof mikanbox_page_buffer);
    show().page_number = 7;
    mikanbox_services.load_page(7);
    EXPECT_EQ(mikanbox_page_buffer[0][0], 'x');
}

TEST_F(Mikanbox, ShowStepsRunLightWeatherCameraAndFilter) {
    make(kMikanboxItem);
    record()->flags = 0x8001;
    show().requested_song = 64 + 12;
    // Start clears the flag bit 0x8000 and keeps bit 0x0001. It also sets the saved dance frame to
    // 255, the value that stands for no held frame.
    crate()->run_step(performer(), world.play(), kShowStepStart);
    EXPECT_EQ(record()->running, 1);
    EXPECT_EQ(record()->light_value, 120);
    EXPECT_EQ(record()->flags, 0x0001);
    EXPECT_EQ(show().page_timer, 180);
    EXPECT_EQ(show().saved_dance_frame, 255);
    EXPECT_EQ(show().camera_value, 256);
    EXPECT_NE(env_state.event_node, nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"change(0,0)"});

    crate()->run_step(performer(), world.play(), kShowStepSong);
    // The request was 64 + 12, and the song number comes back without the 64.
    EXPECT_EQ(crate()->song_number(performer()), 12);
    EXPECT_EQ(show().camera_value, 1280);
    EXPECT_EQ(world.play()->camera.requested_mode, 11);
    ASSERT_EQ(world.play()->draw_filter, &mikanbox_show_filter);

    // The filter keeps the player, profiles 33 and 55, the performer, the crate and the guest.
    const struct {
        int16_t profile;
        uint16_t name;
        int32_t hidden;
    } actors[] = {{0, 0x1234, 0},   {33, 0x1234, 0},  {55, 0x1234, 0},  {153, 0xD05D, 0},
                  {172, 0x5842, 0}, {153, 0xD06B, 0}, {153, 0xD05E, 1}, {34, 0x5843, 1}};
    // The view flag is set beforehand because the filter does two things to a hidden actor: it
    // returns 1 and clears that flag. For profile 153 the name decides, as 0xD05D and 0xD06B stay
    // while 0xD05E is hidden.
    for (const auto& a : actors) {
        Actor actor{};
        actor.profile_id = a.profile;
        actor.name_id = a.name;
        actor.flags = kActorInView;
        EXPECT_EQ(mikanbox_show_filter(&actor, world.play()), a.hidden) << a.profile << " " << a.name;
        EXPECT_EQ((actor.flags & kActorInView) == 0, a.hidden == 1);
    }

    // Both start away from zero, so the reset by the first-page step can be seen.
    show().page_number = 3;
    show().page_line_timer = 77;
    crate()->run_step(performer(), world.play(), kShowStepFirstPage);
    EXPECT_EQ(show().page_number, 0);
    EXPECT_EQ(show().page_line_timer, 0);

    heard.clear();
    // The saved weather packs the kind in the high four bits and the level in the low four: 0x35
    // is put back as set(3,5), before the resume.
    common_data.save.weather = 0x35;
    crate()->run_step(performer(), world.play(), kShowStepSongEnd);
    EXPECT_EQ(world.play()->draw_filter, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"set(3,5)", "resume"}));

    crate()->run_step(performer(), world.play(), kShowStepEnd);
    EXPECT_EQ(record()->running, 0);
    EXPECT_EQ(env_state.event_node, nullptr);
}

TEST_F(Mikanbox, TheDanceFollowsTheBarAndHoldsItsFrameWhileTheSongIsNotPlaying) {
    make(kMikanboxItem);
    FrameControl& frame = performer_of(performer())->npc.anime[0].frame;
    show().saved_dance_frame = 255;
    frame.speed = 1.0f;
    scripted_beat = {1, 2, 0.5, 3, 0, 3};
    EXPECT_EQ(crate()->dance(performer()), 1);
    EXPECT_EQ(performer_of(performer())->npc.animation, 119);
    // Three beats a bar span 48 frames, 16 a beat: 0.5 x 48 = 24. The speed is set to 0 because
    // the frame is taken from the song's position and must not advance by itself.
    EXPECT_FLOAT_EQ(frame.current, 24.0f);
    EXPECT_EQ(frame.speed, 0.0f);
    EXPECT_EQ(show().dance_pose, 3);
    EXPECT_EQ(crate()->song_state_is(1), 1);
    // Four beats a bar, on the beat: animation 118, frame x 64, the performer faces the front.
    heard.clear();
    scripted_beat = {2, 3, 0.25, 1, 1, 4};
    crate()->dance(performer());
    // The target lies 35 above and 40 in front of the performer at (100, 20, 300), hence 55 and
    // 340.
    EXPECT_EQ(heard, (std::vector<std::string>{"set_target(4,2,55,340)", "set_animation(118)"}));
    EXPECT_FLOAT_EQ(frame.current, 16.0f);
    EXPECT_EQ(show().facing_request, 1);
    // The same animation is not set again.
    heard.clear();
    scripted_beat = {2, 3, 0.75, 1, 0, 4};
    crate()->dance(performer());
    EXPECT_TRUE(heard.empty());
    EXPECT_FLOAT_EQ(frame.current, 48.0f);
    // State 3 takes the frame once and holds it; state 4 keeps holding it.
    scripted_beat = {3, 3, 0.1, 1, 0, 4};
    crate()->dance(performer());
    EXPECT_EQ(show().saved_dance_frame, 48);
    // Moved away on purpose: the 48 expected below can then come only from the saved frame, not
    // from the current one, nor from the bar, which would give 0.9 x 64 = 57.6.
    frame.current = 5.0f;
    scripted_beat = {4, 0, 0.9, 0, 0, 4};
    crate()->dance(performer());
    EXPECT_FLOAT_EQ(frame.current, 48.0f);
    EXPECT_EQ(crate()->song_state_is(4), 1);
}

TEST_F(Mikanbox, TheGuestIsMadeOnceInsideTheTenMinutesFromQuarterToNine) {
    make(kMikanboxItem);
    const struct {
        int h, m, s;
        int from, frames;
        int made;
    } cases[] = {
        {20, 45, 0, 3590, 30, 1},  // once, on frame 3,600
        {20, 55, 0, 3605, 10, 1},  // the last second of the window, frame 3,606
        {20, 44, 59, 3590, 30, 0}, // before the window
        {20, 55, 1, 3590, 30, 0},  // after it
        {20, 50, 0, 3610, 30, 0},  // the counter past 3,609
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h * 10000 + c.m * 100 + c.s);
        world.set_time(c.h, c.m, c.s);
        heard.clear();
        // A case that made the guest leaves this at 1, which would keep the next case from making
        // one.
        show().guest_spawned = 0;
        record()->flags = 0;
        show().show_frames = static_cast<int16_t>(c.from);
        for (int i = 0; i < c.frames; i++) crate()->show_timer(performer(), world.play());
        int made = 0;
        // Counts the calls whose text starts with make_npc, so a guest made on two frames of the
        // window would give 2.
        for (const std::string& call : heard) made += call.rfind("make_npc(", 0) == 0;
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(show().guest_spawned, c.made);
    }
    // With the guest present the light widens; at frame 4,800 the show records the guest's visit.
    world.set_time(20, 50);
    show().guest_spawned = 1;
    // The first call brings the counter to 4,799, where the wide light of 550 is seen; the second
    // reaches 4,800, which sets the visit flag, clears the guest and returns the light to 120, its
    // value at the start of the show.
    show().show_frames = 4798;
    crate()->show_timer(performer(), world.play());
    EXPECT_EQ(record()->light_value, 550);
    crate()->show_timer(performer(), world.play());
    EXPECT_EQ(record()->flags & kShowGuestCame, kShowGuestCame);
    EXPECT_EQ(show().guest_spawned, 0);
    EXPECT_EQ(record()->light_value, 120);
}

} // namespace
