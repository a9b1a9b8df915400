// The system interface's on-screen keyboard: text-input sessions of the chosen router layer,
// their requests, and what repeated or changed activations do.
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "console/rmlui/render_interface.h"
#include "console/rmlui/system_interface.h"
#include "fakes/rmlui_recorder.h"

#include <gtest/gtest.h>

namespace {

using namespace vantor::rmlui;
namespace in = vantor::input;

// An invented address with no SDL window behind it. Nothing these tests reach may dereference it.
SDL_Window* some_window() { return reinterpret_cast<SDL_Window*>(uintptr_t(0x1000)); }
// The 640 × 480 area scaled by 3 is 1920 × 1440, the largest 4:3 area within 2560 × 1440. That
// leaves 320 pixels on each side, which the caret positions below depend on.
VantorWindowSize hidpi() { return {1280, 720, 640, 480, 2560, 1440, 2.0f}; }

// Stands in for the platform's keyboard and records what it is asked. Options and areas are copied
// out of the pointers, so tests can inspect them after the call has returned.
class PlatformText : public in::detail::TextInputBackend {
public:
    bool start(const in::TextInputOptions* options) override {
        starts.push_back(*options);
        // Reporting success lets the session become active, which the first test checks through
        // text_state.
        return true;
    }
    void stop() override { ++stops; }
    void clear_composition() override {}
    void set_area(const std::optional<in::TextInputArea>* area) override { areas.push_back(*area); }
    std::vector<in::TextInputOptions> starts;
    std::vector<std::optional<in::TextInputArea>> areas;
    int stops = 0;
};

int32_t ignore(const in::Event*, void*) { return 0; }

// Joins a live interface context to the input router. Each test activates the keyboard through the
// system interface, the router opens a session for the chosen layer, and platform_ records the
// resulting requests.
class TextInput : public testing::Test {
protected:
    void SetUp() override {
        // Installed before initialize(), and the previous platform is kept so that TearDown can
        // put it back.
        previous_ = set_platform({&some_window, &hidpi});
        initialize(hidpi());
        ASSERT_TRUE(is_initialized());
        ASSERT_EQ(get_context()->GetDimensions(), Rml::Vector2i(1920, 1440));
        in::LayerDesc desc;
        desc.name = "test.ui";
        desc.priority = 100;
        desc.on_event = &ignore;
        layer_ = in::add_layer(&desc);
        // The descriptor is reused with only the name changed, so both layers have the same
        // priority and handler.
        desc.name = "test.other";
        other_ = in::add_layer(&desc);
        // The router keeps a pointer to a fixture member, so TearDown must clear it before the
        // fixture is destroyed.
        in::detail::set_text_input_backend(&platform_);
        in::detail::focus_gained();
        set_input_layer(layer_);
    }
    void TearDown() override {
        // The interface shuts down first, while its layer and the keyboard backend still exist.
        shutdown();
        in::remove_layer(layer_);
        in::remove_layer(other_);
        in::detail::focus_lost();
        in::detail::set_text_input_backend(nullptr);
        set_platform(previous_);
    }
    SystemInterface_Vantor& system() { return *system_interface(); }

    orv::fakes::RmlUiRecorder rec;
    Platform previous_;
    PlatformText platform_;
    uint64_t layer_ = 0, other_ = 0;
};

// Three activations in a row: the first opens a session, the same caret again sends nothing, and a
// moved caret sends a new area within the same session without another start.
TEST_F(TextInput, TheCaretExampleOpensOneSessionAndRepeatsNothing) {
    system().ActivateKeyboard({100, 200}, 20);
    const uint64_t session = system().session();
    ASSERT_NE(session, 0u);
    EXPECT_EQ(in::text_state(session), in::TextActive);
    ASSERT_EQ(platform_.starts.size(), 1u);
    EXPECT_EQ(platform_.starts[0].kind, 0);
    EXPECT_FALSE(platform_.starts[0].multiline);
    ASSERT_EQ(platform_.areas.size(), 1u);
    // The side margin of 320 is added and the density of 2 divided out: (100 + 320) / 2 = 210, and
    // the line height 20 becomes 10. The caret at 300 later gives (300 + 320) / 2 = 310.
    EXPECT_EQ(*platform_.areas[0], (in::TextInputArea{210, 110, 1, 10, 0}));

    system().ActivateKeyboard({100, 200}, 20);
    EXPECT_EQ(system().session(), session);
    EXPECT_EQ(platform_.starts.size(), 1u);
    EXPECT_EQ(platform_.areas.size(), 1u) << "the same caret changes nothing";

    system().ActivateKeyboard({300, 200}, 20);
    EXPECT_EQ(system().session(), session) << "a moved caret updates the session";
    ASSERT_EQ(platform_.areas.size(), 2u);
    EXPECT_EQ(platform_.areas[1]->x, 310);
}

// Follows the session through a change of options, a change of layer and an explicit end. Every
// ended session must read as 0 in the system interface and as TextNone in the router, so both
// sides agree.
TEST_F(TextInput, NumbersTextAreasLayersAndDeactivation) {
    set_numeric_keyboard(1);
    system().ActivateKeyboard({0, 0}, 10);
    ASSERT_FALSE(platform_.starts.empty());
    EXPECT_EQ(platform_.starts.back().kind, 1);
    // The numeric setting stays on until it is reset, and would otherwise affect the activations
    // below.
    set_numeric_keyboard(0);

    Rml::ElementDocument* doc = get_context()->LoadDocumentFromMemory(
        "<rml><body><textarea id=\"t\" style=\"width: 50px; height: 20px\"/></body></rml>");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    doc->GetElementById("t")->Focus();
    // The caret equals that of the first activation, but the focused text area changes the
    // options, so a new start is recorded.
    system().ActivateKeyboard({0, 0}, 10);
    EXPECT_TRUE(platform_.starts.back().multiline) << "a text area asks for several lines";

    const uint64_t session = system().session();
    // Setting the layer that is already set must not interrupt typing.
    set_input_layer(layer_);
    EXPECT_EQ(system().session(), session) << "the same layer keeps the session";
    set_input_layer(other_);
    EXPECT_EQ(system().session(), 0u);
    EXPECT_EQ(in::text_state(session), in::TextNone) << "another layer ends it";

    // Opens a session on the other layer, so that DeactivateKeyboard has one to end.
    system().ActivateKeyboard({0, 0}, 10);
    const uint64_t next = system().session();
    EXPECT_NE(next, 0u);
    system().DeactivateKeyboard();
    EXPECT_EQ(system().session(), 0u);
    EXPECT_EQ(in::text_state(next), in::TextNone);
}

} // namespace
