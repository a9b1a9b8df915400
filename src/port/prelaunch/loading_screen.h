// The look of the pre-launch screen while the chosen disc is opened and the game's program and
// assets load, with a line that says which step runs: the window is never left black meanwhile.
#pragma once

#include "framework/ui/document.h"
#include "port/ui/scrolling_background.h"

#include <memory>
#include <string>

namespace hmts::ui {

std::string loading_markup();

class LoadingScreen : public nimbrel::ui::Document {
public:
    LoadingScreen();
    ~LoadingScreen() override;

    void show() override;
    void update() override;
    bool blocks_menu() override { return true; }

    void set_line(const std::string& text);
    Rml::Element* line() const { return line_; }

private:
    std::unique_ptr<ScrollingBackground> background_;
    Rml::Element* line_ = nullptr;
};

// Shows the loading screen (pushing it the first time) with `text` as its line; true when it was
// pushed now.
bool show_loading_screen(const std::string& text);
// Closes it at once; nothing when none shows.
void hide_loading_screen();
// The one that shows; null when none.
LoadingScreen* loading_screen();

} // namespace hmts::ui
