// The pre-launch screen: the first button and the disc box by the shared state, the update box
// against a loopback release feed, the menu row's wrapping focus, its actions and its closing.
#include "prelaunch_fixture.h"

#include "framework/fs/location.h"
#include "framework/http/curl_transport.h"
#include "framework/task/task_pool.h"
#include "framework/ui/document_stack.h"
#include "https_server/https_server.h"
#include "port/config/settings.h"
#include "port/prelaunch/loading_screen.h"
#include "port/prelaunch/test_script.h"
#include "port/ui/catalog.h"
#include "port/ui/menu_bar.h"
#include "port/ui_theme/theme.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <cstdlib>

namespace {

using namespace hmts::ui;
namespace disc = hmts::disc;
using nimbrel::ui::escape_rml;

class Screen : public orv_test::PrelaunchTest {
protected:
    Rml::Element* by_id(Prelaunch* screen, const char* id) { return screen->element()->GetElementById(id); }
    std::string attribute(Rml::Element* element, const char* name) {
        return element && element->HasAttribute(name) ? element->GetAttribute<std::string>(name, "") : "<none>";
    }
};

// Each case writes the shared state by hand, pushes a new screen and compares the box's status,
// its label and the first button. A disc rejected as the wrong game reads just as no disc does,
// while a hash mismatch still offers play.
TEST_F(Screen, TheDiscBoxFollowsTheSharedState) {
    // The driven check is held until released or cancelled, so in the verifying case the job is
    // sure to be still running when the screen is read.
    set_verify_function(check_.function());
    const std::string path = write_disc("shown.iso");
    struct Case {
        const char* name;
        bool ready;
        disc::VerificationResult result;
        bool verifying;
        const char* status;
        const char* label;
        const char* button;
    } const cases[] = {
        {"no disc", false, disc::kUnknown, false, "bad", "prelaunch.status.select_disc", "prelaunch.select_disc"},
        {"rejected", false, disc::kWrongGame, false, "bad", "prelaunch.status.select_disc", "prelaunch.select_disc"},
        {"verified", true, disc::kVerified, false, "good", "prelaunch.status.ready", "prelaunch.play"},
        {"at risk", true, disc::kHashMismatch, false, "mismatch", "prelaunch.status.hash_mismatch", "prelaunch.play"},
        {"verifying", true, disc::kVerified, true, "verifying", "prelaunch.status.verifying", "prelaunch.play"},
    };
    // Documents are destroyed at the start of a case and not at its end, so the last case's screen
    // outlives the loop and serves the checks of the other buttons.
    Prelaunch* last = nullptr;
    for (const Case& c : cases) {
        // Resetting the run and dropping the old screen keeps one case's state, job and focus out
        // of the next.
        new_run();
        nimbrel::ui::destroy_documents();
        PrelaunchState& state = prelaunch_state();
        state.ready = c.ready;
        state.result = c.result;
        state.disc_path = path;
        state.disc.game_id = "QHWE01";
        state.disc.revision = 2;
        Prelaunch* screen = last = push_prelaunch();
        // The job starts after the screen has had its first frame, so the update below has to
        // notice it. It reads another path than the offered disc, and the detail line must still
        // name the offered one.
        if (c.verifying) start_verification("/other.iso");
        screen->update();
        EXPECT_EQ(attribute(by_id(screen, "disc-status"), "status"), c.status) << c.name;
        EXPECT_EQ(by_id(screen, "disc-status-label")->GetInnerRML(), escape_rml(translate(c.label))) << c.name;
        ASSERT_EQ(screen->buttons().size(), 4u);
        EXPECT_EQ(screen->buttons()[0]->label(), translate(c.button)) << c.name;
        Rml::Element* detail = by_id(screen, "disc-version");
        // Only a ready state has a disc to describe; the other cases leave the detail line
        // unchecked.
        if (c.ready)
            EXPECT_EQ(detail->GetInnerRML(),
                      escape_rml(
                          translate_format("prelaunch.disc_detail", nimbrel::fs::display_location(path), "QHWE01", 2u)))
                << c.name;
        EXPECT_EQ(by_id(screen, "version-text")->GetInnerRML(), "1.0.0");
        // Cancels the held check; otherwise the job of the verifying case would run on past the
        // loop.
        stop_verification();
    }
    // The other three buttons, in order.
    Prelaunch* screen = last;
    EXPECT_EQ(screen->buttons()[1]->label(), translate("common.settings"));
    EXPECT_EQ(screen->buttons()[2]->label(), translate("menu.controls"));
    EXPECT_EQ(screen->buttons()[3]->label(), translate("common.quit"));
}

// Takes one update box through its states in turn: off, checking, available, failed and up to
// date. The task is valid while a check runs and the result is kept for the whole run, so the
// steps depend on their order.
TEST_F(Screen, TheUpdateBoxAgainstTheReleaseFeed) {
    // A proxy set in the environment would otherwise receive the loopback requests. Both spellings
    // are set because either may be the one in use.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    orv::test::TempDir folder("feed");
    orv::fixtures::HttpsServer server(folder.path(), {50, 30});
    ASSERT_TRUE(server.running()) << server.error();
    // The transport has to accept the loopback server's own certificate authority for the HTTPS
    // request to succeed. The setting outlives this server, so it is cleared at the end of the
    // test.
    nimbrel::http::detail::set_test_ca_file(server.ca_file());
    auto& backend = hmts::config::settings().backend;

    // Off: no check, no state, empty message.
    Prelaunch* screen = push_prelaunch();
    Rml::Element* box = by_id(screen, "update-status");
    // The fixture's set-up switched update checks off, so pushing a screen starts nothing.
    EXPECT_FALSE(update_task.valid());
    EXPECT_EQ(attribute(box, "state"), "<none>");
    EXPECT_EQ(by_id(screen, "update-message")->GetInnerRML(), "");
    nimbrel::ui::destroy_documents();

    // On: checking from the first frame, then available with the tag's label.
    backend.checkForUpdates.set(true, true);
    backend.updateFeed.api_host.set(server.host(), true);
    screen = push_prelaunch();
    box = by_id(screen, "update-status");
    // The push already ran a frame, in which a quick answer may have arrived. Either a running
    // task or a finished result is right here, and the checking state is tested only while the
    // task still runs.
    EXPECT_TRUE(update_task.valid() || update_result.has_value());
    if (update_task.valid()) {
        EXPECT_EQ(attribute(box, "state"), "checking");
        EXPECT_EQ(by_id(screen, "update-message")->GetInnerRML(), escape_rml(translate("prelaunch.update.checking")));
    }
    ASSERT_TRUE(frames_until([&] { return attribute(box, "state") == "available"; }));
    EXPECT_EQ(by_id(screen, "update-message")->GetInnerRML(), escape_rml(translate("prelaunch.update.available")));
    EXPECT_EQ(by_id(screen, "update-download-label")->GetInnerRML(),
              escape_rml(translate_format("prelaunch.update.get", "1.1.0")));
    ASSERT_TRUE(update_result);
    EXPECT_EQ(update_result->release.html_url, "https://example.invalid/r");
    // A second screen of the run starts no new check.
    nimbrel::ui::destroy_documents();
    screen = push_prelaunch();
    // The result of the first check is still held, so the new screen shows it at once without
    // asking the feed again.
    EXPECT_FALSE(update_task.valid());
    EXPECT_EQ(attribute(by_id(screen, "update-status"), "state"), "available");
    nimbrel::ui::destroy_documents();

    // A feed that cannot be reached: failed, logged once.
    update_result.reset();
    // The result was cleared just above because a kept one would stop the new screen from
    // checking. Port 1 on the loopback address is not expected to have a listener, so the
    // connection fails without leaving the machine.
    backend.updateFeed.api_host.set("127.0.0.1:1", true);
    orv::test::LogCapture log;
    screen = push_prelaunch();
    box = by_id(screen, "update-status");
    ASSERT_TRUE(frames_until([&] { return attribute(box, "state") == "failed"; }));
    EXPECT_EQ(by_id(screen, "update-message")->GetInnerRML(), escape_rml(translate("prelaunch.update.failed")));
    int warnings = 0;
    // Searching backwards from position 0 can match only at the start, so this counts the texts
    // that begin with the prefix.
    for (const std::string& text : log.texts()) warnings += text.rfind("Update check failed: ", 0) == 0;
    EXPECT_EQ(warnings, 1);
    // Up to date empties the box again.
    update_result = nimbrel::update::Result{nimbrel::update::Status::UpToDate, "", {}};
    // The result was written directly, so this frame only has to carry it to the box; no request
    // is involved.
    frame();
    EXPECT_EQ(attribute(box, "state"), "<none>");
    EXPECT_EQ(by_id(screen, "update-message")->GetInnerRML(), "");
    nimbrel::http::detail::set_test_ca_file({});
    // The workers end, and with them the TLS library's per-thread state.
    nimbrel::task::shutdown();
}

// One lower-case v is taken off and no more: "vv2" gives "v2", "V3" stays whole, and a lone "v" or
// an empty tag gives an empty text.
TEST_F(Screen, VersionPrefix) {
    const std::pair<const char*, const char*> cases[] = {{"v1.1.0", "1.1.0"}, {"1.1.0", "1.1.0"}, {"vv2", "v2"},
                                                         {"v", ""},           {"", ""},           {"V3", "V3"}};
    for (const auto& [tag, text] : cases) EXPECT_EQ(strip_version_prefix(tag), text) << tag;
}

// Each step names the button it starts from as well as the one it reaches, so a wrong move is
// caught at the step that made it.
TEST_F(Screen, TheMenuRowWrapsBothWays) {
    Prelaunch* screen = push_prelaunch();
    const auto& buttons = screen->buttons();
    ASSERT_EQ(buttons.size(), 4u);
    // Gives the index of the focused button, or -1 when the focus is on something outside the row.
    auto focused = [&] {
        Rml::Element* f = context()->GetFocusElement();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->element() == f) return int(i);
        return -1;
    };
    // The event is aimed at the focused element because the screen works out the current button
    // from the event's target.
    auto press = [&](nimbrel::ui::NavCommand command) {
        Rml::Event event = orv_test::nav_event(context()->GetFocusElement());
        return screen->handle_nav(event, command);
    };
    // Sounds from pushing the screen are dropped so that the count below covers the moves alone.
    orv_test::g_world.sounds.clear();
    struct Step {
        nimbrel::ui::NavCommand command;
        int from, to;
    } const steps[] = {{nimbrel::ui::NavRight, 0, 1}, {nimbrel::ui::NavRight, 1, 2}, {nimbrel::ui::NavRight, 2, 3},
                       {nimbrel::ui::NavRight, 3, 0}, {nimbrel::ui::NavLeft, 0, 3},  {nimbrel::ui::NavLeft, 3, 2}};
    // Focus given directly makes no move sound: this call comes after the clearing, yet exactly
    // six sounds are expected for the six steps.
    ASSERT_TRUE(buttons[0]->focus());
    for (const Step& s : steps) {
        ASSERT_EQ(focused(), s.from);
        EXPECT_TRUE(press(s.command));
        EXPECT_EQ(focused(), s.to);
    }
    EXPECT_EQ(orv_test::g_world.sounds, std::vector<int>(6, nimbrel::ui::sound::kFocusMove));
    // Commands other than left and right are reported as unhandled, which leaves them to others.
    EXPECT_FALSE(press(nimbrel::ui::NavUp));
    EXPECT_FALSE(press(nimbrel::ui::NavActivate));
    // A button that refuses focus is skipped.
    buttons[3]->set_disabled(true);
    // Right from button 2 tries button 3, which is disabled, and goes on past the end to button 0.
    ASSERT_TRUE(buttons[2]->focus());
    EXPECT_TRUE(press(nimbrel::ui::NavRight));
    EXPECT_EQ(focused(), 0);
    // From outside the row: right gives the first, left the third (index -1 stepped).
    Rml::Event outside = orv_test::nav_event(nullptr);
    // Button 0 still has the focus here, and right from it would give 1. The null target makes the
    // index -1, so right gives -1 + 1 = 0, and left below gives -1 - 1 = -2, which wraps to 2 in a
    // row of four.
    EXPECT_TRUE(screen->handle_nav(outside, nimbrel::ui::NavRight));
    EXPECT_EQ(focused(), 0);
    Rml::Event outside_left = orv_test::nav_event(nullptr);
    EXPECT_TRUE(screen->handle_nav(outside_left, nimbrel::ui::NavLeft));
    EXPECT_EQ(focused(), 2);
}

