// The clay figure's windows: the message wrap and caret of the text board, the stall's messages
// by argument, slot and menu, the forced message, the retyped price line and the design the figure
// puts on the house.
#include "game/m_clay_figure.h"
#include "actor/prop/ac_house_figure.h"
#include "actor/structure/ac_my_house.h"
#include "game/game_arena.h"
#include "game/m_message.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "support/game/effect_harness.h"
#include "game/m_font.h"
#include "game/m_house.h"
#include "game/m_item_tag.h"
#include "game/m_keyboard.h"
#include "game/m_start_data.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/view.h"
#include "menu_window_fixture.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace orv::game_test {
namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(FigureMessageWrap, FourLinesAtMostAndTheCaretAfterTheLastCharacter) {
    const int32_t w = font_glyph_width('W', 1); // 10: 19 to a line of 192
    struct Case {
        const char* what;
        std::string text;
        int32_t lines, last_count, caret_line, caret_x;
    };
    const Case cases[] = {
        {"a short line", "Hello", 1, 5, 0, font_text_width(reinterpret_cast<const uint8_t*>("Hello"), 5, 1)},
        {"ending in a break", "Hello\xCD", 2, 0, 1, 0},
        {"a break in the middle", "Hi\xCDyo", 2, 2, 1, font_text_width(reinterpret_cast<const uint8_t*>("yo"), 2, 1)},
        {"a full line: the next space no longer fits", std::string(19, 'W'), 1, 19, 1, 0},
        {"a fifth line cut", std::string(80, 'W'), 4, 19, 3, 192},
        {"the fourth line keeps the caret", std::string(3, '\xCD') + std::string(19, 'W'), 4, 19, 3, 19 * w},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> text = bytes(c.text);
        text.resize(128, ' ');
        figure_message_layout l;
        figure_message_wrap(text.data(), static_cast<int32_t>(c.text.size()), 128, &l);
        EXPECT_EQ(l.lines, c.lines) << c.what;
        EXPECT_EQ(l.line_count[l.lines - 1], c.last_count) << c.what;
        EXPECT_EQ(l.caret_line, c.caret_line) << c.what;
        EXPECT_EQ(l.caret_x, c.caret_x) << c.what;
    }
}

class ClayFigureTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        for (int32_t s = 0; s < kStallSlots; ++s) stall_set_slot(1, s, {});
        tags.top = 0;
        tags.tags[0].grid = kGridStall;
        menu.overlay.window_data[kSubmenuItemTag] = &tags;
    }
    void TearDown() override {
        menu.overlay.window_data[kSubmenuItemTag] = nullptr;
        for (int32_t s = 0; s < kStallSlots; ++s) stall_set_slot(1, s, {});
        MenuWindowTest::TearDown();
    }
    void open_stall(int32_t arg_a) {
        menu.manager.current_kind = 0;
        menu.overlay.move_proc = nullptr;
        menu.overlay.draw_proc = nullptr;
        hni_window_destruct(&menu.manager); // a fresh record
        menu.open(kSubmenuStall, arg_a, 1);
        hni_window_construct(&menu.manager);
        frame(); // slid in
        ASSERT_EQ(menu.window(kSubmenuStall)->state, 1);
    }
    hni_window_record* r() { return submenu_work<hni_window_record>(&menu.manager, kSubmenuStall); }
    std::string line() const { return std::string(g_line(), g_line() + kStallLineChars); }
    const uint8_t* g_line() const {
        return submenu_work<hni_window_record>(const_cast<submenu_manager*>(&menu.manager), kSubmenuStall)->line;
    }
    void on(int32_t menu_number, int32_t grid, int32_t column) {
        tags.tags[0].menu = static_cast<uint8_t>(menu_number);
        tags.tags[0].grid = grid;
        tags.tags[0].column = column;
    }
    item_tag_work tags{};
};

