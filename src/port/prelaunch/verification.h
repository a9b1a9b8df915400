// Background verification of a disc image: one job at a time on a thread of its own, the modal
// that shows its progress over the pre-launch screen, and the modals that report its outcome.
#pragma once

#include "framework/disc/verify.h"
#include "framework/ui/window.h"
#include "port/prelaunch/prelaunch_state.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace hmts::ui {

class VerificationJob {
public:
    explicit VerificationJob(std::string image);
    ~VerificationJob();
    VerificationJob(const VerificationJob&) = delete;
    VerificationJob& operator=(const VerificationJob&) = delete;

    void run();

    std::string path;
    disc::DiscIdentity disc;
    nimbrel::disc::VerifyProgress progress;
    disc::VerificationResult result = disc::kUnknown;
    std::atomic<bool> finished{false};
    std::thread thread;
};

struct FinishedVerification {
    std::string path;
    disc::DiscIdentity disc;
    disc::VerificationResult result = disc::kUnknown;
};

// The current job (null when none) and whether a modal was pushed for it. Main thread only.
extern std::unique_ptr<VerificationJob> active_verification;
extern bool verification_modal_open;

void start_verification(const std::string& path);
std::optional<FinishedVerification> take_finished_verification();
void store_verification_result(const FinishedVerification& finished);
void try_push_verification_modal(nimbrel::ui::Document& parent);
std::string verification_result_key(disc::VerificationResult result);
std::string format_size(std::uint64_t bytes);
// Cancels and joins the running job, if any (program exit and tests).
void stop_verification();

// The full check a job runs; the port's by default, replaceable for tests (empty restores it).
using VerifyFunction =
    std::function<disc::VerificationResult(const std::string&, nimbrel::disc::VerifyProgress&, disc::DiscIdentity&)>;
void set_verify_function(VerifyFunction function);

class DiscVerificationModal : public nimbrel::ui::WindowSmall {
public:
    DiscVerificationModal();
    ~DiscVerificationModal() override;

    void update() override;
    bool focus_default() override;
    bool handle_nav(Rml::Event& event, nimbrel::ui::NavCommand command) override;
    void refresh_progress();
    void cancel();

    Rml::Element* file_line = nullptr;
    Rml::Element* progress_bar = nullptr;
    Rml::Element* detail_line = nullptr;
    std::unique_ptr<nimbrel::ui::Button> cancel_button;
    bool cancel_requested = false;
    bool finished = false;
};

} // namespace hmts::ui