TEST_F(Screen, ButtonsAndClosing) {
    // Not ready: play opens the dialog and never launches.
    int dialogs = 0;
    nimbrel::file_select::Backend counted = file_dialog_answering("");
    // Only the open-file call is replaced, to count the dialogs; the rest of the backend stays as
    // the helper made it.
    counted.show_open_file = [&](nimbrel::file_select::Completion done, void* context, SDL_Window*,
                                 const nimbrel::file_select::DialogFilter*, int, const char*, bool) {
        ++dialogs;
        // A list holding just the null terminator is how SDL reports a dialog that the user
        // cancelled. The answer is given inside the call, so the count and the state are settled
        // when play returns.
        const char* none[] = {nullptr};
        done(context, none, 0);
    };
    nimbrel::file_select::set_backend(counted);
    Prelaunch* screen = push_prelaunch();
    screen->play_or_select();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(prelaunch_state().launch);

    // Settings and controls open over the screen, which is suspended but stays drawn.
    int opened = 0;
    // The first maker builds the settings window and the second, left empty, would build the
    // controls. The first one captures a local counter, so the makers are cleared again before the
    // test moves on.
    set_port_windows({[&]() -> std::unique_ptr<nimbrel::ui::Document> {
                          ++opened;
                          return std::make_unique<nimbrel::ui::Document>("<rml><body/></rml>", false, 1);
                      },
                      {}});
    screen->open_settings();
    EXPECT_EQ(opened, 1);
    // Two separate attributes are at work: the root element loses its "open" while suspended, and
    // the document keeps its own, which keeps it drawn.
    EXPECT_FALSE(screen->element()->GetElementById("root")->HasAttribute("open"));
    EXPECT_TRUE(screen->element()->HasAttribute("open"));
    screen->open_controls(); // no maker: nothing
    set_port_windows({});
    nimbrel::ui::destroy_documents();

    // Quit only sets the flag.
    screen = push_prelaunch();
    screen->quit();
    EXPECT_TRUE(prelaunch_state().quit);
    EXPECT_TRUE(screen->active());

    // Ready: play launches the offered disc and closes after the closing transition.
    PrelaunchState& state = prelaunch_state();
    // The fields are filled by hand in place of a finished verification; ready is what turns the
    // same call from opening a dialog into launching.
    state.ready = true;
    state.disc_path = "/offered.iso";
    state.disc.game_id = "QHWE01";
    screen->play_or_select();
    EXPECT_TRUE(state.launch);
    EXPECT_EQ(state.chosen_path, "/offered.iso");
    EXPECT_EQ(state.chosen_disc.game_id, "QHWE01");
    // Closing has two stages: the screen stops being active at once and loses "open", but counts
    // as closed only when the transition has ended.
    EXPECT_FALSE(screen->active());
    EXPECT_FALSE(screen->closed());
    EXPECT_FALSE(screen->element()->HasAttribute("open"));
    // A transition end from a child does not close it; one from the document does.
    screen->element()->GetElementById("root")->DispatchEvent("transitionend", {}, false, true);
    // The event was sent with bubbling on, so it does reach the document. The screen has to look
    // at the target to tell a child's transition from its own.
    EXPECT_FALSE(screen->closed());
    screen->element()->DispatchEvent("transitionend", {}, false, true);
    EXPECT_TRUE(screen->closed());
}