TEST_F(ClayFigureTest, TheStallSpeaksBySlotArgumentAndMenu) {
    stall_set_slot(1, 0, {0x2000, 0, 0});
    stall_set_slot(1, 1, {0x2001, 2, 1200});
    stall_set_slot(1, 2, {0x2002, 1, 0});
    struct Case {
        int32_t arg_a, menu, grid, column, message;
    };
    const Case cases[] = {
        {0, 0, kGridStall, 0, 9},       {1, 0, kGridStall, 0, 10}, {0, 0, kGridStall, 1, 12},
        {1, 38, kGridStall, 2, 11},     {0, 0, kGridStall, 3, 0},  {1, 0, kGridStall, 3, 2},
        {1, 0, kGridPocketItems, 0, 0}, {0, 8, kGridStall, 0, 1},  {0, 37, kGridStall, 0, 1},
        {0, 39, kGridStall, 1, 3},
    };
    for (const Case& c : cases) {
        on(c.menu, c.grid, c.column);
        open_stall(c.arg_a);
        if (c.arg_a == 1 && c.grid == kGridStall && c.column == 0) {
            EXPECT_EQ(r()->current_message, 5); // "Choose one." said first
            r()->forced_message = -1;
            frame();
        }
        EXPECT_EQ(r()->current_message, c.message) << c.arg_a << " " << c.menu << " " << c.column;
        EXPECT_EQ(r()->shown_chars, 0);
        // Another menu keeps the message.
        on(20, c.grid, c.column);
        frame();
        EXPECT_EQ(r()->current_message, c.message);
        EXPECT_EQ(r()->shown_chars, 1);
    }
    EXPECT_EQ(line().substr(0, 9), "How much?");
}

TEST_F(ClayFigureTest, ModeThreeSaysChooseOneUntilTheCursorLeavesOrTimeRunsOut) {
    open_stall(1);
    on(0, kGridStall, 0);
    frame();
    EXPECT_EQ(r()->current_message, 5);
    EXPECT_EQ(line().substr(0, 11), "Choose one.");
    for (int i = 0; i < 117; ++i) frame();
    EXPECT_EQ(r()->current_message, 5);
    frame();
    EXPECT_EQ(r()->current_message, 2); // an empty slot with argument a 1: "May I help you?"
    open_stall(1);
    frame();
    on(0, kGridStall, 1);
    frame();
    EXPECT_EQ(r()->current_message, 2);
    // A tag action has the figure speak about a cell.
    on(0, kGridStall, 2);
    figure_stall_say(8, &tags.tags[0]);
    frame();
    EXPECT_EQ(r()->current_message, 8);
}

TEST_F(ClayFigureTest, ThePriceLineTypesItselfOutAndRetypesWhenThePriceChanges) {
    stall_set_slot(1, 0, {0x2000, 2, 500});
    open_stall(0);
    on(0, kGridStall, 0);
    frame();
    EXPECT_EQ(line().substr(0, 14), "It's\xD3"
                                    "500 Bells");
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(r()->shown_chars, 22);
    stall_set_slot(1, 0, {0x2000, 2, 2500});
    frame();
    EXPECT_EQ(r()->shown_chars, 0);
    EXPECT_EQ(line().substr(0, 15), "It's\xD3"
                                    "2500 Bells");
    drawn();
    frame();
    drawn();
    ASSERT_EQ(menu.texts.size(), 1u);
    EXPECT_EQ(menu.texts[0].text, "I");
    EXPECT_EQ(menu.texts[0].r, 45);
}

TEST_F(ClayFigureTest, TheStallsClothScrollsWithTheOverlaysCounters) {
    open_stall(0);
    const struct {
        float scroll[2];
        uint32_t u, v;
    } cases[] = {{{0.0f, 0.0f}, 0, 0}, {{3.0f, 5.5f}, 24, 44}, {{100.0f, 1.25f}, 800, 10}};
    for (const auto& c : cases) {
        menu.overlay.scroll[0] = c.scroll[0];
        menu.overlay.scroll[1] = c.scroll[1];
        uint32_t tile = 0xFFFFFFFFu;
        for (const GfxCommand& cmd : drawn())
            if (cmd.w0 == kGfxTileSize) tile = cmd.w1;
        EXPECT_EQ(tile, c.u << 12 | c.v) << c.scroll[0];
    }
}

