// The on/off row: shows a boolean and flips it on activate, left or right.
#pragma once

#include "framework/ui/select_button.h"

#include <functional>
#include <string>

namespace nimbrel::ui {

class BoolButton : public BaseControlledSelectButton {
public:
    // The callbacks may be left empty: a missing getter reads as false, a missing setter drops the
    // flip, and a missing `modified` falls back to the flag in the base props.
    struct Props {
        std::string label;
        std::string icon;
        std::function<bool()> getter;
        std::function<void(bool)> setter;
        std::function<bool()> disabled;
        std::function<bool()> modified;
        // Replaces the On or Off text whenever it returns a non-empty string.
        std::function<std::string()> text;
    };

    BoolButton(Rml::Element* parent, Props props);
    ~BoolButton() override;

    bool disabled() override;
    bool modified() override;
    bool handle_nav(NavCommand command) override;
    std::string value_text() override;

private:
    // Called on demand, so whatever the callbacks capture must outlive the row.
    std::function<bool()> getter_;
    std::function<void(bool)> setter_;
    std::function<bool()> disabled_fn_;
    std::function<bool()> modified_fn_;
    std::function<std::string()> text_fn_;
};

} // namespace nimbrel::ui