TEST_F(Screen, ClosingBeforeTheFirstUpdateIsImmediate) {
    // Pushed directly and not through the fixture's helper, which would run a frame. With no
    // update yet there is no transition to wait for, so the hide must close the screen by itself.
    auto* screen = static_cast<Prelaunch*>(nimbrel::ui::push_document(std::make_unique<Prelaunch>(), true, false));
    EXPECT_TRUE(screen->visible());
    screen->hide(true);
    EXPECT_TRUE(screen->closed());
}

// The loading screen: the pre-launch screen's look with one line; shown once however often its
// line changes, above the screen that launched, and closed at once when the game is to draw.
TEST_F(Screen, TheLoadingScreenShowsItsLineAndClosesAtOnce) {
    push_prelaunch();
    // Taken after the pre-launch screen is pushed, so that one more document means the loading
    // screen alone.
    const std::size_t before = nimbrel::ui::stack_size();
    // True means that this call put the screen up; a later call that only changes the line returns
    // false.
    EXPECT_TRUE(show_loading_screen("Opening the disc image..."));
    LoadingScreen* loading = loading_screen();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(nimbrel::ui::top_document(), loading);
    EXPECT_EQ(nimbrel::ui::stack_size(), before + 1);
    EXPECT_TRUE(loading->visible());
    EXPECT_TRUE(loading->blocks_menu());
    // The look: the screen's background pattern, its logo and the line, all shown from the start.
    Rml::ElementDocument* root = loading->element();
    EXPECT_NE(root->GetElementById("background-pattern"), nullptr);
    EXPECT_NE(root->QuerySelector("hero img"), nullptr);
    EXPECT_TRUE(root->HasAttribute("open"));
    EXPECT_TRUE(root->GetElementById("root")->HasAttribute("open"));
    EXPECT_EQ(loading->line()->GetInnerRML(), "Opening the disc image...");
    // The markup characters in this line show that the text is escaped before it is set, so it
    // cannot turn into elements.
    EXPECT_FALSE(show_loading_screen("Starting <the> game & more"));
    EXPECT_EQ(loading_screen(), loading);
    EXPECT_EQ(nimbrel::ui::stack_size(), before + 1);
    EXPECT_EQ(loading->line()->GetInnerRML(), escape_rml("Starting <the> game & more"));
    hide_loading_screen();
    EXPECT_EQ(loading_screen(), nullptr);
    EXPECT_TRUE(loading->closed());
    EXPECT_FALSE(loading->visible());
    hide_loading_screen(); // nothing left to close
}

