// Event phases, focus, hover, input processing, form controls, transitions and animations.
#include "engine_fixture.h"

#include "console/rmlui/engine/font_engine.h"

namespace orv_test {
namespace {

using Rml::Input::KeyIdentifier;

// Writes "name:type:phase" for each event it receives. Several recorders share one log, so a
// single vector shows the order across elements. Elements are given only its address, so a test
// removes a recorder that lives on its stack before returning.
struct Recorder : Rml::EventListener {
    std::vector<std::string>* log;
    std::string name;
    std::function<void(Rml::Event&)> action;
    // Up on attach and down on detach, so 0 means that no element has it registered.
    int attached = 0;
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void ProcessEvent(Rml::Event& e) override {
        // Indexed by the numeric value of the phase. Bubble is 4, so slot 3 is only a filler.
        static const char* const kPhase[] = {"none", "capture", "target", "?", "bubble"};
        log->push_back(name + ":" + e.GetType() + ":" + kPhase[int(e.GetPhase())]);
        // Runs after the entry is written, so a listener that stops the event still appears in the
        // log.
        if (action) action(e);
    }
    void OnAttach(Rml::Element*) override { ++attached; }
    void OnDetach(Rml::Element*) override { --attached; }
};

class InteractionTest : public FontTest {
protected:
    // Builds a body of 400 by 300 px. Buttons get tab-index auto so that the Tab key can reach
    // them, and `style` comes last so that it can override the button rule.
    Rml::ElementDocument* Doc(const std::string& style, const std::string& body) {
        return LoadStyled("width: 400px; height: 300px;", "button { display: inline-block; tab-index: auto; } " + style,
                          body);
    }
    // Shared by the recorders of one test. It starts empty because the framework builds a new
    // fixture object for each test.
    std::vector<std::string> log;
};

// The event travels from the context's root down to the leaf and back up through inner and outer,
// and the shared log must show exactly that path.
TEST_F(InteractionTest, EventsRunCaptureTargetBubbleAndStop) {
    auto* doc = Doc("", "<div id='outer'><div id='inner'><p id='leaf'>x</p></div></div>");
    Rml::Element* outer = doc->GetElementById("outer");
    Rml::Element* inner = doc->GetElementById("inner");
    Rml::Element* leaf = doc->GetElementById("leaf");
    Recorder root_cap(&log, "rootcap"), outer_cap(&log, "outercap"), outer_bub(&log, "outer"), leaf_l(&log, "leaf"),
        inner_bub(&log, "inner");
    // The third argument registers for the capture phase. This listener sits above the document,
    // so it runs first.
    context->AddEventListener("custom", &root_cap, true);
    outer->AddEventListener("custom", &outer_cap, true);
    outer->AddEventListener("custom", &outer_bub);
    inner->AddEventListener("custom", &inner_bub);
    leaf->AddEventListener("custom", &leaf_l);
    // The result is true when no listener stopped the event; the stopped dispatch below returns
    // false.
    EXPECT_TRUE(leaf->DispatchEvent("custom", {{"n", 1}}));
    EXPECT_EQ(log, (std::vector<std::string>{"rootcap:custom:capture", "outercap:custom:capture", "leaf:custom:target",
                                             "inner:custom:bubble", "outer:custom:bubble"}));
    log.clear();
    // Inner bubbles before outer, so stopping here keeps outer's bubble listener from being called
    // and leaves inner as the last entry.
    inner_bub.action = [](Rml::Event& e) { e.StopPropagation(); };
    EXPECT_FALSE(leaf->DispatchEvent("custom", {}));
    EXPECT_EQ(log.back(), "inner:custom:bubble");
    // Non-bubbling dispatch stops at the target.
    log.clear();
    // The last argument turns bubbling off. What remains is two capture entries and the target.
    leaf->DispatchEvent("custom", {}, true, false);
    EXPECT_EQ(log.size(), 3u);
    // Detaching during dispatch is safe and the detached listener is not called.
    log.clear();
    // Replaces the stopping action, so the event would now go on to outer if its listener had not
    // been removed while inner's was running.
    inner_bub.action = [&](Rml::Event&) { outer->RemoveEventListener("custom", &outer_bub); };
    leaf->DispatchEvent("custom", {});
    EXPECT_EQ(std::count(log.begin(), log.end(), "outer:custom:bubble"), 0);
    EXPECT_EQ(outer_bub.attached, 0);
    // The capture flag has to match the one used when adding. The bubble listener on outer is
    // already gone and is not removed again.
    context->RemoveEventListener("custom", &root_cap, true);
    outer->RemoveEventListener("custom", &outer_cap, true);
    inner->RemoveEventListener("custom", &inner_bub);
    leaf->RemoveEventListener("custom", &leaf_l);
}

// Moves focus between two siblings and checks the events, the pseudo classes on the elements and
// their ancestor, and Tab navigation.
TEST_F(InteractionTest, FocusDoesNotBubbleAndMovesPseudoClasses) {
    auto* doc = Doc("", "<div id='group'><button id='a'>A</button><button id='b'>B</button></div>");
    Rml::Element* group = doc->GetElementById("group");
    Rml::Element* a = doc->GetElementById("a");
    Rml::Element* b = doc->GetElementById("b");
    Recorder group_l(&log, "group"), a_l(&log, "a"), b_l(&log, "b");
    // Registered for both events, so one that did bubble would leave a "group" entry in the log.
    group->AddEventListener("focus", &group_l);
    group->AddEventListener("blur", &group_l);
    a->AddEventListener("blur", &a_l);
    b->AddEventListener("focus", &b_l);
    // The argument asks for visible focus, which sets focus-visible as well. The plain Focus call
    // on b below does not set it.
    ASSERT_TRUE(a->Focus(true));
    EXPECT_EQ(context->GetFocusElement(), a);
    EXPECT_TRUE(a->IsPseudoClassSet("focus"));
    EXPECT_TRUE(a->IsPseudoClassSet("focus-visible"));
    // The ancestor receives no event but still carries the pseudo class while a descendant has
    // focus.
    EXPECT_TRUE(group->IsPseudoClassSet("focus"));
    log.clear();
    ASSERT_TRUE(b->Focus());
    // Only the elements themselves see focus and blur; the shared ancestor sees nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a:blur:target", "b:focus:target"}));
    EXPECT_FALSE(a->IsPseudoClassSet("focus"));
    EXPECT_FALSE(b->IsPseudoClassSet("focus-visible"));
    b->Blur();
    EXPECT_NE(context->GetFocusElement(), b);
    // Tab moves between tabbable elements.
    a->Focus();
    // With two tabbable buttons, Tab goes from a to b, and Shift+Tab goes back.
    context->ProcessKeyDown(Rml::Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), b);
    context->ProcessKeyDown(Rml::Input::KI_TAB, Rml::Input::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement(), a);
    group->RemoveEventListener("focus", &group_l);
    group->RemoveEventListener("blur", &group_l);
    a->RemoveEventListener("blur", &a_l);
    b->RemoveEventListener("focus", &b_l);
}

// Two documents are placed apart, the first covering y 0 to 300 and the second y 400 to 500. One
// capture listener on the context must see the input meant for either.
TEST_F(InteractionTest, RootCaptureListenersSeeEveryDocumentsInput) {
    auto* one = Doc("#x { height: 50px; }", "<div id='x'></div>");
    auto* two =
        context->LoadDocumentFromMemory("<body style='display:block; position:absolute; top: 400px; width:100px; "
                                        "height:100px'><div id='y' style='display:block;height:50px'></div></body>");
    two->Show();
    context->Update();
    Recorder root(&log, "root");
    context->AddEventListener("mousedown", &root, true);
    context->AddEventListener("keydown", &root, true);
    context->ProcessMouseMove(10, 10, 0);
    EXPECT_FALSE(context->ProcessMouseButtonDown(0, 0)); // over a document: interacting
    context->ProcessMouseButtonUp(0, 0);
    // y 420 lies 20 px into the second document, inside the 50 px high child that the hover check
    // names.
    context->ProcessMouseMove(10, 420, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->ProcessKeyDown(Rml::Input::KI_A, Rml::Input::KM_CTRL | Rml::Input::KM_SHIFT);
    EXPECT_EQ(log,
              (std::vector<std::string>{"root:mousedown:capture", "root:mousedown:capture", "root:keydown:capture"}));
    EXPECT_EQ(context->GetHoverElement(), two->GetElementById("y"));
    (void)one;
    // Outside every document the mouse is not interacting.
    context->ProcessMouseMove(700, 500, 0);
    EXPECT_TRUE(context->ProcessMouseButtonDown(0, 0));
    context->ProcessMouseButtonUp(0, 0);
    context->RemoveEventListener("mousedown", &root, true);
    context->RemoveEventListener("keydown", &root, true);
}

// Checks which parameters reach listeners, the order of events for one click, and that input may
// be processed from inside a listener.
TEST_F(InteractionTest, InputParametersAndClickAndReentrantProcessing) {
    auto* doc = Doc("#t { height: 100px; } #t:hover { height: 101px; }", "<div id='t'></div>");
    Rml::Element* t = doc->GetElementById("t");
    {
        Rml::Dictionary seen;
        // Logs each event type and keeps a copy of the parameters of the latest keydown or
        // mousescroll, because the event itself is gone after the call.
        struct L : Rml::EventListener {
            Rml::Dictionary* seen;
            Rml::Context* ctx;
            std::vector<std::string>* log;
            void ProcessEvent(Rml::Event& e) override {
                log->push_back(e.GetType());
                if (e.GetType() == "keydown") *seen = e.GetParameters();
                if (e.GetType() == "mousescroll") *seen = e.GetParameters();
                // Sends a key while the mouse release is still being dispatched, so the inner call
                // must complete and leave the outer one intact.
                if (e.GetType() == "click")
                    ctx->ProcessKeyDown(Rml::Input::KI_ESCAPE, Rml::Input::KM_ALT); // re-entrant
            }
        } l;
        l.seen = &seen;
        l.ctx = context;
        l.log = &log;
        for (const char* ev :
             {"mousedown", "mouseup", "click", "keydown", "mousescroll", "mouseover", "mousemove", "textinput"})
            t->AddEventListener(ev, &l);
        doc->AddEventListener("keydown", &l); // a click on a plain element focuses its document
        context->ProcessMouseMove(5, 5, 0);
        EXPECT_TRUE(t->IsPseudoClassSet("hover"));
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        EXPECT_EQ(Rml::Get(seen, "key_identifier", 0), int(Rml::Input::KI_ESCAPE));
        EXPECT_EQ(Rml::Get(seen, "alt_key", 0), 1);
        // The fallback is 1 while 0 is expected, so a missing parameter fails the check instead of
        // passing by default. The -1 for mouse_x below works the same way.
        EXPECT_EQ(Rml::Get(seen, "ctrl_key", 1), 0);
        context->ProcessMouseWheel(Rml::Vector2f(0.5f, -2.f), 0);
        EXPECT_FLOAT_EQ(Rml::Get(seen, "wheel_delta_x", 0.f), 0.5f);
        EXPECT_FLOAT_EQ(Rml::Get(seen, "wheel_delta_y", 0.f), -2.f);
        EXPECT_EQ(Rml::Get(seen, "mouse_x", -1), 5);
        // Only the first six entries are compared, as the wheel adds more. The keydown directly
        // follows the click because the click listener sends it.
        EXPECT_EQ((std::vector<std::string>(log.begin(), log.begin() + 6)),
                  (std::vector<std::string>{"mouseover", "mousemove", "mousedown", "mouseup", "click", "keydown"}));
        // Clears the hover element and its pseudo class without a new mouse position.
        context->ProcessMouseLeave();
        EXPECT_FALSE(t->IsPseudoClassSet("hover"));
        EXPECT_EQ(context->GetHoverElement(), nullptr);
        for (const char* ev :
             {"mousedown", "mouseup", "click", "keydown", "mousescroll", "mouseover", "mousemove", "textinput"})
            t->RemoveEventListener(ev, &l);
        doc->RemoveEventListener("keydown", &l);
    }
}

// Both presses happen at the same place, so only the time between them decides.
TEST_F(InteractionTest, QuickSecondPressesAreDoubleClicks) {
    auto* doc = Doc("#t { height: 100px; }", "<div id='t'></div>");
    Rml::Element* t = doc->GetElementById("t");
    Recorder r(&log, "t");
    t->AddEventListener("dblclick", &r);
    context->ProcessMouseMove(10, 10, 0);
    auto press = [&] {
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
    };
    system.now = 1.0;
    press();
    // 0.3 s after the first press counts as a double click.
    system.now = 1.3;
    press();
    EXPECT_EQ(log.size(), 1u);
    // 0.7 s after the last press, so this one starts a new pair. The next comes 0.6 s later and
    // adds no second event.
    system.now = 2.0;
    press();
    system.now = 2.6; // too slow
    press();
    EXPECT_EQ(log.size(), 1u);
    t->RemoveEventListener("dblclick", &r);
}

// A touch drives the same press, hover and click path as the mouse.
TEST_F(InteractionTest, TouchInputActsAsThePrimaryPointer) {
    auto* doc = Doc("#t { height: 100px; }", "<div id='t'></div>");
    Rml::Element* t = doc->GetElementById("t");
    Recorder r(&log, "t");
    t->AddEventListener("click", &r);
    // Each touch is an identifier with a position. Like a mouse press over a document, it returns
    // false.
    EXPECT_FALSE(context->ProcessTouchStart({{7, {10, 10}}}, 0));
    // Moving by 2 px in each direction between start and end still gives a click on the same
    // element.
    context->ProcessTouchMove({{7, {12, 12}}}, 0);
    context->ProcessTouchEnd({{7, {12, 12}}}, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"t:click:target"}));
    log.clear();
    context->ProcessTouchStart({{8, {10, 10}}}, 0);
    // A cancelled touch ends the press without a click and must also clear the active state that
    // the start had set.
    context->ProcessTouchCancel({{8, {10, 10}}});
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(t->IsPseudoClassSet("active"));
    t->RemoveEventListener("click", &r);
}

