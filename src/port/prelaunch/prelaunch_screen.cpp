/*
 * Builds the page for choosing and starting a disc, and redraws its changing parts on each update.
 * Buttons write to the shared pre-launch state, and update() reads that state back to set the
 * first label and the disc line. The update check runs as a task kept in globals: the constructor
 * starts it, update() polls it, and the stored result outlives any one page. Closing takes two
 * steps once the intro has started: the open attribute goes first, and the end of the transition
 * really hides the document.
 */
#include "port/prelaunch/prelaunch_screen.h"

#include "framework/fs/location.h"
#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "port/config/settings.h"
#include "port/prelaunch/prelaunch_state.h"
#include "port/prelaunch/test_script.h"
#include "port/prelaunch/verification.h"
#include "port/ui/catalog.h"
#include "port/ui/menu_bar.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_misc.h>

#include <exception>
#include <utility>

#ifndef ORV_RELEASE_OWNER
#define ORV_RELEASE_OWNER "orvelan"
#endif
#ifndef ORV_RELEASE_REPO
#define ORV_RELEASE_REPO "orvelan"
#endif

namespace hmts::ui {

nimbrel::Task<nimbrel::update::Result> update_task;
// Filled once a check ends, even a failed one, which keeps start_update_check() from running
// again.
std::optional<nimbrel::update::Result> update_result;

namespace {

constexpr const char* kCategory = "hmts::ui::prelaunch";
// Must match the number given to the update check, which carries it with a leading v.
constexpr const char* kProgramVersion = "1.0.0";

using nimbrel::ui::escape_rml;

void mark_intro_item(nimbrel::ui::Button& button, const char* delay) {
    if (Rml::Element* element = button.element()) {
        element->SetClass("intro-item", true);
        element->SetClass(delay, true);
    }
}

void set_rml(Rml::Element* element, const std::string& text) {
    if (element) element->SetInnerRML(escape_rml(text));
}

} // namespace

const nimbrel::AppInfo& program_app_info() {
    static const nimbrel::AppInfo info{"Orvelan", ORV_RELEASE_OWNER, ORV_RELEASE_REPO};
    return info;
}

std::string prelaunch_markup() {
    std::string markup = R"(<rml>
<head>
<link type="text/rcss" href="res/rml/theme.rcss"/>
<link type="text/rcss" href="res/rml/controls.rcss"/>
<link type="text/rcss" href="res/rml/scrolling_background.rcss"/>
<link type="text/rcss" href="res/rml/prelaunch.rcss"/>
</head>
<body>
<div class="background"><scrolling-pattern id="background-pattern"/></div>
<content id="root">
<menu><hero class="intro-item delay-0"><img src="res/logos/windows.png"/></hero><div id="menu-list"></div></menu>
<disc-info class="intro-item delay-4"><div id="disc-status"><icon></icon><span id="disc-status-label"></span></div><span id="disc-version" class="detail"></span></disc-info>
<version-info class="intro-item delay-5"><div class="version">)";
    // Escaped because it is joined into markup, where a stray angle bracket would change the
    // page's structure.
    markup += escape_rml(translate("prelaunch.version"));
    markup +=
        R"( <span id="version-text"></span></div><div id="update-status" class="update"><span id="update-message"></span><button id="update-download"><span id="update-download-label"></span><icon></icon></button></div></version-info>
</content>
</body>
</rml>
)";
    return markup;
}

// v1.2.0 becomes 1.2.0, and a tag that is just v becomes empty.
std::string strip_version_prefix(std::string_view tag) {
    if (!tag.empty() && tag.front() == 'v') tag.remove_prefix(1);
    return std::string(tag);
}

void start_update_check() {
    // A running task or a stored result stops a second check, so each new page can call this
    // freely.
    if (!config::settings().backend.checkForUpdates.get() || update_task.valid() || update_result) return;
    if (update_check_disabled_for_tests()) return;
    nimbrel::update::Options options;
    options.current_version = "v1.0.0";
    options.list_releases = true;
    options.timeout = std::chrono::milliseconds(10000);
    config::settings().backend.updateFeed.apply(options);
    update_task = nimbrel::update::check_latest_github_release(program_app_info(), options);
}

// Returns the outcome once, on the first call after the task is ready; the caller must store it,
// since the task is then dropped.
std::optional<nimbrel::update::Result> poll_update_check() {
    if (!update_task.valid() || !update_task.is_ready()) return std::nullopt;
    nimbrel::update::Result result;
    // Taking the result may throw or yield nothing; both end up as a Failed status, so the caller
    // has one kind of answer to handle.
    try {
        std::optional<nimbrel::update::Result> taken = update_task.take();
        if (taken)
            result = std::move(*taken);
        else
            result = {nimbrel::update::Status::Failed, "Unknown error", {}};
    } catch (const std::exception& e) {
        result = {nimbrel::update::Status::Failed, e.what(), {}};
    } catch (...) {
        result = {nimbrel::update::Status::Failed, "Unknown error", {}};
    }
    // An empty task reads as not valid, which ends the checking message and marks the poll as
    // done.
    update_task = {};
    return result;
}

