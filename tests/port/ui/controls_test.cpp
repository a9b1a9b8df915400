// The port's rows: adjust arrows around a value (structure, clicks mapped to left or right or
// swallowed, availability, modified mirror, hiding while editing), the on/off row's translated
// texts and the number row's limits and gamepad activate.
#include "port_ui_fixture.h"

#include "framework/ui/document_stack.h"
#include "port/ui/catalog.h"
#include "port/ui/controls.h"
#include "port/ui/host.h"
#include "port/ui/number_button.h"

namespace {

using namespace hmts::ui;
using nimbrel::ui::NavCommand;
using orv_test::g_world;
namespace vi = vantor::input;

// Builds the port's rows inside a one-element document and drives them with made-up mouse and
// navigation events. A test gives a row callbacks over local variables, changes those variables,
// and calls update so that the row's classes and texts follow. It then clicks or sends a command
// and reads the variable, the arrows and the recorded sounds. The current catalogue, the sound
// list and the kind of the last input are shared state outside the rows, so the tests set or clear
// them before relying on them.
class RowsDocument : public nimbrel::ui::Document {
public:
    RowsDocument() : Document("<rml><body><div id='root' style='display: block;'></div></body></rml>", false, 1) {}
};

// Owns the rows through rows_, while doc_ and root_ are borrowed from the document pushed in
// SetUp. Callbacks refer to a test's locals, so a row must not be updated after its test body has
// ended.
class Rows : public orv_test::PortUiTest {
protected:
    void SetUp() override {
        PortUiTest::SetUp();
        load_catalogs();
        doc_ = nimbrel::ui::push_document(std::make_unique<RowsDocument>(), true, false);
        // A fatal check, because the next line follows both pointers.
        ASSERT_TRUE(doc_ && doc_->element());
        root_ = doc_->element()->GetElementById("root");
        // Number rows open no editor on activate when the last input came from a gamepad, so each
        // test starts from the keyboard whatever ran before it.
        from(vi::InputSourceKind::Keyboard);
    }
    void TearDown() override {
        // The rows hold pointers to elements of the document, so they go before the base class
        // takes the interface down.
        rows_.clear();
        PortUiTest::TearDown();
    }
    // The returned pointer is borrowed and lasts until TearDown. Adding more rows may move the
    // vector's unique_ptrs but not the rows themselves.
    template <typename T, typename P>
    T* add(P props) {
        rows_.push_back(std::make_unique<T>(root_, std::move(props)));
        return static_cast<T*>(rows_.back().get());
    }
    // A mouse release and then the click on an element, as the engine delivers a click.
    static void click(Rml::Element* at) {
        // The release has to come first: the arrows remember where it happened, and the activate
        // that follows from the click is mapped by that.
        at->DispatchEvent(Rml::EventId::Mouseup, {{"button", Rml::Variant(0)}});
        at->DispatchEvent(Rml::EventId::Click, {{"button", Rml::Variant(0)}});
    }
    // The last argument lets the event bubble, so a command sent to an inner element also reaches
    // the row or document around it.
    static void nav(Rml::Element* at, int command) {
        at->DispatchEvent("navcommand", {{"command", Rml::Variant(command)}}, true, true);
    }
    // The last input that reached the host's layer.
    static void from(vi::InputSourceKind kind) {
        vi::Event e;
        // The payload below is a key release even when kind is Gamepad; it is the source's kind
        // that counts here. Being a release, it cannot open the menu either.
        e.source = {3, kind};
        e.payload = vi::KeyEvent{4, 0, 0, false, false};
        menu_input_handler(e);
    }
    void update() {
        for (auto& row : rows_) row->update();
    }
    static bool hidden(Rml::Element* arrow) {
        // Looks only at a property set on the element itself. Without one the arrow counts as
        // shown, whatever a style sheet says.
        const Rml::Property* display = arrow->GetLocalProperty("display");
        return display && display->Get<Rml::Style::Display>() == Rml::Style::Display::None;
    }
    // Joins the direct text children only; text inside nested elements is left out.
    static std::string text_of(Rml::Element* e) {
        std::string out;
        for (int i = 0; i < e->GetNumChildren(); ++i)
            if (auto* t = dynamic_cast<Rml::ElementText*>(e->GetChild(i))) out += t->GetText();
        return out;
    }

