/*
 * Keeps the one record of which disc is accepted, which is waiting for a decision, and what error
 * to show. A path from the file picker or a drop goes to verification; an accepted disc is written
 * to the state and then to the settings, where the next start finds it. A refresh calls a disc
 * ready when disc::verify passes and a settled result is stored for that same path. First access
 * through prelaunch_state() loads the settings, while the refresh it runs meanwhile uses
 * state_storage() directly.
 */
#include "port/prelaunch/prelaunch_state.h"

#include "console/window/window.h"
#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/config/settings.h"
#include "port/prelaunch/verification.h"
#include "port/ui/catalog.h"

#include <utility>

namespace hmts::ui {

namespace {

PrelaunchState& state_storage() {
    static PrelaunchState state;
    return state;
}

} // namespace

PrelaunchState& prelaunch_state() {
    PrelaunchState& state = state_storage();
    if (state.initialized) return state;
    state.disc_path = config::settings().backend.discPath.get();
    state.chosen_path = state.disc_path;
    // Set before the calls below, so a call back into prelaunch_state() during them returns
    // instead of loading again.
    state.initialized = true;
    refresh_disc_state();
    // Unknown, unlike an outright refusal, leaves the question open, so a verification is started
    // to settle it.
    if (!state.disc_path.empty() && !state.ready && state.result == disc::kUnknown) start_verification(state.disc_path);
    return state;
}

// The fresh state is not initialized, so the next prelaunch_state() reads the settings again.
void reset_prelaunch_state() { state_storage() = PrelaunchState{}; }

disc::VerificationResult result_from_state(DiscVerificationState state) {
    switch (state) {
    case DiscVerificationState::success: return disc::kVerified;
    case DiscVerificationState::hash_mismatch: return disc::kHashMismatch;
    default: return disc::kUnknown;
    }
}

DiscVerificationState state_from_result(disc::VerificationResult result) {
    if (result == disc::kVerified) return DiscVerificationState::success;
    if (result == disc::kHashMismatch) return DiscVerificationState::hash_mismatch;
    return DiscVerificationState::unknown;
}

// A mismatch counts as settled too: the user may have accepted it, and that choice has to hold at
// the next start.
bool is_settled_result(disc::VerificationResult result) {
    return result == disc::kHashMismatch || result == disc::kVerified;
}

void refresh_disc_state() {
    PrelaunchState& state = state_storage();
    if (state.disc_path.empty()) {
        state.ready = false;
        state.disc = {};
        state.result = disc::kUnknown;
        return;
    }
    disc::DiscIdentity identity;
    const disc::VerificationResult code = disc::verify(state.disc_path, identity);
    if (code != disc::kVerified) {
        state.ready = false;
        state.disc = {};
        state.result = code;
        return;
    }
    // The stored result belongs to the stored path; for another path it says nothing and counts as
    // unknown.
    const auto& backend = config::settings().backend;
    const disc::VerificationResult settled =
        state.disc_path == backend.discPath.get() ? result_from_state(backend.discVerification.get()) : disc::kUnknown;
    if (is_settled_result(settled)) {
        state.ready = true;
        state.disc = identity;
        state.result = settled;
        // Keeps the identity of the disc to launch in step when it is the same file.
        if (state.chosen_path == state.disc_path) state.chosen_disc = identity;
    } else {
        state.ready = false;
        state.disc = {};
        state.result = disc::kUnknown;
    }
}

std::vector<nimbrel::file_select::Filter> disc_file_filters() {
    return {{translate("prelaunch.file_filter.disc_images"), "iso;tsm;ciso;tsz;nfs;rvz;wbfs;wia;tts"},
            {translate("prelaunch.file_filter.all_files"), "*"}};
}

void select_disc() {
    PrelaunchState& state = prelaunch_state();
    nimbrel::file_select::OpenFileRequest request;
    request.window = vantor::window::get_sdl_window();
    request.filters = disc_file_filters();
    request.default_location = state.disc_path;
    request.allow_many = false;
    nimbrel::file_select::open_file(std::move(request), &on_disc_file_selected);
}

void on_disc_file_selected(const nimbrel::file_select::Result& result) {
    using nimbrel::file_select::Status;
    switch (result.status) {
    case Status::selected:
        if (!result.paths.empty()) start_verification(result.paths.front());
        break;
    case Status::unsupported:
    case Status::failed:
        nimbrel::log::log("hmts::ui::prelaunch", nimbrel::log::Level::warning, "File selection failed: {}",
                          result.error);
        state_storage().error_title = nimbrel::ui::escape_rml(translate("prelaunch.file_picker_unavailable_title"));
        state_storage().error_text = nimbrel::ui::escape_rml(translate("prelaunch.file_picker_unavailable"));
        break;
    case Status::canceled:
    case Status::busy: break;
    }
}

void open_dropped_disc(const std::string& path) {
    if (path.empty()) return;
    // Loading the settings may start a verification of its own, so that comes first.
    prelaunch_state();
    nimbrel::log::log("hmts::ui::prelaunch", nimbrel::log::Level::info, "Disc image dropped on the window: {}", path);
    start_verification(path);
}

void report_refused_disc(const std::string& path, disc::VerificationResult result, const disc::DiscIdentity& disc) {
    PrelaunchState& state = prelaunch_state();
    std::string cause = verification_result_key(result);
    // An ID of ABCD01 with the title Name adds (ABCD01 "Name"); read errors add the message
    // instead.
    if (!disc.game_id.empty() &&
        (result == disc::kWrongGame || result == disc::kWrongVersion || result == disc::kHashMismatch))
        cause += disc.title.empty() ? " (" + disc.game_id + ")" : " (" + disc.game_id + " \"" + disc.title + "\")";
    else if (!disc.message.empty() &&
             (result == disc::kIoError || result == disc::kInvalidImage || result == disc::kDamaged))
        cause += " (" + disc.message + ")";
    // The text is markup: each piece is escaped by itself, so that the line breaks between them
    // still work as breaks.
    state.error_title = nimbrel::ui::escape_rml(translate("prelaunch.verification.error_title"));
    state.error_text = nimbrel::ui::escape_rml(translate("prelaunch.command_line_refused")) + "<br/>" +
                       nimbrel::ui::escape_rml(path) + "<br/><br/>" + nimbrel::ui::escape_rml(cause);
    // Drops an earlier offer, so that continuing cannot accept a disc other than the one reported.
    state.pending_path.clear();
    state.pending_disc = {};
    state.pending_result = disc::kUnknown;
    if (result == disc::kHashMismatch) {
        // The same choice a picked image with this result gets.
        state.error_title.clear();
        state.pending_path = path;
        state.pending_disc = disc;
        state.pending_result = disc::kHashMismatch;
    }
}

void report_unopened_disc(const std::string& path, const std::string& why) {
    PrelaunchState& state = prelaunch_state();
    state.launch = false;
    state.error_title = nimbrel::ui::escape_rml(translate("prelaunch.open_failed_title"));
    state.error_text = nimbrel::ui::escape_rml(translate("prelaunch.open_failed")) + "<br/>" +
                       nimbrel::ui::escape_rml(path) + "<br/><br/>" + nimbrel::ui::escape_rml(why);
    state.pending_path.clear();
    state.pending_disc = {};
    state.pending_result = disc::kUnknown;
    // Applies just when the accepted disc is the one that failed; the first button then asks for a
    // disc again. The saved settings are left alone.
    if (state.disc_path == path) {
        state.ready = false;
        state.disc = {};
        state.result = disc::kIoError;
    }
}

void accept_disc(const std::string& path, const disc::DiscIdentity& identity, disc::VerificationResult result) {
    PrelaunchState& state = state_storage();
    state.disc_path = path;
    state.ready = true;
    state.disc = identity;
    state.result = result;
    state.chosen_path = path;
    state.chosen_disc = identity;
    commit_disc_settings(path, result);
}

void commit_disc_settings(const std::string& path, disc::VerificationResult result) {
    auto& backend = config::settings().backend;
    const DiscVerificationState stored = state_from_result(result);
    // Compared before the writes below, which would make the two equal. Saving happens either way;
    // just the log line depends on it.
    const bool changed = backend.discPath.get() != path || backend.discVerification.get() != stored;
    backend.discPath.set(path, false);
    backend.discVerification.set(stored, false);
    config::save_settings();
    if (changed) disc::log_status(path, stored);
}

void continue_at_risk(nimbrel::ui::Modal& modal) {
    PrelaunchState& state = state_storage();
    // The pending fields are taken out before they are reset, since accept_disc() needs them;
    // clear() gives the moved-from string a definite value.
    std::string path = std::move(state.pending_path);
    state.pending_path.clear();
    const disc::DiscIdentity identity = state.pending_disc;
    const disc::VerificationResult result = state.pending_result;
    state.pending_disc = {};
    state.pending_result = disc::kUnknown;
    state.error_title.clear();
    state.error_text.clear();
    accept_disc(path, identity, result);
    // Must follow accept_disc(): the refresh looks up the stored path and result, and could
    // otherwise call the disc unknown. It also checks the file again, so one that has gone missing
    // stops being ready.
    refresh_disc_state();
    modal.hide(true);
    nimbrel::ui::refocus_top();
}

} // namespace hmts::ui
