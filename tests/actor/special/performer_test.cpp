// The evening performer: his idle rows by the player's angle and flags, the song he picks, the
// title the player types, full pockets, the weather timeline and the sixteen pages of a show with
// the crate's procedures, the closing notice, the bits of player 4 and the night visit.
#include "actor/control/ac_weather.h"
#include "actor/special/ac_performer.h"
#include "actor/special/ac_startup_host.h"
#include "actor/structure/ac_mikanbox.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_item_tag.h"
#include "game/m_mailbox_window.h"
#include "game/m_message.h"
#include "game/m_submenu.h"
#include "game/m_tag_stall.h"
#include "game/padmgr.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::deque<float> draws;
float next_draw() {
    if (draws.empty()) return 0.0f;
    const float r = draws.front();
    draws.pop_front();
    return r;
}

std::vector<std::string> weather_calls;

struct PerformerRig : ShopFloorRig {
    uint8_t slot[44]{};
    weather_service_table weather{};
    Actor* a = nullptr;

    PerformerRig() {
        install_performer();
        fakes.event_slots[{71, 10}] = slot;
        draws.clear();
        weather_calls.clear();
        random_set_source(&next_draw);
        weather.change = [](Actor*, int16_t kind, int16_t level) {
            weather_calls.push_back(std::to_string(kind) + "," + std::to_string(level));
        };
        weather.suspend = [] { return 1; };
        weather.resume = [] { return 1; };
        weather.set = [](Actor*, int16_t, int16_t) { return 1; };
        service_table_pointers().weather_service = &weather;
        std::memset(player_current() + kPrCatalog10, 0, 8);
        if (uint8_t* words = house_music_words()) std::memset(words, 0, 8);
        game_clock().day_seconds = 19 * 3600;
    }
    ~PerformerRig() {
        if (service_table_pointers().mikanbox_service != nullptr) mikanbox_dt(nullptr, world.play());
        service_table_pointers().weather_service = nullptr;
        random_set_source(nullptr);
        common_data.rt.night_visit_pending = 0;
        common_data.rt.player_no = 0;
    }
    bool make() {
        a = spawn_character(kPerformerProfile, kPerformerName, 300.0f, 300.0f);
        return a != nullptr;
    }
    performer_actor* p() { return performer_of(a); }
    show_record* record() { return reinterpret_cast<show_record*>(slot); }
    void publish_crate() { mikanbox_ct(nullptr, world.play()); }
    void set_flags(uint32_t flags) { std::memcpy(player_current() + kPrFlagsWord, &flags, 4); }
    int32_t next_message() { return mMsg_get_window()->next_message; }
    // The player's owned songs, as the catalogue reads them.
    static bool player_owns(int32_t song) {
        return player_catalog_has(player_current(), static_cast<uint16_t>(0x2A00 + song)) != 0;
    }
};

// On his crate he is nobody's chat partner, and he talks with his own talk animation (64).
TEST(Performer, NotAChatPartnerAndHisOwnTalkAnimation) {
    PerformerRig rig;
    ASSERT_TRUE(rig.make());
    npc_actor* v = rig.world.idle(330.0f, 300.0f);
    ASSERT_NE(v, nullptr);
    v->chat_cooldown = 0.0f;
    rig.world.frames(3);
    EXPECT_EQ(rig.p()->npc.chat_partner, nullptr);
    EXPECT_NE(v->chat_partner, &rig.p()->npc);
    service_table_pointers().npc->set_animation(rig.a, 21, 0);
    EXPECT_EQ(rig.p()->npc.animation, 64);
}

