// The pre-launch screen: the full-window document shown before the game exists, with the play
// or select-disc, settings, controls and quit buttons, the disc's state, the version line and the
// update check's result. The disc logic is the shared pre-launch state's.
#pragma once

#include "framework/task/task.h"
#include "framework/ui/button.h"
#include "framework/ui/document.h"
#include "framework/update/update.h"
#include "port/ui/scrolling_background.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hmts::ui {

std::string prelaunch_markup();

// The update check shared by every screen of the run; main thread only.
extern nimbrel::Task<nimbrel::update::Result> update_task;
extern std::optional<nimbrel::update::Result> update_result;
void start_update_check();
std::optional<nimbrel::update::Result> poll_update_check();
void open_update_url();
// The tag without one leading "v".
std::string strip_version_prefix(std::string_view tag);
// The program's identity at the release feed.
const nimbrel::AppInfo& program_app_info();

class Prelaunch : public nimbrel::ui::Document {
public:
    Prelaunch();
    ~Prelaunch() override;

    void show() override;
    void hide(bool close) override;
    void update() override;
    bool focus_default() override;
    bool visible() override;
    bool blocks_menu() override { return true; }
    bool handle_nav(Rml::Event& event, nimbrel::ui::NavCommand command) override;

    // The menu buttons' actions.
    void play_or_select();
    void open_settings();
    void open_controls();
    void quit();

    const std::vector<std::unique_ptr<nimbrel::ui::Button>>& buttons() const { return menu_buttons; }

private:
    void update_disc_status();
    void update_update_box();

    bool intro_started = false;
    std::vector<std::unique_ptr<nimbrel::ui::Button>> menu_buttons;
    Rml::Element* content_root = nullptr;
    std::unique_ptr<ScrollingBackground> background;
    Rml::Element* disc_status = nullptr;
    Rml::Element* disc_version = nullptr;
    Rml::Element* version_text = nullptr;
    Rml::Element* update_status = nullptr;
    Rml::Element* update_message = nullptr;
    Rml::Element* update_download = nullptr;
    Rml::Element* update_download_label = nullptr;
};

} // namespace hmts::ui
