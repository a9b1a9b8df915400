// A binding page's right pane: the rows of one group of console inputs, each showing its bound
// physical inputs; pressing a row captures the next physical input and binds it.
#pragma once

#include "console/input/binding.h"
#include "console/pad/pad_types.h"
#include "framework/ui/button.h"
#include "framework/ui/pane.h"
#include "framework/ui/select_button.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hmts::ui {

struct BindingControl {
    vantor::input::ActionId action = 0;
    std::int32_t direction = 0;
    std::string label;
};

// One row: a select button whose value lists the bound inputs.
class BindingRow : public nimbrel::ui::Component {
public:
    BindingRow(Rml::Element* parent, const BindingControl& control, vantor::pad::ProfileTarget target,
               std::function<bool()> is_capturing, std::function<void()> on_press);
    ~BindingRow() override;

    void update() override;
    bool focus() override;

    nimbrel::ui::ControlledSelectButton* button = nullptr;
    std::function<bool()> is_capturing;
};

// The row's value: waiting, the labels of the bindings of its direction joined by ", ", or
// not bound.
std::string binding_label(bool capturing, const vantor::pad::ProfileTarget& target, vantor::input::ActionId action,
                          std::int32_t direction);

// The rows of a group 0 to 4 (buttons, d-pad, triggers, control stick, C stick), labels translated.
std::vector<BindingControl> binding_group(int group);

class BindingsPane : public nimbrel::ui::Pane {
public:
    struct Capture {
        std::optional<vantor::binding::PhysicalInput> result;
    };

    BindingsPane(Rml::Element* parent, vantor::pad::ProfileTarget target, bool* allow_conflicts);
    ~BindingsPane() override;

    void update() override;
    void show_group(int group);
    void cancel_capture();
    // Removes the profile's own bindings and saves.
    void restore_defaults();

    const std::vector<BindingRow*>& rows() const { return rows_; }
    std::int32_t capture_index() const { return capture_index_; }
    bool save_failed() const { return save_failed_; }
    Rml::Element* help() const { return help_; }
    nimbrel::ui::Button* retry() const { return retry_; }
    void start_capture(std::int32_t row);

private:
    void rebuild();
    // 0 accept, 1 ignore, 2 cancel.
    int classify(const vantor::binding::PhysicalInput& input) const;

    vantor::pad::ProfileTarget target_;
    bool* allow_conflicts_;
    std::shared_ptr<Capture> capture_;
    std::vector<BindingControl> controls_;
    std::vector<BindingRow*> rows_;
    Rml::Element* help_ = nullptr;
    nimbrel::ui::Button* retry_ = nullptr;
    std::int32_t capture_index_ = -1;
    std::int32_t refocus_index_ = -1;
    bool rebuild_pending_ = false;
    bool save_failed_ = false;
};

} // namespace hmts::ui
