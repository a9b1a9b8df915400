// A new town from the start data through the world catch-up into play in the town: the field
// built for the town applies the daily growth once per visit, the music selection asks for the
// hour's song, and the clock panel and the money window reach the frame's text list.
#include "support/game/game_harness.h"

#include "game/game.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_clock_window.h"
#include "game/m_field_make.h"
#include "game/m_font.h"
#include "game/m_hud.h"
#include "game/menu_draw.h"
#include "game/m_save_check.h"
#include "game/m_start_data.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/m_npc_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

// The town field over plain ground of class 4.
void plain_town(FieldFixture& fix) {
    fix.model(1, 0);
    fix.model(kFieldEmptyModel, 0);
    fix.layout(1, {});
    fix.layout(kFieldReadOnlyLayout, {});
    fix.town(fix.row(1, 1, 39));
}

// Window lists of one tagged no-op each (tag 0x700 + i), so the frame shows which ran.
struct TaggedLists {
    GfxCommand lists[4][2];
    TaggedLists() {
        for (int i = 0; i < 4; i++) {
            lists[i][0] = gfx_command(kGfxNoOp, 0x700 + i, nullptr);
            lists[i][1] = gfx_command(kGfxEndList, 0, nullptr);
        }
    }
    const GfxCommand* operator[](int i) const { return lists[i]; }
};

TEST(TownStartIntegration, NewTownCatchUpAndPlayInTheTown) {
    common_block_clear();
    FakeNeighbours fakes;
    FixedClock clock;
    ScriptedRandom random(21);
    bgm_boot();
    const RtcDateTime today = rtc_at(2026, 5, 12, 10, 0, 0, 2);
    rtc_set_now(&today);

    // Start: a new town for player 0, then the catch-up.
    ASSERT_EQ(start_data_start(nullptr, 0, 0), 1);
    EXPECT_EQ(common_data.rt.start_kind, kStartKindNewTown);
    EXPECT_TRUE(fakes.log.has("npc_letters_day_step"));
    EXPECT_EQ(common_data.save.last_growth.year, 0xFFFF);

    // The town field over plain ground of class 4; a sapling in block (2, 2).
    FieldFixture fix(fakes);
    plain_town(fix);
    uint16_t& sapling = common_data.save.town_items[(2 - 1) * 5 + 1][5 * 16 + 5];
    sapling = 2048;
    ASSERT_NE(fix.make(7), nullptr);
    // The first pass of the town: nothing grows, the date is kept.
    EXPECT_EQ(sapling, 2048);
    RtcDateTime now;
    rtc_now(&now);
    EXPECT_TRUE(rtc_equal_fields(&common_data.save.last_growth, &now, 127));
    // A visit a day later (one 06:00 passed) grows it one stage; another visit the same day does
    // nothing.
    rtc_sub_days(&common_data.save.last_growth, 1);
    ASSERT_NE(fix.make(7), nullptr);
    EXPECT_EQ(sapling, 2049);
    ASSERT_NE(fix.make(7), nullptr);
    EXPECT_EQ(sapling, 2049);

    // Play in the town: the state start and a frame ask for the hour's song.
    PlayShell shell;
    game_clock().now = now;
    game_clock().now.min = 30; // away from the chime's window
    fakes.log.clear();
    bgm_state_start();
    bgm_main();
    EXPECT_TRUE(fakes.log.has("Vx_MusicRequestKind1(" + std::to_string(now.hour + 1) + ")"));
    EXPECT_EQ(bgm_current_song(), now.hour + 1);

    // The clock panel and, in a shop scene, the money window drawn into the font list.
    const TaggedLists lists;
    ClockWindowGraphics clock_graphics{};
    clock_graphics.frame_opaque = lists[0];
    clock_graphics.digit_card = lists[1];
    HudGraphics hud_graphics{};
    hud_graphics.money_window = lists[2];
    clock_window_set_graphics(&clock_graphics);
    hud_set_graphics(&hud_graphics);
    common_data.rt.player_record = common_data.save.players[0];
    common_data.save.header.scene = 9;
    clock_window_init(shell.play());
    hud_init(shell.play());
    for (int i = 0; i < 40; i++) {
        clock_window_move(shell.play());
        hud_move(shell.play());
    }
    TwoEndArena* panels = graph_list(graph_context(), kListFont);
    GfxCommand* start = gfx_list_cursor(panels);
    TwoEndArena* opaque = font_list(graph_context(), 0);
    const uint8_t* opaque_start = opaque->head;
    hud_draw(shell.play());
    clock_window_draw(shell.play());
    GfxCommand* end = gfx_list_cursor(panels);
    *end = gfx_command(kGfxEndList, 0, nullptr);
    int seen[3] = {}, glyphs_after_money = 0;
    for (const GfxCommand& c : walk_gfx(start)) {
        if (opcode(c) == 0xE0 && c.w1 >= 0x700 && c.w1 < 0x703) seen[c.w1 - 0x700]++;
        if (c.w0 == 0x01004008u && seen[2] > 0) glyphs_after_money++;
    }
    EXPECT_EQ(seen[0], 1);                 // the panel frame
    EXPECT_EQ(seen[1], 4);                 // four digit cards
    EXPECT_EQ(seen[2], 1);                 // the money window
    EXPECT_GT(glyphs_after_money, 0);      // the amount, written over it in the same list
    EXPECT_EQ(opaque->head, opaque_start); // nothing in the scene's list
    clock_window_set_graphics(nullptr);
    hud_set_graphics(nullptr);
    fix.make(0);
}