TEST(Performer, IdleRowsFollowTheAngleTheIntroductionAndTheAskedBit) {
    PerformerRig rig;
    ASSERT_TRUE(rig.make());
    const struct {
        int16_t angle;
        uint32_t flags;
        bool asked;
        int32_t row;
    } cases[] = {
        {4001, 0x800, true, 0}, {-4001, 0, false, 0},    {4000, 0, false, 3},
        {0, 0x800, false, 1},   {-3000, 0x800, true, 2},
    };
    for (const auto& c : cases) {
        rig.a->angle_to_player = c.angle;
        rig.set_flags(c.flags);
        rig.record()->flags = c.asked ? 1 : 0;
        EXPECT_EQ(performer_idle_row(rig.a), c.row) << c.angle << " " << c.flags << " " << c.asked;
    }
    // The introduction talk (row 3) marks the flag; its message is 7072.
    rig.set_flags(0);
    performer_set_row(rig.a, rig.world.play(), kPerformerIntroIdle);
    performer_start_player_talk(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 7072);
    uint32_t flags;
    std::memcpy(&flags, player_current() + kPrFlagsWord, 4);
    EXPECT_EQ(flags & 0x800, 0x800u);
}

TEST(Performer, HisPickAvoidsTheLastSongUnlessThreeDrawsGiveIt) {
    PerformerRig rig;
    ASSERT_TRUE(rig.make());
    rig.publish_crate();
    // r x 52: 0.5 is song 26, 0.1 song 5.
    rig.p()->last_song = 26;
    draws = {0.5f, 0.5f, 0.1f};
    EXPECT_EQ(performer_pick_song(rig.a), 5);
    EXPECT_EQ(rig.p()->last_song, 5);
    draws = {0.1f, 0.1f, 0.1f, 0.5f};
    EXPECT_EQ(performer_pick_song(rig.a), 5);
    EXPECT_EQ(draws.size(), 1u);
}

TEST(Performer, TheTypedTitleGivesTheSongOrNone) {
    PerformerRig rig;
    ASSERT_TRUE(rig.make());
    rig.publish_crate();
    uint8_t* record = player_current();
    for (int s = 0; s < kPockets; s++) player_pocket_set(record, s, 0, 0);
    // No such song: 7065, a song 55-57 for the show, the closing talk 7066.
    draws = {0.7f};
    performer_take_entry(rig.a, 0x2A37);
    EXPECT_EQ(rig.next_message(), 7065);
    EXPECT_EQ(rig.p()->after_show, kPerformerNoSong);
    EXPECT_EQ(rig.p()->show.requested_song, 57);
    EXPECT_EQ(rig.p()->think.param[1], kPerformerOpening);
    EXPECT_EQ(player_pocket_find(record, 0x2A37), -1);
    performer_set_row(rig.a, rig.world.play(), rig.p()->after_show);
    performer_start_character_talk(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 7066);
    // A song of the 52: 7068, the item in the pockets, the song owned and the given bit set.
    performer_take_entry(rig.a, 0x2A1F);
    EXPECT_EQ(rig.next_message(), 7068);
    EXPECT_EQ(rig.p()->after_show, kPerformerGiven);
    EXPECT_GE(player_pocket_find(record, 0x2A1F), 0);
    EXPECT_TRUE(rig.player_owns(31));
    EXPECT_TRUE(performer_player_bit(4));
    // A song past the 52 (53): 7067.
    performer_take_entry(rig.a, 0x2A35);
    EXPECT_EQ(rig.next_message(), 7067);
    // Full pockets: nothing given, the closing talk 7070.
    for (int s = 0; s < kPockets; s++) player_pocket_set(record, s, 0x2100, 0);
    performer_take_entry(rig.a, 0x2A02);
    EXPECT_EQ(rig.p()->after_show, kPerformerPocketsFull);
    EXPECT_EQ(player_pocket_find(record, 0x2A02), -1);
    EXPECT_FALSE(rig.player_owns(2));
    performer_set_row(rig.a, rig.world.play(), rig.p()->after_show);
    performer_start_character_talk(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 7070);
}

