// The on-screen clock and the play HUD windows, over a play shell whose view maps world x and y
// straight onto the screen (x 0 at the centre, 1 at 160 to the right; y 1 at 120 up).
#include "game/m_clock_window.h"
#include "game/m_hud.h"
#include "game/m_shop.h"

#include "assets/data_file.h"
#include "game/camera.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_font.h"
#include "game/player_records.h"
#include "static/gamemath/matrix.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"
#include "support/game/segment_words.h"
#include "support/game/town_play.h"
#include "game/svc_player.h"
#include "support/gx_double/gx_double.h"
#include "console/os/port_globals.h"
#include "static/libbrakon/gfxemu/gfxemu_builders.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace gfxb = orv::test::gfxemu;
namespace gxd = orv::test::gxd;
using orv::game_test::FakeNeighbours;
using orv::game_test::FixedClock;
using orv::game_test::PlayShell;
using orv::game_test::rtc_at;
using orv::game_test::ScriptedField;
using orv::game_test::TownPlay;
using orv::game_test::use_program_interpreter;

// Synthetic window lists: each a single no-op with its own tag, so calls show which part ran.
struct Parts {
    GfxCommand lists[40][2];
    uint8_t textures[64];
    const GfxCommand* list(int i) {
        lists[i][0] = gfx_command(kGfxNoOp, static_cast<uint32_t>(i), nullptr);
        lists[i][1] = gfx_command(kGfxEndList, 0, nullptr);
        return lists[i];
    }
};

const void* ptr_of(const GfxCommand& c) { return reinterpret_cast<const void*>(c.ptr); }

void identity_view(PlayState* play) {
    Matrix4f& m = play->view_projection[0];
    m = {};
    for (int i = 0; i < 4; i++) m.m[i][i] = 1.0f;
}

class ClockWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        g.frame_opaque = parts.list(0);
        g.frame_translucent = parts.list(1);
        g.weekday_plate = parts.list(2);
        g.colon = parts.list(3);
        g.am_pm_plate = parts.list(4);
        g.extra_plate = parts.list(5);
        g.date_card = parts.list(6);
        g.digit_card = parts.list(7);
        g.am_texture = &parts.textures[0];
        g.pm_texture = &parts.textures[1];
        for (int i = 0; i < 11; i++) g.digit_textures[i] = &parts.textures[10 + i];
        for (int i = 0; i < 31; i++) g.number_textures[i] = &parts.textures[21 + i % 40];
        clock_window_set_graphics(&g);
        identity_view(shell.play());
        shell.place_player(-0.5f, 0.5f, 0.0f); // upper left, away from the covered corner
    }
    void TearDown() override {
        clock_window_set_graphics(nullptr);
        field_current = nullptr;
    }
    void at(const RtcDateTime& t) { game_clock().now = t; }
    void frames(int n) {
        for (int i = 0; i < n; i++) clock_window_move(shell.play());
    }
    bool turning(int card) { return clock_window_state().cards[card].turning != 0; }
    // The commands the draw added to the font list.
    std::vector<GfxCommand> drawn() {
        TwoEndArena* list = graph_list(graph_context(), kListFont);
        auto* before = reinterpret_cast<GfxCommand*>(list->head);
        clock_window_draw(shell.play());
        auto* after = reinterpret_cast<GfxCommand*>(list->head);
        return std::vector<GfxCommand>(before, after);
    }
    FakeNeighbours fakes;
    PlayShell shell;
    Parts parts;
    ClockWindowGraphics g{};
};

TEST_F(ClockWindowTest, HourCardsTurnFromTwelveToOne) {
    at(rtc_at(2026, 6, 3, 12, 59, 40, 3));
    clock_window_init(shell.play());
    at(rtc_at(2026, 6, 3, 13, 0, 0, 3));
    frames(1);
    EXPECT_FALSE(turning(kCardMonth));
    EXPECT_FALSE(turning(kCardDay));
    for (int c : {kCardHourTens, kCardHourUnits, kCardMinuteTens, kCardMinuteUnits}) EXPECT_TRUE(turning(c)) << c;
    const ClockWindowState& s = clock_window_state();
    EXPECT_EQ(clock_card_value(kCardHourTens, s.shown), 1);
    EXPECT_EQ(clock_card_value(kCardHourTens, s.target), 0);
    EXPECT_EQ(clock_card_value(kCardHourUnits, s.shown), 2);
    EXPECT_EQ(clock_card_value(kCardHourUnits, s.target), 1);
    // A change while the cards turn waits for them.
    at(rtc_at(2026, 6, 3, 13, 1, 0, 3));
    int n = 1;
    while (turning(kCardHourTens) && n < 100) {
        frames(1);
        n++;
    }
    // Frames 1 to 15 at half speed.
    EXPECT_EQ(n, 28);
    EXPECT_EQ(s.shown.hour, 13);
    EXPECT_EQ(s.shown.min, 0);
    frames(1);
    EXPECT_TRUE(turning(kCardMinuteUnits));
    EXPECT_FALSE(turning(kCardHourUnits));
    EXPECT_EQ(s.target.min, 1);
}

