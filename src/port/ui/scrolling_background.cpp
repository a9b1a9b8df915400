/*
 * Fills an element with enough rows of picture tiles to cover the context. Each update recomputes
 * the needed grid size, and the markup is replaced only when the row or column count differs from
 * the last one built, so most resizes by a few pixels cost nothing.
 */
#include "port/ui/scrolling_background.h"

#include "framework/ui/document_stack.h"

#include <algorithm>
#include <cmath>

namespace hmts::ui {

ScrollingBackground::ScrollingBackground(Rml::Element* element, std::string texture_path)
    : Component(element), texture_path_(std::move(texture_path)) {}

std::unique_ptr<ScrollingBackground> ScrollingBackground::create(Rml::Element* parent) {
    return std::make_unique<ScrollingBackground>(nimbrel::ui::append_element(parent, "scrolling-pattern"), kTexture);
}

std::unique_ptr<ScrollingBackground> ScrollingBackground::create_on(Rml::Element* element) {
    return std::make_unique<ScrollingBackground>(element, kTexture);
}

std::unique_ptr<nimbrel::ui::Component> make_scrolling_background(Rml::Element* background) {
    return ScrollingBackground::create(background);
}

void ScrollingBackground::set_texture(std::string path) {
    if (path == texture_path_) return;
    texture_path_ = std::move(path);
    // No computed count is ever 0, so this forces the next rebuild to write the new path.
    columns_ = 0;
}

void ScrollingBackground::update() { rebuild(element_ ? element_->GetContext() : nullptr); }

void ScrollingBackground::rebuild(Rml::Context* context) {
    if (!element_ || !context) return;
    const Rml::Vector2i size = context->GetDimensions();
    const float ratio = std::max(context->GetDensityIndependentPixelRatio(), 0.01f);
    // Tiles are counted as 512 dp wide, plus two for the margin: 1920 px at ratio 1 gives
    // ceil(3.75) + 2 = 6. The ratio's floor of 0.01 prevents a division by zero.
    const auto count = [ratio](int pixels) {
        return std::max(static_cast<std::int32_t>(std::ceil(float(pixels) / ratio / 512.0f)) + 2, 1);
    };
    const std::int32_t columns = count(size.x), rows = count(size.y);
    if (columns == columns_ && rows == rows_) return;
    const std::string tile =
        "<pattern-tile><img class=\"scrolling-texture\" src=\"" + texture_path_ + "\" /></pattern-tile>";
    std::string grid;
    grid.reserve(std::size_t(rows) * (std::size_t(columns) * tile.size() + 31));
    for (std::int32_t r = 0; r < rows; ++r) {
        grid += "<pattern-row>";
        for (std::int32_t c = 0; c < columns; ++c) grid += tile;
        grid += "</pattern-row>";
    }
    element_->SetInnerRML(grid);
    columns_ = columns;
    rows_ = rows;
}

} // namespace hmts::ui