TEST_F(InteractionTest, DocumentsRememberTheirFocusAndBlurMovesToTheParent) {
    auto* doc = Doc("", "<div id='g'><button id='a'>A</button><button id='b' autofocus>B</button></div>");
    // Loaded but not yet shown, so it does not take the focus from the first document.
    auto* other = context->LoadDocumentFromMemory("<body><button id='o' style='tab-index: auto'>O</button></body>");
    Rml::Element* a = doc->GetElementById("a");
    Rml::Element* b = doc->GetElementById("b");
    EXPECT_EQ(context->GetFocusElement(), b); // autofocus on the first show
    a->Focus();
    other->Show();
    other->GetElementById("o")->Focus();
    // The first document still remembers a as its own focused element, although the context's
    // focus is now in the other document.
    EXPECT_EQ(doc->GetFocusLeafNode(), a);
    // Keep brings back the remembered element, None leaves the focus where it is, and Document
    // focuses the document itself instead of an element inside it.
    doc->Show(Rml::ModalFlag::None, Rml::FocusFlag::Keep);
    EXPECT_EQ(context->GetFocusElement(), a);
    doc->Show(Rml::ModalFlag::None, Rml::FocusFlag::None);
    EXPECT_EQ(context->GetFocusElement(), a);
    doc->Show(Rml::ModalFlag::None, Rml::FocusFlag::Document);
    EXPECT_EQ(context->GetFocusElement(), doc);
    b->Focus();
    // Focus goes to the parent div, not back to the previously focused element.
    b->Blur();
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("g"));
}

