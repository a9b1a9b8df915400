// The document stack: update order, deletion of closed documents, visibility queries, close-all,
// focus repair and element ownership.
#include "ui_fixture.h"

#include <memory>

namespace {

using namespace nimbrel::ui;
using orv_test::ProbeDocument;
using orv_test::UiTest;
using Log = std::vector<std::string>;

// Probe documents pushed here share log_, so the order of entries shows the order of updates
// across the stack and the overlays.
class Stack : public UiTest {
protected:
    ProbeDocument* push(const std::string& name, bool show = true, bool overlay = false,
                        const std::string& body = "<p>text</p>") {
        // The downcast is valid because the document handed over is the ProbeDocument made in the
        // same call.
        return static_cast<ProbeDocument*>(
            push_document(std::make_unique<ProbeDocument>(name, &log_, body), show, overlay));
    }
    Log log_;
};

// With nothing pushed, the queries and the update must cope with an empty stack rather than assume
// a top document.
TEST_F(Stack, EmptyStack) {
    EXPECT_EQ(top_document(), nullptr);
    refocus_top();
    EXPECT_FALSE(any_document_visible());
    update_documents();
    EXPECT_EQ(stack_size(), 0u);
}

TEST_F(Stack, PushedDuringUpdateIsUpdatedNextFrame) {
    ProbeDocument* a = push("a");
    a->on_update = [&](ProbeDocument* self) {
        self->on_update = nullptr;
        push("b");
    };
    update_documents();
    // The document pushed during the pass is missing here: a running update does not pick up
    // additions.
    EXPECT_EQ(log_, (Log{"update a"}));
    log_.clear();
    update_documents();
    EXPECT_EQ(log_, (Log{"update a", "update b"}));
}

TEST_F(Stack, SelfClosingIsDeletedInTheSameCallAfterTheOverlays) {
    ProbeDocument* a = push("a");
    push("o", true, true);
    a->on_update = [&](ProbeDocument* self) {
        self->hide(true);
        // Logged from inside the document's own update. Deletion waits until later in the pass, so
        // the document is not destroyed while its callback is still running.
        log_.push_back(stack_size() == 1 ? "still there" : "gone");
    };
    update_documents();
    EXPECT_EQ(log_, (Log{"update a", "still there", "update o"}));
    // Overlays are counted apart, so the stack is empty while the overlay remains.
    EXPECT_EQ(stack_size(), 0u);
    EXPECT_EQ(overlay_size(), 1u);
}

TEST_F(Stack, ClosingDocumentIsNotVisibleNorTop) {
    ProbeDocument* a = push("a");
    ProbeDocument* b = push("b");
    EXPECT_TRUE(any_document_visible());
    EXPECT_EQ(top_document(), b);
    b->set_closing(true);
    EXPECT_TRUE(b->visible()); // still drawn
    EXPECT_EQ(top_document(), a);
    // Hiding with false keeps the document on the stack. It stops counting as visible, yet
    // top_document still returns it at the end, since that query skips closing documents and not
    // hidden ones.
    a->hide(false);
    EXPECT_FALSE(any_document_visible());
    // Overlays never count.
    push("o", true, true);
    EXPECT_FALSE(any_document_visible());
    EXPECT_EQ(top_document(), a);
}

TEST_F(Stack, CloseAllKeepsThePersistentDocumentHidden) {
    ProbeDocument* menu = push("menu");
    menu->is_persistent = true;
    push("w");
    push("o", true, true);
    // Three fates in one call: "w" is closed and then removed by the update, the persistent menu
    // is just hidden, and the overlay is left alone.
    close_all_documents();
    update_documents();
    ASSERT_EQ(stack_size(), 1u);
    EXPECT_EQ(top_document(), menu);
    EXPECT_FALSE(menu->visible());
    EXPECT_FALSE(menu->closed());
    EXPECT_EQ(overlay_size(), 1u);
}

TEST_F(Stack, FocusRepairPassesDownAtMostOnce) {
    ProbeDocument* a = push("a", true);
    ProbeDocument* b = push("b", true);
    ProbeDocument* c = push("c", true);
    // Pushing may already have asked for focus, so the counters start again from zero here.
    a->focus_calls = b->focus_calls = c->focus_calls = 0;
    // Puts the focus on the context root, outside all documents, which is what triggers the
    // repair.
    context()->GetRootElement()->Focus();
    update_documents();
    // The top document is asked and declines, the one below is asked once, and the walk stops
    // there even though it declined too.
    EXPECT_EQ(c->focus_calls, 1);
    EXPECT_EQ(b->focus_calls, 1);
    EXPECT_EQ(a->focus_calls, 0);

    // When the top document holds the focus nothing is asked.
    c->focus_calls = b->focus_calls = 0;
    ProbeDocument* d = push("d", true, false, "<input id='f' type='text'/>");
    d->focus_calls = 0;
    ASSERT_TRUE(d->element()->GetElementById("f")->Focus());
    update_documents();
    EXPECT_EQ(d->focus_calls + c->focus_calls + b->focus_calls, 0);

    // A document that takes focus ends the walk.
    d->hide(true);
    // With "d" closing, "c" is the top again. It now accepts, so "b" is not asked.
    c->focus_result = true;
    context()->GetRootElement()->Focus();
    update_documents();
    EXPECT_EQ(c->focus_calls, 1);
    EXPECT_EQ(b->focus_calls, 0);
}

TEST_F(Stack, OwnershipOnStackAndOverlay) {
    ProbeDocument* s = push("s", true, false, "<p id='p'>x</p>");
    ProbeDocument* o = push("o", true, true, "<button id='btn'>b</button><p id='bg'>x</p>");
    Rml::Element* button = o->element()->GetElementById("btn");
    // An overlay owns just the elements its hit test accepts, so its background paragraph counts
    // as not owned. A stack document needs no such test.
    o->hit = [&](Rml::Element* e) { return e == button; };
    EXPECT_TRUE(owns_element(s->element()->GetElementById("p")));
    EXPECT_TRUE(owns_element(button));
    EXPECT_FALSE(owns_element(o->element()->GetElementById("bg")));
    EXPECT_FALSE(owns_element(nullptr));
    s->hide(true);
    // No update has run, so the document and its elements still exist; closing alone ends the
    // ownership.
    EXPECT_FALSE(owns_element(s->element()->GetElementById("p")));
}

TEST_F(Stack, MenuBlockingRaiseFindAndOpen) {
    ProbeDocument* pre = push("pre");
    ProbeDocument* w = push("w");
    EXPECT_FALSE(menu_blocked_below(w));
    pre->is_blocking = true;
    EXPECT_TRUE(menu_blocked_below(w));
    // The query looks strictly below the given document, so a blocking document does not block
    // itself.
    EXPECT_FALSE(menu_blocked_below(pre));
    raise_document(pre);
    EXPECT_EQ(top_document(), pre);
    // Positions count from zero at the bottom. After the raise the order is "w", "pre", so 1 is
    // "pre" and 2 is past the end.
    EXPECT_EQ(find_document(1), pre);
    EXPECT_EQ(find_document(2), nullptr);

    // Bringing w forward closes the document above it.
    Document* found =
        open_document([](Document* d) { return static_cast<ProbeDocument*>(d)->name_ == "w"; }, nullptr, nullptr);
    // A match was found, so neither the factory nor the configure callback was needed, and both
    // may be null.
    EXPECT_EQ(found, w);
    EXPECT_TRUE(pre->closed());
    int configured = 0;
    // Nothing matches this time, so the factory builds a document, which is configured once, shown
    // on top, and hides the one below.
    Document* made =
        open_document([](Document*) { return false; }, [&] { return std::make_unique<ProbeDocument>("n", &log_); },
                      [&](Document*) { ++configured; });
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(top_document(), made);
    EXPECT_TRUE(made->visible());
    EXPECT_FALSE(w->visible()); // suspended
    EXPECT_EQ(init_input(), true);
}

} // namespace
