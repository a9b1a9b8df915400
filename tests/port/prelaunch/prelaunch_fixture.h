// The interface backend headless with the catalogues, settings in a temporary data folder,
// synthetic disc images and a verification that the test drives by hand.
#pragma once

#include "../ui/port_ui_fixture.h"
#include "fixtures/disc_builder.h"
#include "framework/disc/verify.h"
#include "port/prelaunch/prelaunch_screen.h"
#include "port/prelaunch/prelaunch_state.h"
#include "port/prelaunch/verification.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>
#include <string>
#include <vector>

namespace orv_test {

// A full check the test steers: it reports the size, then waits until `release` or cancel.
struct DrivenCheck {
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    std::atomic<int> cancelled{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<int> result{hmts::disc::kVerified};
    std::atomic<bool> throws{false};
    hmts::ui::VerifyFunction function();
};

// A navigation event aimed at `target`.
inline Rml::Event nav_event(Rml::Element* target) {
    return Rml::Event(target, Rml::EventId::Invalid, "navcommand", {}, true);
}

class PrelaunchTest : public PortUiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A synthetic image of `game_id` written below the temporary folder.
    std::string write_disc(const std::string& name, const std::string& game_id = "QHWE01");
    // Accepts QHWE01 disc 0 version 0 with `digest` for this test.
    void accept(const nimbrel::disc::Digest& digest);
    // Stores the remembered disc quietly, as a previous run left it.
    void remember(const std::string& path, hmts::DiscVerificationState state);
    // A new run: the shared state forgotten, no job.
    void new_run();
    // Pushes a pre-launch screen, shown, and runs one frame.
    hmts::ui::Prelaunch* push_prelaunch();
    // Frames until `pred` or a bound.
    template <typename Pred>
    bool frames_until(Pred pred) {
        for (int i = 0; i < 4000; ++i) {
            if (pred()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

    DrivenCheck check_;
    std::vector<nimbrel::disc::AcceptedImage> accepted_;
    nimbrel::disc::ExpectedImages images_{};
};

} // namespace orv_test
