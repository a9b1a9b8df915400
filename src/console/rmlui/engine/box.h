// Box model of a laid-out element.
#pragma once

#include "console/rmlui/engine/types.h"

namespace Rml {

class Box {
public:
    Box() = default;
    explicit Box(Vector2f content) : content_(content) {}
    Vector2f GetPosition(BoxArea area = BoxArea::Content) const;
    Vector2f GetSize(BoxArea area = BoxArea::Content) const;
    void SetContent(Vector2f content) { content_ = content; }
    void SetEdge(BoxArea area, BoxEdge edge, float size) { edges_[int(area)][int(edge)] = size; }
    float GetEdge(BoxArea area, BoxEdge edge) const { return edges_[int(area)][int(edge)]; }
    // Sum of the edges from the given area outwards to the border box... through the named area.
    float GetCumulativeEdge(BoxArea area, BoxEdge edge) const;
    // Size of the edges on both sides in one direction between the content and the given area.
    float GetSizeAcross(BoxDirection direction, BoxArea begin, BoxArea end = BoxArea::Content) const;
    bool operator==(const Box& o) const;

private:
    Vector2f content_;
    float edges_[3][4] = {}; // margin, border, padding
};

// Geometry of one painting area of an element, as decorators and filters see it.
class RenderBox {
public:
    RenderBox(Vector2f fill_size, Vector2f fill_offset, Vector4f border_widths, Vector4f border_radius)
        : fill_size_(fill_size), fill_offset_(fill_offset), border_widths_(border_widths),
          border_radius_(border_radius) {}
    Vector2f GetFillSize() const { return fill_size_; }
    Vector2f GetFillOffset() const { return fill_offset_; }
    Vector2f GetBorderOffset() const { return {0, 0}; }
    Vector4f GetBorderWidths() const { return border_widths_; }
    Vector4f GetBorderRadius() const { return border_radius_; }

private:
    Vector2f fill_size_, fill_offset_;
    Vector4f border_widths_, border_radius_;
};

} // namespace Rml
