/*
 * Runs a row of tab buttons in which one tab may be selected and one is remembered as focused.
 * Navigation commands reach handle_nav, which steps from a starting tab until select or focus_tab
 * accepts one; select then runs the tab's callback, the hook that fills the page. selected_ and
 * focused_ are separate indexes into tabs_, with -1 meaning none, and successfully selecting a tab
 * sets both. A vertical wheel over an overflowing row is sent again as a horizontal one.
 */
#include "framework/ui/tab_bar.h"

#include <cmath>
#include <utility>

namespace nimbrel::ui {

int key_modifiers_of(const Rml::Event& event) {
    // Each bit is independent, so ctrl with shift gives 1 | 2 = 3.
    static constexpr std::pair<const char*, int> kBits[] = {
        {"ctrl_key", 1},       {"shift_key", 2},     {"alt_key", 4},          {"meta_key", 8},
        {"caps_lock_key", 16}, {"num_lock_key", 32}, {"scroll_lock_key", 64},
    };
    int state = 0;
    for (const auto& [name, bit] : kBits)
        if (event.GetParameter<bool>(name, false)) state |= bit;
    return state;
}

TabBar::TabBar(Rml::Element* parent, Props props)
    : FluentComponent<TabBar>(append_element(parent, "tab-bar")), on_close_(std::move(props.on_close)),
      selected_(props.selected), select_on_nav_(props.select_on_nav) {
    if (on_close_ && element_) {
        element_->SetAttribute("closable", "");
        close_ = add_child<Button>(element_, "", "close");
        close_->on_nav_command([this](Rml::Event&, NavCommand command) {
            if (command != NavActivate) return false;
            on_close_();
            return true;
        });
        end_spacer_ = append_element(element_, "tab-end-spacer");
    }
    Component::listen(nullptr, "navcommand", [this](Rml::Event& event) {
        const NavCommand command = nav_command_of(event);
        if (command != NavNone && handle_nav(event, command)) event.StopPropagation();
    });
    Component::listen_id(nullptr, Rml::EventId::Mousescroll, [this](Rml::Event& event) { handle_wheel(event); });
}

TabBar::~TabBar() {
    tabs_.clear();
    on_close_ = nullptr;
}

Button& TabBar::add_tab(std::string label, std::function<void()> on_select) {
    const int index = int(tabs_.size());
    // The callback runs before the button exists and before the tab is stored, so it must not look
    // for the new tab in tabs_.
    if (index == selected_ && on_select) on_select();
    auto button = std::make_unique<Button>(element_, label, "tab");
    button->on_nav_command([this, index](Rml::Event&, NavCommand command) {
        if (command != NavActivate) return false;
        if (select_on_nav_) play_sound(sound::kTabChange);
        select(index);
        return true;
    });
    if (index == selected_) button->set_selected(true);
    // Taken out and appended again so that the spacer stays behind the new tab.
    if (end_spacer_ && element_) {
        Rml::ElementPtr spacer = element_->RemoveChild(end_spacer_);
        if (spacer) end_spacer_ = element_->AppendChild(std::move(spacer));
    }
    Button& result = *button;
    tabs_.push_back(Tab{std::move(label), std::move(button), std::move(on_select)});
    return result;
}

bool TabBar::select(int index) {
    // Clears the selection only: focused_ keeps its value and no callback runs.
    if (index == -1) {
        for (auto& tab : tabs_) tab.button->set_selected(false);
        selected_ = -1;
        return true;
    }
    if (!valid(index) || index == selected_) return false;
    // Focus decides whether the tab can be taken: if it is refused, selection and callback are
    // left untouched.
    if (!tabs_[size_t(index)].button->focus()) return false;
    focused_ = index;
    for (size_t i = 0; i < tabs_.size(); ++i) tabs_[i].button->set_selected(int(i) == index);
    selected_ = index;
    if (tabs_[size_t(index)].on_select) tabs_[size_t(index)].on_select();
    return true;
}

bool TabBar::focus_tab(int index) {
    if (!valid(index) || index == selected_) return false;
    if (!tabs_[size_t(index)].button->focus()) return false;
    focused_ = index;
    return true;
}

bool TabBar::select_label(const std::string& label) {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].label == label) return focus_tab(int(i));
    return false;
}

std::string TabBar::current_label() const { return valid(focused_) ? tabs_[size_t(focused_)].label : std::string(); }

void TabBar::clear_tabs() {
    selected_ = -1;
    focused_ = -1;
    while (!tabs_.empty()) {
        // Read before pop_back destroys the button, since the element is removed from the row
        // afterwards.
        Rml::Element* button_element = tabs_.back().button->element();
        tabs_.pop_back();
        if (element_ && button_element) element_->RemoveChild(button_element);
    }
}

void TabBar::refresh() {
    if (valid(selected_) && tabs_[size_t(selected_)].on_select) tabs_[size_t(selected_)].on_select();
}

int TabBar::tab_containing(Rml::Element* target) const {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].button->contains(target)) return int(i);
    return -1;
}

bool TabBar::handle_nav(Rml::Event& event, NavCommand command) {
    int step = 0;
    if (command == NavLeft || command == NavPrevious)
        step = -1;
    else if (command == NavRight || command == NavNext)
        step = 1;
    else
        return false;
    int start = tab_containing(event.GetTargetElement());
    // Next and previous may come from outside the row and continue from the last focused tab; left
    // and right fall through to the selected one.
    if (start < 0 && (command == NavNext || command == NavPrevious) && valid(focused_)) start = focused_;
    // With nothing selected, a forward step starts at -1, so the first candidate is 0; a backward
    // step has nowhere to go.
    if (start < 0) {
        if (selected_ != -1)
            start = selected_;
        else if (step > 0)
            start = -1;
        else
            return false;
    }
    // Tabs that refuse are passed over and the ends don't wrap: from 0 going right, if 1 refuses,
    // 2 is tried.
    for (int i = start + step; valid(i); i += step) {
        if (select_on_nav_ ? select(i) : focus_tab(i)) {
            play_sound(sound::kTabChange);
            return true;
        }
    }
    return false;
}

bool TabBar::focus() {
    if (valid(selected_) && tabs_[size_t(selected_)].button->focus()) {
        focused_ = selected_;
        return true;
    }
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].button->focus()) {
            focused_ = int(i);
            return true;
        }
    return false;
}

void TabBar::handle_wheel(Rml::Event& event) {
    // ProcessMouseWheel below raises another scroll event that can come back here; the flag stops
    // that recursion.
    if (scrolling_ || !element_) return;
    if (!(element_->GetScrollWidth() > element_->GetClientWidth() + 0.5f)) return;
    const float dx = event.GetParameter<float>("wheel_delta_x", 0.0f);
    const float dy = event.GetParameter<float>("wheel_delta_y", 0.0f);
    // Mostly horizontal input is left alone: dy 1 with dx 2 returns here.
    if (dy == 0.0f || !(std::fabs(dy) > std::fabs(dx))) return;
    Rml::Context* context = element_->GetContext();
    if (!context) return;
    scrolling_ = true;
    context->ProcessMouseWheel(Rml::Vector2f(dy, 0.0f), key_modifiers_of(event));
    scrolling_ = false;
    event.StopPropagation();
}

} // namespace nimbrel::ui