// A one-joint card whose turn animation spins it about y from 0 at frame 1 to 180 degrees at
// frame 15 (tenths of a degree, eased at both ends), so frame 8 shows it edge-on.
struct TurningCard {
    GfxCommand list[2] = {gfx_command(kGfxNoOp, 0xCA4D, nullptr), gfx_command(kGfxEndList, 0, nullptr)};
    SkeletonJoint joint{list, 0, 0, 0, 0, 0};
    Skeleton skeleton{1, 0, &joint};
    uint8_t flags[1] = {0x02};
    AnimKey keys[2] = {{1, 0, 0}, {15, 1800, 0}};
    int16_t key_counts[1] = {2};
    int16_t constants[5] = {};
    KeyAnimation turn{flags, keys, key_counts, constants, 0, 15};
};

// What a card drew: the textures lent in segments 8 and 9 and the x scale of the matrix its
// list was drawn with (16 x the cosine of its turn; the panel scale is 16).
struct DrawnCard {
    const void* front;
    const void* back;
    float x_scale;
};
std::vector<DrawnCard> cards_drawn(const std::vector<GfxCommand>& cmds, const GfxCommand* card_list) {
    std::vector<DrawnCard> out;
    DrawnCard at{};
    for (const GfxCommand& c : cmds) {
        if (c.w0 == (kSegmentCommand | 8 * 4)) at.front = ptr_of(c);
        if (c.w0 == (kSegmentCommand | 9 * 4)) at.back = ptr_of(c);
        if (c.w0 == kGfxLoadModelMatrix) {
            Matrix4f m;
            mtx_fixed_to_float(static_cast<const Q64Mtx*>(ptr_of(c)), &m);
            at.x_scale = m.m[0][0];
        }
        if (c.w0 == kGfxCallList && ptr_of(c) == card_list) out.push_back(at);
    }
    return out;
}

// A changed minute turns its card over frames 1 to 15 at half a frame per step: the old digit
// in front (segment 8), the new one behind (segment 9), edge-on at frame 8 (the 15th step
// poses frame 1 + 14 x 0.5), done after 28 steps, then the new digit on both faces. The date
// cards have no skeleton here and draw their fixed list.
TEST_F(ClockWindowTest, AChangedMinuteTurnsItsCardOverAndEndsOnTheNewDigit) {
    TurningCard card;
    g.digit_skeleton = &card.skeleton;
    g.digit_turn = &card.turn;
    at(rtc_at(2026, 6, 3, 10, 0, 0, 3));
    clock_window_init(shell.play());
    frames(40); // fade in
    const auto minute_units = [&] {
        const std::vector<GfxCommand> cmds = drawn();
        EXPECT_EQ(cards_drawn(cmds, g.date_card).size(), 2u);
        EXPECT_TRUE(cards_drawn(cmds, g.digit_card).empty());
        const std::vector<DrawnCard> digits = cards_drawn(cmds, card.list);
        EXPECT_EQ(digits.size(), 4u);
        return digits.empty() ? DrawnCard{} : digits.back();
    };
    DrawnCard d = minute_units();
    EXPECT_EQ(d.front, g.digit_textures[0]);
    EXPECT_EQ(d.back, g.digit_textures[0]);
    EXPECT_NEAR(d.x_scale, 16.0f, 0.01f);

    at(rtc_at(2026, 6, 3, 10, 1, 0, 3));
    const struct {
        int steps; // since the change
        bool turning;
        int front, back;
        float x_scale; // NAN: not checked
    } cases[] = {
        {1, true, 0, 1, 16.0f},
        {15, true, 0, 1, 0.0f},
        {27, true, 0, 1, NAN},
        {28, false, 1, 1, NAN},
    };
    int steps = 0;
    for (const auto& c : cases) {
        frames(c.steps - steps);
        steps = c.steps;
        EXPECT_EQ(turning(kCardMinuteUnits), c.turning) << c.steps;
        EXPECT_FALSE(turning(kCardMinuteTens)) << c.steps;
        d = minute_units();
        EXPECT_EQ(d.front, g.digit_textures[c.front]) << c.steps;
        EXPECT_EQ(d.back, g.digit_textures[c.back]) << c.steps;
        if (!std::isnan(c.x_scale)) EXPECT_NEAR(d.x_scale, c.x_scale, 0.3f) << c.steps;
    }
}