// Smooth scrolling only advances during Update, by the time passed on the test clock.
TEST_F(InteractionTest, SmoothScrollingFollowsTheClockAndStopsAtTheClosestAncestor) {
    auto* doc =
        Doc("#outer { height: 100px; overflow: auto; } #inner { height: 100px; overflow: auto; } .r { height: 60px; }",
            "<div id='outer'><div class='r'></div><div id='inner'><div class='r'></div><div class='r'></div>"
            "<div class='r' id='t'></div></div><div class='r'></div></div>");
    // Its content is 60 + 100 + 60 = 220 px in a 100 px box. It could scroll, so finding it at 0
    // at the end shows that only inner was moved.
    Rml::Element* outer = doc->GetElementById("outer");
    Rml::Element* inner = doc->GetElementById("inner");
    system.now = 10;
    doc->GetElementById("t")->ScrollIntoView(
        Rml::ScrollIntoViewOptions(Rml::ScrollAlignment::Center, Rml::ScrollAlignment::Center,
                                   Rml::ScrollBehavior::Smooth, Rml::ScrollParentage::Closest));
    EXPECT_EQ(inner->GetScrollTop(), 0.f); // nothing moves before the next update
    // 0.1 s into the scroll the position must lie strictly between start and end. The exact value
    // depends on the easing and is not checked.
    system.now = 10.1;
    context->Update();
    const float half = inner->GetScrollTop();
    EXPECT_GT(half, 0.f);
    EXPECT_LT(half, 80.f);
    // One second after the start the movement is over and must have reached its end value exactly.
    system.now = 11;
    context->Update();
    EXPECT_EQ(inner->GetScrollTop(), 80.f); // 120 + 30 - 50 = 100, clamped to 180 - 100
    EXPECT_EQ(outer->GetScrollTop(), 0.f);  // only the closest scrolling ancestor moves
}

