/*
 * Checks how the router distributes events over layers. Tests register fake layers, post events or
 * change the router, and compare the shared log with the exact lines expected, in order. Much of
 * it turns on holders: a layer that was given a press is owed the release, and loses that claim
 * through a reset. Blocking, disabling, removal and resync are tested for how they create or end
 * such claims. Layers must be registered before the events they should see, and the log is drained
 * between steps.
 */
#include <gtest/gtest.h>

#include "console/input/router.h"
#include "console/input/router_impl.h"
#include "console/input/recording_layer.h"

namespace vantor::input {
namespace {

using testing::axis;
using testing::FakeLayer;
using testing::key;
using testing::make;
using testing::mouse;
using testing::Recorder;
using Log = std::vector<std::string>;

// Time as the router sees it during these tests; a test moves it by assignment.
std::uint64_t g_now = 1000;
std::uint64_t fake_clock() { return g_now; }

// Members are public because the scripted steps reach them through a RouterTest&, and protected
// access through a base reference is not allowed in the derived test classes.
class RouterTest : public ::testing::Test {
public:
    void SetUp() override {
        // Replaced before the rebuild, so the new router runs on the fake clock from the start.
        set_clock_for_testing(&fake_clock);
        reset_router();
    }
    void TearDown() override {
        // The router keeps addresses of the fake layers, so it must drop them before the fixture
        // destroys `layers`.
        reset_router();
        set_clock_for_testing(nullptr);
    }
    // Prepares a layer without registering it; the caller still has to call add(). Holding it by
    // unique_ptr keeps its address and the returned reference valid when the vector grows.
    FakeLayer& layer(const std::string& name, std::int32_t priority, std::int32_t result = 0) {
        layers.push_back(std::make_unique<FakeLayer>());
        FakeLayer& l = *layers.back();
        l.name = name;
        l.priority = priority;
        l.result = result;
        l.recorder = &rec;
        return l;
    }
    // While an instance is connected, asking for it again returns the same source id.
    std::uint64_t pad(std::int32_t instance = 7) { return add_gamepad_source(instance, "Pad", InputState{}).id; }
    Recorder rec;
    std::vector<std::unique_ptr<FakeLayer>> layers;
};

// One action and the complete log it must cause. An empty list means that no layer heard anything.
struct Step {
    std::function<void(RouterTest&)> act;
    Log expected;
};

// Scripts of posted events against three layers: top (200), mid (100), low (0).
struct Script {
    const char* name;
    std::int32_t top_result;
    std::vector<Step> steps;
};

TEST_F(RouterTest, EventScriptsFollowPrioritiesConsumptionAndHolders) {
    // Expected lists run from the highest priority down. With top answering 1, mid and low stay
    // silent. In the mouse script the second Up of button 3 finds no button held and reaches
    // nobody. Scancodes 0 and 512 lie just outside the accepted range at either end.
    const std::vector<Script> scripts = {
        {"unconsumed press is held by every layer offered it",
         0,
         {{[](RouterTest&) { key(4, true); }, {"top:key4+", "mid:key4+", "low:key4+"}},
          {[](RouterTest&) { key(4, true, true); }, {"top:key4r", "mid:key4r", "low:key4r"}},
          {[](RouterTest&) { key(4, false); }, {"top:key4-", "mid:key4-", "low:key4-"}},
          {[](RouterTest&) { key(4, false); }, {}}}},
        {"consumed press has one holder",
         1,
         {{[](RouterTest&) { key(5, true); }, {"top:key5+"}}, {[](RouterTest&) { key(5, false); }, {"top:key5-"}}}},
        {"repeat without press and out-of-range codes are dropped",
         0,
         {{[](RouterTest&) { key(6, true, true); }, {}},
          {[](RouterTest&) { key(0, true); }, {}},
          {[](RouterTest&) { key(512, true); }, {}}}},
        {"axis press, holder motion and release",
         0,
         {{[](RouterTest& t) { axis(t.pad(), 0, 0.1f); },
           {"top:added", "mid:added", "low:added", "top:axis0=0.10", "mid:axis0=0.10", "low:axis0=0.10"}},
          {[](RouterTest&) { axis(find_gamepad_source(7), 0, 0.3f); },
           {"top:axis0=0.30", "mid:axis0=0.30", "low:axis0=0.30"}},
          {[](RouterTest&) { axis(find_gamepad_source(7), 0, 0.2f); },
           {"top:axis0=0.20", "mid:axis0=0.20", "low:axis0=0.20"}},
          {[](RouterTest&) { axis(find_gamepad_source(7), 0, 0.1f); },
           {"top:axis0=0.10", "mid:axis0=0.10", "low:axis0=0.10"}}}},
        {"mouse buttons share one record",
         1,
         {{[](RouterTest&) { mouse(Motion); }, {"top:ptr-move"}},
          {[](RouterTest&) { mouse(Down, 1); }, {"top:ptr-down1"}},
          {[](RouterTest&) { mouse(Down, 3); }, {"top:ptr-down3"}},
          {[](RouterTest&) { mouse(Up, 1); }, {"top:ptr-up1"}},
          {[](RouterTest&) { mouse(Up, 3); }, {"top:ptr-up3"}},
          {[](RouterTest&) { mouse(Up, 3); }, {}}}},
        {"touch motion without a finger down reaches nobody",
         0,
         {{[](RouterTest&) {
               // Finger 9 has not been pressed since the rebuild, so its motion has no holder to
               // go to.
               PointerEvent p;
               p.pointer_id = 9;
               post_event(make(touch_source().id, p));
           },
           {}}}},
        {"router-made kinds posted from outside are dropped",
         0,
         {{[](RouterTest&) { post_event(make(keyboard_source().id, ResetEvent{})); }, {}},
          {[](RouterTest&) { post_event(make(keyboard_source().id, SourceStatusEvent{})); }, {}},
          {[](RouterTest&) { post_event(make(keyboard_source().id, TextSessionEvent{})); }, {}},
          {[](RouterTest&) { post_event(make(999, WheelEvent{})); }, {}}}},
        {"answer 2 does not consume",
         2,
         {{[](RouterTest&) { post_event(make(mouse_source().id, WheelEvent{})); },
           {"top:wheel", "mid:wheel", "low:wheel"}}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // The router must forget the layers before clear() destroys them. Taking the log
        // afterwards lets the first step start empty.
        reset_router();
        layers.clear();
        rec.take();
        // Added out of priority order on purpose: the sequence top, mid, low in the log can then
        // come from sorting alone, not from insertion.
        layer("low", 0).add();
        layer("top", 200, script.top_result).add();
        layer("mid", 100).add();
        for (std::size_t i = 0; i < script.steps.size(); ++i) {
            SCOPED_TRACE(i);
            script.steps[i].act(*this);
            EXPECT_EQ(rec.take(), script.steps[i].expected);
        }
    }
}

TEST_F(RouterTest, EqualPrioritiesKeepInsertionOrderAndReleaseReachesOriginalHolders) {
    layer("a", 102).add();
    layer("b", 102).add();
    key(4, true);
    EXPECT_EQ(rec.take(), (Log{"a:key4+", "b:key4+"}));
    layer("c", 300).add(); // added between press and release
    // Although c has the highest priority, it was never offered the press, so it does not hear the
    // release.
    key(4, false);
    EXPECT_EQ(rec.take(), (Log{"a:key4-", "b:key4-"}));
}

TEST_F(RouterTest, DisabledHolderGetsResetInsteadOfRelease) {
    // Top consumes the press, so low never becomes a holder of key 4.
    FakeLayer& top = layer("top", 200, 1);
    top.add();
    layer("low", 0).add();
    key(4, true);
    set_layer_enabled(top.id, false);
    // Disabling brings four resets, as many as the sources a fresh router lists, and they arrive
    // within set_layer_enabled().
    EXPECT_EQ(rec.take(), (Log{"top:key4+", "top:reset", "top:reset", "top:reset", "top:reset"}));
    // Top lost its hold through the reset and low never had one, so the release goes to nobody.
    key(4, false);
    EXPECT_EQ(rec.take(), Log{});
    set_layer_enabled(top.id, true);
    // Logged as a fresh press, which shows that the key was not left marked as held.
    key(4, true);
    EXPECT_EQ(rec.take(), Log{"top:key4+"});
}

TEST_F(RouterTest, ChangesFromCallbacksAreDeferred) {
    FakeLayer& top = layer("top", 200);
    FakeLayer& late = layer("late", 300);
    std::uint64_t added = 0;
    // Runs while the wheel event is being delivered. The check on `added` makes the changes happen
    // once.
    top.action = [&](const Event&) {
        if (added == 0) {
            added = late.add();
            EXPECT_NE(added, 0u);
            // The new layer is live at once: a text session can be begun for it.
            EXPECT_NE(begin_text(added, {}), 0u);
            // Top removes itself from inside its own callback, so the router has to finish this
            // delivery before it lets go of the layer.
            remove_layer(top.id);
        }
    };
    top.add();
    post_event(make(mouse_source().id, WheelEvent{}));
    // Only top saw the wheel; the new layer then learnt that its session failed (no backend).
    const Log first = rec.take();
    // Late has the higher priority but joined during delivery, so there is no "late:wheel" here.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], "top:wheel");
    // The session number is not fixed, so just the start of the line and the state at its end are
    // compared, as in "late:session<number>=4".
    EXPECT_EQ(first[1].rfind("late:session", 0), 0u);
    EXPECT_EQ(first[1].back(), '4');
    post_event(make(mouse_source().id, WheelEvent{}));
    // By now both changes have taken effect: top is gone and late receives the event.
    EXPECT_EQ(rec.take(), Log{"late:wheel"});
}

TEST_F(RouterTest, EventsPostedDuringDeliveryAreNotRouted) {
    FakeLayer& top = layer("top", 200);
    top.action = [](const Event& e) {
        // Posts a key press from inside the delivery of the wheel event.
        if (std::holds_alternative<WheelEvent>(e.payload)) key(4, true);
    };
    top.add();
    post_event(make(mouse_source().id, WheelEvent{}));
    EXPECT_EQ(rec.take(), Log{"top:wheel"});
    // The press must not touch the stored state either. Otherwise key 4 would count as held
    // although no layer ever heard of it.
    EXPECT_FALSE(router().find_source(keyboard_source().id)->state.key_down(4));
}

TEST_F(RouterTest, BlockingSendsResetsAndReleaseGoesNowhere) {
    bool block = false;
    FakeLayer& top = layer("top", 200);
    // The wish depends on a captured flag, so the test calls refresh() after flipping it to make
    // the router ask again.
    top.blocks = [&](const SourceIdentity& s) { return block && s.kind == InputSourceKind::Keyboard; };
    top.add();
    layer("low", 0).add();
    key(4, true);
    EXPECT_EQ(rec.take(), (Log{"top:key4+", "low:key4+"}));
    block = true;
    refresh();
    // top starts blocking while it holds the key: it is reset; low is blocked and reset.
    EXPECT_EQ(rec.take(), (Log{"top:reset", "low:reset"}));
    // Both holders were reset, so nobody is owed this release.
    key(4, false);
    EXPECT_EQ(rec.take(), Log{});
    key(5, true);
    // A blocking layer still receives the source itself; just the layers below it are cut off.
    EXPECT_EQ(rec.take(), Log{"top:key5+"});
    // A layer added below a blocking layer starts blocked without a reset.
    layer("new", -5).add();
    EXPECT_EQ(rec.take(), Log{});
    // The second argument is the priority asked about. Top blocks from 200, so priority 1 is
    // blocked, while 200 itself is not. The mouse stays free because top's wish names the keyboard
    // alone.
    EXPECT_TRUE(is_source_blocked(keyboard_source().id, 1));
    EXPECT_FALSE(is_source_blocked(keyboard_source().id, 200));
    EXPECT_FALSE(is_source_blocked(mouse_source().id, 1));
}

TEST_F(RouterTest, UnblockResendsStickAxesAndMakesHolders) {
    bool block = false;
    FakeLayer& top = layer("top", 200);
    top.blocks = [&](const SourceIdentity& s) { return block && s.kind == InputSourceKind::Gamepad; };
    top.add();
    layer("low", 0).add();
    const std::uint64_t id = pad();
    rec.take();
    block = true;
    refresh();
    axis(id, 0, 0.8f);
    axis(id, 1, 0.1f);
    axis(id, 4, 0.9f);
    axis(id, 2, 0.0f);
    // Low is reset once when the block begins and then hears none of the four axis changes.
    EXPECT_EQ(rec.take(), (Log{"low:reset", "top:axis0=0.80", "top:axis1=0.10", "top:axis4=0.90", "top:axis2=0.00"}));
    block = false;
    refresh();
    // Unblocking resends stick axes that are away from zero, even one as small as 0.10. Trigger
    // axis 4 at 0.90 is not resent, nor is axis 2 at 0.00. The resend makes low a holder, which is
    // why it gets the release of axis 0 below.
    EXPECT_EQ(rec.take(), (Log{"low:axis0=0.80", "low:axis1=0.10"}));
    axis(id, 0, 0.0f); // release reaches both holders
    EXPECT_EQ(rec.take(), (Log{"top:axis0=0.00", "low:axis0=0.00"}));
}

TEST_F(RouterTest, RemovingAGamepadResetsThenAnnouncesAndForgetsState) {
    bool block = false;
    FakeLayer& top = layer("top", 200);
    top.blocks = [&](const SourceIdentity&) { return block; };
    top.add();
    layer("low", 0).add();
    // The state handed over at connection becomes the source's state, so axis 0 reads 0.9 without
    // any event.
    InputState polled;
    polled.set_axis(0, 0.9f);
    const SourceIdentity first = add_gamepad_source(7, "Pad", polled);
    EXPECT_EQ(first.kind, InputSourceKind::Gamepad);
    EXPECT_FLOAT_EQ(source_axis(first.id, 0), 0.9f);
    EXPECT_EQ(add_gamepad_source(7, "Pad", {}).id, first.id); // reported twice: same source
    block = true;
    refresh();
    // Drops the connection lines and the reset low got when the block began.
    rec.take();
    remove_gamepad_source(7);
    // Low was already reset by the block, so it gets no second reset. The removal itself is
    // announced even to blocked layers, and top is reset before it hears of it.
    EXPECT_EQ(rec.take(), (Log{"top:reset", "top:removed", "low:removed"}));
    EXPECT_EQ(find_gamepad_source(7), 0u);
    // After removal the readings fall back to zero or no value, while the name can still be looked
    // up by the old id.
    EXPECT_EQ(source_axis(first.id, 0), 0.0f);
    EXPECT_FALSE(source_sensor(first.id, 0).has_value());
    EXPECT_EQ(source_name(first.id), "Pad");
    // With a new id, an id kept from the earlier connection cannot address the reconnected pad.
    EXPECT_NE(add_gamepad_source(7, "Pad", {}).id, first.id); // reconnect: new id
}

TEST_F(RouterTest, GamepadEventWithOnlyIdGetsFullIdentityAndTimestamp) {
    FakeLayer& low = layer("low", 0);
    low.record_sources = true;
    SourceIdentity seen;
    std::uint64_t stamp = 0;
    low.action = [&](const Event& e) {
        seen = e.source;
        stamp = e.timestamp;
    };
    low.add();
    const std::uint64_t id = pad();
    g_now = 5555;
    // The event carries just an id and timestamp 0. The router fills in the kind and stamps it
    // with 5555 from the clock; the explicit 77 further down is kept as given.
    post_event(make(id, GamepadButtonEvent{0, true}, 0));
    EXPECT_EQ(seen.kind, InputSourceKind::Gamepad);
    EXPECT_EQ(seen.custom, 0);
    EXPECT_EQ(stamp, 5555u);
    post_event(make(id, GamepadButtonEvent{1, true}, 77));
    EXPECT_EQ(stamp, 77u);
    EXPECT_TRUE(source_button_down(id, 1));
}

TEST_F(RouterTest, SourcesAndCustomSources) {
    const auto sources = list_sources();
    // These four exist right after the rebuild, before any gamepad or custom source is added.
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].kind, InputSourceKind::DeviceSensors);
    EXPECT_EQ(source_name(keyboard_source().id), "Keyboard");
    layer("low", 0).add();
    const SourceIdentity custom = add_custom_source(1, "Pen");
    EXPECT_EQ(custom.custom, 1);
    EXPECT_EQ(rec.take(), Log{"low:added"});
    post_custom_event(make(keyboard_source().id, WheelEvent{})); // not custom: ignored
    post_custom_event(make(custom.id, WheelEvent{}));
    EXPECT_EQ(rec.take(), Log{"low:wheel"});
    // Built-in sources cannot be removed this way: the call does nothing for the keyboard.
    remove_custom_source(keyboard_source().id);
    EXPECT_TRUE(find_source(keyboard_source().id).has_value());
    remove_custom_source(custom.id);
    // The reset precedes the removal notice, so a layer can drop held input while the source is
    // still known to it.
    EXPECT_EQ(rec.take(), (Log{"low:reset", "low:removed"}));
    EXPECT_FALSE(find_source(custom.id).has_value());
}

TEST_F(RouterTest, RebuildKeepsIdsUnique) {
    const std::uint64_t old_keyboard = keyboard_source().id;
    const std::uint64_t old_layer = layer("a", 0).add();
    reset_router();
    // Ids keep growing across a rebuild, so one kept from before cannot match a new source or
    // layer.
    EXPECT_GT(keyboard_source().id, old_keyboard);
    EXPECT_GT(layer("b", 0).add(), old_layer);
}

TEST_F(RouterTest, ResyncTellsLayersWhereAxesStandAndMakesThemHolders) {
    FakeLayer& top = layer("top", 200, 1);
    top.add();
    layer("low", 0).add();
    const std::uint64_t id = pad();
    axis(id, 0, 0.9f); // consumed by top: low never sees it
    rec.take();
    // Removing top sends nothing to low, so low knows the stick position just after the resync.
    remove_layer(top.id);
    resync_axes();
    // A resync reports all six axes, zeros and triggers included, unlike the resend after
    // unblocking.
    EXPECT_EQ(rec.take(), (Log{"low:axis0=0.90", "low:axis1=0.00", "low:axis2=0.00", "low:axis3=0.00", "low:axis4=0.00",
                               "low:axis5=0.00"}));
    axis(id, 0, 0.7f); // still engaged: reaches the new holder
    axis(id, 0, 0.0f);
    EXPECT_EQ(rec.take(), (Log{"low:axis0=0.70", "low:axis0=0.00"}));
}

} // namespace
} // namespace vantor::input