TEST_F(ClockWindowTest, DrawsTwelveAmAfterMidnightWithBlankTens) {
    at(rtc_at(2026, 6, 3, 0, 30, 0, 3));
    clock_window_init(shell.play());
    frames(40); // fade in
    const std::vector<GfxCommand> cmds = drawn();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(orv::game_test::opcode(cmds.front()), 0xDA); // the panel matrix
    // The segment set before the AM/PM plate holds the AM label.
    const void* label = nullptr;
    std::vector<const void*> digit_fronts;
    for (size_t i = 0; i < cmds.size(); i++) {
        if (cmds[i].w0 == (kSegmentCommand | 32)) label = ptr_of(cmds[i]);
        if (cmds[i].w0 == kGfxCallList && ptr_of(cmds[i]) == g.am_pm_plate) {
            EXPECT_EQ(label, g.am_texture);
        }
        if (cmds[i].w0 == kGfxCallList && ptr_of(cmds[i]) == g.digit_card) digit_fronts.push_back(label);
    }
    ASSERT_EQ(digit_fronts.size(), 4u);
    EXPECT_EQ(digit_fronts[0], g.digit_textures[1]);
    EXPECT_EQ(digit_fronts[1], g.digit_textures[2]);
    EXPECT_EQ(digit_fronts[2], g.digit_textures[3]);
    EXPECT_EQ(digit_fronts[3], g.digit_textures[0]);
    // 09:05 has a blank hour tens.
    at(rtc_at(2026, 6, 3, 9, 5, 0, 3));
    clock_window_init(shell.play());
    frames(40);
    digit_fronts.clear();
    for (const GfxCommand& c : drawn()) {
        if (c.w0 == (kSegmentCommand | 32)) label = ptr_of(c);
        if (c.w0 == kGfxCallList && ptr_of(c) == g.digit_card) digit_fronts.push_back(label);
    }
    ASSERT_EQ(digit_fronts.size(), 4u);
    EXPECT_EQ(digit_fronts[0], g.digit_textures[10]);
}

TEST_F(ClockWindowTest, PanelMovesLeftWhenThePlayerStandsInItsCornerWhileHidden) {
    at(rtc_at(2026, 6, 3, 10, 0, 0, 3));
    clock_window_init(shell.play());
    fakes.demo_active = 1;                 // hidden
    shell.place_player(0.5f, -0.5f, 0.0f); // screen (240, 180): the lower-right corner
    frames(10);
    EXPECT_EQ(clock_window_state().side, 0);
    frames(1);
    EXPECT_EQ(clock_window_state().side, 1);
    // Back out of the corner: right again after the same wait.
    shell.place_player(-0.5f, 0.5f, 0.0f);
    frames(11);
    EXPECT_EQ(clock_window_state().side, 0);
}

TEST_F(ClockWindowTest, NothingDrawnInAFieldWithAKindOrWhileHidden) {
    at(rtc_at(2026, 6, 3, 10, 0, 0, 3));
    clock_window_init(shell.play());
    frames(40);
    EXPECT_FALSE(drawn().empty());
    field_info room{};
    room.id = 0x4002;
    field_current = &room;
    EXPECT_TRUE(drawn().empty());
    field_current = nullptr;
    fakes.event_flag_b = 1;
    EXPECT_TRUE(drawn().empty());
    fakes.event_flag_b = 0;
    fakes.clock_display_state = 2; // hides at once
    frames(60);
    EXPECT_TRUE(drawn().empty());
}

// The play state's hide flag fades the panel out although the player shows it, and back in
// once cleared.
TEST_F(ClockWindowTest, PlayStateHideFlagFadesThePanel) {
    at(rtc_at(2026, 6, 3, 10, 0, 0, 3));
    clock_window_init(shell.play());
    frames(120);
    EXPECT_GT(clock_window_state().alpha, 0.99f);
    shell.play()->hud_hide = 1;
    frames(120);
    EXPECT_LE(clock_window_state().alpha, 0.01f);
    EXPECT_EQ(clock_window_state().hide_mode, 0);
    EXPECT_TRUE(drawn().empty());
    shell.play()->hud_hide = 0;
    frames(120);
    EXPECT_GT(clock_window_state().alpha, 0.99f);
    EXPECT_FALSE(drawn().empty());
}

