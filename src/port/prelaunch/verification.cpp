/*
 * Checks a disc image on a worker thread while the main thread keeps running, then reports the
 * outcome in modals. start_verification creates the job, and try_push_verification_modal puts the
 * progress modal over the screen. That modal's update takes the finished job, stores its outcome
 * in the pre-launch state and hides itself; a later try_push_verification_modal finds the stored
 * error text and pushes the report. The worker signals its end through `finished`, whose release
 * store makes the identity and result readable once the main thread has loaded it with acquire.
 */
#include "port/prelaunch/verification.h"

#include "framework/crash/thread_start.h"
#include "framework/fs/location.h"
#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/ui/catalog.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace hmts::ui {

std::unique_ptr<VerificationJob> active_verification;
bool verification_modal_open = false;

namespace {

constexpr const char* kCategory = "hmts::ui::prelaunch";

// An empty function selects the port's own check. The worker calls through this reference without
// a lock, so it must be replaced only while no job runs.
VerifyFunction& verify_function() {
    static VerifyFunction function;
    return function;
}

// Cancel, OK and back all end here. Clearing the error text is what keeps
// try_push_verification_modal from pushing the same report again.
void discard(nimbrel::ui::Modal& modal) {
    PrelaunchState& state = prelaunch_state();
    state.error_title.clear();
    state.error_text.clear();
    state.pending_path.clear();
    state.pending_disc = {};
    state.pending_result = disc::kUnknown;
    modal.hide(true);
    nimbrel::ui::refocus_top();
}

std::string display_or_path(const std::string& path) {
    std::string text = nimbrel::fs::display_location(path);
    return text.empty() ? path : text;
}

} // namespace

void set_verify_function(VerifyFunction function) { verify_function() = std::move(function); }

VerificationJob::VerificationJob(std::string image) : path(std::move(image)) {
    // Started in the body, when every member is already initialized, because run uses them through
    // `this`.
    thread = nimbrel::crash::start_thread([this] { run(); });
}

// The thread works on this object's members, so it has to be joined before they are destroyed.
// Asking for cancellation first shortens the wait; stop_verification and
// take_finished_verification may have joined it already.
VerificationJob::~VerificationJob() {
    progress.cancel_requested.store(true, std::memory_order_release);
    if (thread.joinable()) thread.join();
}

void VerificationJob::run() {
    try {
        const VerifyFunction& custom = verify_function();
        result = custom ? custom(path, progress, disc) : disc::verify_with_progress(path, progress, disc);
    } catch (const std::exception& e) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::error, "Disc verification failed for '{}': {}", path,
                          e.what());
        // A throwing check becomes an unknown result, so `finished` is still set below and the
        // progress modal does not wait forever.
        result = disc::kUnknown;
    } catch (...) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::error,
                          "Disc verification failed for '{}' with an unknown exception", path);
        result = disc::kUnknown;
    }
    // Must stay the last step: after it the main thread may read disc and result, join the thread
    // and delete the job.
    finished.store(true, std::memory_order_release);
}

void start_verification(const std::string& path) {
    if (path.empty()) return;
    // Waits for the previous job to end, so two checks never run side by side; its result is
    // dropped.
    stop_verification();
    active_verification = std::make_unique<VerificationJob>(path);
    verification_modal_open = false;
}

void stop_verification() {
    if (!active_verification) return;
    // The global is emptied before the wait, so "no job" is already visible. The join blocks the
    // caller until the check notices the cancel flag.
    std::unique_ptr<VerificationJob> old = std::move(active_verification);
    old->progress.cancel_requested.store(true, std::memory_order_release);
    if (old->thread.joinable()) old->thread.join();
}

std::optional<FinishedVerification> take_finished_verification() {
    if (!active_verification || !active_verification->finished.load(std::memory_order_acquire)) return std::nullopt;
    // The outcome is copied out before the job is deleted. The join that follows is short, as
    // setting `finished` is the last thing run does.
    FinishedVerification out{active_verification->path, active_verification->disc, active_verification->result};
    if (active_verification->thread.joinable()) active_verification->thread.join();
    active_verification.reset();
    verification_modal_open = false;
    return out;
}