void open_update_url() {
    if (!update_result || update_result->status != nimbrel::update::Status::UpdateAvailable) return;
    const std::string& url = update_result->release.html_url;
    if (url.empty()) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning,
                          "The available update did not include a release URL");
        return;
    }
    if (!SDL_OpenURL(url.c_str()))
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Failed to open update URL '{}': {}", url,
                          SDL_GetError());
}

Prelaunch::Prelaunch() : nimbrel::ui::Document(prelaunch_markup(), false, 0x10) {
    Rml::ElementDocument* root = element();
    if (root) content_root = root->GetElementById("root");
    background = std::make_unique<ScrollingBackground>(root ? root->GetElementById("background-pattern") : nullptr,
                                                       ScrollingBackground::kTexture);
    // Loads the saved disc before the buttons are made, because the first label depends on its
    // readiness.
    prelaunch_state();
    start_update_check();
    // A scripted test run may quit before the first frame.
    run_prelaunch_script(*this);
    // Without the page the button list stays empty and the element pointers stay null, which the
    // other methods test for.
    if (!root || !content_root) return;
    if (Rml::Element* list = root->GetElementById("menu-list")) {
        struct Entry {
            std::string label;
            const char* delay;
            void (Prelaunch::*action)();
        };
        // Play or select must stay first: update() relabels the front button and focus_default()
        // focuses it. The array order is also the left and right order.
        const Entry entries[] = {
            {translate(prelaunch_state().ready ? "prelaunch.play" : "prelaunch.select_disc"), "delay-1",
             &Prelaunch::play_or_select},
            {translate("common.settings"), "delay-2", &Prelaunch::open_settings},
            {translate("menu.controls"), "delay-3", &Prelaunch::open_controls},
            {translate("common.quit"), "delay-4", &Prelaunch::quit},
        };
        for (const Entry& entry : entries) {
            auto button = std::make_unique<nimbrel::ui::Button>(list, entry.label);
            button->on_pressed([this, action = entry.action] { (this->*action)(); });
            mark_intro_item(*button, entry.delay);
            menu_buttons.push_back(std::move(button));
        }
    }
    disc_status = root->GetElementById("disc-status");
    disc_version = root->GetElementById("disc-version");
    version_text = root->GetElementById("version-text");
    update_status = root->GetElementById("update-status");
    update_message = root->GetElementById("update-message");
    update_download = root->GetElementById("update-download");
    update_download_label = root->GetElementById("update-download-label");
    if (update_download) {
        listen_id(update_download, Rml::EventId::Click, [](Rml::Event& event) {
            open_update_url();
            event.StopPropagation();
        });
        // Navigation input arrives as its own event rather than a click; commands other than
        // activation pass on unhandled, so focus can still move.
        listen(update_download, "navcommand", [](Rml::Event& event) {
            if (nimbrel::ui::nav_command_of(event) != nimbrel::ui::NavActivate) return;
            open_update_url();
            event.StopPropagation();
        });
    }
    // Finishes a close begun in hide(). Transitions of child elements can bubble up here too, so
    // the target must be the document itself, and a transition that opens the page still has the
    // attribute.
    listen_id(root, Rml::EventId::Transitionend, [this](Rml::Event& event) {
        Rml::ElementDocument* document = element();
        if (event.GetTargetElement() == document && !document->HasAttribute("open")) nimbrel::ui::Document::hide(true);
    });
}

Prelaunch::~Prelaunch() {
    // These were built on elements of the document, so they go before the base class destroys it.
    background.reset();
    menu_buttons.clear();
}

void Prelaunch::show() {
    nimbrel::ui::Document::show();
    if (Rml::ElementDocument* root = element()) root->SetAttribute("open", "");
    if (content_root) content_root->SetAttribute("open", "");
}

// With close, the root loses its open attribute and the transition listener later hides the
// document. Without it, just the content loses the attribute, so the root keeps its backdrop and
// show() can bring the content back.
void Prelaunch::hide(bool close) {
    Rml::ElementDocument* root = element();
    if (!root || !content_root) {
        nimbrel::ui::Document::hide(close);
        return;
    }
    if (close) {
        // Before the first update the intro has not run, so there is no transition end to wait
        // for.
        if (!intro_started)
            nimbrel::ui::Document::hide(true);
        else
            set_closing(true);
        root->RemoveAttribute("open");
    } else {
        content_root->RemoveAttribute("open");
    }
}

bool Prelaunch::visible() {
    Rml::ElementDocument* root = element();
    return root && content_root && root->HasAttribute("open") && content_root->HasAttribute("open");
}

bool Prelaunch::focus_default() { return !menu_buttons.empty() && menu_buttons.front()->focus(); }