TEST_F(InteractionTest, PressingAnElementFocusesIt) {
    // The icon fills the upper 20 px of the row. The row is 40 px high, so the second div starts
    // at y 40.
    auto* doc = Doc("#row { height: 40px; } #icon { display: block; height: 20px; focus: none; }",
                    "<div id='row'><span id='icon'>i</span></div><div id='other' style='height: 40px'></div>");
    context->ProcessMouseMove(5, 5, 0);
    ASSERT_EQ(context->GetHoverElement(), doc->GetElementById("icon"));
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    // The icon refuses focus, so its row takes it.
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("row"));
    // y 50 is 10 px into the second div. It accepts focus itself, so no ancestor is asked.
    context->ProcessMouseMove(5, 50, 0);
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("other"));
    // The active state lasts from the press to the release.
    EXPECT_TRUE(doc->GetElementById("other")->IsPseudoClassSet("active"));
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_FALSE(doc->GetElementById("other")->IsPseudoClassSet("active"));
}

TEST_F(InteractionTest, ModalDocumentsKeepFocus) {
    auto* base = Doc("", "<button id='a'>A</button>");
    auto* modal = context->LoadDocumentFromMemory("<body><button id='m' style='tab-index: auto'>M</button></body>");
    modal->Show(Rml::ModalFlag::Modal);
    EXPECT_TRUE(modal->IsModal());
    // While a modal document is shown, focusing an element of another document is refused and
    // returns false.
    EXPECT_FALSE(base->GetElementById("a")->Focus());
    EXPECT_TRUE(modal->GetElementById("m")->Focus());
    // Presses outside the modal document neither focus nor reach elements below it.
    Recorder down(&log, "a");
    base->GetElementById("a")->AddEventListener("mousedown", &down);
    // The button becomes a 10 px high block at the top of its document and the modal moves down to
    // 500 px, so (2, 2) lies over the button and away from the modal.
    base->GetElementById("a")->SetProperty("display", "block");
    base->GetElementById("a")->SetProperty("height", "10px");
    modal->SetProperty("display", "block");
    modal->SetProperty("position", "absolute");
    modal->SetProperty("top", "500px");
    // The mouse is matched against laid out boxes, so the new properties must take effect before
    // it moves.
    context->Update();
    context->ProcessMouseMove(2, 2, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(context->GetFocusElement(), modal->GetElementById("m"));
    base->GetElementById("a")->RemoveEventListener("mousedown", &down);
    modal->Hide();
    // Hiding does not clear the modal flag.
    EXPECT_TRUE(modal->IsModal());
    modal->Close();
    // The closed document must be gone after this update, which leaves one in the context and lets
    // the button take focus again.
    context->Update();
    EXPECT_TRUE(base->GetElementById("a")->Focus());
    EXPECT_EQ(context->GetNumDocuments(), 1);
}

TEST_F(InteractionTest, DocumentsOrderAndPullToFront) {
    auto* a = Doc("", "");
    auto* b = context->LoadDocumentFromMemory("<body/>");
    // The highest index is the front, and a newly loaded document starts there.
    EXPECT_EQ(context->GetDocument(1), b);
    a->PullToFront();
    EXPECT_EQ(context->GetDocument(1), a);
    // The order is also the child order of the root element, so the document pushed back by
    // PullToFront is now its first child.
    EXPECT_EQ(context->GetRootElement()->GetChild(0), b);
    a->PushToBack();
    EXPECT_EQ(context->GetDocument(0), a);
}

// Runs one long edit on a text input, where each step builds on the value and caret left by the
// one before, then covers password, textarea and number controls.
TEST_F(InteractionTest, TextInputEditsWithCaretSelectionAndLimits) {
    auto* doc = Doc("", "<input id='i' type='text' maxlength='8' value='abc'/><input id='p' type='password'/>"
                        "<textarea id='ta'></textarea><input id='n' type='number'/>");
    auto* input = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("i"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetValue(), "abc");
    ASSERT_TRUE(input->Focus());
    // Focusing the text control asks the system for a keyboard once.
    EXPECT_EQ(system.keyboard_activations, 1);
    Recorder change(&log, "i");
    input->AddEventListener("change", &change);
    // The caret stands behind the existing text, so "de" is appended to "abc".
    context->ProcessTextInput("de");
    EXPECT_EQ(input->GetValue(), "abcde");
    context->ProcessKeyDown(Rml::Input::KI_LEFT, 0);
    // The first key moves the caret from 5 to 4, and with Shift the second extends the selection
    // to 3. That selects character 3 to 4, the "d".
    context->ProcessKeyDown(Rml::Input::KI_LEFT, Rml::Input::KM_SHIFT);
    int s = -1, e = -1;
    Rml::String sel;
    input->GetSelection(&s, &e, &sel);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(sel, "d");
    context->ProcessTextInput("\xC3\xA9"); // replaces the selection
    // The literal is split because a hex escape takes as many hex digits as follow, and "e" is
    // one.
    EXPECT_EQ(input->GetValue(), "abc\xC3\xA9"
                                 "e");
    input->GetSelection(&s, &e, nullptr);
    EXPECT_EQ(s, 4); // characters, not bytes
    // Removes the whole two-byte character, not just its last byte.
    context->ProcessKeyDown(Rml::Input::KI_BACK, 0);
    EXPECT_EQ(input->GetValue(), "abce");
    // "abce" holds 4 characters, so 4 of the 7 typed fit. "1234" goes in at the caret, after
    // "abc".
    context->ProcessTextInput("1234567"); // maxlength 8
    EXPECT_EQ(input->GetValue(), "abc1234e");
    input->SetSelectionRange(0, 2);
    context->ProcessKeyDown(Rml::Input::KI_C, Rml::Input::KM_CTRL);
    EXPECT_EQ(system.clipboard, "ab");
    // End drops the selection and moves the caret behind the last character, so Delete finds
    // nothing to remove.
    context->ProcessKeyDown(Rml::Input::KI_END, 0);
    context->ProcessKeyDown(Rml::Input::KI_DELETE, 0);
    EXPECT_EQ(input->GetValue(), "abc1234e");
    context->ProcessTextInput("\n"); // single line: ignored
    EXPECT_EQ(input->GetValue(), "abc1234e");
    // Four edits changed the value: "de", the accented letter, the backspace and the digits. More
    // events are tolerated, fewer are not.
    EXPECT_GE(log.size(), 4u);
    input->RemoveEventListener("change", &change);

    auto* pw = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("p"));
    pw->SetValue("secret");
    // One star per character, six for "secret".
    EXPECT_EQ(pw->GetDisplayText(), "******");
    auto* ta = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("ta"));
    ta->Focus();
    // Moving focus out of the first input released its keyboard once.
    EXPECT_EQ(system.keyboard_deactivations, 1);
    context->ProcessTextInput("one\ntwo");
    EXPECT_EQ(ta->GetValue(), "one\ntwo");
    auto* n = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("n"));
    n->Focus();
    // The letter is dropped and the rest is kept, so "1a2.5" becomes "12.5".
    context->ProcessTextInput("1a2.5");
    EXPECT_EQ(n->GetValue(), "12.5");
    // Rendering draws the value and caret without errors.
    Frame();
    EXPECT_EQ(system.Errors(), 0);
}