// The pre-launch screen and the loading screen take the look the settings choose, and a change
// applies at once: their background and text are the look's colours from theme.rcss.
TEST_F(Screen, TheScreensTakeTheChosenLook) {
    struct Look {
        hmts::InterfaceTheme theme;
        Rml::Colourb background, text;
    };
    // Day comes back after night, so the change is seen in both directions on screens that stay
    // open throughout.
    const Look looks[] = {
        {hmts::InterfaceTheme::day, {0xf4, 0xef, 0xe4, 0xff}, {0x3b, 0x32, 0x26, 0xff}},
        {hmts::InterfaceTheme::night, {0x1d, 0x23, 0x30, 0xff}, {0xe4, 0xe8, 0xf0, 0xff}},
        {hmts::InterfaceTheme::day, {0xf4, 0xef, 0xe4, 0xff}, {0x3b, 0x32, 0x26, 0xff}},
    };
    // Set before the theme is bound and the screens are pushed, so they are built in the first
    // look and the loop's first step checks that without a change.
    hmts::config::settings().video.theme.set(looks[0].theme, true);
    bind_theme(context());
    Prelaunch* screen = push_prelaunch();
    ASSERT_TRUE(show_loading_screen("Opening the disc image..."));
    for (const Look& look : looks) {
        hmts::config::settings().video.theme.set(look.theme, false);
        // The tick takes up the changed setting and the frame after it works out the styles again;
        // read earlier, the computed colours could still be those of the previous look.
        tick_theme();
        frame();
        // The pre-launch screen lies under the loading screen and must change too, not just the
        // document on top.
        const std::pair<const char*, Rml::ElementDocument*> shown[] = {{"pre-launch", screen->element()},
                                                                       {"loading", loading_screen()->element()}};
        for (const auto& [name, root] : shown) {
            SCOPED_TRACE(std::string(name) + (look.theme == hmts::InterfaceTheme::day ? " by day" : " by night"));
            const Rml::ComputedValues& values = root->GetComputedValues();
            EXPECT_EQ(values.background_color(), look.background);
            EXPECT_EQ(values.color(), look.text);
        }
    }
    hide_loading_screen();
    // The theme was bound to this test's context, so it is released here, before the fixture takes
    // the interface down, and the next test starts without it.
    unbind_theme();
    reset_theme();
}

} // namespace
