/*
 * Shows the bindings of one keyboard or controller profile and replaces them by listening for the
 * next physical input. `build_bindings` creates the pane and the group buttons, `show_group` picks
 * the controls, and `rebuild` makes a row for each. Pressing a row starts a capture whose callback
 * merely stores the input; the next `update` judges it, edits and saves the profile, and rebuilds
 * the rows. `capture_index_` ties these steps together: it is the waiting row, or -1 when there is
 * none.
 */
#include "port/windows/bindings_pane.h"

#include "console/input/capture.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "framework/ui/group_button.h"
#include "port/input/game_buttons.h"
#include "port/ui/catalog.h"
#include "port/ui/controls.h"
#include "port/windows/controls_window.h"
#include "port/windows/input_labels.h"

#include <SDL3/SDL.h>

#include <variant>

namespace hmts::ui {

namespace {

using vantor::binding::PhysicalInput;
using vantor::pad::ProfileTarget;

// Both inputs end a capture without a change, so neither can be bound through this pane.
constexpr std::int32_t kEscapeScancode = 41;
constexpr std::int32_t kBackButton = 4;

// Accept edits the binding, Ignore listens again for the same row, and Cancel leaves the binding
// as it was.
enum Verdict { Accept = 0, Ignore = 1, Cancel = 2 };

BindingControl button_row(std::uint16_t bit) {
    return {vantor::pad::pad_action_for_button(bit), 0, label_from_english_name(vantor::pad::pad_button_label(bit))};
}

// One axis action serves two rows, told apart by direction: left is the x action with -1, right
// the same action with +1. Up is the positive side of y.
std::vector<BindingControl> stick_rows(vantor::pad::PadAxis x, vantor::pad::PadAxis y) {
    const auto& ids = vantor::pad::pad_action_ids();
    return {{ids[x], -1, translate("controller.input.left")},
            {ids[x], +1, translate("controller.input.right")},
            {ids[y], +1, translate("controller.input.up")},
            {ids[y], -1, translate("controller.input.down")}};
}

} // namespace

// The numbers follow the order of `kGroups` in `build_bindings`, so the two must change together.
// An unknown group gives an empty list, which leaves the pane with just its help text and save
// button.
std::vector<BindingControl> binding_group(int group) {
    const auto& ids = vantor::pad::pad_action_ids();
    switch (group) {
    case 0:
        return {button_row(0x0100), button_row(0x0200), button_row(0x0400),
                button_row(0x0800), button_row(0x1000), button_row(0x0010)};
    case 1: return {button_row(0x0008), button_row(0x0004), button_row(0x0001), button_row(0x0002)};
    case 2:
        return {{vantor::pad::pad_action_for_button(0x0040), 0, translate("controller.input.left_click")},
                {vantor::pad::pad_action_for_button(0x0020), 0, translate("controller.input.right_click")},
                {ids[vantor::pad::AxisTriggerL], 0, translate("controller.input.left_trigger")},
                {ids[vantor::pad::AxisTriggerR], 0, translate("controller.input.right_trigger")}};
    case 3: return stick_rows(vantor::pad::AxisLeftX, vantor::pad::AxisLeftY);
    case 4: return stick_rows(vantor::pad::AxisRightX, vantor::pad::AxisRightY);
    default: return {};
    }
}

std::string binding_label(bool capturing, const ProfileTarget& target, vantor::input::ActionId action,
                          std::int32_t direction) {
    if (capturing) return translate("controller.binding.waiting");
    SDL_Gamepad* gamepad = target.kind == vantor::pad::TargetController ? gamepad_for_source(target.value) : nullptr;
    std::string text;
    for (const vantor::binding::Binding& b : input::bindings_for_direction(target, action, direction)) {
        // Keeps the bindings of the row's own side. With scales -1 and 1, the -1 row lists the
        // first and the +1 row the second; a row with direction 0 lists both.
        if ((direction < 0 && !(b.scale < 0.0f)) || (direction > 0 && b.scale < 0.0f)) continue;
        if (!text.empty()) text += ", ";
        text += input_label(b.input, gamepad);
    }
    return text.empty() ? translate("controller.binding.not_bound") : text;
}

BindingRow::BindingRow(Rml::Element* parent, const BindingControl& control, ProfileTarget target,
                       std::function<bool()> capturing, std::function<void()> on_press)
    : nimbrel::ui::Component(nimbrel::ui::append_element(parent, "binding-row")), is_capturing(std::move(capturing)) {
    nimbrel::ui::ControlledSelectButton::Props props;
    props.label = control.label;
    // A function rather than a fixed text, so each call reflects the capture state and the
    // bindings of that moment.
    props.value = [this, target, action = control.action, direction = control.direction] {
        return binding_label(is_capturing && is_capturing(), target, action, direction);
    };
    props.submit_on_activate = true;
    button = add_child<nimbrel::ui::ControlledSelectButton>(element_, std::move(props));
    button->on_pressed(std::move(on_press));
}

BindingRow::~BindingRow() = default;

void BindingRow::update() {
    if (element_) element_->SetClass("capturing", is_capturing && is_capturing());
    nimbrel::ui::Component::update();
}

bool BindingRow::focus() { return button && button->focus(); }

// `allow_conflicts` points at the owner's flag and is read when an edit is made, so it must
// outlive the pane. Null counts as not allowed.
BindingsPane::BindingsPane(Rml::Element* parent, ProfileTarget target, bool* allow_conflicts)
    : nimbrel::ui::Pane(parent, Type::Plain), target_(target), allow_conflicts_(allow_conflicts),
      capture_(std::make_shared<Capture>()) {
    if (element_) element_->SetClass("bindings-pane", true);
}

// Stops a running capture, which would otherwise go on listening after its pane is gone.
BindingsPane::~BindingsPane() { cancel_capture(); }

void BindingsPane::show_group(int group) {
    // The waiting row is an index into the old list; kept across the change, it would bind the
    // input to a different control.
    cancel_capture();
    controls_ = binding_group(group);
    rebuild();
}

// Also drops an input that has arrived but has not yet been handled by `update`. With no capture
// running, the global capture is left alone.
void BindingsPane::cancel_capture() {
    if (capture_index_ >= 0) vantor::input::capture::stop();
    capture_index_ = -1;
    capture_->result.reset();
}

// Resets the whole profile, not just the group on show. The rows are replaced at the next
// `update`.
void BindingsPane::restore_defaults() {
    cancel_capture();
    vantor::pad::pad_restore_default_bindings(target_);
    save_failed_ = !input::save_profiles();
    rebuild_pending_ = true;
}

void BindingsPane::rebuild() {
    // The row pointers refer to components that `clear` removes, so both lists are emptied
    // together. `help_` and `retry_` are replaced below for the same reason.
    clear();
    rows_.clear();
    for (size_t i = 0; i < controls_.size(); ++i) {
        // Callbacks hold the position, which matches both `controls_` and `rows_` until the next
        // rebuild.
        const std::int32_t index = std::int32_t(i);
        rows_.push_back(add<BindingRow>(
            controls_[i], target_, [this, index] { return capture_index_ == index; },
            [this, index] { start_capture(index); }));
    }
    help_ = add_text(translate("controller.binding.inline_help"));
    if (help_) help_->SetClass("binding-help", true);
    retry_ = add<nimbrel::ui::Button>(translate("controller.binding.save"));
    retry_->element()->SetClass("binding-save-retry", true);
    retry_->on_pressed([this] { save_failed_ = !input::save_profiles(); });
}

// Pressing a second row while one is waiting moves the capture to the new row.
void BindingsPane::start_capture(std::int32_t row) {
    if (capture_index_ >= 0) vantor::input::capture::stop();
    capture_->result.reset();
    capture_index_ = row;
    // The callback holds a weak reference, so a call after the pane is destroyed finds no record
    // and does nothing. Several inputs before one `update` overwrite each other, and the last one
    // counts.
    std::weak_ptr<Capture> weak = capture_;
    vantor::input::capture::start([weak](const PhysicalInput& input) {
        if (auto record = weak.lock()) record->result = input;
    });
}

int BindingsPane::classify(const PhysicalInput& input) const {
    using namespace vantor::binding;
    const bool keyboard_page = target_.kind == vantor::pad::TargetKeyboard;
    if (const auto* key = std::get_if<KeyInput>(&input.control)) {
        // Tested before the kind of page, so Escape also cancels while a controller is being set
        // up.
        if (key->scancode == kEscapeScancode) return Cancel;
        return keyboard_page ? Accept : Ignore;
    }
    if (std::holds_alternative<MouseButtonInput>(input.control)) return keyboard_page ? Accept : Ignore;
    // What remains is neither key nor mouse button. If the target is device 3, a button on device
    // 5 is ignored, while the same button on device 3 is accepted unless it is the back button.
    if (keyboard_page || input.device != target_.value) return Ignore;
    if (const auto* button = std::get_if<GamepadButtonInput>(&input.control))
        if (button->button == kBackButton) return Cancel;
    return Accept;
}

void BindingsPane::update() {
    if (capture_->result) {
        const PhysicalInput input = *capture_->result;
        capture_->result.reset();
        const std::int32_t i = capture_index_;
        // Cleared before the verdict is acted on: a cancelled row falls back to its normal label,
        // and `start_capture` sees no running capture when it listens again.
        capture_index_ = -1;
        const int verdict = classify(input);
        if (i >= 0 && i < std::int32_t(controls_.size()) && verdict != Cancel) {
            if (verdict == Ignore) {
                start_capture(i);
            } else {
                const BindingControl& control = controls_[size_t(i)];
                // A refused edit is not saved and leaves the save status alone, yet the rows are
                // still rebuilt.
                if (input::edit_binding(target_, control.action, control.direction, input,
                                        allow_conflicts_ && *allow_conflicts_))
                    save_failed_ = !input::save_profiles();
                rebuild_pending_ = true;
                refocus_index_ = i;
            }
        }
    }
    if (rebuild_pending_) {
        rebuild_pending_ = false;
        rebuild();
        // Rebuilding destroys the focused row, so focus goes to its replacement. After
        // `restore_defaults` the index is -1 and focus stays where it was.
        if (refocus_index_ >= 0 && refocus_index_ < std::int32_t(rows_.size()))
            rows_[size_t(refocus_index_)]->button->focus();
        refocus_index_ = -1;
    }
    if (element_) element_->SetClass("save-failed", save_failed_);
    // Set after a possible rebuild, since that creates a new help line with the ordinary text.
    if (help_)
        nimbrel::ui::set_element_text(
            help_, translate(save_failed_ ? "controller.save_failed_help" : "controller.binding.inline_help"));
    nimbrel::ui::Component::update();
}

void ControllerConfigWindow::build_bindings(Rml::Element* page, bool keyboard) {
    // Cleared first because the branch without a controller returns without creating a pane.
    bindings_pane_ = nullptr;
    nimbrel::ui::Pane& left = *add<nimbrel::ui::Pane>(page, nimbrel::ui::Pane::Type::Selectable);
    ProfileTarget target = ProfileTarget::keyboard(0);
    if (!keyboard) {
        // Device 0 means that no controller is chosen, so there is no profile to show.
        if (port_device_ == 0) {
            nimbrel::ui::Pane& notice = *add<nimbrel::ui::Pane>(page, nimbrel::ui::Pane::Type::Plain);
            left.add_section_heading(translate("controller.section.controller"));
            notice.add_text(translate("controller.device.none_selected"));
            return;
        }
        target = ProfileTarget::controller(port_device_);
    }
    BindingsPane* pane = add<BindingsPane>(page, target, &allow_conflicts_);
    bindings_pane_ = pane;
    static constexpr const char* kGroups[] = {"controller.page.buttons", "controller.section.dpad",
                                              "controller.page.triggers", "controller.section.control_stick",
                                              "controller.section.c_stick"};
    for (int group = 0; group < 5; ++group) {
        auto* button = left.add<nimbrel::ui::GroupButton>(nimbrel::ui::GroupButton::Props{translate(kGroups[group])});
        left.register_control(*button, *pane, [pane, group](nimbrel::ui::Pane&) { pane->show_group(group); });
    }
    left.add_section_heading(translate("controller.options.section"));
    nimbrel::ui::BoolButton::Props conflicts;
    conflicts.label = translate("controller.binding.allow_conflicts");
    conflicts.getter = [this] { return allow_conflicts_; };
    conflicts.setter = [this](bool on) { allow_conflicts_ = on; };
    left.add<BoolButton>(std::move(conflicts));
    left.add<nimbrel::ui::Button>(translate("controller.options.restore_defaults"))->on_pressed([pane] {
        pane->restore_defaults();
    });
    // Fills the pane at once, before a group button has been used.
    pane->show_group(0);
}

} // namespace hmts::ui
