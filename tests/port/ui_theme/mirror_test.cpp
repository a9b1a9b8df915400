// The document mirror during a wipe: documents opening mid-wipe, text, growing lists, select
// boxes, inline colours and closed documents.
#include "console/rmlui/engine/form_controls.h"
#include "theme_fixture.h"

namespace orv_test {
namespace {

namespace ui = hmts::ui;

// Overlays come with a running wipe, so a test calls StartWipe before it asks for OverlayOf.
class Mirror : public ThemeTest {
protected:
    // A wipe to day running over document "a".
    Rml::ElementDocument* StartWipe() {
        // The clock stands at night before the theme is bound, so the night look is in place and
        // moving to 06:00 gives the wipe a new target.
        At(5, 59);
        ui::bind_theme(context);
        Rml::ElementDocument* doc = ShowDocument("a");
        At(6, 0);
        // The first tick starts the wipe at progress 0. The second is an ordinary frame of it, so
        // the overlay of "a" is past its first frame when a test begins.
        Tick();
        Tick();
        return doc;
    }
};

TEST_F(Mirror, ADocumentOpeningMidWipeGetsOpenFromTheSecondFrame) {
    StartWipe();
    // "b" is loaded with its frame already open and after the wipe has begun, so the next Tick is
    // the first to mirror it.
    Rml::ElementDocument* late = ShowDocument("b");
    Tick();
    Rml::ElementDocument* overlay = OverlayOf(late);
    ASSERT_NE(overlay, nullptr);
    Rml::Element* frame = overlay->GetElementById("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->HasAttribute("open")) << "first frame: its own transition can run";
    // The id has arrived while "open" has not, which shows that one attribute is held back rather
    // than the whole copy being late.
    EXPECT_TRUE(frame->HasAttribute("id"));
    Tick();
    EXPECT_TRUE(frame->HasAttribute("open")) << "second frame";
}

TEST_F(Mirror, TextAndListsFollowInTheSameFrame) {
    Rml::ElementDocument* doc = StartWipe();
    Rml::ElementDocument* overlay = OverlayOf(doc);
    ASSERT_NE(overlay, nullptr);
    doc->GetElementById("label")->SetInnerRML("Controls");
    Tick();
    EXPECT_EQ(overlay->GetElementById("label")->GetInnerRML(), "Controls");

    Rml::Element* list = doc->GetElementById("list");
    Rml::Element* copy_list = overlay->GetElementById("list");
    ASSERT_NE(copy_list, nullptr);
    // An observer pointer turns null when its element is destroyed. It therefore tells a rebuilt
    // list from one that was edited in place, which the texts alone would not show.
    Rml::ObserverPtr<Rml::Element> first_copy = copy_list->GetChild(0)->GetObserverPtr();
    Tick();
    EXPECT_TRUE(first_copy) << "an unchanged list is not rebuilt";
    Rml::ElementPtr item = doc->CreateElement("p");
    // Text and class are set before the item is appended, so the single tick below has to bring
    // over the structure and both details.
    item->SetInnerRML("three");
    item->SetClass("new", true);
    list->AppendChild(std::move(item));
    Tick();
    ASSERT_EQ(copy_list->GetNumChildren(), 3);
    EXPECT_FALSE(first_copy) << "rebuilt";
    EXPECT_EQ(copy_list->GetChild(2)->GetInnerRML(), "three") << "and mirrored again in the same frame";
    EXPECT_TRUE(copy_list->GetChild(2)->IsClassSet("new"));
    // The first observer is empty by now, so a new one watches the rebuilt copy. A list rebuilt on
    // each tick would clear this one too.
    Rml::ObserverPtr<Rml::Element> rebuilt = copy_list->GetChild(0)->GetObserverPtr();
    Tick();
    EXPECT_TRUE(rebuilt) << "rebuilt once";
}

TEST_F(Mirror, SelectBoxesStatesAndInlineColours) {
    Rml::ElementDocument* doc = StartWipe();
    Rml::ElementDocument* overlay = OverlayOf(doc);
    ASSERT_NE(overlay, nullptr);
    auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(doc->GetElementById("choice"));
    ASSERT_NE(select, nullptr);
    select->SetSelection(1);
    select->ShowSelectBox();
    Rml::Element* label = doc->GetElementById("label");
    // An inline colour would override the theme colour in the copy, while an inline width has to
    // follow or the two layouts would differ.
    label->SetProperty("color", "#ff0000");
    label->SetProperty("width", "120px");
    label->SetPseudoClass("selected", true);
    Tick();
    auto* copy = dynamic_cast<Rml::ElementFormControlSelect*>(overlay->GetElementById("choice"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsSelectBoxVisible()) << "the open box shows open in the overlay";
    EXPECT_EQ(copy->GetSelection(), 1);
    EXPECT_EQ(copy->GetNumOptions(), 2);
    Rml::Element* copy_label = overlay->GetElementById("label");
    EXPECT_EQ(copy_label->GetLocalProperty("color"), nullptr) << "inline colours are not copied";
    ASSERT_NE(copy_label->GetLocalProperty("width"), nullptr);
    EXPECT_TRUE(copy_label->IsPseudoClassSet("selected"));
    // The label in the document is red, yet its copy shows the day text colour #010203, which is
    // 1, 2, 3.
    EXPECT_EQ(copy_label->GetComputedValues().color(), Rml::Colourb(1, 2, 3)) << "the overlay's own look";
    // Removals must be mirrored as well as additions. The pointers copy and copy_label are read
    // again after the tick, so the test relies on these edits leaving the copied elements in
    // place.
    label->RemoveProperty("width");
    label->SetPseudoClass("selected", false);
    select->HideSelectBox();
    Tick();
    EXPECT_EQ(copy_label->GetLocalProperty("width"), nullptr);
    EXPECT_FALSE(copy_label->IsPseudoClassSet("selected"));
    EXPECT_FALSE(copy->IsSelectBoxVisible());
    EXPECT_EQ(overlay->GetLocalProperty("pointer-events")->ToString(), "none") << "the overlay takes no input";
}

TEST_F(Mirror, AClosedTargetIsNotTouched) {
    Rml::ElementDocument* doc = StartWipe();
    ASSERT_NE(OverlayOf(doc), nullptr);
    ASSERT_NE(doc->GetLocalProperty("mask-image"), nullptr);
    // Close() queues the document for the context's next update to release. Tick updates the
    // context first, so tick_theme is called directly below while doc can still be read.
    doc->Close();
    shown = false;
    hmts::ui::tick_theme(); // before the context unloads it
    EXPECT_EQ(ui::find_wipe_layer(doc), nullptr) << "its layer is gone";
    EXPECT_NE(doc->GetLocalProperty("mask-image"), nullptr) << "the closed document keeps its mask";
    // Now the context lets the document go and the theme ticks without it. Nothing is asserted;
    // the step passes if no stale pointer is used.
    Tick();
}

} // namespace
} // namespace orv_test