TEST_F(ClockWindowTest, TheDataFileGivesThePanelItsListsAndTextures) {
    clock_window_set_graphics(nullptr);
    // Every list is one tagged no-op; the AM label is a texture of four bytes 7.
    std::string text =
        "orvelan-game-data 1\n"
        "record clock_lists GfxCommand 4\n"
        "  0xE0000000 0xC001 -  0xDF000000 0 -\n"
        "  0xE0000000 0xC002 -  0xDF000000 0 -\n"
        "end\n"
        "record clock_am u8 4\n  7 7 7 7\nend\n"
        "table clock_window_graphics\n"
        "  @clock_lists[0] @clock_lists[0] @clock_lists[0] - - - - - - -\n"
        "  @clock_lists[0] @clock_lists[2] @clock_am - @clock_lists[0] @clock_lists[0] @clock_lists[0]\n";
    for (int i = 0; i < 31 + 11 + 4; i++) text += " -"; // no card skeletons
    text += "\nend\n";
    orv::game_test::GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    at(rtc_at(2026, 6, 3, 0, 30, 0, 3));
    clock_window_init(shell.play());
    frames(40);
    const void* label = nullptr;
    int plates = 0;
    for (const GfxCommand& c : drawn()) {
        if (c.w0 == (kSegmentCommand | 32)) label = ptr_of(c);
        if (c.w0 != kGfxCallList || c.ptr == 0) continue;
        if (static_cast<const GfxCommand*>(ptr_of(c))->w1 == 0xC002) {
            plates++;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(*static_cast<const uint8_t*>(label), 7); // half past midnight shows the AM label
        }
    }
    EXPECT_EQ(plates, 1);
    data_file_unload();
    EXPECT_TRUE(drawn().empty()); // no lists: nothing drawn
}

// The file's digit card skeleton draws the four time cards; its date cards keep their list.
TEST_F(ClockWindowTest, TheDataFileGivesTheDigitCardsTheirSkeleton) {
    clock_window_set_graphics(nullptr);
    std::string text = "orvelan-game-data 1\n"
                       "record clock_lists GfxCommand 6\n"
                       "  0xE0000000 0xC001 -  0xDF000000 0 -\n"
                       "  0xE0000000 0xC002 -  0xDF000000 0 -\n"
                       "  0xE0000000 0xC003 -  0xDF000000 0 -\n"
                       "end\n"
                       "record card_joint SkeletonJoint 1\n  @clock_lists[4] 0 0 0 0 0\nend\n"
                       "record card Skeleton 1\n  1 0 @card_joint\nend\n"
                       "record card_flags u8 1\n  0\nend\n"
                       "record card_values i16 6\n  0 0 0 0 0 0\nend\n"
                       "record card_turn KeyAnimation 1\n  @card_flags - - @card_values 0 15\nend\n"
                       "table clock_window_graphics\n"
                       "  @clock_lists[0] @clock_lists[0] @clock_lists[0] - - - - - - -\n"
                       "  @clock_lists[0] @clock_lists[0] - - @clock_lists[0] @clock_lists[2] @clock_lists[0]\n";
    for (int i = 0; i < 31 + 11; i++) text += " -";
    text += "\n  - - @card @card_turn\nend\n";
    orv::game_test::GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    at(rtc_at(2026, 6, 3, 10, 0, 0, 3));
    clock_window_init(shell.play());
    frames(40);
    int date_cards = 0, digit_joints = 0;
    for (const GfxCommand& c : drawn()) {
        if (c.w0 != kGfxCallList || c.ptr == 0) continue;
        const uint32_t tag = static_cast<const GfxCommand*>(ptr_of(c))->w1;
        date_cards += tag == 0xC002;
        digit_joints += tag == 0xC003;
    }
    EXPECT_EQ(date_cards, 2);
    EXPECT_EQ(digit_joints, 4);
    data_file_unload();
}

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        common_data.rt.player_record = common_data.save.players[0];
        identity_view(shell.play());
        game_clock().now = rtc_at(2026, 4, 15, 12, 0, 0, 3);
    }
    void wallet(uint32_t amount) { std::memcpy(common_data.save.players[0] + kPrWallet, &amount, 4); }
    void frames(int n) {
        for (int i = 0; i < n; i++) hud_move(shell.play());
    }
    // A game-data file giving the money window one list, marked 0x30E1.
    static std::string money_window_data() {
        std::string text = "orvelan-game-data 1\n"
                           "record money GfxCommand 2\n  0xE0000000 0x30E1 -  0xDF000000 0 -\nend\n"
                           "table hud_graphics\n  @money";
        for (int i = 0; i < 4 + 4 + 3; i++) text += " -";
        return text + "\nend\n";
    }
    // The player in the shop with this much in the wallet, the money window shown.
    void enter_shop_with(uint32_t amount) {
        common_data.save.header.scene = 9;
        wallet(amount);
        hud_init(shell.play());
        frames(3);
    }
    FakeNeighbours fakes;
    PlayShell shell;
};

TEST_F(HudTest, PayingCountsDownWithTheSoundThenFinishes) {
    common_data.save.header.scene = 9;
    wallet(5000);
    player_pocket_set(common_data.save.players[0], 2, 0x2101, 0);
    EXPECT_EQ(money_total(), 15000u);
    hud_init(shell.play());
    frames(3);
    EXPECT_EQ(hud_state().money.state, 1);
    fakes.log.clear();
    wallet(4000);
    frames(1);
    EXPECT_TRUE(fakes.log.has("Vx_SubMusicStart(76)"));
    EXPECT_LT(hud_state().money.shown, 15000u);
    int n = 0;
    while (hud_state().money.shown != 14000u && n < 400) {
        frames(1);
        n++;
    }
    EXPECT_LT(n, 400);
    frames(5); // the last fraction, the stop, then the finish sound
    const std::vector<std::string> want = {"Vx_SubMusicStart(76)", "Vx_SubMusicStop(76)", "Vx_SystemSeStart(4176)"};
    std::vector<std::string> sounds;
    for (const std::string& c : fakes.log.all())
        if (c.find("SubMusic") != std::string::npos || c.find("SystemSe") != std::string::npos) sounds.push_back(c);
    EXPECT_EQ(sounds, want);
}

