// The debug register editor (chords, pages, steps and repeat), the command register and the
// debug overlay's room check.
#include "support/game/game_harness.h"

#include "game/debug_registers.h"
#include "game/m_balloon.h"
#include "game/m_field_near.h"
#include "game/m_house.h"
#include "game/m_field_info.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/player_records.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// zazivuve_flag acts as a level: 0 turns the debug code off, 1 allows part of it and 2 adds the
// register chords and further displays. It and the registers are globals, so both SetUp and
// TearDown reset the core.
class DebugRegisters : public testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        zazivuve_flag = 2;
    }
    void TearDown() override { reset_game_core(); }
    // Runs the editor for one frame. Chords need a held and a newly pressed button, while the
    // direction keys are given as held alone, so the editor itself has to tell a new press from a
    // repeat.
    static void frame(uint16_t held, uint16_t pressed = 0) { debug_register_editor(held, pressed, 0, 0); }
    FakeNeighbours fakes;
};

// The first chord only selects the group at page 0; each further one advances the page. There are
// seven pages, so 6 is followed by 0.
TEST_F(DebugRegisters, ChordsSelectAGroupAndItsOwnChordCyclesThePages) {
    frame(kButtonL, kButtonCLeft); // SREG's chord: L held, C-left pressed
    EXPECT_EQ(debug_registers->group, 1);
    EXPECT_EQ(debug_registers->page, 0);
    for (int expected : {1, 2, 3, 4, 5, 6, 0, 1}) {
        frame(kButtonL, kButtonCLeft);
        EXPECT_EQ(debug_registers->page, expected);
    }
    // The page was 1 before this chord, so the 0 below shows that changing the group resets it.
    frame(kButtonStart, kButtonA); // DORO's chord moves to group 26 at page 0
    EXPECT_EQ(debug_registers->group, 26);
    EXPECT_EQ(debug_registers->page, 0);

    // At level 1 the same chord that worked above is ignored, and group 26 stays selected.
    zazivuve_flag = 1; // chords need level 2
    frame(kButtonL, kButtonCLeft);
    EXPECT_EQ(debug_registers->group, 26);
}

TEST_F(DebugRegisters, DirectionsStepTheRegisterUnderTheCursor) {
    debug_registers->group = 1;
    debug_registers->page = 2;
    debug_registers->cursor = 3;
    // Page 1 begins at register 0 and a page holds 16 registers, so page 2 with the cursor at 3 is
    // register (2 - 1) * 16 + 3 = 19. The reference sees the editor's writes directly.
    int16_t& reg = debug_reg(1, 16 + 3);
    struct Row {
        uint16_t modifiers;
        int16_t step;
    };
    // A and B together must count as a combination of their own: 1000, not 100 or 10 or their sum.
    // Each row steps up from 0 and back down, so both directions use the same step.
    const Row rows[] = {
        {kButtonA | kButtonB, 1000}, {kButtonCUp, 4096}, {kButtonCDown, 256}, {kButtonA, 100}, {kButtonB, 10}, {0, 1}};
    for (const Row& r : rows) {
        reg = 0;
        // A frame without buttons releases the direction. Without it the next one would count as
        // still held and wait for the repeat delay.
        frame(0);
        frame(static_cast<uint16_t>(r.modifiers | kButtonRight));
        EXPECT_EQ(reg, r.step) << std::hex << r.modifiers;
        frame(0);
        frame(static_cast<uint16_t>(r.modifiers | kButtonLeft));
        EXPECT_EQ(reg, 0) << std::hex << r.modifiers;
    }
    // Up moves the cursor from 3 to 2, and down from the last row, 15, wraps to 0.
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
    // Collects the frames on which the register changed, counted from 1.
    std::vector<int> acted;
    for (int f = 1; f <= 24; ++f) {
        const int16_t before = reg;
        frame(kButtonRight);
        if (reg != before) acted.push_back(f);
    }
    // The press acts on frame 1, frames 2 to 18 do nothing, and from frame 19 on every second
    // frame acts.
    EXPECT_EQ(acted, (std::vector<int>{1, 19, 21, 23}));
}

TEST_F(DebugRegisters, CommandTenPacksItsSwitchesAndUnpacksThemOnEntry) {
    // Register 80 holds the command number and the ones after it its parameters. The 7 is a
    // leftover that entering the command has to clear.
    debug_reg(21, 95) = 7;
    debug_reg(21, 80) = 10;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 95), 0); // parameters cleared on entry
    // Register 81 + n goes to bit n of register 46, so 81, 83 and 94 give bits 0, 2 and 13. A
    // switch counts as on for any non-zero value, as 5 and -1 show.
    debug_reg(21, 81) = 1;
    debug_reg(21, 83) = 5;
    debug_reg(21, 94) = -1;
    debug_command_step();
    EXPECT_EQ(static_cast<uint16_t>(debug_reg(21, 46)), (1u << 0) | (1u << 2) | (1u << 13));

    // Entry happens when the command number changes, so a step with command 0 comes first. Going
    // back to 10 then unpacks 0x0002, whose bit 1 is register 82, and leaves the other switches at
    // 0.
    debug_reg(21, 80) = 0;
    debug_command_step();
    debug_reg(21, 46) = 0x0002;
    debug_reg(21, 80) = 10;
    debug_command_step();
    for (int i = 81; i <= 94; ++i) EXPECT_EQ(debug_reg(21, i), i == 82 ? 1 : 0) << i;
}

