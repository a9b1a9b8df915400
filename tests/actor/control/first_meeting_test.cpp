// The first meeting control: the met bits per player in the event slot of type 17, the slot
// opened zeroed, visitors, unknown name ids, and a second control beside the first.
#include "actor/control/ac_first_meeting.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Builds a control on a released or prefilled event slot, then calls its functions through the
// shared service table pointer and checks the flag words behind it. The tests choose the player by
// writing the global player number, which selects the word that the calls read and mark. Each rig
// clears the pointer and the slot before constructing and releases the slot afterwards, so no test
// sees another's marks.
struct MeetingRig {
    FakeNeighbours fakes;
    RealDemoAndEvents events;
    PlayShell shell;
    first_meeting_actor control{};
    uint8_t saved_player = common_data.rt.player_no;

    explicit MeetingRig(bool open_slot_first = false) {
        // Must be null before construct: a control that finds a table already installed leaves it
        // in place, and its own stays empty.
        service_table_pointers().first_meeting = nullptr;
        event_slot_release(kFirstMeetingEvent, 0);
        if (open_slot_first) {
            uint8_t* data = event_slot_open(kFirstMeetingEvent, 0);
            // Eight bytes cover the words of players 0 to 3. Both bytes of a word are equal, so it
            // reads 0x5A5A in either byte order.
            std::memset(data, 0x5A, 8);
        }
        common_data.rt.player_no = 0;
        first_meeting_profile.construct(&control.actor, shell.play());
    }
    ~MeetingRig() {
        // Destroyed before the slot is released, because the table's flags point into the slot's
        // data.
        first_meeting_profile.destroy(&control.actor, shell.play());
        event_slot_release(kFirstMeetingEvent, 0);
        common_data.rt.player_no = saved_player;
    }
    first_meeting_service_table* table() { return service_table_pointers().first_meeting; }
    uint16_t word(int player) { return table()->flags[player]; }
};

TEST(FirstMeeting, SlotOpenedZeroedOrKept) {
    MeetingRig fresh;
    ASSERT_NE(fresh.table(), nullptr);
    EXPECT_EQ(fresh.table(), &fresh.control.table);
    ASSERT_NE(fresh.table()->flags, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(fresh.table()->flags), event_slot_data(kFirstMeetingEvent, 0));
    for (int p = 0; p < 4; p++) EXPECT_EQ(fresh.word(p), 0) << p;
}

TEST(FirstMeeting, ExistingSlotKeepsItsFlags) {
    MeetingRig rig(true);
    EXPECT_EQ(rig.word(0), 0x5A5A);
}

TEST(FirstMeeting, SeenMarkAndMessagePerPlayer) {
    MeetingRig rig;
    first_meeting_service_table* t = rig.table();
    struct Case {
        uint16_t name_id;
        int32_t bit, message;
    };
    const Case cases[] = {{0xD00E, 0, 15285}, {0xD008, 1, 15276}, {0xD012, 8, 15279}, {0xD072, 10, 15286}};
    for (const Case& c : cases) {
        // Set again on each pass, since the previous one ended as player 1.
        common_data.rt.player_no = 2;
        EXPECT_EQ(t->seen(c.name_id), 0);
        EXPECT_EQ(t->message(c.name_id, 0), c.message); // mark 0 changes nothing
        EXPECT_EQ(t->seen(c.name_id), 0);
        EXPECT_EQ(t->mark_seen(c.name_id), c.bit);
        EXPECT_EQ(t->seen(c.name_id), 1);
        EXPECT_EQ(rig.word(2) >> c.bit & 1, 1);
        common_data.rt.player_no = 1; // another player has not met it
        EXPECT_EQ(t->seen(c.name_id), 0);
        // A nonzero second argument marks as well as returning the message, so player 1 becomes
        // met without mark_seen.
        EXPECT_EQ(t->message(c.name_id, 1), c.message);
        EXPECT_EQ(t->seen(c.name_id), 1);
    }
    // Bits 0, 1, 8 and 10 add up: 1 + 2 + 256 + 1024 = 0x0503.
    EXPECT_EQ(rig.word(2), 0x0503);
    EXPECT_EQ(rig.word(0), 0);
}

TEST(FirstMeeting, VisitorsAndUnknownIds) {
    MeetingRig rig;
    first_meeting_service_table* t = rig.table();
    // An unknown id: met, and nothing to mark or say.
    EXPECT_EQ(t->seen(0xD009), 1);
    EXPECT_EQ(t->mark_seen(0xD009), -1);
    EXPECT_EQ(t->message(0xD009, 1), -1);
    for (int p = 0; p < 5; p++) EXPECT_EQ(rig.word(p), 0);
    // A visitor has met everyone, yet marking writes the fifth word.
    common_data.rt.player_no = 4;
    // Answers 1 although word 4 is still zero, so the result for player 4 does not come from the
    // bits.
    EXPECT_EQ(t->seen(0xD003), 1);
    EXPECT_EQ(t->mark_seen(0xD003), 7);
    EXPECT_EQ(rig.word(4), 1 << 7);
}

TEST(FirstMeeting, SecondControlLeavesTheFirstsTable) {
    MeetingRig rig;
    first_meeting_actor second{};
    first_meeting_profile.construct(&second.actor, rig.shell.play());
    EXPECT_EQ(rig.table(), &rig.control.table);
    EXPECT_EQ(second.table.seen, nullptr); // nothing written into either table
    // Destroying the second control must not clear a pointer that belongs to the first.
    first_meeting_profile.destroy(&second.actor, rig.shell.play());
    EXPECT_EQ(rig.table(), &rig.control.table);
}

} // namespace
