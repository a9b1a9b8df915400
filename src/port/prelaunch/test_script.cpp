/*
 * Drives the pre-launch screen from a list of steps read once from the environment. Each call of
 * run_prelaunch_script tries the current step; one that cannot run yet returns false and is tried
 * again at the next call, so steps never overtake each other. Picked files come from a dialog
 * backend that answers at once with a fixed path.
 */
#include "port/prelaunch/test_script.h"

#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/prelaunch/prelaunch_screen.h"
#include "port/prelaunch/prelaunch_state.h"
#include "port/prelaunch/verification.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace hmts::ui {

nimbrel::file_select::Backend file_dialog_answering(std::string path) {
    nimbrel::file_select::Backend backend;
    backend.is_main_thread = [] { return true; };
    // Shared ownership keeps the path alive as long as any copy of the callback exists.
    auto answer = std::make_shared<std::string>(std::move(path));
    backend.show_open_file = [answer](nimbrel::file_select::Completion done, void* context, SDL_Window*,
                                      const nimbrel::file_select::DialogFilter*, int, const char*, bool) {
        // The list ends with a null pointer, and a list holding only that null means canceled.
        // Both arrays live on this stack frame, so their pointers hold only until `done` returns.
        const char* files[] = {answer->c_str(), nullptr};
        const char* none[] = {nullptr};
        done(context, answer->empty() ? none : files, 0);
    };
    backend.run_on_main_thread = [](void (*fn)(void*), void* data) {
        fn(data);
        return true;
    };
    backend.last_error = [] { return std::string(); };
    return backend;
}

#ifdef ORV_TEST_HOOKS

namespace {

struct Script {
    std::vector<std::string> steps;
    std::size_t next = 0;
    int waited = 0;
};

Script& script() {
    static Script s = [] {
        Script out;
        const char* text = std::getenv(kPrelaunchScriptVariable);
        std::string_view rest = text ? text : "";
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            // Empty steps are dropped: "select=a.iso;;play;" gives "select=a.iso" and "play". A
            // path containing ';' would be split.
            if (end != 0) out.steps.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        return out;
    }();
    return s;
}

// True when the step ran (the script moves on).
bool run_step(Prelaunch& screen, const std::string& step, Script& s) {
    PrelaunchState& state = prelaunch_state();
    if (step == "quit") {
        screen.quit();
        return true;
    }
    if (step == "settings" || step == "controls") {
        if (nimbrel::ui::top_document() != &screen) return false;
        step == "settings" ? screen.open_settings() : screen.open_controls();
        return true;
    }
    if (step == "select") { // the system's own file picker
        if (nimbrel::ui::top_document() != &screen) return false;
        screen.play_or_select();
        return true;
    }
    if (step.rfind("select=", 0) == 0) {
        nimbrel::file_select::set_backend(file_dialog_answering(step.substr(7)));
        select_disc();
        return true;
    }
    if (step == "continue") {
        auto* modal = dynamic_cast<nimbrel::ui::Modal*>(nimbrel::ui::top_document());
        // A pending path tells the digest-mismatch modal from one that merely reports an error.
        if (!modal || state.pending_path.empty()) return false;
        continue_at_risk(*modal);
        return true;
    }
    if (step == "play") {
        // play_or_select also serves "select", so this waits for a ready disc and no running job.
        if (nimbrel::ui::top_document() != &screen || !state.ready || active_verification) return false;
        screen.play_or_select();
        return true;
    }
    if (step.rfind("await=", 0) == 0) {
        std::error_code ec;
        // With the error code, a failed query counts as "not there yet" instead of throwing.
        return std::filesystem::exists(std::filesystem::path(step.substr(6)), ec);
    }
    if (step.rfind("wait=", 0) == 0) {
        // "wait=3" holds for three calls and passes on the fourth; an unreadable number leaves 0
        // and passes at once.
        int frames = 0;
        std::from_chars(step.data() + 5, step.data() + step.size(), frames);
        return ++s.waited > frames;
    }
    nimbrel::log::log("hmts::ui::prelaunch", nimbrel::log::Level::warning, "Unknown pre-launch script step '{}'", step);
    return true;
}

} // namespace

void run_prelaunch_script(Prelaunch& screen) {
    Script& s = script();
    if (s.next >= s.steps.size()) return;
    const std::string& step = s.steps[s.next];
    if (!run_step(screen, step, s)) return;
    nimbrel::log::log("hmts::ui::prelaunch", nimbrel::log::Level::info, "Pre-launch script step: {}", step);
    ++s.next;
    // Each wait step counts from zero.
    s.waited = 0;
}

bool update_check_disabled_for_tests() {
    const char* text = std::getenv(kNoUpdateCheckVariable);
    return text != nullptr && *text == '1';
}

#else

void run_prelaunch_script(Prelaunch&) {}
bool update_check_disabled_for_tests() { return false; }

#endif

} // namespace hmts::ui
