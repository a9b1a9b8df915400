// The guest director: the visit's mode and message (a birthday guest first, then the lighthouse
// week's result, then the two completed catch records not yet told), the guest registered and
// made, the restricted-action byte held until the guest has gone, and what the end settles.
#include "actor/control/ac_guest_director.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event_talk.h"
#include "game/m_lighthouse.h"
#include "game/m_npc_schedule.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Exercises the guest director by setting the player record, the lighthouse week and the clock,
// constructing the director, and then stepping its move function by hand. A fake spawn service
// writes its arguments into g_made and links g_guest into the actor list, so each test can see
// what was asked for and later remove the guest itself. The fakes are captureless lambdas behind
// plain function pointers, so what they share sits in these globals, and the rig's constructor
// resets the logs and answers for each case. Conditions have to be in place before make(), because
// the mode and message are already chosen when construction returns.
std::vector<std::string> g_made;
Actor g_guest{};
// What the fake spawn returns. Any value but 1 counts as a refusal: the call is still logged, but
// no guest is linked.
int32_t g_make_answer = 1;
int32_t g_list_a = 0, g_list_b = 0;

struct GuestRig {
    FakeNeighbours fakes;
    PlayShell shell;
    npc_service_table npc{};
    GuestDirector d{};
    // Copied before the constructor body replaces the two list callbacks, so the destructor can
    // put the shared table back.
    MenuServices saved_menus = menu_services();

    GuestRig() {
        use_fresh_player(0);
        common_data.rt.player_no = 0;
        npc_guest_slots_clear();
        lighthouse_week_clear();
        g_made.clear();
        g_make_answer = 1;
        g_list_a = g_list_b = 0;
        menu_services().player_list_a_complete = [] { return g_list_a; };
        menu_services().player_list_b_complete = [] { return g_list_b; };
        npc.make_npc = [](PlayState* play, uint16_t name, int32_t a, int32_t b, int32_t c, int32_t bx, int32_t bz,
                          int32_t ux, int32_t uz) -> int32_t {
            g_made.push_back(std::to_string(name) + "," + std::to_string(a) + "," + std::to_string(b) + "," +
                             std::to_string(c) + "," + std::to_string(bx) + "," + std::to_string(bz) + "," +
                             std::to_string(ux) + "," + std::to_string(uz));
            if (g_make_answer != 1) return g_make_answer;
            g_guest = Actor{};
            g_guest.name_id = name;
            // Linking is what lets the director find the guest among the villagers. The actor is
            // zeroed first so nothing carries over from an earlier case.
            m_actor_link(&play->actors, &g_guest, kPartVillagers);
            return 1;
        };
        service_table_pointers().npc = &npc;
        shell.remove_player(); // the player's requests are the player's own tests
        at(2, 14);
    }
    ~GuestRig() {
        menu_services() = saved_menus;
        // The table is a member of this rig, so the shared pointer must not outlive it. The
        // director pointer is cleared too, since a case that never calls guest_director_dt leaves
        // it set.
        service_table_pointers().npc = nullptr;
        service_table_pointers().director_35 = nullptr;
        // g_guest outlives the play it was linked into. The lookup skips the unlink when no guest
        // was made or the test has already taken it out.
        if (m_actor_find_name(&play()->actors, g_guest.name_id, kPartVillagers) == &g_guest)
            m_actor_unlink(&play()->actors, &g_guest);
        npc_guest_slots_clear();
        lighthouse_week_clear();
    }
    static void at(int month, int day) { game_clock().now = rtc_at(2004, month, day, 12); }
    PlayState* play() { return shell.play(); }
    uint8_t* me() { return common_data.rt.player_record; }
    // The birthday is 14 or 15 February against the rig's clock of 14 February, so it falls either
    // today or tomorrow.
    void birthday_guest(uint16_t id, bool today) {
        me()[kPrBirthMonth] = 2;
        me()[kPrBirthDay] = today ? 14 : 15;
        std::memcpy(me() + kPrVillagerId, &id, 2);
    }
    // A lighthouse week that ends in the given result for the current player (0 none).
    void lighthouse(int32_t state) {
        if (state == 0) return;
        // States 1 and 2 run the week in January, 3 and 4 in February. Odd states light every
        // night (0x7F, seven bits set); even ones leave one bit out (0x5F lacks 0x20).
        const int month = state == 1 || state == 2 ? 1 : 2;
        at(month, 1);
        lighthouse_week_begin();
        lighthouse_week()[4] = state == 1 || state == 3 ? 0x7F : 0x5F;
        lighthouse_week()[5] = 0x11;
        at(month, 12);
    }
    void make() {
        // Set before construction because ended() reads a null move as the director having
        // finished.
        d.actor.move = &guest_director_move;
        guest_director_ct(&d.actor, play());
    }
    bool ended() const { return d.actor.move == nullptr; }
    void move() { guest_director_move(&d.actor, play()); }
};

