// The pre-launch state shared by start-up, the pre-launch screen and the disc verification:
// which image is offered, whether it is accepted, what the player chose, and the failure or
// digest mismatch waiting to be reported. Main thread only.
#pragma once

#include "framework/file_select/file_select.h"
#include "port/config/setting_types.h"
#include "port/main/disc_status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::ui {
class Modal;
}

namespace hmts::disc {
// 0 unknown, then the codes of disc_status.h.
using VerificationResult = std::uint8_t;
inline constexpr VerificationResult kUnknown = 0;
} // namespace hmts::disc

namespace hmts::ui {

struct PrelaunchState {
    bool initialized = false;
    std::string disc_path;
    bool ready = false;
    disc::DiscIdentity disc;
    disc::VerificationResult result = disc::kUnknown;
    std::string chosen_path;
    disc::DiscIdentity chosen_disc;
    bool launch = false;
    bool quit = false;
    std::string error_title; // RML, already escaped; empty: the usual title of a refused image
    std::string error_text;  // RML, already escaped
    std::string pending_path;
    disc::DiscIdentity pending_disc;
    disc::VerificationResult pending_result = disc::kUnknown;
};

// The process-wide state; filled from the settings by the first call.
PrelaunchState& prelaunch_state();
// Forgets everything (tests): the next prelaunch_state reads the settings again.
void reset_prelaunch_state();

disc::VerificationResult result_from_state(DiscVerificationState state);
DiscVerificationState state_from_result(disc::VerificationResult result);
bool is_settled_result(disc::VerificationResult result);

void refresh_disc_state();
void select_disc();
std::vector<nimbrel::file_select::Filter> disc_file_filters();
void on_disc_file_selected(const nimbrel::file_select::Result& result);
// A file dropped on the window: verified as a picked one is.
void open_dropped_disc(const std::string& path);
// A disc image given on the command line that was not accepted: the screen tells why once, and
// offers to continue at risk when only its digest differs.
void report_refused_disc(const std::string& path, disc::VerificationResult result, const disc::DiscIdentity& disc);
// The chosen image could not be opened to start the game: the screen comes back, tells `why`
// once, and no longer offers that image as ready.
void report_unopened_disc(const std::string& path, const std::string& why);
void accept_disc(const std::string& path, const disc::DiscIdentity& disc, disc::VerificationResult result);
void commit_disc_settings(const std::string& path, disc::VerificationResult result);
void continue_at_risk(nimbrel::ui::Modal& modal);

} // namespace hmts::ui