// A listener that stops an event immediately also prevents the element's default action; stopping
// only the propagation does not.
TEST_F(InteractionTest, StoppingImmediatelySkipsTheDefaultAction) {
    auto* doc = Doc("", "<input id='i' type='text' value=''/>");
    auto* input = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("i"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->Focus());
    Recorder stop(&log, "stop");
    // Captured by reference, so the same listener first stops the event immediately and then,
    // after the flag is cleared, only its propagation.
    bool immediate = true;
    stop.action = [&](Rml::Event& e) {
        if (immediate)
            e.StopImmediatePropagation();
        else
            e.StopPropagation();
    };
    input->AddEventListener("textinput", &stop);
    context->ProcessTextInput("a");
    // Inserting the text is the control's default action, so the value stays empty here, while "b"
    // gets through below.
    EXPECT_EQ(input->GetValue(), "");
    immediate = false;
    context->ProcessTextInput("b");
    EXPECT_EQ(input->GetValue(), "b");
    input->RemoveEventListener("textinput", &stop);
}

// Every call of a mutator counts as a write, changed or not; reads do not.
TEST_F(InteractionTest, ElementWritesAreCounted) {
    auto* doc = Doc("", "<p id='p'>x</p>");
    Rml::Element* p = doc->GetElementById("p");
    // Loading the document may already have raised the counter, so only differences are compared.
    uint64_t before = Rml::GetElementWriteCount();
    p->IsClassSet("a");
    p->GetAttribute<std::string>("id", "");
    p->GetProperty("visibility");
    EXPECT_EQ(Rml::GetElementWriteCount(), before);
    p->SetClass("a", true);
    // Sets the class to what it already is and is still counted. The seven writes are two SetClass
    // calls and one each of the five other mutators.
    p->SetClass("a", true);
    p->SetPseudoClass("selected", true);
    p->SetAttribute("k", 1);
    p->RemoveAttribute("k");
    p->SetProperty("visibility", "hidden");
    p->RemoveProperty("visibility");
    EXPECT_EQ(Rml::GetElementWriteCount(), before + 7);
    before = Rml::GetElementWriteCount();
    // Creating the element adds nothing on its own. The three writes are the append, the removal
    // and the text change.
    Rml::Element* child = p->AppendChild(doc->CreateElement("span"));
    p->RemoveChild(child);
    static_cast<Rml::ElementText*>(p->GetFirstChild())->SetText("y");
    EXPECT_EQ(Rml::GetElementWriteCount(), before + 3);
}