void Prelaunch::update() {
    PrelaunchState& state = prelaunch_state();
    Rml::ElementDocument* root = element();
    if (background) background->rebuild(root ? root->GetContext() : nullptr);
    // A modal goes up just when this page is on top, so it does not land over a settings window.
    if (nimbrel::ui::top_document() == this) try_push_verification_modal(*this);
    if (root && !intro_started) {
        root->SetClass("animate-in", true);
        intro_started = true;
    }
    // Readiness can change after construction, when a disc is accepted or fails to open, so the
    // label follows it here.
    if (!menu_buttons.empty())
        menu_buttons.front()->set_label(translate(state.ready ? "prelaunch.play" : "prelaunch.select_disc"));
    update_disc_status();
    if (version_text) set_rml(version_text, kProgramVersion);
    update_update_box();
    run_prelaunch_script(*this);
    nimbrel::ui::Document::update();
}

void Prelaunch::update_disc_status() {
    const PrelaunchState& state = prelaunch_state();
    Rml::ElementDocument* root = element();
    Rml::Element* label = root ? root->GetElementById("disc-status-label") : nullptr;
    if (disc_status && label) {
        const char* status = "bad";
        const char* key = "prelaunch.status.select_disc";
        // A running verification wins over the previous disc's state, so a ready disc shows as
        // verifying while another is examined. A disc with a hash mismatch can still be ready; it
        // then gets its own status instead of good.
        if (active_verification) {
            status = "verifying";
            key = "prelaunch.status.verifying";
        } else if (state.ready && state.result == disc::kVerified) {
            status = "good";
            key = "prelaunch.status.ready";
        } else if (state.ready && state.result == disc::kHashMismatch) {
            status = "mismatch";
            key = "prelaunch.status.hash_mismatch";
        }
        disc_status->SetAttribute("status", std::string(status));
        set_rml(label, translate(key));
    }
    if (!disc_version) return;
    if (state.ready) {
        disc_version->SetProperty("display", "block");
        set_rml(disc_version, translate_format("prelaunch.disc_detail", nimbrel::fs::display_location(state.disc_path),
                                               state.disc.game_id, unsigned(state.disc.revision)));
    } else {
        disc_version->SetProperty("display", "none");
    }
}

void Prelaunch::update_update_box() {
    if (!update_status || !update_message) return;
    // The poll yields a result once, so a failure is logged a single time and then kept for
    // display.
    if (std::optional<nimbrel::update::Result> result = poll_update_check()) {
        if (result->status == nimbrel::update::Status::Failed)
            nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Update check failed: {}", result->message);
        update_result = std::move(*result);
    }
    using nimbrel::update::Status;
    if (update_task.valid()) {
        update_status->SetAttribute("state", std::string("checking"));
        set_rml(update_message, translate("prelaunch.update.checking"));
    } else if (update_result && update_result->status > Status::UpToDate) {
        // Reached for a status ordered after UpToDate, so the enumerator order matters; one other
        // than UpdateAvailable reads as failed.
        if (update_result->status == Status::UpdateAvailable) {
            update_status->SetAttribute("state", std::string("available"));
            set_rml(update_message, translate("prelaunch.update.available"));
            if (update_download_label)
                set_rml(update_download_label, translate_format("prelaunch.update.get",
                                                                strip_version_prefix(update_result->release.tag_name)));
        } else {
            update_status->SetAttribute("state", std::string("failed"));
            set_rml(update_message, translate("prelaunch.update.failed"));
        }
    } else {
        update_status->RemoveAttribute("state");
        update_message->SetInnerRML("");
    }
}

bool Prelaunch::handle_nav(Rml::Event& event, nimbrel::ui::NavCommand command) {
    int step = 0;
    if (command == nimbrel::ui::NavRight)
        step = 1;
    else if (command == nimbrel::ui::NavLeft)
        step = -1;
    if (step == 0 || menu_buttons.empty()) return false;
    const int count = int(menu_buttons.size());
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (menu_buttons[i]->contains(event.GetTargetElement())) {
            index = i;
            break;
        }
    // At most one full round, so buttons that refuse focus are skipped and the loop ends even if
    // none accepts.
    for (int tries = 0; tries < count; ++tries) {
        // The remainder of a negative number is negative in C++, hence the added count: with four
        // buttons, left from 0 gives -1, then 3, and right from 3 gives 0.
        index = (count + (index + step) % count) % count;
        if (menu_buttons[index]->focus()) {
            nimbrel::ui::play_sound(nimbrel::ui::sound::kFocusMove);
            event.StopPropagation();
            return true;
        }
    }
    return false;
}

void Prelaunch::play_or_select() {
    PrelaunchState& state = prelaunch_state();
    if (!state.ready) {
        select_disc();
        return;
    }
    // Copied before launch is raised, so whoever sees the flag finds the disc to open already set.
    state.chosen_path = state.disc_path;
    state.chosen_disc = state.disc;
    state.launch = true;
    hide(true);
}

void Prelaunch::open_settings() {
    if (std::unique_ptr<nimbrel::ui::Document> window = make_settings_window()) push_over(std::move(window));
}

void Prelaunch::open_controls() {
    if (std::unique_ptr<nimbrel::ui::Document> window = make_controls_window()) push_over(std::move(window));
}

// Raises a flag in the shared state and leaves the page open.
void Prelaunch::quit() { prelaunch_state().quit = true; }

} // namespace hmts::ui
