// Scoped listeners: phases, removal by the form they were added with, and no call after the
// element or its document is gone.
#include "framework/ui/event_listener.h"
#include "ui_fixture.h"

#include <memory>

namespace {

using nimbrel::ui::ScopedEventListener;
using orv_test::UiTest;

// The paragraph b lies inside the div a, so an event sent to b passes a once on the way down and
// once on the way up. The document owns both elements, and the tests append to seen_ to check the
// order of calls.
class Listeners : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        doc_ = context()->LoadDocumentFromMemory("<rml><body><div id='a'><p id='b'>x</p></div></body></rml>");
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the pointers again.
        ASSERT_TRUE(doc_);
        a_ = doc_->GetElementById("a");
        b_ = doc_->GetElementById("b");
    }
    Rml::ElementDocument* doc_ = nullptr;
    Rml::Element* a_ = nullptr;
    Rml::Element* b_ = nullptr;
    std::vector<std::string> seen_;
};

TEST_F(Listeners, OnePerPhaseRemovingOneKeepsTheOther) {
    auto capture = std::make_unique<ScopedEventListener>(
        a_, "custom", [&](Rml::Event&) { seen_.push_back("capture"); }, true);
    auto bubble = std::make_unique<ScopedEventListener>(
        a_, "custom", [&](Rml::Event&) { seen_.push_back("bubble"); }, false);
    // Sent to the child so that a is not the target and the two phases are told apart: capture
    // first, then bubble.
    b_->DispatchEvent("custom", {}, true, true);
    EXPECT_EQ(seen_, (std::vector<std::string>{"capture", "bubble"}));

    // Both listeners share element and event name and differ only in phase, so removal has to name
    // the right phase or it would take the other one away.
    capture.reset();
    seen_.clear();
    b_->DispatchEvent("custom", {}, true, true);
    EXPECT_EQ(seen_, std::vector<std::string>{"bubble"});
    bubble.reset();
    seen_.clear();
    b_->DispatchEvent("custom", {}, true, true);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(Listeners, ByIdAndByNameAreRemovedByTheirOwnForm) {
    auto by_id = std::make_unique<ScopedEventListener>(
        b_, Rml::EventId::Click, [&](Rml::Event&) { seen_.push_back("id"); }, false);
    auto by_name = std::make_unique<ScopedEventListener>(
        b_, "click", [&](Rml::Event&) { seen_.push_back("name"); }, false);
    // Both forms mean the same event, so both listeners run, in the order they were added, whether
    // it is sent by id or, as below, by name.
    b_->DispatchEvent(Rml::EventId::Click, {});
    EXPECT_EQ(seen_, (std::vector<std::string>{"id", "name"}));
    // Only the listener added by name may go; the one added by id has to answer the next click.
    by_name.reset();
    seen_.clear();
    b_->DispatchEvent("click", {});
    EXPECT_EQ(seen_, std::vector<std::string>{"id"});
    by_id.reset();
    seen_.clear();
    b_->DispatchEvent("click", {});
    EXPECT_TRUE(seen_.empty());
}

TEST_F(Listeners, AnEmptyCallbackDoesNothing) {
    ScopedEventListener listener(b_, "click", nullptr, false);
    // The dispatch has to return without trying to call the empty callback, and the listener stays
    // attached to b.
    b_->DispatchEvent("click", {});
    EXPECT_EQ(listener.element(), b_);
}

TEST_F(Listeners, TheElementGoingFirstLeavesAnInertListener) {
    auto listener = std::make_unique<ScopedEventListener>(
        b_, "click", [&](Rml::Event&) { seen_.push_back("late"); }, false);
    a_->RemoveChild(b_); // destroys b and its listeners
    // b_ dangles from here on and must not be used. The listener has noticed the destruction and
    // dropped its pointer, so its own destructor has nothing left to detach from.
    EXPECT_EQ(listener->element(), nullptr);
    listener.reset(); // must not touch the destroyed element (the address-sanitizer run checks)
    EXPECT_TRUE(seen_.empty());
}

TEST_F(Listeners, NoCallbackAfterTheDocumentIsDestroyed) {
    // Declared outside the block because the callback holds a reference to it and the document,
    // which keeps the listener, dies first.
    int calls = 0;
    {
        auto doc = std::make_unique<orv_test::ProbeDocument>("d", nullptr, "<p id='x'>x</p>");
        doc->show();
        doc->listen(doc->element()->GetElementById("x"), "click", [&](Rml::Event&) { ++calls; });
        doc->element()->GetElementById("x")->DispatchEvent("click", {});
        EXPECT_EQ(calls, 1);
    }
    // Gives the context a chance to finish whatever the destruction left pending; the count must
    // still be 1.
    context()->Update();
    EXPECT_EQ(calls, 1);
}

} // namespace
