// A grid of copies of one background picture covering the interface with a margin of one tile on
// each side; style sheets slide the grid to make it scroll. Rebuilt when the interface size changes.
#pragma once

#include "framework/ui/component.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hmts::ui {

class ScrollingBackground : public nimbrel::ui::Component {
public:
    static constexpr const char* kTexture = "res/backgrounds/scrolling_texture.png";

    ScrollingBackground(Rml::Element* element, std::string texture_path);
    // A new "scrolling-pattern" child of `parent` with the default picture.
    static std::unique_ptr<ScrollingBackground> create(Rml::Element* parent);
    // The default picture on `element` itself.
    static std::unique_ptr<ScrollingBackground> create_on(Rml::Element* element);

    void set_texture(std::string path);
    void update() override;
    void rebuild(Rml::Context* context);

    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }

private:
    std::string texture_path_;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
};

// The background factory of the port's windows: a scrolling pattern in the window's background.
std::unique_ptr<nimbrel::ui::Component> make_scrolling_background(Rml::Element* background);

} // namespace hmts::ui
