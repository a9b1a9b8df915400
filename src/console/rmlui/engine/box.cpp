/*
 * Computes positions and sizes from a content size and the edge table. The table's first index is
 * the area (0 margin, 1 border, 2 padding) and its second the side (0 top, 1 right, 2 bottom, 3
 * left).
 */
#include "console/rmlui/engine/box.h"

namespace Rml {

Vector2f Box::GetPosition(BoxArea area) const {
    // Offset of the area's top-left corner from the border box's top-left corner.
    switch (area) {
    case BoxArea::Margin: return {-edges_[0][3], -edges_[0][0]};
    case BoxArea::Border: return {0, 0};
    case BoxArea::Padding: return {edges_[1][3], edges_[1][0]};
    default: return {edges_[1][3] + edges_[2][3], edges_[1][0] + edges_[2][0]};
    }
}

Vector2f Box::GetSize(BoxArea area) const {
    Vector2f size = content_;
    // Picks the outermost area to include. A content width of 100 with padding 5 and border 1 on
    // each side gives 112 for the border area.
    const int outer = area == BoxArea::Margin ? 0 : area == BoxArea::Border ? 1 : area == BoxArea::Padding ? 2 : 3;
    for (int a = 2; a >= outer; --a) {
        size.x += edges_[a][1] + edges_[a][3];
        size.y += edges_[a][0] + edges_[a][2];
    }
    return size;
}

float Box::GetCumulativeEdge(BoxArea area, BoxEdge edge) const {
    float sum = 0;
    // Sums from the named area inwards: Border adds border and padding but no margin, and Content
    // gives 0.
    const int outer = area == BoxArea::Margin ? 0 : area == BoxArea::Border ? 1 : area == BoxArea::Padding ? 2 : 3;
    for (int a = outer; a < 3; ++a) sum += edges_[a][int(edge)];
    return sum;
}

float Box::GetSizeAcross(BoxDirection direction, BoxArea begin, BoxArea end) const {
    float sum = 0;
    // Includes begin and stops before end.
    for (int a = int(begin); a < int(end) && a < 3; ++a)
        sum += direction == BoxDirection::Vertical ? edges_[a][0] + edges_[a][2] : edges_[a][1] + edges_[a][3];
    return sum;
}

bool Box::operator==(const Box& o) const {
    if (!(content_ == o.content_)) return false;
    for (int a = 0; a < 3; ++a)
        for (int e = 0; e < 4; ++e)
            if (edges_[a][e] != o.edges_[a][e]) return false;
    return true;
}

} // namespace Rml
