// A shown document with an empty root element for controls, a recording sound hook and helpers
// that deliver clicks and navigation commands as the engine does.
#pragma once

#include "framework/ui/component.h"
#include "ui_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace orv_test {

class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        sounds().clear();
        nimbrel::ui::set_sound_callback(&record_sound);
        doc_ = nimbrel::ui::push_document(std::make_unique<ProbeDocument>("controls", nullptr, kBody), true, false);
        ASSERT_TRUE(doc_ && doc_->element());
        root_ = doc_->element()->GetElementById("root");
        ASSERT_TRUE(root_);
    }

    static std::vector<int>& sounds() {
        static std::vector<int> played;
        return played;
    }
    static void record_sound(int id) { sounds().push_back(id); }

    Rml::Element* focused() { return context()->GetFocusElement(); }
    // Dispatches a navigation command at the element; true when it went through unstopped.
    bool nav(Rml::Element* at, int command) {
        return at->DispatchEvent("navcommand", {{"command", Rml::Variant(command)}}, true, true);
    }
    bool click(Rml::Element* at) { return at->DispatchEvent(Rml::EventId::Click, {{"button", Rml::Variant(0)}}); }
    // Records every event of the type that reaches the root element, by target.
    void watch(const std::string& type, std::vector<Rml::Element*>* reached) {
        doc_->listen(root_, type, [reached](Rml::Event& e) { reached->push_back(e.GetTargetElement()); });
    }
    static std::string text_of(Rml::Element* e) {
        std::string out;
        for (int i = 0; i < e->GetNumChildren(); ++i)
            if (auto* t = dynamic_cast<Rml::ElementText*>(e->GetChild(i))) out += t->GetText();
        return out;
    }

    static constexpr const char* kBody =
        "<div id='root' style='display: block;'></div><div id='outside' style='display: block;'>o</div>";
    nimbrel::ui::Document* doc_ = nullptr;
    Rml::Element* root_ = nullptr;
};

} // namespace orv_test
