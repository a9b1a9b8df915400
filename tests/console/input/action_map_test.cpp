/*
 * Follows input from the action registry through single bindings to the action map. The map keeps
 * the last state of each source, computes action values from it through the bindings, and reports
 * a change only when a value differs from before. Contexts add values set directly by code,
 * without any event. The registry outlives each test, so every test registers action ids of its
 * own, while maps and input states are created anew.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "console/input/action_map.h"
#include "console/input/router.h"

namespace vantor::input {
namespace {

using binding::AxisDirection;
using binding::Binding;
using binding::BindingSet;
using binding::PhysicalInput;

constexpr std::uint64_t kKeyboard = 2;
constexpr std::uint64_t kMouse = 3;
constexpr std::uint64_t kPad = 9;

// Registering returns the id of the action, or 0 if it is refused. The kind decides how readings
// are treated: a button becomes 0 or 1, an axis keeps a value from -1 to 1.
ActionId button(const char* id) { return register_action({id, ActionKind::button, ""}); }
ActionId axis_action(const char* id) { return register_action({id, ActionKind::axis, ""}); }

Event ev(std::uint64_t src, InputSourceKind kind, EventPayload p) {
    Event e;
    e.source = {src, kind, 0};
    e.payload = std::move(p);
    return e;
}
// Bindings match on sc, the first field of the event.
Event key(std::int32_t sc, bool down, bool repeat = false) {
    return ev(kKeyboard, InputSourceKind::Keyboard, KeyEvent{sc, 0, 0, down, repeat});
}
Event pad_axis(std::uint32_t a, float v) { return ev(kPad, InputSourceKind::Gamepad, GamepadAxisEvent{a, v}); }
Event pad_button(std::uint32_t b, bool down) { return ev(kPad, InputSourceKind::Gamepad, GamepadButtonEvent{b, down}); }
// Leaves dead zone, scale, threshold and held conditions at their defaults; tests that need others
// set them on the result.
Binding bind(PhysicalInput in, ActionId a) {
    Binding b;
    b.input = std::move(in);
    b.action = a;
    return b;
}
PhysicalInput key_in(std::int32_t sc) { return {kKeyboard, binding::KeyInput{sc}}; }
PhysicalInput axis_in(std::int32_t a, AxisDirection d = AxisDirection::full) {
    return {kPad, binding::GamepadAxisInput{a, d}};
}

// The set is shared because the map holds on to it and hands it out again through bindings().
std::shared_ptr<BindingSet> set_of(std::vector<Binding> bindings) {
    auto set = std::make_shared<BindingSet>();
    set->bindings = std::move(bindings);
    return set;
}

TEST(ActionRegistry, RegistrationAndLookup) {
    // Other tests may have registered actions already, so the expected id is relative to the
    // count. Ids are consecutive and start at 1, which leaves 0 free for failure.
    const std::uint64_t before = action_count();
    const ActionId a = button("test.reg.a");
    EXPECT_EQ(a, before + 1);
    EXPECT_EQ(button("test.reg.a"), a);
    // An existing id cannot be registered again with another kind: the call returns 0 and the
    // action stays a button.
    EXPECT_EQ(axis_action("test.reg.a"), 0u);
    EXPECT_EQ(get_action(a)->kind, ActionKind::button);
    EXPECT_EQ(register_action({"", ActionKind::button, ""}), 0u);
    // Callers may hold on to a description. The hundred registrations that follow would move it if
    // the registry kept its entries in a plain growing array.
    const ActionDesc* kept = get_action(a);
    for (int i = 0; i < 100; ++i) axis_action(("test.reg.fill" + std::to_string(i)).c_str());
    EXPECT_EQ(kept, get_action(a));
    EXPECT_EQ(kept->id, "test.reg.a");
    EXPECT_EQ(get_action(0), nullptr);
    EXPECT_EQ(get_action(action_count() + 1), nullptr);
    EXPECT_EQ(find_action("test.reg.none"), 0u);
    // The view covers only the ten characters of "test.reg.a" and has no terminator after them, so
    // the lookup must respect its length.
    EXPECT_EQ(find_action(std::string_view("test.reg.abc", 10)), a);
    EXPECT_EQ(action_kind(0), ActionKind::axis);
}

TEST(Bindings, CodesMatchingAndReadings) {
    const ActionId jump = button("test.bind.jump");
    const ActionId stick = axis_action("test.bind.stick");
    // The code names the control, not its state: a release flagged as a repeat still gives the
    // code of key 4.
    EXPECT_EQ(binding::event_code(key(4, false, true)), (binding::InputCode{1, 4}));
    // The action is left at its default, motion, so the event has no code even though a button is
    // set in it.
    PointerEvent motion;
    motion.button = 1;
    EXPECT_EQ(binding::event_code(ev(kMouse, InputSourceKind::Mouse, motion)).kind, 0u);
    PointerEvent down;
    down.action = Down;
    down.button = 2;
    EXPECT_EQ(binding::event_code(ev(kMouse, InputSourceKind::Mouse, down)), (binding::InputCode{2, 2}));
    EXPECT_EQ(binding::event_code(ev(kMouse, InputSourceKind::Touch, down)).kind, 0u);

    // A full axis overlaps either half, but the two halves are separate controls. The source id
    // does not count: key 4 is the same control on sources 2 and 77.
    EXPECT_TRUE(binding::same_control(axis_in(1), axis_in(1, AxisDirection::negative)));
    EXPECT_FALSE(binding::same_control(axis_in(1, AxisDirection::positive), axis_in(1, AxisDirection::negative)));
    EXPECT_TRUE(binding::same_control(key_in(4), {77, binding::KeyInput{4}}));

    // Dead zone, scale and threshold table over one axis reading.
    struct Row {
        float reading, dead_zone, scale, threshold;
        ActionId action;
        float expected;
    };
    // A reading equal to the dead zone gives 0, and one beyond it is not stretched: 0.21 x 2 =
    // 0.42. The scaled value is clamped, so 0.8 x 2 = 1.6 becomes 1. A button is pressed from the
    // threshold on, 0.5 included, but a zero or negative reading never presses it, even with a
    // threshold of 0 or -1. Action 0 gives 0.
    const Row rows[] = {
        {0.2f, 0.2f, 1, 0.5f, stick, 0.0f}, {0.21f, 0.2f, 2, 0.5f, stick, 0.42f}, {0.8f, 0, 2, 0.5f, stick, 1.0f},
        {-0.8f, 0, 2, 0.5f, stick, -1.0f},  {0.5f, 0, 1, 0.5f, jump, 1.0f},       {0.49f, 0, 1, 0.5f, jump, 0.0f},
        {-0.9f, 0, 1, 0.0f, jump, 0.0f},    {0.0f, 0, 1, -1.0f, jump, 0.0f},      {0.9f, 0, 1, 0.5f, 0, 0.0f},
    };
    for (const Row& r : rows) {
        Binding b = bind(axis_in(0), r.action);
        b.dead_zone = r.dead_zone;
        b.scale = r.scale;
        b.threshold = r.threshold;
        InputState state;
        state.set_axis(0, r.reading);
        // The binding gets its readings through a callback and does not need to know where the
        // state of a source is kept.
        const float v =
            binding::binding_value(b, [&](const PhysicalInput& in) { return binding::read_input(state, in); });
        EXPECT_NEAR(v, r.expected, 1e-6) << r.reading << " " << r.dead_zone;
    }
    InputState s;
    for (std::int32_t sc : {0, 512}) EXPECT_EQ(binding::read_input(s, key_in(sc)), 0.0f);
    EXPECT_EQ(binding::read_input(s, {0, binding::MouseButtonInput{33}}), 0.0f);
    EXPECT_EQ(binding::read_input(s, {0, binding::GamepadButtonInput{26}}), 0.0f);
    EXPECT_EQ(binding::read_input(s, axis_in(6)), 0.0f);

    BindingSet set;
    Binding chord = bind(key_in(4), jump);
    // The pad occurs only in the held condition, yet the set must match it, because its events can
    // complete or break the chord.
    chord.held.push_back({{kPad, binding::GamepadButtonInput{0}}, 0.5f});
    set.bindings.push_back(chord);
    EXPECT_TRUE(set.matches(kPad));
    EXPECT_FALSE(set.matches(kMouse));
}

TEST(ActionMap, KeysAxesAndResets) {
    const ActionId jump = button("test.map.jump");
    const ActionId stick = axis_action("test.map.stick");
    ActionMap map(
        set_of({bind(key_in(4), jump), bind(key_in(5), jump), bind(axis_in(0, AxisDirection::positive), stick),
                bind(axis_in(2, AxisDirection::positive), stick)}));
    // actions lists what the event is bound to, changes only the values that moved. That is why
    // the repeat below still has an action but no change.
    auto m = map.match_event(key(4, true));
    EXPECT_EQ(m.actions, std::vector<ActionId>{jump});
    ASSERT_EQ(m.changes.size(), 1u);
    EXPECT_EQ(m.changes[0].value, 1.0f);
    m = map.match_event(key(4, true, true));
    EXPECT_EQ(m.actions.size(), 1u);
    EXPECT_TRUE(m.changes.empty());
    // Two keys share one action. The second press leaves the value at 1, and releasing the first
    // changes nothing while the second is down; only the last release brings it to 0.
    EXPECT_TRUE(map.match_event(key(5, true)).changes.empty());
    EXPECT_TRUE(map.match_event(key(4, false)).changes.empty());
    EXPECT_EQ(map.match_event(key(5, false)).changes.size(), 1u);
    EXPECT_EQ(map.value(jump), 0.0f);

    // Axis bindings of one action add up and are clamped: 0.6 + 0.6 = 1.2 becomes 1.
    map.match_event(pad_axis(0, 0.6f));
    map.match_event(pad_axis(2, 0.6f));
    EXPECT_EQ(map.value(stick), 1.0f);

    // A reset empties the source's state with reset-flagged changes.
    auto r = map.match_event(ev(kPad, InputSourceKind::Gamepad, ResetEvent{}));
    EXPECT_TRUE(r.actions.empty());
    // Both axes return to zero, but they feed one action, so there is one change.
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].reset, 1u);
    EXPECT_EQ(map.value(stick), 0.0f);

    // Motion leaves the map untouched; removal of a silent source changes nothing.
    EXPECT_TRUE(map.match_event(ev(kMouse, InputSourceKind::Mouse, PointerEvent{})).actions.empty());
    EXPECT_TRUE(map.match_event(ev(55, InputSourceKind::Gamepad, SourceStatusEvent{Removed})).changes.empty());

    map.match_event(pad_axis(0, 0.8f));
    // Rebinding drops all held input, even with the same set: the stick goes from 0.8 to 0 as a
    // reset and stays there until a new event arrives.
    auto rb = map.rebind(map.bindings());
    ASSERT_EQ(rb.size(), 1u);
    EXPECT_FLOAT_EQ(rb[0].previous, 0.8f);
    EXPECT_EQ(rb[0].reset, 1u);
    EXPECT_EQ(map.value(stick), 0.0f);
}

TEST(ActionMap, HeldConditionOnAnotherDevice) {
    const ActionId a = button("test.map.chord");
    Binding b = bind(key_in(4), a);
    b.held.push_back({{kPad, binding::GamepadButtonInput{3}}, 0.5f});
    ActionMap map(set_of({b}));
    EXPECT_TRUE(map.match_event(key(4, true)).changes.empty());
    // The key is already down, so the pad button completes the chord without another key event.
    // This works because the map evaluates the state of both sources, not just of the one that
    // sent the event.
    auto m = map.match_event(pad_button(3, true));
    ASSERT_EQ(m.changes.size(), 1u);
    EXPECT_EQ(m.changes[0].value, 1.0f);
    // Losing the pad breaks the condition although the key is still held, and the change is marked
    // as a reset, not as a release.
    auto removed = map.match_event(ev(kPad, InputSourceKind::Gamepad, SourceStatusEvent{Removed}));
    ASSERT_EQ(removed.changes.size(), 1u);
    EXPECT_EQ(removed.changes[0].reset, 1u);
}

TEST(ActionMap, ContextsAndNonFiniteValues) {
    const ActionId a = button("test.ctx.button");
    const ActionId x = axis_action("test.ctx.axis");
    // Without bindings the map still works through its contexts.
    ActionMap map(nullptr);
    EXPECT_FALSE(map.any_active());
    const std::uint64_t c1 = map.new_context();
    const std::uint64_t c2 = map.new_context();
    // A button in a context has a threshold too: 0.5 reads as 1, and 0.4 below reads as 0.
    auto ch = map.set_value(c1, a, 0.5f);
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].value, 1.0f);
    EXPECT_TRUE(map.set_value(c1, a, 0.5f).empty());
    EXPECT_EQ(map.set_value(c1, a, 0.4f).size(), 1u);
    EXPECT_EQ(map.value(a), 0.0f);
    // The context still holds 0.4 although the button reads 0, and it is the stored value that
    // counts as active.
    EXPECT_TRUE(map.any_active());
    map.set_value(c1, x, 0.7f);
    // Contexts add up like bindings: 0.7 + 0.7 = 1.4 is clamped to 1.
    map.set_value(c2, x, 0.7f);
    EXPECT_EQ(map.value(x), 1.0f);
    // Non-finite values are refused and leave the context as it was.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_TRUE(map.set_value(c1, x, bad).empty());
        EXPECT_EQ(map.value(x), 1.0f);
    }
    // An unknown context and action 0 are ignored without any change.
    EXPECT_TRUE(map.set_value(999, x, 0.1f).empty());
    EXPECT_TRUE(map.set_value(c1, 0, 0.1f).empty());
    // Clearing removes the values but keeps the contexts, so c2 accepts a value right after.
    // Removing c2 is final: its id is refused from then on.
    map.clear_contexts();
    EXPECT_EQ(map.value(x), 0.0f);
    EXPECT_EQ(map.set_value(c2, x, 0.3f).size(), 1u);
    auto removed = map.remove_context(c2);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].reset, 1u);
    EXPECT_TRUE(map.set_value(c2, x, 0.3f).empty());
    EXPECT_FALSE(map.any_active());
}

TEST(ActionMap, SetValueFillsTheCallersList) {
    const ActionId x = axis_action("test.ctx.list_axis");
    ActionMap map(nullptr);
    const std::uint64_t c = map.new_context();
    std::vector<ActionChange> changes;
    map.set_value(c, x, 0.25f, changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].action, x);
    EXPECT_EQ(changes[0].previous, 0.0f);
    EXPECT_EQ(changes[0].value, 0.25f);
    EXPECT_EQ(changes[0].reset, 0u);
    // Remembered to show that later calls reuse the storage of the list, so setting a value
    // repeatedly need not allocate.
    const ActionChange* buffer = changes.data();
    // The list is cleared first: an unchanged value leaves it empty, a new one replaces the last.
    map.set_value(c, x, 0.25f, changes);
    EXPECT_TRUE(changes.empty());
    map.set_value(c, x, -0.5f, changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].previous, 0.25f);
    EXPECT_EQ(changes[0].value, -0.5f);
    EXPECT_EQ(changes.data(), buffer);
    // The refused value also clears the list, so the caller never sees the previous change twice;
    // the action keeps -0.5.
    map.set_value(c, x, NAN, changes);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(map.value(x), -0.5f);
    // Going back to 0 is a change like any other, and it leaves the map inactive although the
    // context still exists.
    map.set_value(c, x, 0.0f, changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value, 0.0f);
    EXPECT_FALSE(map.any_active());
}

} // namespace
} // namespace vantor::input
