// The typing overlay: a pill at the top of the screen, shown while the game's text editor is
// open, that tells whether the physical keyboard types into it (Tab switches).
#pragma once

#include "framework/ui/document.h"

#include <cstdint>
#include <string>

namespace hmts::ui {

std::string overlay_markup();

class Overlay : public nimbrel::ui::Document {
public:
    Overlay();
    void show() override;
    void update() override;

private:
    Rml::Element* status_element_ = nullptr;
    Rml::Element* state_element_ = nullptr;
    float last_top_ = -1.0f;
    float last_left_ = -1.0f;
    bool open_ = false;
    std::int32_t typing_state_ = 0;
};

} // namespace hmts::ui