// The song he gives is the player's own (the player's record), not one stored in the house: the
// given copy goes into the house's storage through the pockets' "Put Away", his next choice still
// skips it, and once the player owns every song his choice starts the player's set afresh and
// leaves the house's storage alone.
TEST(Performer, TheGivenSongIsThePlayersAndPuttingItAwayStoresItInTheHouse) {
    PerformerRig rig;
    ASSERT_TRUE(rig.make());
    rig.publish_crate();
    uint8_t* record = player_current();
    for (int s = 0; s < kPockets; s++) player_pocket_set(record, s, 0, 0);
    performer_take_entry(rig.a, 0x2A1F); // song 31
    ASSERT_EQ(player_pocket_find(record, 0x2A1F), 0);
    EXPECT_TRUE(rig.player_owns(31));
    EXPECT_FALSE(tag_music_owned(31));
    EXPECT_EQ(music_list_owned(31), 0);
    EXPECT_EQ(mikanbox_count_unowned(), 51);
    {
        // The music player's pockets (first argument 10): A on the song, "Put Away".
        SubmenuRig menu(rig.world.play());
        ItemTagParts parts = item_tag_parts();
        const ItemTagParts program = item_tag_parts_program_table();
        parts.tag_menu_choose = program.tag_menu_choose;
        parts.tag_menu_get = program.tag_menu_get;
        install_item_tag_parts(parts);
        ASSERT_TRUE(menu.open(kSubmenuPocket, 10));
        ASSERT_TRUE(menu.settle());
        menu.frame(kPadA);
        item_tag_work* work = item_tag_record(&menu.manager());
        ASSERT_EQ(work->top, 1);
        EXPECT_EQ(work->tags[1].menu, 35);
        for (int i = 0; i < 40 && work->tags[1].open_scale < 1.0f; ++i) menu.frame();
        menu.frame(kPadA);
        EXPECT_GT(menu.run_until_idle(), 0);
        EXPECT_EQ(menu.manager().handover_list[0].item, 0x2A1F);
    }
    EXPECT_EQ(player_pocket_find(record, 0x2A1F), -1);
    EXPECT_TRUE(tag_music_owned(31));
    EXPECT_EQ(music_list_owned(31), 1);
    EXPECT_TRUE(rig.player_owns(31));
    // 51 songs left to choose from; r 0.62 is the 32nd of them, song 32.
    draws = {0.62f};
    EXPECT_EQ(performer_pick_song(rig.a), 32);
    // Every song owned: his choice clears the player's set and ranges over 52 (r 0.5: song 26);
    // the house keeps what it stores.
    for (uint32_t song = 0; song < 52; song++) service_table_pointers().mikanbox_service->mark_song_owned(song);
    EXPECT_EQ(mikanbox_count_unowned(), 0);
    draws = {0.5f};
    EXPECT_EQ(performer_pick_song(rig.a), 26);
    EXPECT_EQ(mikanbox_count_unowned(), 52);
    EXPECT_FALSE(rig.player_owns(31));
    EXPECT_TRUE(tag_music_owned(31));
    for (int32_t song : {0, 26, 51}) EXPECT_FALSE(tag_music_owned(song)) << song;
}