// Positions are derived from the measured font and element offsets, not written as fixed pixels.
TEST_F(InteractionTest, PointerPlacesTheCaretAndSelectsAndLongTextScrolls) {
    auto* doc = Doc("input { display: inline-block; width: 100px; line-height: 20px; } textarea { display: block; "
                    "width: 200px; height: 60px; line-height: 20px; }",
                    "<input id='i' type='text' value='hello world'/><textarea id='t'></textarea>");
    auto* input = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("i"));
    // Text starts at the content box, so pointer positions are computed from this corner.
    const Rml::Vector2f origin = input->GetAbsoluteOffset(Rml::BoxArea::Content);
    const Rml::FontFaceHandle font = input->GetFontFaceHandle();
    const float hello = Rml::font::GetStringWidth(font, "hello");
    // One pixel past the width of "hello" lies between characters 5 and 6, nearest to offset 5.
    context->ProcessMouseMove(int(origin.x + hello + 1), int(origin.y + 5), 0);
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(context->GetFocusElement(), input);
    int s = -1, e = -1;
    input->GetSelection(&s, &e, nullptr);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 5);
    context->ProcessMouseMove(int(origin.x + 1), int(origin.y + 5), 0); // drag to the start selects "hello"
    context->ProcessMouseButtonUp(0, 0);
    Rml::String selected;
    input->GetSelection(&s, &e, &selected);
    EXPECT_EQ(selected, "hello");
    // Typing past the box keeps the caret visible: the glyphs move left, clipped by the padding box.
    context->ProcessKeyDown(Rml::Input::KI_END, 0);
    context->ProcessTextInput(" and a much longer tail");
    // Drops earlier calls so that the draws and scissors below come from this frame alone.
    render.ClearLog();
    Frame();
    float max_x = -1e9f;
    // Draws with a texture are the glyphs; plain boxes and the caret have none. Vertices are
    // relative to the draw, so its translation is added to find the rightmost edge on screen.
    for (const auto& d : render.draws)
        if (d.texture)
            for (const auto& v : render.geometries.at(d.geometry).vertices)
                max_x = std::max(max_x, v.position.x + d.translation.x);
    // The box is 100 px wide. The text end must sit close to its right edge: under 95 it would be
    // scrolled too far, over 110 not far enough.
    EXPECT_GT(max_x, origin.x + 95);
    EXPECT_LT(max_x, origin.x + 110);
    bool clipped = false;
    // The input has no padding here, so its clip ends 100 px from the content origin, rounded up
    // to a whole pixel.
    for (const auto& r : render.scissors) clipped |= r.Right() == int(std::ceil(origin.x + 100));
    EXPECT_TRUE(clipped);
    // A textarea keeps lines: the caret follows the line pressed.
    auto* ta = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("t"));
    ta->SetValue("one\ntwo\nthree");
    const Rml::Vector2f ta_origin = ta->GetAbsoluteOffset(Rml::BoxArea::Content);
    // With 20 px lines, y 25 is in the second one, and x 190 is far to the right of its text, so
    // the caret goes to the end of that line.
    context->ProcessMouseMove(int(ta_origin.x + 190), int(ta_origin.y + 25), 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    ta->GetSelection(&s, &e, nullptr);
    // "one" is 3 characters, the line break 1 and "two" 3, which makes 7.
    EXPECT_EQ(s, 7); // end of "two"
}

