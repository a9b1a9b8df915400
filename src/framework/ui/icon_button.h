// Icon glyphs of the interface's icon font, and a button that shows only a glyph with an
// accessible label that doubles as its tooltip.
#pragma once

#include "framework/ui/button.h"

#include <functional>
#include <string>
#include <string_view>

namespace nimbrel::ui {

// The UTF-8 glyph of a Material Symbols icon name (exact match); empty when unknown.
const char* icon_glyph(std::string_view name);

class IconButton : public ControlledButton {
public:
    struct Props {
        std::string icon;
        std::string label;
        std::function<bool()> selected;
        std::function<bool()> disabled;
    };

    IconButton(Rml::Element* parent, Props props);
    ~IconButton() override;

    void set_icon(std::string_view name);
    void set_label(const std::string& label);
    void set_tooltip(const std::string& text) override;

    Rml::Element* icon_element() const { return icon_element_; }
    const std::string& icon_name() const { return icon_name_; }
    const std::string& accessible_label() const { return accessible_label_; }

private:
    Rml::Element* icon_element_ = nullptr;
    std::string icon_name_;
    std::string accessible_label_;
    std::string tooltip_text_;
};

} // namespace nimbrel::ui