TEST_F(HudTest, OpeningAMenuFadesTheWindowAndStopsTheSound) {
    common_data.save.header.scene = 23;
    wallet(5000);
    hud_init(shell.play());
    frames(3);
    wallet(1000);
    frames(2);
    fakes.log.clear();
    shell.play()->submenu.process_state = 1;
    frames(1);
    EXPECT_EQ(hud_state().money.state, 2);
    EXPECT_TRUE(fakes.log.has("Vx_SubMusicStop(76)"));
    frames(60);
    EXPECT_EQ(hud_state().money.state, 0);
    EXPECT_FALSE(fakes.log.has("Vx_SystemSeStart(4176)"));
}

TEST_F(HudTest, NoMoneyWindowInTheShopOnTheMonthsLastDay) {
    common_data.save.header.scene = 9;
    wallet(5000);
    game_clock().now = rtc_at(2026, 4, 30, 12, 0, 0, 4);
    shop_update_state(); // the shop's day kind, as the day start sets it
    hud_init(shell.play());
    frames(5);
    EXPECT_EQ(hud_state().money.draw, 0);
    wallet(3210);
    frames(5);
    EXPECT_EQ(hud_state().money.draw, 0);
    game_clock().now = rtc_at(2026, 5, 1, 12, 0, 0, 5);
    shop_update_state();
    frames(200);
    EXPECT_EQ(hud_state().money.draw, 1);
    EXPECT_EQ(hud_state().money.shown, 3210u);
    // Other paying places show it on the last day too.
    common_data.save.header.scene = 12;
    game_clock().now = rtc_at(2026, 5, 31, 12, 0, 0, 0);
    frames(1);
    EXPECT_EQ(hud_state().money.draw, 1);
}

TEST_F(HudTest, RoomHintShowsForItsTimeOrUntilATalk) {
    ScriptedField field;
    field.id = 0x4001;
    hud_init(shell.play());
    frames(1);
    EXPECT_EQ(hud_state().hint.step, 1);
    frames(149);
    EXPECT_EQ(hud_state().hint.step, 1);
    frames(1);
    EXPECT_EQ(hud_state().hint.step, 2);
    frames(100);
    EXPECT_EQ(hud_state().hint.step, 3);
    // A talk ends it early.
    hud_init(shell.play());
    frames(20);
    fakes.message_closed = 0;
    frames(1);
    EXPECT_EQ(hud_state().hint.step, 2);
    // Outdoors no hint.
    field.id = 0x0000;
    hud_init(shell.play());
    frames(5);
    EXPECT_EQ(hud_state().hint.step, 0);
}

// The room hint starts only when the player is ready for it and the play state's hint-blocking
// byte is clear.
TEST_F(HudTest, RoomHintWaitsForThePlayerAndTheBlockingByte) {
    ScriptedField field;
    field.id = 0x4001;
    const struct {
        int32_t ready;
        uint8_t block;
        int step;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}};
    for (const auto& c : cases) {
        fakes.hud_ready = c.ready;
        shell.play()->hint_block = c.block;
        hud_init(shell.play());
        frames(3);
        EXPECT_EQ(hud_state().hint.step, c.step) << c.ready << " " << int(c.block);
    }
    // Unblocked later, the hint still gets its full time.
    shell.play()->hint_block = 1;
    hud_init(shell.play());
    frames(10);
    shell.play()->hint_block = 0;
    frames(1);
    EXPECT_EQ(hud_state().hint.step, 1);
    EXPECT_FLOAT_EQ(hud_state().hint.timer, 150.0f);
}

// The balloon waits while the follow camera turns to a new level (counter above 20) and leaves
// when such a turn starts.
TEST_F(HudTest, BalloonHidesWhileTheFollowCameraTurns) {
    fakes.shown_item = 0x1234;
    fakes.item_names[0x1234] = "lamp";
    Camera& camera = shell.camera();
    const struct {
        int32_t mode;
        float counter;
        int step;
    } cases[] = {{1, 80.0f, 0}, {1, 21.0f, 0}, {1, 20.0f, 1}, {2, 80.0f, 1}};
    for (const auto& c : cases) {
        camera.mode = c.mode;
        camera.work.follow.counter = c.counter;
        hud_init(shell.play());
        frames(1);
        EXPECT_EQ(hud_state().balloon.step, c.step) << c.mode << " " << c.counter;
    }
    camera.mode = 1;
    camera.work.follow.counter = 0.0f;
    frames(6);
    ASSERT_EQ(hud_state().balloon.step, 3);
    camera.work.follow.counter = 80.0f;
    frames(1);
    EXPECT_EQ(hud_state().balloon.step, 4);
}