TEST_F(DebugRegisters, CommandsWithFixedEffects) {
    // Command 41 fills in its parameters in its first step, with no further input.
    debug_reg(21, 80) = 41;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 82), 31);
    EXPECT_EQ(debug_reg(21, 85), 218);

    debug_reg(21, 80) = 39;
    // This first step is the entry, which clears the parameters; they have to be set after it, and
    // a second step acts on them. The commands below follow the same order.
    debug_command_step();
    debug_reg(21, 81) = 1;
    debug_reg(21, 82) = 3;
    debug_reg(21, 83) = 0x1FF;
    debug_command_step();
    // Only the low byte of register 83 is added: 0x1FF gives 0xFF, so the result is 768 + 255 =
    // 1023.
    EXPECT_EQ(debug_reg(21, 48), 3 * 256 + 0xFF);
    // The command has not changed, so register 83 still holds 0x1FF. With 3 here it becomes the
    // high part, register 84 supplies the low byte, and the result goes to register 49 instead of
    // 48.
    debug_reg(21, 81) = 3;
    debug_reg(21, 84) = 0x102;
    debug_command_step();
    EXPECT_EQ(debug_reg(21, 49), static_cast<int16_t>(0xFF02)); // 0x1FF x 256 kept to 16 bits, + 0x02

    debug_reg(21, 80) = 15;
    debug_command_step();
    // 1 sets bit 3 of register 47 and 2 clears it again; the bit stays as it is until then.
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
    // The first pass runs on freshly set up lists and serves to learn how many bytes the text
    // takes. The limits of the two passes below are built from this size.
    const uint32_t size = debug_last_overlay_size;
    ASSERT_GT(size, 0u);

    // Drawing moves the list's head, so the lists are set up anew before each pass and the tail is
    // placed relative to the new head.
    graph_setup_lists(g);
    TwoEndArena* opaque = graph_list(g, kListOpaque);
    // The empty register overlay is the printer's 23 opening commands and its closing sync;
    // leave 16 bytes less than the text needs.
    constexpr ptrdiff_t kEmpty = 24 * 16;
    // After the 384 bytes of the empty overlay, size + 8192 - 16 bytes remain, one 16-byte command
    // too few. The text must be left out whole, so the head moves by exactly kEmpty.
    opaque->tail = opaque->head + kEmpty + size + 8192 - 16;
    uint8_t* before = opaque->head;
    debug_frame_overlay(g);
    EXPECT_EQ(opaque->head - before, kEmpty);

    graph_setup_lists(g);
    // Now exactly size + 8192 bytes remain, which is enough: the limit itself still draws.
    opaque->tail = opaque->head + kEmpty + size + 8192;
    before = opaque->head;
    debug_frame_overlay(g);
    EXPECT_GT(opaque->head - before, kEmpty);
}

TEST_F(DebugRegisters, NothingRunsOrDrawsWhileTheDisplayModeIsOff) {
    zazivuve_flag = 0;
    StateShell shell;
    // This is the chord that selects group 1 when the editor runs, so a group still at 0 shows
    // that the pass did nothing.
    shell.state()->pads[1].now.buttons = kButtonL;
    shell.state()->pads[1].on.buttons = kButtonCLeft;
    game_debug_pass(shell.state());
    EXPECT_EQ(debug_registers->group, 0);
    graph_setup_lists(graph_context());
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    uint8_t* before = opaque->head;
    game_frame_close_debug(shell.state(), graph_context());
    EXPECT_EQ(opaque->head, before);

    // The same state now draws at level 1, which shows that the unchanged head above was due to
    // the level.
    zazivuve_flag = 1;
    shell.state()->pads[0].now.buttons = 0x8000;
    shell.state()->pads[2].now.error = 1;
    game_frame_close_debug(shell.state(), graph_context());
    // Registers are signed 16-bit, so 0x8000 is stored as a negative number and has to be cast
    // back before comparing.
    EXPECT_EQ(static_cast<uint16_t>(debug_reg(21, 40)), 0x8000);
    EXPECT_EQ(debug_reg(21, 42), 0);
    EXPECT_GT(opaque->head, before);
}

