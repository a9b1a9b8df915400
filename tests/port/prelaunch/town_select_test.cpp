// The town-selection modal: the answer channel polled by the station, the 400 ms guard, back as
// cancel, damaged entries, focus movement and the display names.
#include "prelaunch_fixture.h"

#include "framework/ui/document_stack.h"
#include "port/input/game_charset.h"
#include "port/town_select/town_select.h"
#include "port/ui/catalog.h"

#include <cstring>

namespace {

using namespace hmts::ui;

// Opens the town-selection modal over an invented list of towns and reads its answer through
// poll_town_select(), which gives 0 while pending, 1 once with the chosen index, and 2 when there
// is no choice. The town list, the host flag and the clock are fixture members reached through
// callbacks, so a test changes the world by assigning to them. The helper here builds an entry
// whose name is eight game character codes padded with spaces.
TownEntry town(const char* file, const char* name, bool visitable = true) {
    TownEntry e;
    e.file_name = file;
    std::memset(e.name, ' ', 8);
    // The name in the game's character set.
    std::string_view rest = name;
    // Stops after eight codes, the size of the name field, so a longer name is cut and a shorter
    // one keeps its padding: "Ashby" is five codes and three spaces.
    for (int i = 0; i < 8 && !rest.empty(); ++i) {
        int used = 1;
        const int code = pc_game_char_from_utf8(rest, &used);
        e.name[i] = std::uint8_t(code);
        // Always drops at least one byte, so the text advances even if the conversion reports none
        // used.
        rest.remove_prefix(std::max(used, 1));
    }
    e.visitable = visitable ? 1 : 0;
    return e;
}

class TownSelect : public orv_test::PrelaunchTest {
protected:
    void SetUp() override {
        PrelaunchTest::SetUp();
        // The callbacks give, in order, the town count, one entry, the host flag and the time.
        // They capture the fixture, so TearDown must remove them before it is destroyed.
        set_town_select_world({[this] { return int(towns_.size()) + missing_; },
                               [this](int i) -> std::optional<TownEntry> {
                                   // Indexes counted only through missing_ land here and give no
                                   // entry, like a file that vanished after the listing.
                                   if (i < 0 || i >= int(towns_.size())) return std::nullopt;
                                   return towns_[i];
                               },
                               [this] { return host_; }, [this] { return now_; }});
        int index = 0;
        // Uses up an answer left by an earlier test, so each test starts with nothing pending.
        while (poll_town_select(&index) == 0) {}
    }
    void TearDown() override {
        // The documents go first, while the callbacks they may still use are in place.
        nimbrel::ui::destroy_documents();
        set_town_select_world({});
        PrelaunchTest::TearDown();
    }
    nimbrel::ui::Document* modal() { return nimbrel::ui::top_document(); }
    // The modal's buttons: the towns in order, then cancel.
    std::vector<Rml::Element*> buttons() {
        std::vector<Rml::Element*> out;
        Rml::Element* root = modal()->element();
        // A std::function, because the lambda has to call itself by name. Each child is taken
        // before its own children, which keeps the buttons in document order.
        std::function<void(Rml::Element*)> walk = [&](Rml::Element* e) {
            for (int i = 0; i < e->GetNumChildren(); ++i) {
                Rml::Element* child = e->GetChild(i);
                if (child->GetTagName() == "button") out.push_back(child);
                walk(child);
            }
        };
        walk(root);
        return out;
    }
    void click(Rml::Element* button) { button->DispatchEvent(Rml::EventId::Click, {}); }