TEST_F(HudTest, BalloonFlipsLeftAndBelowInTheUpperRight) {
    fakes.shown_item = 0x1234;
    fakes.item_names[0x1234] = "lamp";
    struct Case {
        float x, y;
        int side_x, side_y;
    };
    for (const Case c : {Case{0.5f, 0.0f, -1, -1}, Case{-0.5f, -30.0f, 1, 1}}) {
        shell.place_player(c.x, c.y, 0.0f);
        hud_init(shell.play());
        frames(1);
        EXPECT_EQ(hud_state().balloon.step, 1);
        EXPECT_EQ(hud_state().balloon.side_x, c.side_x) << c.x;
        EXPECT_EQ(hud_state().balloon.side_y, c.side_y) << c.y;
    }
    frames(6);
    EXPECT_EQ(hud_state().balloon.step, 3);
    EXPECT_GT(hud_state().balloon.alpha, 0.0f);
    fakes.shown_item = 0;
    frames(1);
    EXPECT_EQ(hud_state().balloon.step, 4);
    frames(30);
    EXPECT_EQ(hud_state().balloon.step, 0);
}

// In the player's own house (place kind 1, an indoor field) the balloon names only what is not
// furniture: neither a class-1 nor a class-3 furniture item gets one, a tool does.
TEST_F(HudTest, InTheOwnHouseTheBalloonNamesNoFurniture) {
    field_info room{};
    room.id = 0x6000;
    field_current = &room;
    common_data.rt.place_kind = 1;
    const struct {
        uint16_t item;
        bool drawn;
    } cases[] = {{0x1234, false}, {0x30F8, false}, {0x2200, true}};
    for (const auto& c : cases) {
        fakes.shown_item = c.item;
        fakes.item_names[c.item] = "thing";
        hud_init(shell.play());
        frames(1);
        ASSERT_EQ(hud_state().balloon.step, 1);
        EXPECT_EQ(hud_state().balloon.draw != 0, c.drawn) << std::hex << c.item;
    }
    field_current = nullptr;
}

// The balloon's middle part and tail stand beside the balloon where steps 1 and 2 put them: once
// the body grows in step 3 they are drawn at the same places, not at the body's scaled place.
TEST_F(HudTest, TheBalloonKeepsItsTailBesideTheGrowingBody) {
    std::string text = "orvelan-game-data 1\n"
                       "record body GfxCommand 1\n  0xDF000000 0xB0D1 -\nend\n"
                       "record middle GfxCommand 1\n  0xDF000000 0xB0D2 -\nend\n"
                       "record tail GfxCommand 1\n  0xDF000000 0xB0D3 -\nend\n"
                       "table hud_graphics\n ";
    for (int i = 0; i < 1 + 4 + 4; i++) text += " -";
    text += " @body @middle @tail\nend\n";
    orv::game_test::GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    fakes.shown_item = 0x2200;
    fakes.item_names[0x2200] = "net";
    shell.place_player(0.5f, 0.0f, 0.0f);
    hud_init(shell.play());
    TwoEndArena* list = graph_list(graph_context(), kListFont);
    // The model matrix loaded before the call of the part marked `part`, as drawn this frame.
    const auto matrix_before = [&](uint32_t part) {
        auto* before = reinterpret_cast<GfxCommand*>(list->head);
        hud_draw(shell.play());
        std::vector<uint8_t> bytes;
        for (auto* c = before; c < reinterpret_cast<GfxCommand*>(list->head); c++) {
            if (c->w0 != kGfxCallList || static_cast<const GfxCommand*>(ptr_of(*c))->w1 != part) continue;
            EXPECT_EQ(c[-1].w0, kGfxLoadModelMatrix);
            const auto* m = static_cast<const uint8_t*>(ptr_of(c[-1]));
            bytes.assign(m, m + sizeof(Q64Mtx));
        }
        return bytes;
    };
    frames(3);
    ASSERT_EQ(hud_state().balloon.step, 2);
    const std::vector<uint8_t> middle = matrix_before(0xB0D2), tail = matrix_before(0xB0D3);
    ASSERT_FALSE(tail.empty());
    frames(2);
    ASSERT_EQ(hud_state().balloon.step, 3);
    ASSERT_TRUE(hud_state().balloon.draw);
    EXPECT_EQ(matrix_before(0xB0D2), middle);
    EXPECT_EQ(matrix_before(0xB0D3), tail);
    EXPECT_NE(matrix_before(0xB0D1), tail);
    data_file_unload();
}