TEST_F(ClayFigureTest, TheTextBoardEditsTheHouseMessageAndClosesWithTheKeyboard) {
    uint8_t* message = house_record(1) + kHouseTextLines;
    std::memset(message, ' ', 128);
    menu.open(kSubmenuTextBoard, 0, 1);
    text_board_construct(&menu.manager);
    EXPECT_TRUE(menu.log.has("set_request(10,1,32,192)"));
    EXPECT_EQ(menu.manager.data, message);
    frame();
    EXPECT_EQ(menu.window(kSubmenuTextBoard)->state, 2);
    // The keyboard edits the message; the board shows it wrapped, cut after four lines.
    menu.open_requested();
    menu.link_keyboard();
    std::memset(message, 'W', 80);
    menu.keyboard.text = message;
    menu.keyboard.length = 80;
    menu.keyboard.lines = 4;
    menu.keyboard.capacity = 32;
    drawn();
    ASSERT_EQ(menu.texts.size(), 4u);
    for (const auto& t : menu.texts) EXPECT_EQ(t.text, std::string(19, 'W'));
    EXPECT_FLOAT_EQ(menu.texts[3].y, 54.0f + 48.0f);
    ASSERT_EQ(menu.cursors.size(), 1u);
    EXPECT_FLOAT_EQ(menu.cursors[0].second, 54.0f + 48.0f);
    menu.window(kSubmenuKeyboard)->next_state = 4;
    frame();
    EXPECT_EQ(menu.window(kSubmenuTextBoard)->next_state, 4);
    EXPECT_EQ(menu.window(kSubmenuTextBoard)->slide_flags, 4);
    menu.link_keyboard(false);
}

// The figure's portrait as the overlay draws it in the text board: its model in the 3-D view of
// the portrait under a model matrix of its own, the identity, loaded after that view (not the
// board's 2-D piece matrix, 16 times larger and 140 units nearer the eye).
TEST_F(SubmenuTest, TheTextBoardDrawsTheFiguresModelInItsOwnUnits) {
    static GfxCommand model[1] = {{kGfxEndList, 1, 0}}, frame[1] = {{kGfxEndList, 2, 0}};
    menu_asset_register("assets/hnw_model.bin", model);
    menu_asset_register("assets/hni_den_2ul_tex.bin", frame);
    submenu_request_window(&manager(), kSubmenuTextBoard, 0, 1);
    // The board slides in from above while the keyboard opens over it.
    for (int i = 0;
         i < 60 && (manager().current_kind != kSubmenuKeyboard || rig->window(kSubmenuTextBoard)->position_y != 0.0f);
         ++i)
        rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuKeyboard);
    ASSERT_EQ(rig->window(kSubmenuTextBoard)->position_y, 0.0f);
    GraphContext* graph = play()->state.graph;
    const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                       reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
    size_t view = cmds.size(), load = cmds.size(), call = cmds.size();
    for (size_t i = 0; i < cmds.size() && call == cmds.size(); ++i) {
        if (cmds[i].w0 == kGfxMulProjection) view = i;
        if (cmds[i].w0 == kGfxLoadModelMatrix) load = i;
        if (cmds[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(cmds[i].ptr) == model) call = i;
    }
    ASSERT_LT(call, cmds.size()) << "the figure drawn";
    ASSERT_LT(view, call);
    ASSERT_LT(load, call);
    EXPECT_GT(load, view) << "a model matrix of the figure's own in its view";
    Matrix4f m{};
    mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[load].ptr), &m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 0.001f) << r << c;
}

