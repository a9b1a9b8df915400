// The port's number row: the framework's number row with adjust arrows around its value; an arrow
// is unavailable at its limit, and a gamepad's activate never opens the text editor.
#pragma once

#include "framework/ui/number_button.h"
#include "port/ui/controls.h"

#include <cstdint>
#include <functional>

namespace hmts::ui {

class NumberButton : public nimbrel::ui::NumberButton {
public:
    NumberButton(Rml::Element* parent, nimbrel::ui::NumberButton::Props props);
    ~NumberButton() override;

    void update() override;
    bool handle_nav(nimbrel::ui::NavCommand command) override;

    std::function<int()> value_getter;
    std::int32_t min;
    std::int32_t max;
    bool adjustable;
    AdjustArrows arrows;
};

} // namespace hmts::ui