TEST_F(HudTest, TheDataFileGivesTheMoneyWindowItsList) {
    orv::game_test::GameDataFile game_data(money_window_data());
    ASSERT_TRUE(game_data.applied());
    enter_shop_with(5000);
    ASSERT_TRUE(hud_state().money.draw); // shown in the shop
    TwoEndArena* list = graph_list(graph_context(), kListFont);
    auto* before = reinterpret_cast<GfxCommand*>(list->head);
    hud_draw(shell.play());
    int money_calls = 0;
    for (auto* c = before; c < reinterpret_cast<GfxCommand*>(list->head); c++)
        money_calls += c->w0 == kGfxCallList && static_cast<const GfxCommand*>(ptr_of(*c))->w1 == 0x30E1;
    EXPECT_EQ(money_calls, 1);
    data_file_unload();
    before = reinterpret_cast<GfxCommand*>(list->head);
    hud_draw(shell.play());
    EXPECT_EQ(reinterpret_cast<GfxCommand*>(list->head), before); // no lists: nothing drawn
}

// The shown amount is written over the money window in the same list, after it, in the screen's
// 2-D space: the text projection and an identity model view loaded, then one glyph per character
// of "  5,000" (seven places with the thousands comma, right-aligned), its top at y 48 moved in by
// half a texel at scale 0.75, (120 - 48.375) x 16 = 1146 in model units. Nothing of it goes into
// the scene's opaque list.
TEST_F(HudTest, TheAmountIsWrittenOverTheMoneyWindowOnTheScreen) {
    orv::game_test::GameDataFile game_data(money_window_data());
    ASSERT_TRUE(game_data.applied());
    enter_shop_with(5000);
    ASSERT_TRUE(hud_state().money.draw);
    TwoEndArena* list = graph_list(graph_context(), kListFont);
    TwoEndArena* opaque = font_list(graph_context(), 0);
    auto* before = reinterpret_cast<GfxCommand*>(list->head);
    const uint8_t* opaque_before = opaque->head;
    hud_draw(shell.play());
    EXPECT_EQ(opaque->head, opaque_before);
    const std::vector<GfxCommand> cmds(before, reinterpret_cast<GfxCommand*>(list->head));
    size_t window = cmds.size();
    for (size_t i = 0; i < cmds.size(); i++)
        if (cmds[i].w0 == kGfxCallList && static_cast<const GfxCommand*>(ptr_of(cmds[i]))->w1 == 0x30E1) window = i;
    ASSERT_LT(window, cmds.size());
    bool projection = false, identity = false;
    std::vector<const int16_t*> glyphs;
    for (size_t i = window + 1; i < cmds.size(); i++) {
        if (cmds[i].w0 == 0xDA380007u) projection = true;
        if (cmds[i].w0 == 0xDA380003u) {
            Matrix4f m{};
            mtx_fixed_to_float(static_cast<const Q64Mtx*>(ptr_of(cmds[i])), &m);
            identity = m.m[0][0] == 1.0f && m.m[1][1] == 1.0f && m.m[2][2] == 1.0f && m.m[3][0] == 0.0f &&
                       m.m[3][1] == 0.0f && m.m[3][3] == 1.0f;
        }
        if (cmds[i].w0 == 0x01004008u) {
            EXPECT_TRUE(projection && identity) << "a glyph before the screen's space is loaded";
            glyphs.push_back(static_cast<const int16_t*>(ptr_of(cmds[i])));
        }
    }
    ASSERT_EQ(glyphs.size(), 7u);
    EXPECT_EQ(glyphs[0][1], 1146);
    data_file_unload();
}

// One triangle drawn with lighting off, its corners in a colour of its own, so the GX double's
// primitives show which window drew it.
struct ColouredTriangle {
    std::array<GfxVertex, 3> corners;
    GfxCommand list[4];
    ColouredTriangle(std::array<int16_t, 6> xy, std::array<uint8_t, 4> rgba) {
        for (int i = 0; i < 3; i++) corners[i] = gfxb::vertex(xy[2 * i], xy[2 * i + 1], 0, false, rgba);
        list[0] = gfxb::geometry(G_LIGHTING, 0);
        list[1] = gfxb::vertices(corners.data(), 3, 0);
        list[2] = gfxb::triangle(0, 1, 2);
        list[3] = gfxb::end_dl();
    }
};

// The primitives drawn in `rgba` this frame.
std::vector<const gxd::Primitive*> drawn_in(std::array<uint8_t, 4> rgba) {
    std::vector<const gxd::Primitive*> found;
    for (const gxd::Primitive& p : gxd::recording().primitives)
        if (!p.vertices.empty() && p.vertices[0].has_color && p.vertices[0].color == rgba) found.push_back(&p);
    return found;
}

