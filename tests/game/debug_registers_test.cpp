// The debug register editor (chords, pages, steps and repeat), the command register and the
// debug overlay's room check.
#include "support/game/game_harness.h"

#include "game/debug_registers.h"
#include "game/m_balloon.h"
#include "game/m_field_info.h"
#include "game/m_goods.h"
#include "game/m_message.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

class DebugRegisters : public testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        zazivuve_flag = 2;
    }
    void TearDown() override { reset_game_core(); }
    static void frame(uint16_t held, uint16_t pressed = 0) { debug_register_editor(held, pressed, 0, 0); }
    FakeNeighbours fakes;
};

TEST_F(DebugRegisters, ChordsSelectAGroupAndItsOwnChordCyclesThePages) {
    frame(kButtonL, kButtonCLeft); // SREG's chord: L held, C-left pressed
    EXPECT_EQ(debug_registers->group, 1);
    EXPECT_EQ(debug_registers->page, 0);
    for (int expected : {1, 2, 3, 4, 5, 6, 0, 1}) {
        frame(kButtonL, kButtonCLeft);
        EXPECT_EQ(debug_registers->page, expected);
    }
    frame(kButtonStart, kButtonA); // DORO's chord moves to group 26 at page 0
    EXPECT_EQ(debug_registers->group, 26);
    EXPECT_EQ(debug_registers->page, 0);

    zazivuve_flag = 1; // chords need level 2
    frame(kButtonL, kButtonCLeft);
    EXPECT_EQ(debug_registers->group, 26);
}

TEST_F(DebugRegisters, DirectionsStepTheRegisterUnderTheCursor) {
    debug_registers->group = 1;
    debug_registers->page = 2;
    debug_registers->cursor = 3;
    int16_t& reg = debug_reg(1, 16 + 3);
    struct Row {
        uint16_t modifiers;
        int16_t step;
    };
    const Row rows[] = {
        {kButtonA | kButtonB, 1000}, {kButtonCUp, 4096}, {kButtonCDown, 256}, {kButtonA, 100}, {kButtonB, 10}, {0, 1}};
    for (const Row& r : rows) {
        reg = 0;
        frame(0);
        frame(static_cast<uint16_t>(r.modifiers | kButtonRight));
        EXPECT_EQ(reg, r.step) << std::hex << r.modifiers;
        frame(0);
        frame(static_cast<uint16_t>(r.modifiers | kButtonLeft));
        EXPECT_EQ(reg, 0) << std::hex << r.modifiers;
    }
    frame(0);
    frame(kButtonUp);
    EXPECT_EQ(debug_registers->cursor, 2);
    debug_registers->cursor = 15;
    frame(0);
    frame(kButtonDown);
    EXPECT_EQ(debug_registers->cursor, 0);
}

TEST_F(DebugRegisters, AHeldDirectionRepeatsAfterSixteenFramesEverySecondFrame) {
    debug_registers->group = 0;
    debug_registers->page = 1;
    int16_t& reg = debug_reg(0, 0);
    std::vector<int> acted;
    for (int f = 1; f <= 24; ++f) {
        const int16_t before = reg;
        frame(kButtonRight);
        if (reg != before) acted.push_back(f);
    }
    EXPECT_EQ(acted, (std::vector<int>{1, 19, 21, 23}));
}

TEST_F(DebugRegisters, CommandTenPacksItsSwitchesAndUnpacksThemOnEntry) {
    debug_reg(21, 95) = 7;
    debug_reg(21, 80) = 10;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 95), 0); // parameters cleared on entry
    debug_reg(21, 81) = 1;
    debug_reg(21, 83) = 5;
    debug_reg(21, 94) = -1;
    debug_command_step();
    EXPECT_EQ(static_cast<uint16_t>(debug_reg(21, 46)), (1u << 0) | (1u << 2) | (1u << 13));

    debug_reg(21, 80) = 0;
    debug_command_step();
    debug_reg(21, 46) = 0x0002;
    debug_reg(21, 80) = 10;
    debug_command_step();
    for (int i = 81; i <= 94; ++i) EXPECT_EQ(debug_reg(21, i), i == 82 ? 1 : 0) << i;
}

