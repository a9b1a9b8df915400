// Modals: building, action moves without wrapping, deferred actions, body, icons and cancel.
#include "framework/ui/modal.h"
#include "framework/ui/select_button.h"
#include "window_fixture.h"

namespace {

using namespace nimbrel::ui;
using orv_test::WindowsTest;

// Opens modals on the document stack, drives them with navigation commands and clicks, and
// compares focus, recorded sound codes and the actions that ran. A test usually takes props from
// three, whose actions append their labels to the caller's vector, and passes them to open, which
// hands back a raw pointer once a frame has run. nav returns true when nothing consumed the
// command, so EXPECT_FALSE(nav(...)) means it was handled. Sounds pile up from the opening on, so
// tests clear them just before the step they check.
class Modals : public WindowsTest {
protected:
    Modal* open(Modal::Props props) {
        auto made = std::make_unique<Modal>(std::move(props));
        // Taken before the move below, because made is empty once push_document has the modal. The
        // pointer is borrowed, so it must not be used after the closed modal has left the stack.
        Modal* m = made.get();
        push_document(std::move(made), true, false);
        frame();
        return m;
    }
    static Modal::Props three(bool vertical, std::vector<std::string>* ran) {
        Modal::Props props;
        props.title = "Title";
        props.vertical = vertical;
        // label is copied into each action as a pointer to a string literal, so it stays valid
        // after the loop. ran is copied as a pointer too, and the vector behind it must outlive
        // the modal.
        for (const char* label : {"a", "b", "c"})
            props.actions.push_back({label, [ran, label](Modal&) { ran->push_back(label); }, nullptr, ""});
        return props;
    }
    // i must be a valid position in the actions: a negative value would turn into a huge index
    // through the cast.
    Rml::Element* action(Modal* m, int i) { return m->actions()[size_t(i)]->element(); }
};

TEST_F(Modals, BuildsHeaderBodyContentAndActions) {
    Modal::Props props;
    props.title = "Quit?";
    props.body_text = "<b>plain</b>";
    props.body_rml = "<p>ignored</p>";
    props.icon = "warning";
    props.style = "danger";
    props.actions = {{"Yes", nullptr, nullptr, ""}, {"Save", nullptr, nullptr, "save"}};
    Modal* m = open(std::move(props));
    // The whole vector is compared, so a second sound on opening would fail as well as a missing
    // one.
    EXPECT_EQ(sounds(), std::vector<int>{6});
    EXPECT_TRUE(m->window_element()->IsClassSet("modal"));
    EXPECT_TRUE(m->window_element()->IsClassSet("danger"));
    Rml::Element* dialog = m->dialog();
    // Asserted, because the loop and the checks below dereference these children.
    ASSERT_EQ(dialog->GetNumChildren(), 4);
    const char* tags[] = {"modal-header", "modal-body", "modal-content", "modal-actions"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog->GetChild(i)->GetTagName(), tags[i]);
    Rml::Element* header = dialog->GetChild(0);
    EXPECT_EQ(text_of(header->GetChild(0)), "Quit?");
    EXPECT_TRUE(header->GetChild(1)->IsClassSet("warning"));
    EXPECT_EQ(text_of(dialog->GetChild(1)), "<b>plain</b>") << "body text is literal and wins";
    // A single child shows that body_rml was not added beside the literal text.
    EXPECT_EQ(dialog->GetChild(1)->GetNumChildren(), 1);
    // The content part is in the dialog from the start but stays inactive until content() is first
    // called, further down.
    EXPECT_FALSE(dialog->GetChild(2)->IsClassSet("active"));

    Rml::Element* yes = action(m, 0);
    EXPECT_TRUE(yes->IsClassSet("modal-btn"));
    EXPECT_EQ(text_of(yes), "Yes");
    Rml::Element* save = action(m, 1);
    ASSERT_EQ(save->GetNumChildren(), 2);
    EXPECT_EQ(save->GetChild(0)->GetTagName(), "icon");
    EXPECT_TRUE(save->GetChild(0)->IsClassSet("save"));
    EXPECT_EQ(text_of(save), "Save");
    // Opening already put the focus on the first action; the test did not ask for it.
    EXPECT_EQ(focused(), yes);

    // An empty name takes the icon element out of the header, leaving only the title.
    m->set_icon("");
    EXPECT_EQ(header->GetNumChildren(), 1);
    // The name is split at the space into two classes. The next call replaces them and does not
    // add to them.
    m->set_icon("info big");
    ASSERT_EQ(header->GetNumChildren(), 2);
    EXPECT_TRUE(header->GetLastChild()->IsClassSet("info"));
    EXPECT_TRUE(header->GetLastChild()->IsClassSet("big"));
    m->set_icon("warning");
    EXPECT_FALSE(header->GetLastChild()->IsClassSet("info"));
    m->set_body_rml("<p id='para'>x</p>");
    EXPECT_TRUE(dialog->GetChild(1)->QuerySelector("#para"));
    m->set_body_text("t");
    EXPECT_EQ(text_of(dialog->GetChild(1)), "t");

    // The first call activates the content part; the second must return the same pane and not
    // build another.
    Pane* pane = m->content();
    EXPECT_EQ(pane, m->content());
    EXPECT_TRUE(dialog->GetChild(2)->IsClassSet("active"));
}

TEST_F(Modals, ActionMovesFollowTheLayoutWithoutWrapping) {
    struct Case {
        bool vertical;
        int from, command, to;
        bool handled;
    };
    // Covers a move inside the row or column, a stop at each end and a command across the layout.
    // For example, right from 2 stays on 2 unhandled, where wrapping would give 0.
    const Case cases[] = {
        {false, 0, NavRight, 1, true}, {false, 2, NavRight, 2, false}, {false, 1, NavLeft, 0, true},
        {false, 0, NavLeft, 0, false}, {false, 0, NavDown, 0, false},  {false, 1, NavUp, 1, false},
        {true, 0, NavDown, 1, true},   {true, 2, NavDown, 2, false},   {true, 1, NavUp, 0, true},
        {true, 0, NavRight, 0, false},
    };
    std::vector<std::string> ran;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.from << " " << c.command);
        Modal* m = open(three(c.vertical, &ran));
        action(m, c.from)->Focus();
        // Drops the opening sound too, so only the move under test is left to compare.
        sounds().clear();
        EXPECT_EQ(nav(action(m, c.from), c.command), !c.handled);
        EXPECT_EQ(focused(), action(m, c.to));
        EXPECT_EQ(sounds(), c.handled ? std::vector<int>{9} : std::vector<int>{});
        // Closes this modal before the next case opens its own, so that cases do not stack up.
        m->hide_now(true);
        frame();
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(Modals, DisabledActionIsSkippedFromTheNextUpdate) {
    std::vector<std::string> ran;
    Modal::Props props = three(false, &ran);
    bool off = false;
    props.actions[1].disabled = [&] { return off; };
    Modal* m = open(std::move(props));
    // The flag was false while the modal opened, so the button changes only when the predicate is
    // asked again in the next frame.
    off = true;
    frame();
    EXPECT_TRUE(action(m, 1)->IsPseudoClassSet("disabled"));
    action(m, 0)->Focus();
    EXPECT_FALSE(nav(action(m, 0), NavRight));
    EXPECT_EQ(focused(), action(m, 2));
    click(action(m, 1));
    EXPECT_TRUE(ran.empty());
}

TEST_F(Modals, ActionsRunAtOnceOrAtTheNextUpdateWithAContentPane) {
    std::vector<std::string> ran;
    Modal* plain = open(three(false, &ran));
    click(action(plain, 1));
    // No frame has run since the click, so the action ran inside the click itself.
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
    plain->hide_now(true);
    frame();

    ran.clear();
    Modal* with_pane = open(three(false, &ran));
    // Calling content() is what changes the timing: the actions are the same as in the plain modal
    // above.
    Pane* pane = with_pane->content();
    auto* row0 = pane->add<SelectButton>(SelectButton::Props{"r0"});
    auto* row1 = pane->add<SelectButton>(SelectButton::Props{"r1"});
    click(action(with_pane, 0));
    click(action(with_pane, 2));
    EXPECT_TRUE(ran.empty());
    frame();
    EXPECT_EQ(ran, std::vector<std::string>{"c"}) << "the later press replaces the earlier";
    // A second frame shows that the pending action was dropped after it ran.
    frame();
    EXPECT_EQ(ran.size(), 1u);

    // Down from the pane's last row to the first action, up from an action to the last row.
    row1->focus();
    sounds().clear();
    EXPECT_FALSE(nav(row1->element(), NavDown));
    EXPECT_EQ(focused(), action(with_pane, 0));
    EXPECT_FALSE(nav(action(with_pane, 2), NavUp));
    EXPECT_EQ(focused(), row1->element());
    EXPECT_EQ(sounds(), (std::vector<int>{9, 9}));
    // Takes the pane's first row, although the focus was on its last row and the modal has
    // actions.
    EXPECT_TRUE(with_pane->focus_default());
    EXPECT_EQ(focused(), row0->element());
}

TEST_F(Modals, BackAndMenuCancelOrCallOnBack) {
    for (int command : {NavBack, NavMenu}) {
        SCOPED_TRACE(command);
        std::vector<std::string> ran;
        // Taken before opening, so that equality after settle() proves the modal left the stack.
        const size_t before = stack_size();
        Modal* m = open(three(false, &ran));
        sounds().clear();
        EXPECT_FALSE(nav(action(m, 0), command));
        EXPECT_EQ(sounds(), std::vector<int>{7});
        // Hidden at once, while the removal is only checked after settle(). m is therefore read
        // here and not later.
        EXPECT_FALSE(m->visible());
        settle();
        EXPECT_EQ(stack_size(), before);

        int backs = 0;
        Modal::Props props = three(false, &ran);
        props.on_back = [&](Modal&) { ++backs; };
        Modal* kept = open(std::move(props));
        sounds().clear();
        EXPECT_FALSE(nav(action(kept, 0), command));
        EXPECT_EQ(backs, 1);
        EXPECT_EQ(sounds(), std::vector<int>{7});
        // With on_back set, the callback replaces the closing. The test has to hide the modal
        // itself, as its callbacks refer to locals of this loop round.
        EXPECT_TRUE(kept->visible());
        kept->hide_now(true);
        frame();
    }
}

} // namespace