void store_verification_result(const FinishedVerification& finished) {
    PrelaunchState& state = prelaunch_state();
    // A mismatch is not final: the image is kept as pending so that the player can continue at
    // risk, and the early return skips the clearing of the pending fields at the end.
    if (finished.result == disc::kHashMismatch) {
        state.pending_path = finished.path;
        state.pending_disc = finished.disc;
        state.pending_result = disc::kHashMismatch;
        state.error_text = nimbrel::ui::escape_rml(verification_result_key(disc::kHashMismatch));
        return;
    }
    if (finished.result == disc::kVerified) {
        accept_disc(finished.path, finished.disc, disc::kVerified);
        state.error_text.clear();
        state.pending_path.clear();
    } else {
        // With no pending path the report offers only OK. A canceled check comes through here too
        // and is reported like a refusal.
        state.pending_path.clear();
        state.error_text = nimbrel::ui::escape_rml(verification_result_key(finished.result));
    }
    state.pending_disc = {};
    state.pending_result = disc::kUnknown;
}

// Call it only while nothing lies over `parent`: the error text stays set while its report is
// open, so another call would push a second one. A running job takes precedence over a stored
// error.
void try_push_verification_modal(nimbrel::ui::Document& parent) {
    PrelaunchState& state = prelaunch_state();
    if (active_verification && !verification_modal_open) {
        verification_modal_open = true;
        parent.push_over(std::make_unique<DiscVerificationModal>());
        return;
    }
    if (state.error_text.empty()) return;
    nimbrel::ui::Modal::Props props;
    props.on_back = &discard;
    if (!state.pending_path.empty()) {
        props.title = nimbrel::ui::escape_rml(translate("prelaunch.verification.warning_title"));
        // error_text is already escaped RML, so only the added sentence is escaped here.
        props.body_rml = state.error_text + "<br/><br/>" +
                         nimbrel::ui::escape_rml(translate("prelaunch.verification.continue_risk"));
        props.actions.push_back({translate("common.cancel"), &discard, nullptr, ""});
        props.actions.push_back({translate("prelaunch.verification.continue"), &continue_at_risk, nullptr, ""});
        props.style = "danger";
        props.icon = "warning";
    } else {
        props.title = state.error_title.empty()
                          ? nimbrel::ui::escape_rml(translate("prelaunch.verification.error_title"))
                          : state.error_title;
        props.body_rml = state.error_text;
        props.actions.push_back({translate("common.ok"), &discard, nullptr, ""});
        props.icon = "error";
    }
    props.vertical = false;
    parent.push_over(std::make_unique<nimbrel::ui::Modal>(std::move(props)));
}

std::string verification_result_key(disc::VerificationResult result) {
    switch (result) {
    case disc::kIoError: return translate("prelaunch.verification.error.io");
    case disc::kInvalidImage: return translate("prelaunch.verification.error.invalid_image");
    case disc::kDamaged: return translate("prelaunch.verification.error.damaged");
    case disc::kWrongGame: return translate("prelaunch.verification.error.wrong_game");
    case disc::kWrongVersion: return translate("prelaunch.verification.error.wrong_version");
    case disc::kCanceled: return translate("prelaunch.verification.error.canceled");
    case disc::kHashMismatch: return translate("prelaunch.verification.error.hash_mismatch");
    case disc::kVerified: return translate("prelaunch.verification.success");
    default: return translate("prelaunch.verification.error.unknown");
    }
}

// Picks the largest unit that fits at least once: 1610612736 bytes give "1.50 GiB". The unit is
// chosen before rounding, so 1048575 bytes show as "1024 KiB", not "1 MiB".
std::string format_size(std::uint64_t bytes) {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30, kMiB = std::uint64_t{1} << 20;
    if (bytes >= kGiB) return fmt::format("{:.2f} GiB", double(bytes) / double(kGiB));
    if (bytes >= kMiB) return fmt::format("{:.0f} MiB", double(bytes) / double(kMiB));
    if (bytes >= 1024) return fmt::format("{:.0f} KiB", double(bytes) / 1024.0);
    return fmt::format("{} B", bytes);
}