// A printed line starts with its column and row, then the colour. The comma added to the cell
// keeps "3,1" from matching "3,14", and rfind from position 0 tests the start of the line only.
bool printed_at(const std::vector<std::string>& lines, const std::string& cell) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(cell + ",", 0) == 0; });
}

TEST_F(DebugRegisters, PartDisplaysFollowTheirTogglesLevelAndField) {
    common_block_clear();
    // field_current is pointed at a local record below, so the old pointer is kept and put back
    // before that record goes out of scope.
    field_info* const saved_field = field_current;
    field_info built{};
    struct Case {
        const char* what;
        int level;
        bool player, shop, field, tool;
        bool errands, shop_line, tool_line;
        bool events = false, messages = false;
    };
    // The shop line needs its toggle, level 2 and a field all at once, so one row leaves out the
    // level and another the field. The other toggled lines appear at level 1 already, and the item
    // tool's even without a field.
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
        // Toggles are cleared first so that no case inherits a display from the one before.
        debug_toggles = {};
        debug_toggles.player = c.player;
        debug_toggles.shop = c.shop;
        debug_toggles.events = c.events;
        debug_toggles.messages = c.messages;
        field_current = c.field ? &built : nullptr;
        // The third value, 5, is the number at the end of the tool's line, checked below.
        item_debug_tool() = {c.tool ? 1 : 0, 2, 5};
        RecordingPrinter printer;
        debug_part_displays(printer.get());
        EXPECT_EQ(printed_at(printer.lines, "3,4"), c.errands);
        EXPECT_EQ(printed_at(printer.lines, "3,12"), c.shop_line);
        EXPECT_EQ(printed_at(printer.lines, "3,20"), c.tool_line);
        // The events' status line and flags; the message number in the window's colour.
        EXPECT_EQ(printed_at(printer.lines, "3,11"), c.events);
        EXPECT_EQ(printed_at(printer.lines, "30,11"), c.events);
        // The whole line is compared and counted, so the message number must be printed once, in
        // this colour, and not at all without the toggle.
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

TEST_F(DebugRegisters, TheFrameOverlayShowsTownFieldPlayerHouseAndRoomDataByTheirToggles) {
    common_block_clear();
    house_reset_map();
    // The player stands on unit (3, 5) of block (0, 0), model 17, on attribute 1 with item 0x2100.
    CollisionField field;
    // The model, the attribute and the item each get a different number, so a value printed in the
    // wrong place of the field lines would be noticed.
    field.block(0, 0).type = 17;
    field.set_word(3, 5, CollisionField::word(1, 0, 0, 0, 0, 0));
    field.item(3, 5, 0x2100);
    PlayShell shell;
    // A unit is 40 wide, so x = 140 and z = 220 are the middle of unit (3, 5), clear of its edges.
    shell.place_player(3 * 40 + 20, 0, 5 * 40 + 20);
    field_move(&shell.player()->world.pos);
    // This town and one remembered town; the town's luck values 40 and 7, a fortune of state 5.
    common_data.save.town.town_id = 0x3012;
    uint8_t* record = common_data.save.players[0];
    common_data.rt.player_record = record;
    const uint16_t remembered = 0x3001;
    std::memcpy(record + kPrTowns + 8, &remembered, 2);
    record[kPrFortune] = 5;
    town_luck_a = 40;
    town_luck_b = 7;
    // Player 1's house (house 1): a snapshot taken at size 1, then grown to its ordered size 2;
    // looks 1 and 3 (kept 1) and the third-room order.
    uint8_t* house = house_record(1);
    // The size byte holds two three-bit fields side by side, here both 1. The snapshot has to be
    // taken before the byte changes to 2 | 2 << 3 = 18, or it would hold the new size.
    house[kHouseSize] = 1 | 1 << 3;
    house_snapshot_size(1);
    house[kHouseSize] = 2 | 2 << 3;
    house[kHouseLookCurrent] = 1;
    house[kHouseLookOrdered] = 3;
    house[kHouseLookKept] = 1;
    house[kHouseChange] = 0x04;
    // The name is stored under item number 0x1000 + 4 * 874 = 0x1DA8, and the room display has to
    // arrive at the same number to print it.
    fakes.item_names[static_cast<uint16_t>(0x1000 + 4 * 874)] = "console game";
    fakes.furniture_present = 1;
    fakes.furniture_place_value = 2;

    struct Case {
        const char* what;
        int level;
        bool town, player, shop, heap;
    };
    // Houses and room are tried at both levels, because they need level 2 besides their toggle;
    // town and player show at level 1.
    const Case cases[] = {
        {"town", 1, true, false, false, false},   {"player", 1, false, true, false, false},
        {"houses", 2, false, false, true, false}, {"houses at level 1", 1, false, false, true, false},
        {"room", 2, false, false, false, true},   {"room at level 1", 1, false, false, false, true},
    };
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zazivuve_flag = c.level;
        debug_toggles = {};
        debug_toggles.town = c.town;
        debug_toggles.player = c.player;
        debug_toggles.shop = c.shop;
        debug_toggles.heap = c.heap;
        // The trigger is set in each case, so that the later check can tell that a piece is placed
        // only while the room display is active.
        shell.play()->state.pads[0].on.buttons = 0x2000; // the room's place trigger
        fakes.log.clear();
        graph_setup_lists(graph_context());
        // The cursor is taken after the lists are set up and before the overlay draws. The
        // commands between the two cursors are decoded back into a grid of characters, read as
        // column, row and length.
        const GfxCommand* before = gfx_list_cursor(opaque);
        game_frame_close_debug(&shell.play()->state, graph_context());
        const PrintedText text(before, gfx_list_cursor(opaque));

        // Town and field: the block's model, the unit with its item, attribute and ground class,
        // and this town's id before the remembered towns'.
        EXPECT_EQ(text.at(3, 7, 3), c.town ? "17 " : "   ");
        EXPECT_EQ(text.at(3, 8, 19), c.town ? "3,5 - 2100 - 1 - 2 " : std::string(19, ' '));
        EXPECT_EQ(text.at(3, 9, 15), c.town ? "3012 3001 **** " : std::string(15, ' '));
        if (c.town) {
            EXPECT_EQ(text.colour(3, 8), 0xC8C8FAFFu);
        }
        // The player's two luck values: 40 + 30 held to 50, and 7.
        EXPECT_EQ(text.at(3, 21, 7), c.player ? " 50   7" : std::string(7, ' '));
        // The houses by player at level 2: player 1's house, the others empty.
        const bool houses = c.shop && c.level == 2;
        // The houses stand one per row from row 23 on, in player order. S2,2 comes from the grown
        // size byte and Gt1,3 from the current and ordered looks.
        EXPECT_EQ(text.at(3, 24, 19), houses ? "S2,2Gt1,3BS1,1AS4,1" : std::string(19, ' '));
        EXPECT_EQ(text.at(3, 23, 19), houses ? "S0,0Gt0,0BS0,0AS0,0" : std::string(19, ' '));
        const bool room = c.heap && c.level == 2;
        // The last house and the room display share row 26, so the house text is checked only when
        // the room is not shown.
        if (!room) EXPECT_EQ(text.at(3, 26, 19), houses ? "S0,0Gt0,0BS0,0AS0,0" : std::string(19, ' '));
        if (houses) {
            EXPECT_EQ(text.colour(3, 25), 0xFAC8C8FFu);
        }
        // The room's console game at level 2 (its number after the name), placed on the trigger.
        EXPECT_EQ(text.at(3, 26, 12) == "console game", room);
        // Drawing alone must not place anything: the log, cleared for each case, has one call with
        // the room shown and none otherwise.
        EXPECT_EQ(fakes.log.starting("furniture_queue_place").size(), room ? 1u : 0u);
    }
    debug_toggles = {};
    // player_record points into the save data and the luck values are globals, so all are put back
    // for the tests that follow.
    common_data.rt.player_record = nullptr;
    town_luck_a = town_luck_b = 0;
}

