// A settings row whose value is one of a fixed list of options, chosen from a context menu opened
// below the row.
#pragma once

#include "framework/ui/select_button.h"

#include <functional>
#include <string>
#include <vector>

namespace nimbrel::ui {

class ContextMenu;

class DropdownButton : public BaseControlledSelectButton {
public:
    struct Option {
        // Disabled options are still listed in the menu.
        std::string label;
        bool enabled = true;
    };
    struct Props {
        std::string label;
        std::vector<Option> options;
        // Returns the index of the current option; -1, or an empty function, means that none is
        // chosen.
        std::function<int()> getter;
        // Receives the index of the picked option. Without it the row is permanently disabled.
        std::function<void(int)> setter;
        // When empty, the element's own disabled pseudo-class decides.
        std::function<bool()> disabled;
        std::function<bool()> modified;
    };

    DropdownButton(Rml::Element* parent, Props props);
    ~DropdownButton() override;

    void update() override;
    bool disabled() override;
    bool modified() override;
    bool handle_nav(NavCommand command) override;
    std::string value_text() override;

    void toggle_menu();
    void set_options(std::vector<Option> options);
    // Null while no menu is open. The pointer is borrowed, so it should not be kept across
    // updates.
    ContextMenu* menu() const { return menu_; }

private:
    void close_menu();

    std::string label_;
    std::vector<Option> options_;
    std::function<int()> getter_;
    std::function<void(int)> setter_;
    std::function<bool()> disabled_fn_;
    std::function<bool()> modified_fn_;
    ContextMenu* menu_ = nullptr;
};

} // namespace nimbrel::ui
