/*
 * Checks which layer's text session owns the platform's text input, and what each side is told
 * when that changes. Each test registers fake layers, begins sessions on them, and then changes
 * priority, options, focus or blocking. Two logs are compared separately: calls holds what the
 * router told the backend, and rec holds what the layers received. Reading a log with take()
 * empties it, so each comparison covers just the steps since the previous one. The cursor test
 * uses the same layers without a backend.
 */
#include <gtest/gtest.h>

#include "console/input/recording_layer.h"
#include "console/input/router.h"
#include "console/input/router_impl.h"

namespace vantor::input {
namespace {

using testing::FakeLayer;
using testing::make;
using testing::Recorder;
using Log = std::vector<std::string>;

// The clock stands still at 100, so a stamp of 100 equals a session's activation time and 99 is
// older.
std::uint64_t g_text_now = 100;
std::uint64_t text_fake_clock() { return g_text_now; }

struct RecordingBackend : detail::TextInputBackend {
    Recorder* rec = nullptr;
    // This is what start() returns, so a test can make the backend refuse a session and later
    // accept it.
    bool accept = true;
    bool start(const TextInputOptions* o) override {
        rec->log.push_back(fmt::format("start kind{} ml{}", o->kind, int(o->multiline)));
        return accept;
    }
    void stop() override { rec->log.push_back("stop"); }
    void clear_composition() override { rec->log.push_back("clear"); }
    // Only x is logged, so tests give each session its own x to see whose area was set. An empty
    // optional means the area was withdrawn.
    void set_area(const std::optional<TextInputArea>* a) override {
        rec->log.push_back(a->has_value() ? fmt::format("area{}", (*a)->x) : "area-none");
    }
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_clock_for_testing(&text_fake_clock);
        reset_router();
        backend.rec = &calls;
    }
    // Runs before the fixture's members are destroyed, so the router is reset while the backend
    // and the layers still exist.
    void TearDown() override {
        reset_router();
        set_clock_for_testing(nullptr);
    }
    FakeLayer& layer(const std::string& name, std::int32_t priority) {
        // Each layer is held by pointer, so the returned reference stays valid when the vector
        // grows. Name, priority and recorder are filled in before add() registers the layer.
        layers.push_back(std::make_unique<FakeLayer>());
        FakeLayer& l = *layers.back();
        l.name = name;
        l.priority = priority;
        l.recorder = &rec;
        l.add();
        return l;
    }
    void type(const std::string& text, std::uint64_t stamp) {
        // The static gives the event a non-null platform pointer that stays valid after this call
        // returns.
        static const int platform_event = 0;
        post_event(make(keyboard_source().id, TextEvent{text}, stamp), &platform_event);
    }
    Recorder rec;
    Recorder calls;
    RecordingBackend backend;
    std::vector<std::unique_ptr<FakeLayer>> layers;
};

TextInputOptions with_area(int x) {
    TextInputOptions o;
    o.area = TextInputArea{x, 0, 1, 1, 0};
    return o;
}

TEST_F(TextInputTest, ArbitrationPicksTopSessionAndSwitchesWithoutRestart) {
    detail::set_text_input_backend(&backend);
    FakeLayer& ui = layer("ui", 200);
    FakeLayer& game = layer("game", 50);
    const std::uint64_t low = begin_text(game.id, with_area(5));
    EXPECT_EQ(text_state(low), TextActive);
    EXPECT_EQ(calls.take(), (Log{"start kind0 ml0", "area5"}));
    const std::uint64_t high = begin_text(ui.id, with_area(9));
    EXPECT_EQ(text_state(high), TextActive);
    // The lower session is not ended when priority 200 beats 50. It waits as inactive and takes
    // over again once ui is disabled.
    EXPECT_EQ(text_state(low), TextInactive);
    EXPECT_EQ(calls.take(), (Log{"clear", "area9"})); // same kind: no restart
    set_layer_enabled(ui.id, false);
    EXPECT_EQ(text_state(low), TextActive);
    rec.take();
    // Only the active session's layer receives text; text older than activation is dropped.
    type("a", g_text_now);
    type("b", g_text_now - 1);
    EXPECT_EQ(rec.take(), Log{"game:text:a"});
    set_layer_enabled(ui.id, true);
    type("c", g_text_now);
    // The loser hears of its new state first, then the winner, and the text comes after both. Here
    // 2 goes with losing input and 3 with gaining it.
    EXPECT_EQ(rec.take(), (Log{"game:session" + std::to_string(low) + "=2", "ui:session" + std::to_string(high) + "=3",
                               "ui:text:c"}));
}

TEST_F(TextInputTest, NewerSessionEndsOlderAndEqualUpdateChangesNothing) {
    detail::set_text_input_backend(&backend);
    FakeLayer& game = layer("game", 50);
    const std::uint64_t first = begin_text(game.id, {});
    const std::uint64_t second = begin_text(game.id, {});
    // A layer holds one session at a time, so the second begin ends the first, and the layer is
    // told with state 0.
    EXPECT_EQ(text_state(first), TextNone);
    EXPECT_EQ(text_state(second), TextActive);
    const Log log = rec.take();
    EXPECT_NE(std::find(log.begin(), log.end(), "game:session" + std::to_string(first) + "=0"), log.end());
    calls.take();
    EXPECT_TRUE(update_text(second, {}));
    EXPECT_EQ(calls.take(), Log{});
    TextInputOptions multi;
    multi.multiline = true;
    EXPECT_TRUE(update_text(second, multi));
    EXPECT_EQ(calls.take(), Log{"start kind0 ml1"}); // same area: not set again
    EXPECT_FALSE(update_text(12345, {}));
    // An unknown layer gets session id 0, as an unknown session gets false from update_text().
    EXPECT_EQ(begin_text(99999, {}), 0u);
    end_text(second);
    EXPECT_EQ(text_state(second), TextNone);
    EXPECT_EQ(calls.take(), (Log{"clear", "stop", "area-none"}));
}

TEST_F(TextInputTest, FailedStartAndBackendInstallRetry) {
    FakeLayer& game = layer("game", 50);
    const std::uint64_t s = begin_text(game.id, {});
    // No backend is installed yet, so the session exists but has failed. Installing one that
    // refuses leaves it failed.
    EXPECT_EQ(text_state(s), TextFailed);
    backend.accept = false;
    detail::set_text_input_backend(&backend);
    EXPECT_EQ(text_state(s), TextFailed);
    backend.accept = true;
    EXPECT_TRUE(update_text(s, {})); // a failed session retries even with equal options
    EXPECT_EQ(text_state(s), TextActive);
}

TEST_F(TextInputTest, BlockingLayerAndFocusLoss) {
    detail::set_text_input_backend(&backend);
    FakeLayer& game = layer("game", 50);
    const std::uint64_t s = begin_text(game.id, {});
    EXPECT_EQ(text_state(s), TextActive);
    bool block = true;
    FakeLayer& menu = layer("menu", 100);
    // The lambda captures block by reference, so flipping the flag changes the layer's answer.
    // refresh() follows each flip before the state is checked.
    menu.blocks = [&](const SourceIdentity& src) { return block && src.kind == InputSourceKind::Keyboard; };
    refresh();
    EXPECT_EQ(text_state(s), TextInactive);
    block = false;
    refresh();
    EXPECT_EQ(text_state(s), TextActive);
    rec.take();
    calls.take();
    detail::focus_lost();
    EXPECT_EQ(text_state(s), TextInactive);
    EXPECT_EQ(calls.take(), (Log{"clear", "stop", "area-none"}));
    const Log log = rec.take();
    // menu owns no session, yet losing focus resets it too.
    EXPECT_EQ(std::count(log.begin(), log.end(), "menu:reset"), 3);
    detail::focus_gained();
    EXPECT_EQ(text_state(s), TextActive);
    detail::text_window_destroyed();
    // Losing focus only parks a session, which resumes on regaining it. Destroying the window ends
    // it.
    EXPECT_EQ(text_state(s), TextNone);
}

TEST_F(TextInputTest, CursorWish) {
    EXPECT_EQ(cursor_wish(), CursorVisible);
    FakeLayer& low = layer("low", 0);
    low.cursor = CursorHidden;
    EXPECT_EQ(cursor_wish(), CursorHidden);
    bool block = true;
    FakeLayer& top = layer("top", 100);
    top.blocks = [&](const SourceIdentity& s) { return block && s.kind == InputSourceKind::Mouse; };
    refresh();
    // top has no wish of its own, but by blocking the mouse it hides low's wish for a hidden
    // cursor, so the default applies.
    EXPECT_EQ(cursor_wish(), CursorVisible);
    top.cursor = CursorRelative;
    EXPECT_EQ(cursor_wish(), CursorRelative);
}

} // namespace
} // namespace vantor::input