TEST_F(DebugRegisters, TheTownToggleShowsTheFieldUnderThePlayer) {
    // The player stands on unit (3, 5) of block (1, 0): field unit (19, 5), ground attribute 6,
    // item 0x2A0B. The field line at cell (3, 8) and the block's model at (3, 7) follow the town
    // toggle; cell (3, 26) holds a level 2 display (the last house line with the shop toggle).
    CollisionField field(2, 2);
    PlayShell shell;
    // x = 640 + 120 + 20 = 780 and 780 / 40 = 19.5, so this is field unit 19. A block is 16 units
    // wide, which leaves unit 3 of block 1.
    shell.place_player(640.0f + 3 * 40 + 20, 0.0f, 5 * 40 + 20);
    field.flat(19, 5, 6, 0);
    field.item(19, 5, 0x2A0B);
    // All eight combinations are run to show that the town lines depend on their toggle alone,
    // neither on the level nor on the shop toggle.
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
                // Only the start of the line is matched, with the unit counted within its block
                // and the item in lower-case hex. The ground class after the last dash is left
                // open.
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
    // The press stays set for both passes, so the level is the only thing that differs between
    // them.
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
    // Cleared first so that the 1 can only come from the overlay, and again at the end because the
    // flag is a global.
    balloon_marker_flag = 0;
    graph_setup_lists(graph_context());
    debug_frame_overlay(graph_context());
    EXPECT_EQ(balloon_marker_flag, 1);
    balloon_marker_flag = 0;
}

} // namespace