void no_proc(Actor*, PlayState*) {}

// Counts the tagged no-ops (tags 0x700 + i) of a frame.
std::array<int, 4> frame_tags(const std::vector<GfxCommand>& frame) {
    std::array<int, 4> seen{};
    for (const GfxCommand& c : frame)
        if (opcode(c) == 0xE0 && c.w1 >= 0x700 && c.w1 < 0x704) seen[c.w1 - 0x700]++;
    return seen;
}

// Where the first command that passes `is` lies in a frame (its size when none does).
size_t first_in(const std::vector<GfxCommand>& frame, const std::function<bool(const GfxCommand&)>& is) {
    size_t i = 0;
    while (i < frame.size() && !is(frame[i])) i++;
    return i;
}

// The same start through real play states in the town: each play state's field growth runs once
// per visit, the frames ask the music list for the hour's song, and the clock panel and the item
// balloon reach the frame, under what an open menu draws and under the screen fill.
TEST(TownStartIntegration, PlayStatesInTheNewTown) {
    reset_game_core();
    common_block_clear();
    m_actor_profiles_clear();
    std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
    FakeNeighbours fakes;
    FixedClock clock;
    ScriptedRandom random(21);
    bgm_boot();
    const RtcDateTime today = rtc_at(2026, 5, 12, 10, 30, 0, 2);
    rtc_set_now(&today);
    ASSERT_EQ(start_data_start(nullptr, 0, 0), 1);

    FieldFixture fix(fakes);
    plain_town(fix);
    fix.install();
    uint16_t& sapling = common_data.save.town_items[(2 - 1) * 5 + 1][5 * 16 + 5];
    sapling = 2048;

    ActorProfile player{
        3,       kPartPlayer, kActorMoveAlways | kActorDrawAlways, 0, 0, sizeof(Actor), no_proc, no_proc, no_proc,
        no_proc, nullptr};
    m_actor_register_profile(3, &player);
    SceneActorEntry player_entry{3, 0, 0, 0, 0, 0, 0, 0};
    SceneTableRow row{&player_entry, nullptr, 0};
    play_scene_table[7] = &row;

    const TaggedLists lists;
    ClockWindowGraphics clock_graphics{};
    clock_graphics.frame_opaque = lists[0];
    clock_graphics.digit_card = lists[1];
    HudGraphics hud_graphics{};
    hud_graphics.balloon_body = lists[2];
    hud_graphics.balloon_tail = lists[3];
    clock_window_set_graphics(&clock_graphics);
    hud_set_graphics(&hud_graphics);
    fakes.shown_item = 0x1234;
    fakes.item_names[0x1234] = "lamp";

    auto play = std::make_unique<PlayState>();
    // The last frame of a visit, linked as it is submitted (head list first, overlay list last).
    std::vector<GfxCommand> frame;
    const auto visit = [&](int frames, const std::function<void()>& before_last = nullptr) {
        common_data.save.header.scene = 7;
        common_data.rt.next_transition = 0xFF;
        *play = PlayState{};
        game_ct(&play->state, play_init, graph_context());
        for (int i = 0; i < frames; i++) {
            graph_setup_lists(graph_context());
            if (i + 1 == frames && before_last) before_last();
            game_main(&play->state);
        }
        graph_close_lists(graph_context());
        frame = walk_gfx(graph_context()->list_start[kListHead]);
        game_dt(&play->state);
        return frame_tags(frame);
    };

    // The first visit: nothing grows on the first pass, the date is kept; the music list asks for
    // the hour's song; in the last frame the panel with its four time cards, and the balloon,
    // which waits while the follow camera settles (80 frames, hidden above 20).
    fakes.log.clear();
    const std::array<int, 4> seen = visit(90);
    EXPECT_EQ(sapling, 2048);
    EXPECT_TRUE(rtc_equal_fields(&common_data.save.last_growth, &today, 0x77));
    EXPECT_TRUE(fakes.log.has("Vx_MusicRequestKind1(11)"));
    EXPECT_EQ(bgm_current_song(), 11);
    EXPECT_EQ(seen[0], 1); // the panel frame
    EXPECT_EQ(seen[1], 4); // four digit cards
    EXPECT_EQ(seen[2], 1); // the balloon's body
    EXPECT_GE(seen[3], 1); // and its tail
    // A visit a day later grows the sapling once; a second visit that day does not.
    rtc_sub_days(&common_data.save.last_growth, 1);
    visit(1);
    EXPECT_EQ(sapling, 2049);
    visit(1);
    EXPECT_EQ(sapling, 2049);

    // A menu open over the town (its windows draw into the menus' list from the play draw) and a
    // screen fill asked for: both lie over the clock panel and the balloon.
    fakes.on_submenu_draw = [](PlayState* p) { gfx_list_append(menu_list(p), kGfxNoOp, 0x7E0, nullptr); };
    const std::array<int, 4> under = visit(90, [&] { play->fill_colour = 0x10203080; });
    fakes.on_submenu_draw = nullptr;
    ASSERT_EQ(under[0], 1);
    ASSERT_EQ(under[2], 1);
    const auto tagged = [](uint32_t tag) {
        return [tag](const GfxCommand& c) { return opcode(c) == 0xE0 && c.w1 == tag; };
    };
    const size_t panel = first_in(frame, tagged(0x700)), balloon = first_in(frame, tagged(0x702));
    const size_t menu = first_in(frame, tagged(0x7E0));
    const size_t fill =
        first_in(frame, [](const GfxCommand& c) { return c.w0 == kGfxPrimColour && c.w1 == 0x10203080; });
    ASSERT_LT(menu, frame.size());
    ASSERT_LT(fill, frame.size());
    EXPECT_LT(panel, menu);
    EXPECT_LT(balloon, menu);
    EXPECT_LT(panel, fill);
    EXPECT_LT(balloon, fill);

    clock_window_set_graphics(nullptr);
    hud_set_graphics(nullptr);
    play_scene_table[7] = nullptr;
    fix.make(0);
}

