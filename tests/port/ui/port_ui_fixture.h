// The interface backend started headless (recording graphics, a settable window) in a temporary
// folder holding the program's resources, with recorders for the touch controls' pad output and
// the game editor's typing state.
#pragma once

#include "console/pad/pad_types.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv_test {

// What the fakes saw and answer; reset for every test.
struct PortUiWorld {
    VantorWindowSize window{1280, 720, 1280, 720, 1280, 720, 1.0f};
    std::uint32_t tick = 100;
    std::optional<PADStatusRecord> injected; // port 0's injected status
    int injections = 0, withdrawals = 0, rumbles = 0;
    bool editor_open = false;
    std::int32_t typing_state = 0;
    int typing_ends = 0;
    std::vector<int> sounds;
};
extern PortUiWorld g_world;

class PortUiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Rml::Context* context() { return vantor::rmlui::get_context(); }
    // Context of width × height pixels at a dp ratio.
    void set_context(int width, int height, float dp_ratio);
    // Runs the per-frame document update and a context update (layout, transitions).
    void frame();
    // Writes `text` to `relative` below the temporary folder.
    void write_file(const std::string& relative, const std::string& text);

    orv::fakes::RmlUiRecorder recorder_;
    vantor::rmlui::Platform previous_;
    orv::test::TempDir dir_{"port-ui"};
    std::filesystem::path previous_cwd_;
};

// Dispatches a touch event as the input translation does (finger id, x, y in context pixels).
void touch(Rml::Element* target, const char* type, std::uint64_t finger, float x, float y);
// The centre of an element's border box in context pixels.
Rml::Vector2f centre_of(Rml::Element* element);

} // namespace orv_test