TEST_F(InteractionTest, SelectOptionsAndDisabledControls) {
    auto* doc = Doc("", "<select id='s'><option value='a'>A</option><option value='b' selected>B</option></select>"
                        "<input id='c' type='checkbox' disabled/>");
    auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(doc->GetElementById("s"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetNumOptions(), 2);
    // The option marked selected wins over the first one.
    EXPECT_EQ(select->GetSelection(), 1);
    EXPECT_EQ(select->GetValue(), "b");
    // Add returns the index of the new option, appended after 0 and 1.
    EXPECT_EQ(select->Add("C", "c"), 2);
    select->SetValue("c");
    EXPECT_EQ(select->GetSelection(), 2);
    // Closed, only the selected option is displayed; a click opens the list, a click on an option picks it.
    context->Update();
    EXPECT_FALSE(select->GetOption(0)->IsVisible());
    EXPECT_TRUE(select->GetOption(2)->IsVisible());
    // On a closed list, clicking the displayed option opens it and does not pick anything.
    select->GetOption(2)->Click();
    EXPECT_TRUE(select->IsSelectBoxVisible());
    EXPECT_TRUE(select->GetOption(0)->IsVisible());
    // With the list open, the click sets the value and closes it, which hides the options not
    // chosen.
    select->GetOption(0)->Click();
    EXPECT_EQ(select->GetValue(), "a");
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_FALSE(select->GetOption(2)->IsVisible());
    // Three options minus the removed one leaves two, even though it was the selected one.
    select->Remove(0);
    EXPECT_EQ(select->GetNumOptions(), 2);
    auto* check = dynamic_cast<Rml::ElementFormControlInput*>(doc->GetElementById("c"));
    EXPECT_TRUE(check->IsPseudoClassSet("disabled"));
    // A disabled control ignores the click. After it is enabled, the same call sets both the
    // attribute and the pseudo class.
    check->Click();
    EXPECT_FALSE(check->HasAttribute("checked"));
    check->SetDisabled(false);
    check->Click();
    EXPECT_TRUE(check->HasAttribute("checked"));
    EXPECT_TRUE(check->IsPseudoClassSet("checked"));
}

// Two properties with different durations start together, and each must report its own end.
TEST_F(InteractionTest, TransitionsRunOnTheClockAndFireTransitionEnd) {
    auto* doc = Doc("#f { opacity: 0; height: 10px; transition: opacity 1s linear, height 0.5s; } #f[open] { opacity: "
                    "1; height: 30px; }",
                    "<div id='f'></div>");
    Rml::Element* f = doc->GetElementById("f");
    Recorder end(&log, "f");
    f->AddEventListener("transitionend", &end);
    f->SetAttribute("open", "");
    // The new style is applied in the update, so both transitions start at time 0 and still show
    // their old values.
    system.now = 0;
    context->Update();
    EXPECT_FLOAT_EQ(f->GetComputedValues().opacity(), 0.f);
    // Half of the 1 s linear opacity transition, which gives 0.5.
    system.now = 0.5;
    context->Update();
    EXPECT_NEAR(f->GetComputedValues().opacity(), 0.5f, 1e-4);
    // Past the 0.5 s of the height but not the 1 s of the opacity, so one end event has arrived.
    system.now = 0.6;
    context->Update();
    EXPECT_FLOAT_EQ(f->GetBox().GetSize().y, 30.f); // height finished and laid out
    EXPECT_EQ(log.size(), 1u);
    // The opacity is finished too, which brings the second event.
    system.now = 1.2;
    context->Update();
    EXPECT_FLOAT_EQ(f->GetComputedValues().opacity(), 1.f);
    EXPECT_EQ(log.size(), 2u);
    f->RemoveEventListener("transitionend", &end);
}

TEST_F(InteractionTest, ClosingWithoutATransitionStillReportsTransitionEnd) {
    auto* doc = Doc("#f { opacity: 0; } #f[open] { opacity: 1; }", "<div id='f' open=''></div>");
    Rml::Element* f = doc->GetElementById("f");
    Recorder end(&log, "f");
    f->AddEventListener("transitionend", &end);
    // Opacity drops from 1 to 0 at once, since no transition is declared, yet the next update
    // sends the end event.
    f->RemoveAttribute("open");
    context->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"f:transitionend:target"}));
    // A further update must not repeat the event.
    context->Update();
    EXPECT_EQ(log.size(), 1u);
    f->RemoveEventListener("transitionend", &end);
}