// Two days of a new town with the real villager modules behind the start and the catch-up: the
// first day's start brings the six villagers and chooses the one ready to travel (count above
// five, a town player) without touching the date of the last move; after that villager has gone
// with a traveller, the next day's return chooses another.
TEST(TownStartIntegration, DaysOfANewTownMakeAVillagerReadyToTravel) {
    reset_game_core();
    common_block_clear();
    FakeNeighbours fakes;
    FixedClock clock;
    ScriptedRandom random(5);
    VillagerTown villagers(fakes);
    bgm_boot();
    uint8_t* const save = reinterpret_cast<uint8_t*>(&common_data.save);
    const auto last_move = [&] {
        PackedDate d{};
        std::memcpy(&d, save + kLastMoveDateAt, sizeof d);
        return d;
    };
    const auto ready_villager = [&](const char* day) {
        const uint8_t ready = save[kMovingOutIndexAt];
        ASSERT_LT(ready, kTownVillagers) << day;
        EXPECT_FALSE(npc_record_is_free(common_data.save.villagers[ready])) << day;
    };
    const auto date_kept_or_today = [&](const PackedDate& before, const RtcDateTime& today, const char* day) {
        const PackedDate d = last_move();
        const bool kept = d.year == before.year && d.month == before.month && d.day == before.day;
        const bool moved_today = d.year == today.year && d.month == today.month && d.day == today.day;
        EXPECT_TRUE(kept || moved_today) << day << ": " << d.year << "-" << int(d.month) << "-" << int(d.day);
    };

    const RtcDateTime first = rtc_at(2026, 5, 12, 10, 30, 0, 2);
    rtc_set_now(&first);
    ASSERT_EQ(start_data_start(nullptr, 0, 0), 1);
    EXPECT_GE(save[kVillagerCountAt], 6);
    ready_villager("first day");
    date_kept_or_today(PackedDate{0xFFFF, 0xFF, 0xFF}, first, "first day");

    common_block_header_set(&common_data.save.header); // as the day's save writes it
    const RtcDateTime second = rtc_at(2026, 5, 13, 9, 0, 0, 3);
    rtc_set_now(&second);
    const PackedDate before = last_move();
    save[kMovingOutIndexAt] = 255; // gone with a traveller
    ASSERT_EQ(start_data_start(nullptr, 0, 2), 1);
    ready_villager("second day");
    date_kept_or_today(before, second, "second day");
}

} // namespace
