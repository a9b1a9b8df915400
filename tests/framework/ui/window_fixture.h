// Documents with their own style sheets from the source tree and the engine on the fake clock, so
// that the "open" transitions of windows, menus and popovers run frame by frame.
#pragma once

#include "console/config/layer_config.h"
#include "controls_fixture.h"

namespace orv_test {

// The engine's clock follows the test clock; paths and log go to the backend's own interface.
class FakeClockSystem : public Rml::SystemInterface {
public:
    explicit FakeClockSystem(Rml::SystemInterface* inner) : inner_(inner) {}
    double GetElapsedTime() override { return g_now; }
    void JoinPath(Rml::String& out, const Rml::String& document, const Rml::String& path) override {
        inner_ ? inner_->JoinPath(out, document, path) : Rml::SystemInterface::JoinPath(out, document, path);
    }
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override {
        if (type == Rml::Log::LT_WARNING || type == Rml::Log::LT_ERROR) logged.push_back(message);
        return inner_ ? inner_->LogMessage(type, message) : true;
    }
    Rml::SystemInterface* inner() const { return inner_; }

    std::vector<std::string> logged; // warnings and errors

private:
    Rml::SystemInterface* inner_;
};

class WindowsTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        previous_folder_ = vantor::layer_config().resourceDirectory;
        vantor::layer_config().resourceDirectory = kFolder;
        clock_ = std::make_unique<FakeClockSystem>(Rml::GetSystemInterface());
        Rml::SetSystemInterface(clock_.get());
    }
    void TearDown() override {
        nimbrel::ui::destroy_documents();
        Rml::SetSystemInterface(clock_->inner());
        ControlsTest::TearDown();
        vantor::layer_config().resourceDirectory = previous_folder_;
    }
    // One frame: the document stack's update, then the engine's.
    void frame(double seconds = 0.02) {
        g_now += seconds;
        nimbrel::ui::update_documents();
        context()->Update();
    }
    // Enough frames for every "open" transition to end.
    void settle() {
        for (int i = 0; i < 20; ++i) frame(0.05);
    }

    static constexpr const char* kFolder = ORV_SOURCE_DIR "/";
    const char* previous_folder_ = nullptr;
    std::unique_ptr<FakeClockSystem> clock_;
};

} // namespace orv_test