TEST_F(DebugRegisters, CommandsWithFixedEffects) {
    debug_reg(21, 80) = 41;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 82), 31);
    EXPECT_EQ(debug_reg(21, 85), 218);

    debug_reg(21, 80) = 39;
    debug_command_step();
    debug_reg(21, 81) = 1;
    debug_reg(21, 82) = 3;
    debug_reg(21, 83) = 0x1FF;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 48), 3 * 256 + 0xFF);
    debug_reg(21, 81) = 3;
    debug_reg(21, 84) = 0x102;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 49), static_cast<int16_t>(0xFF02)); // 0x1FF x 256 kept to 16 bits, + 0x02

    debug_reg(21, 80) = 15;
    debug_command_step();
    debug_reg(21, 81) = 1;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 47) & 0x08, 0x08);
    debug_reg(21, 81) = 2;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 47) & 0x08, 0);

    debug_reg(21, 80) = 4;
    debug_command_step();
    debug_reg(21, 82) = 2;
    debug_command_step();
    EXPECT_TRUE(fakes.log.has("QW_SetLowResScreen(1)"));
}

TEST_F(DebugRegisters, TextOverlayIsSkippedWithoutRoomForTheLastOnePlus8192) {
    GraphContext* g = graph_context();
    debug_registers->page = 1; // the register page prints sixteen lines
    graph_setup_lists(g);
    debug_frame_overlay(g);
    const uint32_t size = debug_last_overlay_size;
    ASSERT_GT(size, 0u);

    graph_setup_lists(g);
    TwoEndArena* opaque = graph_list(g, kListOpaque);
    // The empty register overlay is the printer's 23 opening commands and its closing sync;
    // leave 16 bytes less than the text needs.
    constexpr ptrdiff_t kEmpty = 24 * 16;
    opaque->tail = opaque->head + kEmpty + size + 8192 - 16;
    uint8_t* before = opaque->head;
    debug_frame_overlay(g);
    EXPECT_EQ(opaque->head - before, kEmpty);

    graph_setup_lists(g);
    opaque->tail = opaque->head + kEmpty + size + 8192;
    before = opaque->head;
    debug_frame_overlay(g);
    EXPECT_GT(opaque->head - before, kEmpty);
}

TEST_F(DebugRegisters, NothingRunsOrDrawsWhileTheDisplayModeIsOff) {
    zazivuve_flag = 0;
    StateShell shell;
    shell.state()->pads[1].now.buttons = kButtonL;
    shell.state()->pads[1].on.buttons = kButtonCLeft;
    game_debug_pass(shell.state());
    EXPECT_EQ(debug_registers->group, 0);
    graph_setup_lists(graph_context());
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    uint8_t* before = opaque->head;
    game_frame_close_debug(shell.state(), graph_context());
    EXPECT_EQ(opaque->head, before);

    zazivuve_flag = 1;
    shell.state()->pads[0].now.buttons = 0x8000;
    shell.state()->pads[2].now.error = 1;
    game_frame_close_debug(shell.state(), graph_context());
    EXPECT_EQ(static_cast<uint16_t>(debug_reg(21, 40)), 0x8000);
    EXPECT_EQ(debug_reg(21, 42), 0);
    EXPECT_GT(opaque->head, before);
}

bool printed_at(const std::vector<std::string>& lines, const std::string& cell) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(cell + ",", 0) == 0; });
}