TEST_F(InteractionTest, KeyframeAnimationsAndAnimate) {
    // The 50% key falls at 1 s of the 2 s, so the width goes from 10 to 30 px in the first second
    // and from 30 to 20 px in the other.
    auto* doc = Doc("@keyframes grow { from { width: 10px; } 50% { width: 30px; } to { width: 20px; } }"
                    "#a { animation: 2s linear grow; height: 5px; }",
                    "<div id='a'></div><div id='b' style='height: 5px'></div>");
    Rml::Element* a = doc->GetElementById("a");
    Recorder end(&log, "a");
    a->AddEventListener("animationend", &end);
    // Halfway through the first part: 10 + 20 / 2 = 20 px.
    system.now = 0.5;
    context->Update();
    EXPECT_NEAR(a->GetBox().GetSize().x, 20.f, 0.01);
    // Halfway through the second part: 30 - 10 / 2 = 25 px.
    system.now = 1.5;
    context->Update();
    EXPECT_NEAR(a->GetBox().GetSize().x, 25.f, 0.01);
    // After the end the last key's 20 px stays in force; without it the block would fill the 400
    // px body.
    system.now = 2.5;
    context->Update();
    EXPECT_NEAR(a->GetBox().GetSize().x, 20.f, 0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"a:animationend:target"}));
    Rml::Element* b = doc->GetElementById("b");
    const Rml::Property start(1.f, Rml::Unit::NUMBER);
    // Fades from the given start value 1 to 0 in 1 s, beginning at the current clock time of 2.5.
    // At 3.0 it is halfway, at 0.5.
    ASSERT_TRUE(b->Animate("opacity", Rml::Property(0.f, Rml::Unit::NUMBER), 1.f, Rml::Tween{}, 1, false, 0.f, &start));
    system.now = 3.0;
    context->Update();
    EXPECT_NEAR(b->GetComputedValues().opacity(), 0.5f, 1e-3);
    a->RemoveEventListener("animationend", &end);
}

} // namespace
} // namespace orv_test