TEST(Performer, SixteenPagesOf447FramesWithTheWeatherTimelineThenTheNotice) {
    PerformerRig rig;
    ASSERT_TRUE(rig.make());
    rig.publish_crate();
    PlayState* play = rig.world.play();
    performer_set_row(rig.a, play, kPerformerFirstPage);
    EXPECT_EQ(rig.record()->flags & kShowPageShown, kShowPageShown);
    std::vector<std::string> expected;
    std::vector<int> page_turns;
    int frames = 0;
    while (rig.p()->think.state != kPerformerNotice && frames < 8000) {
        const uint8_t page = rig.p()->show.page_number;
        performer_row_step(rig.a, play);
        frames++;
        if (rig.p()->show.page_number != page) page_turns.push_back(frames);
    }
    EXPECT_EQ(frames, 16 * 447);
    ASSERT_EQ(page_turns.size(), 16u);
    for (size_t i = 0; i < page_turns.size(); i++) EXPECT_EQ(page_turns[i], 447 * static_cast<int>(i + 1));
    EXPECT_EQ(weather_calls, (std::vector<std::string>{"1,3", "1,0", "4,3", "4,0", "2,3", "2,0", "3,3", "3,0"}));
    EXPECT_EQ(rig.record()->flags & 0xC000, 0x8000);
    // Where the timeline's changes fall.
    const int at[] = {1310, 1870, 2450, 2970, 3910, 4800, 5600, 6350};
    int16_t kind, level;
    for (int f : at) EXPECT_TRUE(performer_weather_at(f, &kind, &level)) << f;
    EXPECT_FALSE(performer_weather_at(1311, &kind, &level));
    // The notice fades in over 7281-7359 and out over 7481-7560.
    const struct {
        int t, alpha;
    } fades[] = {{7280, 0},   {7281, 3},   {7320, 127}, {7359, 251}, {7360, 255},
                 {7480, 255}, {7481, 251}, {7559, 3},   {7560, 0}};
    for (const auto& f : fades) EXPECT_EQ(performer_notice_alpha(f.t), f.alpha) << f.t;
    // Nothing plays on the performance track: past 7,560 the notice goes and the lights come up.
    while (rig.p()->think.state == kPerformerNotice && frames < 9000) {
        performer_row_step(rig.a, play);
        frames++;
    }
    EXPECT_EQ(rig.p()->show.page_line_timer, 7561);
    EXPECT_EQ(rig.p()->think.state, kPerformerLightsUp);
    EXPECT_EQ(rig.record()->notice_alpha, 0);
}

TEST(Performer, PlayerFourKeepsItsBitsInTheSecondSlot) {
    PerformerRig rig;
    ASSERT_TRUE(rig.make());
    common_data.rt.player_no = 4;
    rig.record()->flags = 0;
    performer_set_player_bit(0);
    performer_set_player_bit(4);
    EXPECT_EQ(rig.record()->flags, 0);
    uint16_t word;
    std::memcpy(&word, event_slot_b_data(71, 16), 2);
    EXPECT_EQ(word, 0x11);
    EXPECT_TRUE(performer_player_bit(0));
    common_data.rt.player_no = 2;
    EXPECT_FALSE(performer_player_bit(0));
    performer_set_player_bit(4);
    EXPECT_EQ(rig.record()->flags, 0x40);
}

TEST(Performer, ThePendingNightVisitKeepsHimAway) {
    PerformerRig rig;
    common_data.rt.night_visit_pending = 1;
    PlayState* play = rig.world.play();
    Actor* a = m_actor_spawn(&play->actors, play, kPerformerProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kPerformerName, -1,
                             255, -1);
    if (a != nullptr) {
        EXPECT_EQ(a->destroy, nullptr);
        EXPECT_EQ(a->save, nullptr);
        EXPECT_EQ(a->move, nullptr);
    }
}