// With the figure's skeleton and dance in the game data, the portrait draws the skeleton's joints
// instead of the still model: posed at the dance's first frame from the start, and one loop step
// (half a frame) further each frame the board waits on the keyboard. The dance turns the head
// linearly from 30 degrees at frame 1 by 10 degrees a frame.
TEST_F(SubmenuTest, TheTextBoardsPortraitDancesTheFiguresSkeleton) {
    static GfxCommand still[1] = {{kGfxEndList, 1, 0}}, body[1] = {{kGfxEndList, 2, 0}},
                      head[1] = {{kGfxEndList, 3, 0}};
    menu_asset_register("assets/hnw_model.bin", still);
    static const SkeletonJoint joints[2] = {{body, 1, 0, 0, 0, 0}, {head, 0, 0, 0, 40, 0}};
    static const Skeleton skeleton{2, 0, joints};
    static const uint8_t flags[2] = {0, 0x01}; // the head's z rotation keyed
    static const AnimKey keys[2] = {{1, 300, 3000}, {101, 10300, 3000}};
    static const int16_t counts[1] = {2};
    static const int16_t constants[8] = {};
    static const KeyAnimation dance{flags, keys, counts, constants, 0, 101};
    const ClayFigureModels saved = clay_figure_models;
    clay_figure_models = {};
    clay_figure_models.skeleton = &skeleton;
    clay_figure_models.dance = &dance;
    submenu_request_window(&manager(), kSubmenuTextBoard, 0, 1);
    GraphContext* graph = play()->state.graph;
    // The head's turn in this frame's drawing (-1 when the figure is not drawn).
    const auto head_degrees = [&]() -> float {
        const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                           reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
        size_t view = cmds.size(), load = cmds.size();
        for (size_t i = 0; i < cmds.size(); ++i) {
            const auto* target = reinterpret_cast<const GfxCommand*>(cmds[i].ptr);
            if (cmds[i].w0 == kGfxMulProjection) view = i;
            if (cmds[i].w0 == kGfxLoadModelMatrix) load = i;
            EXPECT_FALSE(cmds[i].w0 == kGfxCallList && target == still) << "the still model stays away";
            if (cmds[i].w0 != kGfxCallList || target != head) continue;
            EXPECT_LT(view, load) << "the joints in the portrait's view";
            Matrix4f m{};
            mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[load].ptr), &m);
            return std::acos(std::clamp(m.m[0][0], -1.0f, 1.0f)) * 180.0f / 3.14159265f;
        }
        return -1.0f;
    };
    int drawn = 0, waiting = 0;
    float last = -1.0f;
    for (int i = 0; i < 60 && waiting < 12; ++i) {
        const auto board_state = [&] {
            const submenu_window_state* w = rig->window(kSubmenuTextBoard);
            return w != nullptr ? w->state : -1;
        };
        const bool was_waiting = board_state() == 2;
        rig->frame();
        const float now = head_degrees();
        if (now < 0.0f) continue;
        ++drawn;
        if (was_waiting) {
            ++waiting;
            EXPECT_NEAR(now, last + 5.0f, 0.2f) << "frame " << i;
        } else if (board_state() != 2) {
            EXPECT_NEAR(now, 30.0f, 0.2f) << "still at the first frame while sliding in, frame " << i;
        }
        last = now;
    }
    EXPECT_GT(drawn, waiting) << "drawn while sliding in";
    EXPECT_EQ(waiting, 12);
    clay_figure_models = saved;
}

// A house's message as the new town and the house set-up (a player's leaving) lay it out: the four
// default lines with a break between them and the rest of the field blank, so that the text
// board's keyboard starts after the lines and takes what the player types.
std::deque<std::pair<uint32_t, uint32_t>> g_board_typed;