DiscVerificationModal::DiscVerificationModal() : WindowSmall(Props{"modal", {}, {}}) {
    Rml::Element* dialog_element = dialog();
    Rml::Element* header = nimbrel::ui::append_element(dialog_element, "modal-header");
    if (header) header->SetClass("modal-header", true);
    Rml::Element* title = nimbrel::ui::append_element(header, "modal-title");
    if (title) {
        title->SetClass("modal-title", true);
        title->SetInnerRML(nimbrel::ui::escape_rml(translate("prelaunch.verification.title")));
    }
    if (Rml::Element* icon = nimbrel::ui::append_element(header, "icon")) icon->SetClass("verifying", true);
    Rml::Element* body = nimbrel::ui::append_element(dialog_element, "modal-body");
    if (body) body->SetClass("modal-body", true);
    Rml::Element* box = nimbrel::ui::append_element(body, "div");
    if (box) box->SetClass("verification-progress", true);
    file_line = nimbrel::ui::append_element(box, "div");
    if (file_line) file_line->SetClass("verification-file", true);
    progress_bar = nimbrel::ui::append_element(box, "progress");
    if (progress_bar) {
        progress_bar->SetClass("progress-ongoing", true);
        progress_bar->SetClass("verification-progress-bar", true);
        progress_bar->SetAttribute("value", 0.0f);
    }
    detail_line = nimbrel::ui::append_element(box, "div");
    if (detail_line) detail_line->SetClass("verification-detail", true);
    Rml::Element* actions = nimbrel::ui::append_element(dialog_element, "modal-actions");
    if (actions) actions->SetClass("modal-actions", true);
    cancel_button = std::make_unique<nimbrel::ui::Button>(actions, translate("common.cancel"));
    if (cancel_button->element()) cancel_button->element()->SetClass("modal-btn", true);
    cancel_button->on_pressed([this] { cancel(); });
    // Fills in the path and figures at once instead of leaving them blank until the first update.
    refresh_progress();
}

DiscVerificationModal::~DiscVerificationModal() {
    // Destroyed while its job runs (all documents closed): the next frame over the screen
    // pushes a new modal that goes on showing and finally takes the job.
    if (!finished && active_verification) verification_modal_open = false;
    cancel_button.reset();
}

void DiscVerificationModal::update() {
    WindowSmall::update();
    // Once closed, the modal must not take a job started later.
    if (finished) return;
    if (std::optional<FinishedVerification> done = take_finished_verification()) {
        finished = true;
        // Only stores the outcome; the report is pushed by a later try_push_verification_modal.
        store_verification_result(*done);
        hide(true);
        nimbrel::ui::refocus_top();
        return;
    }
    if (active_verification) {
        refresh_progress();
        return;
    }
    // The job was stopped elsewhere, so there is no outcome to store and the modal just closes.
    finished = true;
    hide(true);
    nimbrel::ui::refocus_top();
}

bool DiscVerificationModal::focus_default() { return cancel_button && cancel_button->focus(); }

bool DiscVerificationModal::handle_nav(Rml::Event& event, nimbrel::ui::NavCommand command) {
    if (command == nimbrel::ui::NavBack || command == nimbrel::ui::NavMenu) {
        cancel();
        event.StopPropagation();
        return true;
    }
    // Cancel is the only button, so left and right count as handled without moving the focus.
    return command == nimbrel::ui::NavLeft || command == nimbrel::ui::NavRight;
}

void DiscVerificationModal::refresh_progress() {
    // After a cancel request the last figures stay on display while the worker winds down.
    if (!active_verification || cancel_requested) return;
    const VerificationJob& job = *active_verification;
    if (file_line) file_line->SetInnerRML(nimbrel::ui::escape_rml(display_or_path(job.path)));
    const std::uint64_t done = job.progress.bytes_done.load(std::memory_order_acquire);
    const std::uint64_t total = job.progress.bytes_total.load(std::memory_order_acquire);
    // A total of 0 means the size is not known yet, which shows the opening text and avoids a
    // division by zero. With 512 MiB of 1 GiB done, the fraction is 0.5 and the line reads "512
    // MiB / 1.00 GiB (50%)".
    if (total != 0) {
        const float fraction = std::clamp(float(done) / float(total), 0.0f, 1.0f);
        if (progress_bar) progress_bar->SetAttribute("value", fraction);
        if (detail_line)
            detail_line->SetInnerRML(nimbrel::ui::escape_rml(
                fmt::format("{} / {} ({:.0f}%)", format_size(done), format_size(total), fraction * 100.0f)));
    } else {
        if (progress_bar) progress_bar->SetAttribute("value", 0.0f);
        if (detail_line) detail_line->SetInnerRML(nimbrel::ui::escape_rml(translate("prelaunch.verification.opening")));
    }
}

// Only asks the worker to stop. The modal stays until update takes the finished job, and a check
// that completes before noticing the flag still delivers its real result. Further presses do
// nothing.
void DiscVerificationModal::cancel() {
    if (!active_verification || cancel_requested) return;
    cancel_requested = true;
    active_verification->progress.cancel_requested.store(true, std::memory_order_release);
    if (cancel_button) {
        cancel_button->set_label(translate("prelaunch.verification.cancelling"));
        cancel_button->set_disabled(true);
    }
}

} // namespace hmts::ui
