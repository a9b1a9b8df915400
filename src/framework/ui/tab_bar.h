// A row of tab buttons: each tab builds its page when selected; left, right, next and previous
// move between tabs, an optional close button ends the row, and a vertical wheel scrolls it.
#pragma once

#include "framework/ui/button.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui {

class TabBar : public FluentComponent<TabBar> {
public:
    struct Props {
        std::function<void()> on_close;
        int32_t selected = -1;
        bool select_on_nav = true;
    };
    struct Tab {
        std::string label;
        std::unique_ptr<Button> button;
        std::function<void()> on_select;
    };

    TabBar(Rml::Element* parent, Props props);
    ~TabBar() override;

    Button& add_tab(std::string label, std::function<void()> on_select);
    bool select(int index);
    bool focus_tab(int index);
    bool select_label(const std::string& label);
    std::string current_label() const;
    void clear_tabs();
    void refresh();
    bool handle_nav(Rml::Event& event, NavCommand command);
    bool focus() override;

    int selected_index() const { return selected_; }
    int focused_index() const { return focused_; }
    const std::vector<Tab>& tabs() const { return tabs_; }
    Button* close_button() const { return close_; }

private:
    bool valid(int index) const { return index >= 0 && index < int(tabs_.size()); }
    int tab_containing(Rml::Element* target) const;
    void handle_wheel(Rml::Event& event);

    std::function<void()> on_close_;
    int selected_;
    bool select_on_nav_;
    std::vector<Tab> tabs_;
    Rml::Element* end_spacer_ = nullptr;
    Button* close_ = nullptr;
    bool scrolling_ = false;
    int focused_ = -1;
};

// The key-modifier bits of a mouse or key event's boolean parameters.
int key_modifiers_of(const Rml::Event& event);

} // namespace nimbrel::ui