TEST(GuestDirector, TheVisitsModeAndMessage) {
    const struct {
        const char* name;
        bool birthday_today;
        uint16_t kept;
        int32_t lighthouse;
        int32_t list_a, list_b;
        bool told_31, told_28;
        // Modes 1 and 2 are the catch records, 3 to 5 the lighthouse results, 0 the birthday and 6
        // nothing to bring. Modes 5 and 6 carry no message. The first row makes every source
        // available at once to show that the birthday wins.
        int32_t mode, message;
    } cases[] = {
        {"birthday guest", true, 0xE003, 1, 1, 1, false, false, 0, 7600},
        {"birthday without a kept villager", true, 0, 0, 0, 0, false, false, 6, 0},
        {"not the birthday", false, 0xE003, 0, 0, 0, false, false, 6, 0},
        {"lit all nights in January", false, 0, 1, 1, 0, false, false, 3, 12400},
        {"missed a night in January", false, 0, 2, 0, 0, false, false, 5, 0},
        {"lit all nights in February", false, 0, 3, 0, 0, false, false, 4, 8100},
        {"missed a night in February", false, 0, 4, 0, 0, false, false, 6, 0},
        {"first record complete", false, 0, 0, 1, 1, false, false, 1, 8764},
        {"first record told", false, 0, 0, 1, 1, true, false, 2, 8761},
        {"both told", false, 0, 0, 1, 1, true, true, 6, 0},
        {"second record only", false, 0, 0, 0, 1, false, false, 2, 8761},
        {"nothing to bring", false, 0, 0, 0, 0, false, false, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuestRig rig;
        rig.lighthouse(c.lighthouse);
        rig.at(2, 14);
        if (c.lighthouse != 0) GuestRig::at(c.lighthouse <= 2 ? 1 : 2, 12);
        rig.birthday_guest(c.kept, c.birthday_today);
        // A lighthouse row stands on the 12th of its month, so the February birthday written above
        // no longer means today or tomorrow and is rewritten from the clock.
        if (c.lighthouse != 0) {
            // The birthday is checked against today's date, whatever month the week ran in.
            rig.me()[kPrBirthMonth] = static_cast<uint8_t>(game_clock().now.month);
            rig.me()[kPrBirthDay] = static_cast<uint8_t>(game_clock().now.day + (c.birthday_today ? 0 : 1));
        }
        g_list_a = c.list_a;
        g_list_b = c.list_b;
        // Told marks go in before construction: with 31 told, a complete first record is passed
        // over and the second is offered.
        if (c.told_31) player_event_set_told(31);
        if (c.told_28) player_event_set_told(28);
        rig.make();
        ASSERT_NE(service_table_pointers().director_35, nullptr);
        EXPECT_EQ(service_table_pointers().director_35->kind, 3);
        EXPECT_EQ(guest_director_running(), &rig.d);
        EXPECT_EQ(rig.d.step, 0);
        EXPECT_EQ(rig.d.mode, c.mode);
        EXPECT_EQ(rig.d.message, c.message);
    }
}

TEST(GuestDirector, TheGuestIsBroughtAndTheEndSettlesTheMode) {
    const struct {
        int32_t mode;
        // What the end should leave behind: mode 1 marks 31 told, mode 2 marks 28, mode 0 clears
        // the kept villager, and mode 6 changes none of them.
        bool told_31, told_28, kept_cleared;
    } cases[] = {{0, false, false, true}, {1, true, false, false}, {2, false, true, false}, {6, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        GuestRig rig;
        rig.birthday_guest(0xE004, c.mode == 0);
        g_list_a = c.mode == 1;
        g_list_b = c.mode == 2;
        rig.make();
        ASSERT_EQ(rig.d.mode, c.mode);
        // A refused spawn is retried every frame, the guest registered once.
        g_make_answer = 0;
        rig.move();
        rig.move();
        EXPECT_EQ(rig.d.step, 0);
        EXPECT_GE(npc_guest_slot_by_id(kHouseGuestId), 0);
        // Slot 0 is taken and slot 1 still free after two refused frames, so the retry did not
        // register the guest again.
        EXPECT_EQ(npc_guest_slot_first_free(), 1);
        g_make_answer = 1;
        rig.move();
        // Two refused calls and the accepted one.
        ASSERT_EQ(g_made.size(), 3u);
        EXPECT_EQ(g_made.back(), std::to_string(kHouseGuestId) + ",255,-1,-1," +
                                     std::to_string(rig.play()->player_block_x) + "," +
                                     std::to_string(rig.play()->player_block_z) + ",6,6");
        EXPECT_EQ(rig.d.guest, &g_guest);
        EXPECT_EQ(rig.d.step, 1);
        // The restriction starts with the successful spawn and has to last through every step
        // until the guest is out of the actor list.
        EXPECT_EQ(rig.play()->touch_restricted, 1);
        rig.move(); // no player in a free state: on to the guest's talk
        EXPECT_EQ(rig.d.step, 2);
        rig.move();
        EXPECT_EQ(rig.d.step, 2);
        // Plays the guest's part: step 2 waits for this flag however many frames pass.
        rig.d.guest_done = 1;
        rig.move();
        EXPECT_EQ(rig.d.step, 3);
        rig.move(); // the guest is still there
        EXPECT_EQ(rig.play()->touch_restricted, 1);
        EXPECT_FALSE(rig.ended());
        // Stands for the guest leaving. Only after this may the next move lift the restriction,
        // settle the mode and end the director.
        m_actor_unlink(&rig.play()->actors, &g_guest);
        rig.move();
        EXPECT_EQ(rig.play()->touch_restricted, 0);
        EXPECT_TRUE(rig.ended());
        EXPECT_EQ(player_event_told(31), c.told_31 ? 1 : 0);
        EXPECT_EQ(player_event_told(28), c.told_28 ? 1 : 0);
        EXPECT_EQ(guest_kept_villager(), c.kept_cleared ? 0 : 0xE004);
        // Called by hand so that the withdrawal of the published pointer is checked before the
        // rig's destructor clears it anyway.
        guest_director_dt(&rig.d.actor, rig.play());
        EXPECT_EQ(service_table_pointers().director_35, nullptr);
    }
}

TEST(GuestDirector, ABirthdayGuestNeedsAVillagerOfTheTown) {
    const struct {
        uint16_t kept;
        // With slot_before the guest already has a slot, and then even 0xD004 gets its spawn.
        // Without one, the same id ends the director before any spawn call.
        bool slot_before, ends;
    } cases[] = {{0xE004, false, false}, {0xD004, false, true}, {0xD004, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        GuestRig rig;
        rig.birthday_guest(c.kept, true);
        if (c.slot_before) ASSERT_EQ(npc_guest_register_in(kHouseGuestId, 0xE001, 0), 1);
        rig.make();
        // The villager is not judged at construction: mode 0 is chosen for 0xD004 as well, and the
        // first move decides whether the visit goes on.
        ASSERT_EQ(rig.d.mode, 0);
        rig.move();
        EXPECT_EQ(rig.ended(), c.ends);
        EXPECT_EQ(g_made.size(), c.ends ? 0u : 1u);
    }
}

} // namespace
