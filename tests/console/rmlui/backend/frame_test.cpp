// The backend's frame: the interface target follows the frame size, nothing drawn gives no
// layer, and the backdrop test decides whether the interface is laid over the game or replaces it.
#include "console/gpu/context.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "support/wgpu_device.h"

#include <gtest/gtest.h>

namespace {

using namespace vantor::rmlui;

// Renders small RmlUi documents on a null WebGPU device and judges each frame by what render
// returns and by the passes the recorder saw. SetUp installs a platform that reports this fixed
// window, then initializes the backend with the same size. Tests load a document or none, call
// frame(), and read the returned layer and flag, or rec.passes, which frame() empties first.
VantorWindowSize plain() { return {640, 480, 640, 480, 640, 480, 1.0f}; }

class BackendFrame : public testing::Test {
protected:
    void SetUp() override {
        if (!device_) GTEST_SKIP() << "no null device";
        // The global handle gets a reference of its own, so its reset in TearDown does not use up
        // the one device_ holds.
        wgpuDeviceAddRef(device_.device);
        vantor::gpu::device.reset(device_.device);
        previous_ = set_platform({nullptr, &plain});
        initialize(plain());
        ASSERT_TRUE(is_initialized());
    }
    void TearDown() override {
        shutdown();
        set_platform(previous_);
        vantor::gpu::device.reset();
    }
    RenderResult frame() {
        rec.clear();
        RenderResult r = render({0, 0, 640, 480, 0, 1}, {});
        // The layer is released before the result is returned, so tests may compare r.layer with
        // null but must not use it.
        if (r.layer) wgpuBindGroupRelease(r.layer);
        return r;
    }

    orv::test::TestDevice device_{WGPUBackendType_Null};
    orv::fakes::RmlUiRecorder rec;
    Platform previous_;
};

TEST_F(BackendFrame, NothingDrawnGivesNoLayer) {
    RenderResult r = frame();
    EXPECT_EQ(r.layer, nullptr);
    // With no layer the flag is false, even though no backdrop filter is present either.
    EXPECT_FALSE(r.flag);
    EXPECT_TRUE(rec.passes.empty());
}

TEST_F(BackendFrame, TheBackdropTestSeedsTheBaseLayer) {
    struct Case {
        const char* what;
        const char* style;
        bool no_backdrop;
        std::string first_pass;
    };
    const Case cases[] = {
        {"plain box", "", true, "RmlUi transparent base layer pass"},
        {"backdrop filter", "backdrop-filter: blur(2px);", false, "RmlUi game frame copy pass"},
        {"backdrop filter at opacity 0", "backdrop-filter: blur(2px); opacity: 0;", true,
         "RmlUi transparent base layer pass"},
    };
    for (const Case& c : cases) {
        // The red box draws in each case, so the layer is there even when the second box, which
        // takes the style under test, is invisible.
        const std::string rml = std::string(R"(<rml><body style="margin: 0"><div style="width: 100px; height: 50px;
            background-color: #ff0000;">x</div><div style="width: 80px; height: 40px; )") +
                                c.style + "\"/></body></rml>";
        Rml::ElementDocument* doc = get_context()->LoadDocumentFromMemory(rml);
        ASSERT_NE(doc, nullptr);
        doc->Show();
        RenderResult r = frame();
        EXPECT_NE(r.layer, nullptr) << c.what;
        EXPECT_EQ(r.flag, c.no_backdrop) << c.what;
        ASSERT_FALSE(rec.passes.empty()) << c.what;
        EXPECT_EQ(rec.passes[0].label, c.first_pass) << c.what;
        doc->Close();
        // RmlUi destroys a closed document in the context's next update, so this ends the case
        // before the next one loads.
        get_context()->Update();
    }
}

TEST_F(BackendFrame, AHiddenAncestorHidesTheBackdropFilter) {
    Rml::ElementDocument* doc = get_context()->LoadDocumentFromMemory(
        R"(<rml><body><div style="width: 10px; height: 10px; background-color: #00ff00;"/>
           <div style="visibility: hidden"><div style="width: 40px; height: 40px; backdrop-filter: blur(2px);"/></div>
           </body></rml>)");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    RenderResult r = frame();
    // The green box outside the hidden parent gives the frame a layer, so a true flag here means
    // that the filter did not count.
    EXPECT_TRUE(r.flag);
}

} // namespace