TEST_F(DebugRegisters, PartDisplaysFollowTheirTogglesLevelAndField) {
    common_block_clear();
    field_info* const saved_field = field_current;
    field_info built{};
    struct Case {
        const char* what;
        int level;
        bool player, shop, field, tool;
        bool errands, shop_line, tool_line;
        bool events = false, messages = false;
    };
    const Case cases[] = {
        {"all off", 2, false, false, true, false, false, false, false},
        {"errands", 1, true, false, true, false, true, false, false},
        {"shop at level 2 with a field", 2, false, true, true, false, false, true, false},
        {"shop at level 1", 1, false, true, true, false, false, false, false},
        {"shop without a field", 2, false, true, false, false, false, false, false},
        {"item tool", 1, false, false, false, true, false, false, true},
        {"events", 1, false, false, true, false, false, false, false, true, false},
        {"message window", 1, false, false, true, false, false, false, false, false, true},
    };
    // The message window's text holds message 1234.
    message_window* window = message_window_record();
    mMsg_reset(window);
    window->text->message_no = 1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zazivuve_flag = c.level;
        debug_toggles = {};
        debug_toggles.player = c.player;
        debug_toggles.shop = c.shop;
        debug_toggles.events = c.events;
        debug_toggles.messages = c.messages;
        field_current = c.field ? &built : nullptr;
        item_debug_tool() = {c.tool ? 1 : 0, 2, 5};
        RecordingPrinter printer;
        debug_part_displays(printer.get());
        EXPECT_EQ(printed_at(printer.lines, "3,4"), c.errands);
        EXPECT_EQ(printed_at(printer.lines, "3,12"), c.shop_line);
        EXPECT_EQ(printed_at(printer.lines, "3,20"), c.tool_line);
        // The events' status line and flags; the message number in the window's colour.
        EXPECT_EQ(printed_at(printer.lines, "3,11"), c.events);
        EXPECT_EQ(printed_at(printer.lines, "30,11"), c.events);
        EXPECT_EQ(std::count(printer.lines.begin(), printer.lines.end(), "3,6,f5fffaff: 1234"), c.messages ? 1 : 0);
        // Always: the level mark, the town evaluation and the hidden-item count.
        EXPECT_TRUE(printed_at(printer.lines, "36,3"));
        EXPECT_TRUE(printed_at(printer.lines, "3,14"));
        EXPECT_TRUE(printed_at(printer.lines, "3,17"));
        if (c.tool_line)
            EXPECT_NE(std::find(printer.lines.begin(), printer.lines.end(), "3,20,e1e1ffff:PPR:5"),
                      printer.lines.end());
    }
    field_current = saved_field;
    item_debug_tool() = {};
    debug_toggles = {};
}

TEST_F(DebugRegisters, TheTownToggleShowsTheFieldUnderThePlayer) {
    // The player stands on unit (3, 5) of block (1, 0): field unit (19, 5), ground attribute 6,
    // item 0x2A0B. The field line at cell (3, 8) and the block's model at (3, 7) follow the town
    // toggle; the room's console-game number at (3, 26) is a level 2 display.
    CollisionField field(2, 2);
    PlayShell shell;
    shell.place_player(640.0f + 3 * 40 + 20, 0.0f, 5 * 40 + 20);
    field.flat(19, 5, 6, 0);
    field.item(19, 5, 0x2A0B);
    for (int level : {1, 2})
        for (bool town : {false, true})
            for (bool shop : {false, true}) {
                SCOPED_TRACE(testing::Message() << "level " << level << " town " << town << " shop " << shop);
                zazivuve_flag = level;
                debug_toggles = {};
                debug_toggles.town = town;
                debug_toggles.shop = shop;
                RecordingPrinter printer;
                debug_part_displays(printer.get());
                const auto unit_line =
                    std::find_if(printer.lines.begin(), printer.lines.end(), [](const std::string& l) {
                        return l.rfind("3,8,c8c8faff:3,5 - 2a0b - 6 - ", 0) == 0;
                    });
                EXPECT_EQ(unit_line != printer.lines.end(), town);
                EXPECT_EQ(printed_at(printer.lines, "3,8"), town);
                EXPECT_EQ(printed_at(printer.lines, "3,7"), town);
                EXPECT_EQ(printed_at(printer.lines, "3,26"), level == 2 && shop);
            }
    debug_toggles = {};
}

TEST_F(DebugRegisters, TheDebugPassRunsTheItemToolOfTheThirdControllerOnlyInDebugMode) {
    StateShell shell;
    item_debug_tool() = {};
    shell.state()->pads[2].on.buttons = 0x1000;
    zazivuve_flag = 0;
    game_debug_pass(shell.state());
    EXPECT_EQ(item_debug_tool().on, 0);
    zazivuve_flag = 1;
    game_debug_pass(shell.state());
    EXPECT_EQ(item_debug_tool().on, 1);
    item_debug_tool() = {};
}

TEST_F(DebugRegisters, TheFrameOverlaySetsTheBalloonMarkerFlag) {
    balloon_marker_flag = 0;
    graph_setup_lists(graph_context());
    debug_frame_overlay(graph_context());
    EXPECT_EQ(balloon_marker_flag, 1);
    balloon_marker_flag = 0;
}

} // namespace