    nimbrel::ui::Document* doc_ = nullptr;
    Rml::Element* root_ = nullptr;
    std::vector<std::unique_ptr<nimbrel::ui::Component>> rows_;
};

TEST_F(Rows, ArrowsFrameTheValueAndMapClicks) {
    int value = 5;
    auto* row = add<NumberButton>(nimbrel::ui::NumberButton::Props{
        "Volume", [&] { return value; }, [&](int v) { value = v; }, nullptr, nullptr, 0, 10, 1, "", ""});
    Rml::Element* frame = row->value_element()->GetParentNode();
    EXPECT_TRUE(row->element()->IsClassSet("adjustable"));
    ASSERT_EQ(frame->GetTagName(), "adjust-value");
    EXPECT_EQ(frame->GetParentNode(), row->element());
    // Fatal, so that the three GetChild calls below stay within range.
    ASSERT_EQ(frame->GetNumChildren(), 3);
    EXPECT_EQ(frame->GetChild(0), row->arrows.left_arrow);
    EXPECT_EQ(frame->GetChild(1), row->value_element());
    EXPECT_EQ(frame->GetChild(2), row->arrows.right_arrow);
    for (Rml::Element* arrow : {row->arrows.left_arrow, row->arrows.right_arrow}) {
        EXPECT_EQ(arrow->GetTagName(), "span");
        EXPECT_TRUE(arrow->IsClassSet("adjust-arrow"));
    }
    EXPECT_EQ(row->arrows.left_arrow->GetInnerRML(), "\xEE\x97\x9E");  // U+E5DE
    EXPECT_EQ(row->arrows.right_arrow->GetInnerRML(), "\xEE\x97\x9F"); // U+E5DF

    // What an activate after a release at each place becomes.
    update();
    // A release on an arrow turns the next activate into left or right. A release elsewhere, or a
    // command other than activate, leaves the command as it was.
    struct Case {
        const char* name;
        Rml::Element* released;
        NavCommand command, expected;
    } cases[] = {
        {"left arrow", row->arrows.left_arrow, nimbrel::ui::NavActivate, nimbrel::ui::NavLeft},
        {"right arrow", row->arrows.right_arrow, nimbrel::ui::NavActivate, nimbrel::ui::NavRight},
        {"value", row->value_element(), nimbrel::ui::NavActivate, nimbrel::ui::NavActivate},
        {"row", row->element(), nimbrel::ui::NavActivate, nimbrel::ui::NavActivate},
        {"left arrow, then down", row->arrows.left_arrow, nimbrel::ui::NavDown, nimbrel::ui::NavDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.released->DispatchEvent(Rml::EventId::Mouseup, {});
        EXPECT_EQ(row->arrows.map_command(c.command), c.expected);
        // The release is used up even when the command was not changed, as with "down". Otherwise
        // a later activate from the keyboard would still move the value.
        EXPECT_EQ(row->arrows.pressed, nullptr) << "taken by the command";
    }
    // A release outside the arrows forgets an earlier one; an update forgets it too.
    row->arrows.left_arrow->DispatchEvent(Rml::EventId::Mouseup, {});
    // The key is inside the row but outside the arrows, so its release has to replace the one on
    // the left arrow just before it.
    row->key_element()->DispatchEvent(Rml::EventId::Mouseup, {});
    EXPECT_EQ(row->arrows.map_command(nimbrel::ui::NavActivate), nimbrel::ui::NavActivate);
    row->arrows.right_arrow->DispatchEvent(Rml::EventId::Mouseup, {});
    update();
    EXPECT_EQ(row->arrows.map_command(nimbrel::ui::NavActivate), nimbrel::ui::NavActivate);
    // An unavailable arrow swallows.
    row->arrows.right_arrow->SetClass("unavailable", true);
    // There is no update between setting the class and mapping the command: it would forget this
    // release and work the class out again from the value 5, which can still go up.
    row->arrows.right_arrow->DispatchEvent(Rml::EventId::Mouseup, {});
    // The answer is no command at all rather than a plain activate, which would open the editor
    // from a dead arrow.
    EXPECT_EQ(row->arrows.map_command(nimbrel::ui::NavActivate), nimbrel::ui::NavNone);
}

TEST_F(Rows, NumberArrowsStepWithinTheLimits) {
    int value = 0;
    // The step of 4 does not divide the range 0 to 10, so the ends are reached by clamping: 8 + 4
    // = 12 becomes 10 and 2 - 4 = -2 becomes 0, while 10 - 4 gives 6.
    auto* row = add<NumberButton>(nimbrel::ui::NumberButton::Props{
        "Gain", [&] { return value; }, [&](int v) { value = v; }, nullptr, nullptr, 0, 10, 4, "", ""});
    Rml::Element* left = row->arrows.left_arrow;
    Rml::Element* right = row->arrows.right_arrow;
    // value, then the arrow clicked, the value after it and the sounds.
    struct Step {
        int before;
        Rml::Element* arrow;
        int after;
        // Empty where the click is swallowed at a limit; a click that moves the value plays one
        // sound, even when the step is cut short.
        std::vector<int> sounds;
        bool left_unavailable, right_unavailable; // before the click
    } steps[] = {
        {0, left, 0, {}, true, false},    {0, right, 4, {10}, true, false}, {8, right, 10, {10}, false, false},
        {10, right, 10, {}, false, true}, {10, left, 6, {10}, false, true}, {2, left, 0, {10}, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.before << (s.arrow == left ? " left" : " right"));
        // The value changes without the row's knowledge, so update has to run before the arrows'
        // availability is read or clicked on.
        value = s.before;
        update();
        EXPECT_EQ(left->IsClassSet("unavailable"), s.left_unavailable);
        EXPECT_EQ(right->IsClassSet("unavailable"), s.right_unavailable);
        // Cleared for each step, so the comparison covers this click alone.
        g_world.sounds.clear();
        click(s.arrow);
        EXPECT_EQ(value, s.after);
        EXPECT_EQ(g_world.sounds, s.sounds);
        EXPECT_FALSE(row->editing()) << "a click on an arrow never opens the editor";
    }
}

TEST_F(Rows, NumberRowsThatCannotMoveAndTheEditor) {
    // Shared by the rows below. At 3 it is well inside 0 to 10, so a dead arrow there comes from
    // the absent setter or the zero step and not from a limit.
    int value = 3;
    // (no setter) / (step 0) / (no getter): both arrows, or the left one, unavailable.
    auto* fixed = add<NumberButton>(
        nimbrel::ui::NumberButton::Props{"a", [&] { return value; }, nullptr, nullptr, nullptr, 0, 10, 1, "", ""});
    auto* still = add<NumberButton>(nimbrel::ui::NumberButton::Props{
        "b", [&] { return value; }, [&](int v) { value = v; }, nullptr, nullptr, 0, 10, 0, "", ""});
    // Without a getter the row acts as if it stood at its lower limit: left is unavailable and
    // right still works.
    auto* blind = add<NumberButton>(
        nimbrel::ui::NumberButton::Props{"c", nullptr, [&](int v) { value = v; }, nullptr, nullptr, 2, 10, 1, "", ""});
    update();
    // The third row is left out because its right arrow stays available.
    for (NumberButton* row : {fixed, still}) {
        EXPECT_TRUE(row->arrows.left_arrow->IsClassSet("unavailable"));
        EXPECT_TRUE(row->arrows.right_arrow->IsClassSet("unavailable"));
        g_world.sounds.clear();
        click(row->arrows.right_arrow);
        EXPECT_EQ(value, 3);
        EXPECT_FALSE(row->editing());
        EXPECT_TRUE(g_world.sounds.empty());
    }
    EXPECT_TRUE(blind->arrows.left_arrow->IsClassSet("unavailable"));
    EXPECT_FALSE(blind->arrows.right_arrow->IsClassSet("unavailable"));

    // A click on the row (not an arrow) opens the editor; the arrows hide while it is open.
    click(fixed->key_element());
    // This row has no setter, yet its editor opens: being unable to step does not stop the editing
    // state.
    ASSERT_TRUE(fixed->editing());
    update();
    EXPECT_TRUE(hidden(fixed->arrows.left_arrow));
    EXPECT_TRUE(hidden(fixed->arrows.right_arrow));
    // Back leaves the editor, but the arrows are checked only after the update, which is what
    // brings them back.
    nav(fixed->element(), nimbrel::ui::NavBack);
    update();
    EXPECT_FALSE(fixed->editing());
    EXPECT_FALSE(hidden(fixed->arrows.left_arrow));
    // The property is removed and not set to some visible value, so the style sheet decides the
    // display again.
    EXPECT_FALSE(fixed->arrows.left_arrow->GetLocalProperty("display"));
}

TEST_F(Rows, GamepadActivateOpensNoEditor) {
    int value = 5;
    auto* row = add<NumberButton>(nimbrel::ui::NumberButton::Props{
        "n", [&] { return value; }, [&](int v) { value = v; }, nullptr, nullptr, 0, 10, 1, "", ""});
    // The source is read when the activate arrives, not when the row is built, so the same row
    // behaves differently after each change of device.
    from(vi::InputSourceKind::Gamepad);
    nav(row->element(), nimbrel::ui::NavActivate);
    EXPECT_FALSE(row->editing());
    // Left and right step the value directly, without a remembered release on an arrow: 5 becomes
    // 6.
    nav(row->element(), nimbrel::ui::NavRight);
    EXPECT_EQ(value, 6) << "a gamepad steps with left and right";
    from(vi::InputSourceKind::Keyboard);
    nav(row->element(), nimbrel::ui::NavActivate);
    EXPECT_TRUE(row->editing());
}

TEST_F(Rows, BoolRowTogglesFromEitherArrowWithTranslatedTexts) {
    bool on = false;
    std::string own;
    // The last callback supplies a text of the row's own. While it returns an empty string, the
    // translated on or off text is shown.
    auto* row = add<BoolButton>(nimbrel::ui::BoolButton::Props{"Vsync", "", [&] { return on; }, [&](bool v) { on = v; },
                                                               nullptr, nullptr, [&] { return own; }});
    // Set after the row was made and before its update, so the row has to look the texts up then
    // and not at construction.
    current_catalog()["common.on"] = "Ein";
    current_catalog()["common.off"] = "Aus";
    update();
    EXPECT_EQ(text_of(row->value_element()), "Aus");
    // Left turns the row on here and right turns it off further down: both arrows flip the state
    // and neither stands for a fixed value.
    click(row->arrows.left_arrow);
    EXPECT_TRUE(on);
    update();
    EXPECT_EQ(text_of(row->value_element()), "Ein");
    click(row->arrows.right_arrow);
    EXPECT_FALSE(on);
    own = "Custom";
    update();
    EXPECT_EQ(text_of(row->value_element()), "Custom");
    // An on/off row has no end to stop at, so both arrows stay available, checked here while it is
    // off.
    EXPECT_FALSE(row->arrows.left_arrow->IsClassSet("unavailable"));
    EXPECT_FALSE(row->arrows.right_arrow->IsClassSet("unavailable"));

    // The English texts without a current catalogue; a props without a getter reads as off.
    current_catalog().clear();
    // With no text callback given, localized supplies one, and that one has to cope with the null
    // getter instead of calling it.
    auto props = localized(nimbrel::ui::BoolButton::Props{"x", "", nullptr, nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(props.text(), "Off");
    on = true;
    // With the own text gone and the current catalogue empty, the next update falls back to
    // English and shows "On", not the "Ein" from before.
    own.clear();
    update();
    EXPECT_EQ(text_of(row->value_element()), "On");
}

TEST_F(Rows, ArrowsMirrorTheModifiedMark) {
    bool modified = false;
    // The state never changes and the setter does nothing, so the modified mark is the only thing
    // that differs between passes.
    auto* row = add<BoolButton>(nimbrel::ui::BoolButton::Props{"m", "", [] { return true; }, [](bool) {}, nullptr,
                                                               [&] { return modified; }, nullptr});
    // Covers setting the mark, taking it away and setting it again, so a mark that is only ever
    // added would fail.
    for (bool m : {true, false, true}) {
        modified = m;
        update();
        EXPECT_EQ(row->value_element()->IsClassSet("modified"), m);
        EXPECT_EQ(row->arrows.left_arrow->IsClassSet("modified"), m);
        EXPECT_EQ(row->arrows.right_arrow->IsClassSet("modified"), m);
    }
}

} // namespace