// The clock panel and the item balloon over the town played by the real play state, each frame
// drawn by the program's interpreter, on the 4:3 window and on one as wide as 16:9 (854 x 480).
// Both are 2-D drawings of the 640 x 480 screen and keep its shape on the wide window: the
// horizontal scale of their projection is the 4:3 one squeezed by 4/3 / (854/480) = 0.749415.
// The panel's corner on the 4:3 screen's right edge (x 160 of its units) stays where it is on the
// 4:3 window, in the wide window's middle, unless the HUD is placed at the edges; then the panel
// moves out by the HUD offset, (1/0.749415 - 1) x 160, and the corner lands as far out on the wide
// window as on the 4:3 one.
TEST(WideWindowHud, ThePanelAndTheBalloonKeepTheScreensShape) {
    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town(fakes);
    constexpr std::array<uint8_t, 4> kPanel{0x11, 0x22, 0x33, 0xFF}, kBalloon{0x44, 0x55, 0x66, 0xFF};
    const ColouredTriangle panel({160, 0, 150, 0, 160, -10}, kPanel), balloon({0, 0, 10, 0, 0, 10}, kBalloon);
    ClockWindowGraphics clock_graphics{};
    clock_graphics.frame_opaque = clock_graphics.frame_translucent = panel.list;
    HudGraphics hud_graphics{};
    hud_graphics.balloon_body = hud_graphics.balloon_middle = hud_graphics.balloon_tail = balloon.list;
    clock_window_set_graphics(&clock_graphics);
    hud_set_graphics(&hud_graphics);
    fakes.item_names[0x1234] = "lamp";
    // The port's globals and the window graphics back as they were, however the test ends.
    struct Restore {
        int32_t size[2] = {hmts_render_size[0], hmts_render_size[1]};
        int32_t edges = hmts_hud_at_edges;
        ~Restore() {
            hmts_render_size[0] = size[0];
            hmts_render_size[1] = size[1];
            hmts_hud_at_edges = edges;
            hmts_widescreen_mode = 0;
            clock_window_set_graphics(nullptr);
            hud_set_graphics(nullptr);
        }
    } restore;
    hmts_render_size[0] = 640;
    hmts_render_size[1] = 480;
    town.start({});
    // The real player faces no item; this one faces a lamp.
    player_services().player_lib_shown_item = [] { return uint16_t{0x1234}; };
    // The panel fades in; the balloon waits while the follow camera settles.
    town.frames(clock, 90);
    ASSERT_GT(clock_window_state().alpha, 0.4f);
    ASSERT_EQ(clock_window_state().side, 0); // on the right
    ASSERT_TRUE(hud_state().balloon.draw);
    use_program_interpreter(engine_services());

    const struct {
        int32_t width, hud_at_edges;
        float squeeze, edge; // of the projection's horizontal scale and the corner's clip x, to 4:3
    } cases[] = {
        {640, 0, 1.0f, 1.0f},
        {640, 1, 1.0f, 1.0f},
        {854, 0, 0.749415f, 0.749415f},
        {854, 1, 0.749415f, 1.0f},
    };
    float scale_43 = 0.0f, edge_43 = 0.0f; // of the first case
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.hud_at_edges ? " with the HUD at the edges" : ""));
        hmts_render_size[0] = c.width;
        hmts_hud_at_edges = c.hud_at_edges;
        hmts_widescreen_mode = 0; // as the port's frame begin leaves it
        gxd::reset();
        town.frames(clock, 1);
        const std::vector<const gxd::Primitive*> panels = drawn_in(kPanel), balloons = drawn_in(kBalloon);
        ASSERT_EQ(panels.size(), 1u);
        ASSERT_FALSE(balloons.empty());
        const gxd::Mtx44& m = panels[0]->state.projection;
        float edge = -2.0f;
        for (const gxd::Vertex& v : panels[0]->vertices)
            edge =
                std::max(edge, m[0][0] * v.position[0] + m[0][1] * v.position[1] + m[0][2] * v.position[2] + m[0][3]);
        if (scale_43 == 0.0f) {
            // The 2-D projection spans -2560..2560 across and -1920..1920 down (in the matrix's
            // fixed point, within its step there).
            scale_43 = m[0][0];
            edge_43 = edge;
            EXPECT_NEAR(m[0][0] * 2560.0f, 1.0f, 0.03f);
            EXPECT_NEAR(m[1][1] * 1920.0f, 1.0f, 0.03f);
            EXPECT_NEAR(edge_43, 1.0f, 0.03f);
        }
        for (const gxd::Primitive* p : {panels[0], balloons[0]}) {
            EXPECT_EQ(p->state.projection_type, 1u); // orthographic
            EXPECT_NEAR(p->state.projection[0][0] / scale_43, c.squeeze, 1e-4f);
            EXPECT_NEAR(p->state.projection[1][1] * 1920.0f, m[1][1] * 1920.0f, 1e-6f); // height untouched
        }
        EXPECT_NEAR(edge / edge_43, c.edge, 1e-3f);
    }
}

} // namespace
