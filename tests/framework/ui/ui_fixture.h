// The interface backend started headless (recording graphics, a settable window scale and a fake
// clock) with an empty document stack, and a document that records what the stack asks of it.
#pragma once

#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/nav_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orv_test {

extern float g_display_scale;
extern double g_now;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Rml::Context* context() { return vantor::rmlui::get_context(); }

    orv::fakes::RmlUiRecorder recorder_;
    vantor::rmlui::Platform previous_;
};

// Records its updates into a shared log and can run an action during its update.
class ProbeDocument : public nimbrel::ui::Document {
public:
    ProbeDocument(std::string name, std::vector<std::string>* log, const std::string& body = "<p>text</p>",
                  uint8_t group = 1, bool forward = false)
        : Document(markup(body), forward, group), name_(std::move(name)), log_(log) {}
    static std::string markup(const std::string& body) {
        return "<rml><head><style>body { display: block; width: 200px; height: 100px; } p { display: block; "
               "}</style></head><body>" +
               body + "</body></rml>";
    }
    void update() override {
        if (log_) log_->push_back("update " + name_);
        if (on_update) on_update(this);
    }
    bool focus_default() override {
        ++focus_calls;
        return focus_result;
    }
    bool persistent() override { return is_persistent; }
    bool blocks_menu() override { return is_blocking; }
    bool hit_test(Rml::Element* e) override { return hit && hit(e); }

    std::string name_;
    std::vector<std::string>* log_;
    std::function<void(ProbeDocument*)> on_update;
    std::function<bool(Rml::Element*)> hit;
    bool focus_result = false;
    bool is_persistent = false;
    bool is_blocking = false;
    int focus_calls = 0;
    using Document::set_closing;
};

} // namespace orv_test
