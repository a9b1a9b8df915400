// The pop-up menu bar: a persistent document holding a tab bar of menu entries that the menu
// command opens and closes; it reopens on the entry that had the focus.
#pragma once

#include "framework/ui/document.h"
#include "framework/ui/tab_bar.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui {

class MenuBar : public Document {
public:
    struct Props {
        std::vector<std::string> styles;
    };

    explicit MenuBar(Props props);
    ~MenuBar() override;

    void show() override;
    void hide(bool close) override;
    void update() override;
    bool focus_default() override;
    bool visible() override;
    bool persistent() override { return true; }
    bool handle_nav(Rml::Event& event, NavCommand command) override;
    virtual void build_tabs() = 0;

    Rml::Element* popup() const { return popup_; }
    TabBar* tab_bar() const { return tab_bar_.get(); }
    const std::string& remembered() const { return remembered_; }
    void set_remembered(std::string label) { remembered_ = std::move(label); }

    // Pads the tab bar clear of the side insets and keeps the close button 8 dp inside them.
    void apply_insets(const Insets& safe);

private:
    void layout();

    Rml::Element* popup_ = nullptr;
    std::unique_ptr<TabBar> tab_bar_;
    std::array<float, 4> insets_{};
    float work_top_ = 0;
    std::string remembered_;
};

// Rebuilds the entries of the menu bar on the stack, keeping the focused entry.
void rebuild_menu_bar();

} // namespace nimbrel::ui