// The whole evening: the player asks, lets the performer choose, the real crate runs the show
// with the real weather actor, and the song ends up in the pockets.
TEST(Performer, AnEveningShowFromTheRequestToTheSongInThePockets) {
    PerformerRig rig;
    service_table_pointers().weather_service = nullptr;
    m_actor_register_profile(kMikanboxProfile, &mikanbox_profile);
    m_actor_register_profile(kWeatherProfile, &weather_profile);
    PlayState* play = rig.world.play();
    common_data.save.weather = 0x12; // rain, level 2
    Actor* weather = m_actor_spawn(&play->actors, play, kWeatherProfile, 0, 0, 0, 0, 0, 0, 1, 1, -1, 0, -1, 255, -1);
    Actor* box = m_actor_spawn(&play->actors, play, kMikanboxProfile, 300, 0, 340, 0, 0, 0, 1, 1, -1, kMikanboxItem, -1,
                               255, -1);
    ASSERT_NE(weather, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(service_table_pointers().mikanbox_service, nullptr);
    ASSERT_NE(service_table_pointers().weather_service, nullptr);
    ASSERT_TRUE(rig.make());
    uint8_t* record = player_current();
    for (int s = 0; s < kPockets; s++) player_pocket_set(record, s, 0, 0);
    rig.set_flags(0x800);
    rig.record()->flags = 0;
    rig.a->angle_to_player = 0;
    performer_set_row(rig.a, play, kPerformerIdle);
    performer_row_step(rig.a, play); // row 1: the player has heard the introduction, not asked yet
    ASSERT_EQ(rig.p()->think.state, 1);
    performer_start_player_talk(rig.a, play);
    EXPECT_EQ(rig.talk_message, 7060);
    // "Shall I play?" - yes; "Any song?" - let him choose (r 0.5: song 26).
    rig.window_waits(7060, 0);
    demo_board_set(4, 9, 1);
    performer_run_talk_proc(rig.a, play);
    EXPECT_EQ(rig.next_message(), 7064);
    EXPECT_TRUE(performer_player_bit(0));
    rig.window_waits(7064, 0);
    demo_board_set(4, 9, 2);
    draws = {0.5f};
    performer_run_talk_proc(rig.a, play);
    EXPECT_EQ(rig.next_message(), 7069);
    EXPECT_EQ(rig.p()->show.requested_song, 26);
    EXPECT_GE(player_pocket_find(record, 0x2A1A), 0);
    EXPECT_TRUE(rig.player_owns(26));
    EXPECT_FALSE(tag_music_owned(26)); // given, not stored in the house
    // The talk over: the show starts under the stage light and the weather clears.
    rig.fakes.demo_running = 0;
    rig.player()->action = 74; // seated
    game_current_state = &play->state;
    EXPECT_EQ(npc_of(rig.a)->talk_end(rig.a), 1);
    game_current_state = nullptr;
    EXPECT_EQ(rig.p()->think.state, kPerformerOpening);
    EXPECT_EQ(rig.record()->running, 1);
    EXPECT_EQ(rig.record()->light_value, 120);
    auto* w = reinterpret_cast<WeatherActor*>(weather);
    EXPECT_EQ(w->target_kind, 0);
    for (int f = 0; f <= 180; f++) performer_row_step(rig.a, play);
    EXPECT_EQ(rig.p()->think.state, kPerformerWaitSong);
    EXPECT_EQ(play->draw_filter, &mikanbox_show_filter);
    // The song's pages (taken up from the first page: the music players are not run here), the
    // notice and the lights coming up; the weather goes back to rain, level 2.
    performer_set_row(rig.a, play, kPerformerFirstPage);
    for (int f = 0; f < 8000 && rig.p()->think.state != kPerformerLightsUp; f++) performer_row_step(rig.a, play);
    EXPECT_EQ(rig.p()->think.state, kPerformerLightsUp);
    EXPECT_EQ(play->draw_filter, nullptr);
    EXPECT_EQ(w->kind, 1);
    EXPECT_EQ(w->pending_level, 2); // taken once the last particle of before has gone
    // Whatever the show left in his villager flags (0x80 keeps talks from being offered) is
    // cleared when the lights are up.
    rig.p()->npc.flags = 0x80;
    for (int f = 0; f < 400 && rig.p()->think.state == kPerformerLightsUp; f++) performer_row_step(rig.a, play);
    EXPECT_EQ(rig.p()->think.state, kPerformerGiven);
    EXPECT_EQ(rig.p()->npc.flags, 0u);
    EXPECT_EQ(rig.record()->running, 0);
    performer_start_character_talk(rig.a, play);
    EXPECT_EQ(rig.talk_message, 7071);
    // The hand-over of the song on the board's signal.
    demo_board_set(4, 1, 2);
    performer_run_talk_proc(rig.a, play);
    EXPECT_EQ(demo_board_get(5, 0), 0x2A1A);
    EXPECT_EQ(demo_board_get(5, 1), 7);
}

} // namespace
