// The port's row additions: adjust arrows that frame a row's value, show whether it can still
// move either way and turn a click on an arrow into left or right; and the on/off row with those
// arrows and translated value texts.
#pragma once

#include "framework/ui/bool_button.h"
#include "framework/ui/component.h"

namespace hmts::ui {

class AdjustArrows {
public:
    // Wraps `target` (inside the owner's element) in "adjust-value" between two arrows and
    // records which arrow a mouse release on the owner hit.
    AdjustArrows(nimbrel::ui::Component& owner, Rml::Element* target);

    // Every frame after the owner's own update: availability, the target's "modified" mark and
    // visibility of both arrows; forgets the recorded arrow.
    void update(bool left_available, bool right_available, bool shown);
    // Activate right after a click on an arrow becomes left or right, or 0 (swallowed) for an
    // unavailable arrow; anything else passes unchanged.
    nimbrel::ui::NavCommand map_command(nimbrel::ui::NavCommand command);

    Rml::Element* target = nullptr;
    Rml::Element* left_arrow = nullptr;
    Rml::Element* right_arrow = nullptr;
    Rml::Element* pressed = nullptr;

private:
    void on_mouse_up(Rml::Event& event);
};

// The props with a value text that falls back to the translated "on" or "off".
nimbrel::ui::BoolButton::Props localized(nimbrel::ui::BoolButton::Props props);

class BoolButton : public nimbrel::ui::BoolButton {
public:
    BoolButton(Rml::Element* parent, nimbrel::ui::BoolButton::Props props);
    ~BoolButton() override;

    void update() override;

    AdjustArrows arrows;
};

} // namespace hmts::ui