TEST_F(SubmenuTest, TheTextBoardTypesIntoTheMessageANewHouseStartsWith) {
    struct Case {
        const char* writer;
        void (*write)();
        std::string lines;
    };
    const Case cases[] = {{"new town", [] { start_data_house_texts(); }, "Hello\xCD\xCD\xCD"},
                          {"house set-up", [] { house_init(1); }, "Hello\xCD\xCD\xCD"}};
    fakes.strings[1898] = "Hello";
    const KeyboardEditorBridge saved = keyboard_editor_bridge;
    keyboard_editor_bridge.notify = [](int, int) {};
    keyboard_editor_bridge.set_area = [](float, float, float) {};
    keyboard_editor_bridge.take_events = [](uint32_t* out, int n) -> int {
        if (n < 1 || g_board_typed.empty()) return 0;
        out[0] = g_board_typed.front().first;
        out[1] = g_board_typed.front().second;
        g_board_typed.pop_front();
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        c.write();
        const uint8_t* message = house_record(1) + kHouseTextLines;
        submenu_request_window(&manager(), kSubmenuTextBoard, 0, 1);
        for (int i = 0; i < 60 && manager().current_kind != kSubmenuKeyboard; ++i) rig->frame();
        ASSERT_EQ(manager().current_kind, kSubmenuKeyboard);
        ASSERT_TRUE(rig->settle());
        const keyboard_state* k = submenu_keyboard(&manager());
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->length, static_cast<int16_t>(c.lines.size())) << "the lines only, the rest blank";
        g_board_typed = {{0, 'x'}};
        rig->frames(2);
        EXPECT_EQ(std::string(message, message + c.lines.size() + 1), "x" + c.lines);
        EXPECT_EQ(sounds(4099), 0) << "no warning that the board is full";
        EXPECT_EQ(std::string(message + c.lines.size() + 1, message + 128), std::string(127 - c.lines.size(), ' '));
        rig.reset();
        rig = std::make_unique<SubmenuRig>(shell.play());
    }
    keyboard_editor_bridge = saved;
}

// The owner chooses a design at the house's clay figure: the figure keeps the one picked in the
// design window ("Use"), and the house outside shows that design of its owner's.
TEST_F(SubmenuTest, TheDesignChosenAtTheFigureIsTheOneTheHouseShows) {
    std::vector<uint8_t> arena(512 * 1024);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    struct WindowsFirst {
        std::unique_ptr<SubmenuRig>& rig;
        ~WindowsFirst() {
            rig.reset(); // the windows give their blocks back first
            game_arena_cleanup();
        }
    } windows_first{rig};
    install_item_tag_parts(item_tag_parts_program_table());
    rig->use_program_tag_menus();
    ScriptedMessages msgs{fakes};
    msgs.messages[2343] = "m";
    msgs.install();
    const int32_t h = house_of_player(0);
    house_init(h);
    ASSERT_EQ(house_assign(0, h), 1);
    uint8_t* order = player_current() + kPrDesignOrder;
    for (int k = 0; k < 8; k++) order[k] = static_cast<uint8_t>(7 - k); // slot 2 shows design 5
    auto* design = reinterpret_cast<original_design*>(player_current() + kPrDesigns + 5 * kDesignBytes);
    design->palette = 9;
    {
        LoneActor figure(play(), house_figure_profile, {2000, 0, 1600});
        HouseFigure* f = figure.as<HouseFigure>();
        f->house = static_cast<uint8_t>(h);
        figure.move();
        f->window_kind = 23; // the design menu's first answer
        house_figure_set_state(f, play(), 6);
        message_window* w = mMsg_get_window();
        w->state = kMsgSuspended;
        figure.move();
        ASSERT_EQ(f->state, 7);
        for (int i = 0; i < 60 && manager().current_kind != kSubmenuDesignChoice; ++i) rig->frame();
        ASSERT_EQ(manager().current_kind, kSubmenuDesignChoice);
        ASSERT_TRUE(rig->settle());
        ASSERT_TRUE(item_tag_set_cursor(&manager(), kGridDesigns, 0, 1)); // two to a row: slot 2
        rig->tags_rest();
        rig->frame(kPadA); // the design's menu
        rig->tags_rest();
        rig->frame(kPadA); // "Use"
        ASSERT_GE(rig->run_until_idle(), 0);
        w->state = kMsgWaiting; // the talk's window shown again
        figure.move();
        EXPECT_EQ(f->state, 3);
    }
    EXPECT_EQ(house_record(h)[kHouseFigure], 5);
    const uint8_t* texture = nullptr;
    const uint16_t* palette = nullptr;
    EXPECT_TRUE(my_house_design(h, &texture, &palette));
    EXPECT_EQ(texture, design->image);
    EXPECT_EQ(palette, design_palette(9));
}

} // namespace
} // namespace orv::game_test
