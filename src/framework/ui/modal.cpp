/*
 * Builds the dialog's elements once, then maps button presses and navigation commands onto them.
 * The constructor appends header, body, content and action row in display order and adds the
 * buttons last, because add_action looks the row up. A press runs its callback at once or, when a
 * content pane exists, leaves it in pending_ for the next update. Commands move the focus along
 * the actions and between them and the pane, while back and menu both end in close.
 */
#include "framework/ui/modal.h"

#include <utility>

namespace nimbrel::ui {

Modal::Modal(Props props) : WindowSmall(WindowSmall::Props{"modal", props.styles, props.background}) {
    props_ = std::move(props);
    Rml::Element* frame = window_element();
    if (frame && !props_.style.empty()) frame->SetClass(props_.style, true);
    Rml::Element* dialog_element = dialog();
    if (dialog_element) {
        Rml::Element* head = append_element(dialog_element, "modal-header");
        append_element_with_text(head, "modal-title", props_.title);
        if (!props_.icon.empty()) append_element(head, "icon")->SetClass(props_.icon, true);
        Rml::Element* body_element = append_element(dialog_element, "modal-body");
        // A set body_text wins over body_rml, even when it is an empty string.
        if (props_.body_text)
            append_text(body_element, *props_.body_text);
        else
            body_element->SetInnerRML(props_.body_rml);
        content_element_ = append_element(dialog_element, "modal-content");
        Rml::Element* row = append_element(dialog_element, "modal-actions");
        if (props_.vertical) row->SetClass("vertical", true);
    }
    // The actions are moved out, so the entries left in props_.actions must not be read
    // afterwards.
    for (ModalAction& action : props_.actions) add_action(std::move(action));
    play_sound(sound::kOpen);
}

Modal::~Modal() {
    actions_.clear();
    content_pane_.reset();
}

void Modal::add_action(ModalAction action) {
    Rml::Element* row = dialog() ? dialog()->QuerySelector("modal-actions") : nullptr;
    if (!row) return;
    auto button = std::make_unique<ControlledButton>(
        row, ControlledButton::Props{action.icon.empty() ? action.label : std::string(), nullptr, action.disabled},
        "button");
    button->element()->SetClass("modal-btn", true);
    if (!action.icon.empty()) {
        append_element(button->element(), "icon")->SetClass(action.icon, true);
        append_text(button->element(), action.label);
    }
    // With a content pane the callback waits for update, which runs it after the pane and the
    // buttons have been updated. A second press before then replaces the first.
    button->on_pressed([this, callback = std::move(action.callback)] {
        if (!callback) return;
        if (content_pane_)
            pending_ = callback;
        else
            callback(*this);
    });
    actions_.push_back(std::move(button));
}

// Creates the pane on first use and returns the same one afterwards; null when there was no dialog
// element to hold it.
Pane* Modal::content() {
    if (!content_pane_ && content_element_) {
        content_element_->SetClass("active", true);
        content_pane_ = std::make_unique<Pane>(content_element_, Pane::Type::Plain);
    }
    return content_pane_.get();
}

void Modal::update() {
    if (content_pane_) content_pane_->update();
    for (auto& action : actions_) action->update();
    if (pending_) {
        // pending_ is emptied before the call, so a press queued during the callback is not wiped.
        // The modal must outlive the callback, since the base update follows.
        auto callback = std::move(pending_);
        pending_ = nullptr;
        callback(*this);
    }
    WindowSmall::update();
}

// on_back replaces the default closing entirely: the modal stays open unless that callback hides
// it.
void Modal::close() {
    if (props_.on_back) {
        props_.on_back(*this);
        return;
    }
    hide(true);
    refocus_top();
}

bool Modal::focus_default() {
    if (content_pane_ && content_pane_->focus()) return true;
    for (auto& action : actions_)
        if (action->focus()) return true;
    return false;
}

bool Modal::handle_nav(Rml::Event& event, NavCommand command) {
    Rml::Element* target = event.GetTargetElement();
    if (command == NavBack || command == NavMenu) {
        play_sound(sound::kBack);
        close();
        return true;
    }
    // Tries the actions from start in the given direction, skipping those that refuse the focus,
    // and gives up past either end without wrapping.
    auto focus_from = [&](int start, int step) {
        for (int i = start; i >= 0 && i < int(actions_.size()); i += step)
            if (actions_[size_t(i)]->focus()) {
                play_sound(sound::kFocusMove);
                return true;
            }
        return false;
    };
    int current = -1;
    for (size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i]->contains(target)) {
            current = int(i);
            break;
        }
    if (command == NavDown && content_pane_ && content_pane_->contains(target) && focus_from(0, 1)) return true;
    if (command == NavUp && content_pane_ && current >= 0 && content_pane_->focus_last()) {
        play_sound(sound::kFocusMove);
        return true;
    }
    const NavCommand previous = props_.vertical ? NavUp : NavLeft;
    const NavCommand next = props_.vertical ? NavDown : NavRight;
    if (command != previous && command != next) return false;
    if (current < 0) return false;
    const int step = command == next ? 1 : -1;
    // With three actions and the second focused, next starts at 2 and previous at 0. From the last
    // one, next starts at 3, finds nothing and leaves the command unhandled.
    return focus_from(current + step, step);
}

Rml::Element* Modal::body() const { return dialog() ? dialog()->QuerySelector("modal-body") : nullptr; }
Rml::Element* Modal::header() const { return dialog() ? dialog()->QuerySelector("modal-header") : nullptr; }

void Modal::set_body_text(const std::string& text) { set_element_text(body(), text); }

void Modal::set_body_rml(const std::string& markup) {
    if (Rml::Element* element = body()) element->SetInnerRML(markup);
}

void Modal::set_icon(const std::string& icon_class) {
    Rml::Element* head = header();
    if (!head) return;
    Rml::Element* icon = head->QuerySelector("icon");
    if (icon_class.empty()) {
        if (icon) head->RemoveChild(icon);
        return;
    }
    if (!icon) icon = append_element(head, "icon");
    // SetClassNames replaces the whole class list, so the former icon's class does not linger.
    icon->SetClassNames(icon_class);
}

} // namespace nimbrel::ui
