// Scripted pre-launch runs for the program's own tests: an environment variable names the steps
// the screen takes by itself (test builds only), and a file-dialog backend answers with a fixed
// image path.
#pragma once

#include "framework/file_select/file_select.h"

#include <string>

namespace hmts::ui {

class Prelaunch;

// "ORVELAN_PRELAUNCH_SCRIPT": steps separated by ';' — "quit", "select=PATH" (the file dialog
// answers PATH), "select" (the select-disc button with the system's file picker), "settings" and
// "controls" (their buttons), "continue" (the digest-mismatch modal's continue, once it shows),
// "play" (once a ready disc shows), "wait=N" (N frames), "await=PATH" (until the file PATH exists,
// made by the test once it has done its part). A button step waits until nothing is shown over the
// screen.
inline constexpr const char* kPrelaunchScriptVariable = "ORVELAN_PRELAUNCH_SCRIPT";

// "ORVELAN_NO_UPDATE_CHECK": the program's test runs never ask the release feed (test builds only).
inline constexpr const char* kNoUpdateCheckVariable = "ORVELAN_NO_UPDATE_CHECK";
bool update_check_disabled_for_tests();

// Runs the script's next step when it can; once per screen frame. Does nothing outside test builds.
void run_prelaunch_script(Prelaunch& screen);

// A dialog backend on the calling thread that accepts `path` (canceled when it is empty).
nimbrel::file_select::Backend file_dialog_answering(std::string path);

} // namespace hmts::ui