    std::vector<TownEntry> towns_{town("town_a.sav", "Ashby"), town("town_b.sav", "", false),
                                  town("town_c.sav", "Cove")};
    int missing_ = 0;
    bool host_ = true;
    // The clock moves only when a test adds to it, so the guard can be checked to the millisecond.
    std::uint64_t now_ = 1000;
};

TEST_F(TownSelect, ChoosingAfterTheGuardIsDeliveredOnce) {
    ASSERT_EQ(open_town_select(), 1);
    EXPECT_EQ(orv_test::g_world.sounds.back(), nimbrel::ui::sound::kOpen);
    frame();
    int index = 7;
    EXPECT_EQ(poll_town_select(&index), 0);
    EXPECT_EQ(index, 7); // not written while pending
    // A second open while one is current changes nothing.
    EXPECT_EQ(open_town_select(), 0);
    EXPECT_EQ(poll_town_select(&index), 0);

    std::vector<Rml::Element*> list = buttons();
    ASSERT_EQ(list.size(), 4u);
    // The modal opened at 1000. A click at 1399 is ignored, and one at 1400 is accepted.
    now_ += 399;
    click(list[2]);
    EXPECT_EQ(poll_town_select(&index), 0);
    now_ += 1;
    click(list[2]);
    EXPECT_EQ(poll_town_select(&index), 1);
    // The index counts the damaged town at position 1 too, so it matches the world's list.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(poll_town_select(&index), 2);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(poll_town_select(nullptr), 2);
}

TEST_F(TownSelect, BackCancelsAndNothingOpensWithoutTowns) {
    ASSERT_EQ(open_town_select(), 1);
    frame();
    orv_test::g_world.sounds.clear();
    Rml::Event back = orv_test::nav_event(nullptr);
    EXPECT_TRUE(modal()->handle_nav(back, nimbrel::ui::NavBack));
    // Comparing the whole list shows that back plays exactly one sound.
    EXPECT_EQ(orv_test::g_world.sounds, std::vector<int>{nimbrel::ui::sound::kBack});
    int index = 5;
    EXPECT_EQ(poll_town_select(&index), 2);
    EXPECT_EQ(index, -1);
    frame();

    // The cancel button needs no guard.
    ASSERT_EQ(open_town_select(), 1);
    frame();
    // The clock has not moved since opening, so a town button would still be ignored here.
    click(buttons().back());
    EXPECT_EQ(poll_town_select(&index), 2);
    frame();

    towns_.clear();
    EXPECT_EQ(open_town_select(), 0);
    EXPECT_EQ(poll_town_select(&index), 2);
    towns_ = {town("a.sav", "A")};
    // A town is available again, so the host flag alone refuses the opening.
    host_ = false;
    EXPECT_EQ(open_town_select(), 0);
    EXPECT_EQ(poll_town_select(&index), 2);
}

TEST_F(TownSelect, DamagedAndMissingEntriesAndFocus) {
    missing_ = 2; // the listing counts two entries that have gone
    ASSERT_EQ(open_town_select(), 1);
    frame();
    std::vector<Rml::Element*> list = buttons();
    // The count callback reports five, but the two entries without data get no button.
    ASSERT_EQ(list.size(), 4u); // three towns and cancel
    EXPECT_NE(list[1]->GetInnerRML().find(nimbrel::ui::escape_rml(translate("town_select.damaged"))),
              std::string::npos);
    EXPECT_NE(list[1]->GetInnerRML().find("town_b.sav"), std::string::npos);
    // The damaged entry cannot be chosen.
    now_ += 1000;
    click(list[1]);
    int index = 0;
    EXPECT_EQ(poll_town_select(&index), 0);

    auto focused = [&] {
        Rml::Element* f = context()->GetFocusElement();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == f) return int(i);
        return -1;
    };
    auto move = [&](nimbrel::ui::NavCommand command) {
        Rml::Event event = orv_test::nav_event(context()->GetFocusElement());
        return modal()->handle_nav(event, command);
    };
    ASSERT_TRUE(modal()->focus_default());
    EXPECT_EQ(focused(), 0);
    // A move that cannot go further still counts as handled, though the focus stays.
    EXPECT_TRUE(move(nimbrel::ui::NavUp)); // stays at the top
    EXPECT_EQ(focused(), 0);
    EXPECT_TRUE(move(nimbrel::ui::NavDown)); // skips the damaged one
    EXPECT_EQ(focused(), 2);
    EXPECT_TRUE(move(nimbrel::ui::NavDown));
    EXPECT_EQ(focused(), 3);
    EXPECT_TRUE(move(nimbrel::ui::NavDown)); // stays on cancel
    EXPECT_EQ(focused(), 3);
    EXPECT_TRUE(move(nimbrel::ui::NavLeft));
    EXPECT_TRUE(move(nimbrel::ui::NavRight));
    EXPECT_EQ(focused(), 3);
    // Activate is left unhandled by the modal's navigation.
    EXPECT_FALSE(move(nimbrel::ui::NavActivate));
}

TEST_F(TownSelect, DisplayNames) {
    EXPECT_EQ(town_display_name(town("a", "Ashby")), "Ashby");
    EXPECT_EQ(town_display_name(town("a", "")), translate("common.unknown"));
    // The damaged text wins even when the name is readable.
    EXPECT_EQ(town_display_name(town("a", "Ashby", false)), translate("town_select.damaged"));
    // Inner spaces stay; trailing ones go.
    EXPECT_EQ(town_display_name(town("a", "Ab Cd")), "Ab Cd");
    ASSERT_EQ(town("a", "Ab").name[2], 0x20);
    // A code without a text shows as "?".
    int unmapped = -1;
    // Searches for a code without a text, so the test does not depend on a particular one.
    for (int code = 0; code < 256 && unmapped < 0; ++code)
        if (pc_game_text_to_utf8(std::uint8_t(code)).empty()) unmapped = code;
    ASSERT_GE(unmapped, 0);
    TownEntry odd = town("a", "Ab");
    odd.name[1] = std::uint8_t(unmapped);
    EXPECT_EQ(town_display_name(odd), "A?");
}

} // namespace
