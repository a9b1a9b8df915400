/*
 * Computes boxes and parent-relative offsets for a document's elements, in the manner of CSS.
 * LayoutDocument refreshes styles, runs LayoutBlock down from the document, then lets
 * PlaceAbsolutes turn recorded absolute positions into offsets. LayoutBlock passes inline children
 * to InlineRun, flex containers to LayoutFlex and bars to LayoutScrollbar, and these call it back
 * for nested boxes. LayoutBlock sizes a box and places its contents, while the offset of the box
 * itself is left to the caller. One State travels through the recursion, and the same box may be
 * laid out several times before its size is final.
 */
#include "console/rmlui/engine/layout.h"

#include <cmath>
#include <set>

#include "console/rmlui/engine/element_internal.h"
#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/scrollbar.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml::layout {

namespace SU = StringUtilities;
using P = PropertyId;

// Visits a parent before its children, so that a child's update can inherit from finished values.
// An element is updated when it is marked dirty or has no computed values yet; the walk goes on
// below clean elements too, since a descendant may be dirty by itself.
void UpdateStyles(Element* e) {
    if (e->internal().style_dirty || e->internal().computed.empty()) e->UpdateStyle();
    for (auto& c : e->Children()) UpdateStyles(c.get());
}

namespace {

// Marks a length as "auto" and is compared with ==, so it must be passed on unchanged and tested
// before any arithmetic. It lies far outside real lengths because margins and offsets may be
// negative. An unknown percentage base is a separate convention: any negative number, usually -1.
constexpr float kAuto = -1e30f;

// An out-of-flow element waiting for its containing block. The block is null until an ancestor
// claims the element in LayoutBlock; for fixed elements it stays null, which PlaceAbsolutes reads
// as the viewport's origin.
struct AbsoluteItem {
    Element* element;
    Element* containing_block;
};

// Shared by a single run of LayoutDocument. Entries are only ever added to the bar sets, which is
// what makes the scrollbar restarts in LayoutBlock come to an end. The list of absolutes is used
// like a stack: code that lays something out again first cuts it back to a remembered size.
struct State {
    Vector2f viewport;
    std::set<Element*> bars[2]; // elements found to need a scrollbar on an axis (overflow: auto)
    Vector<AbsoluteItem> absolutes;
    UnorderedMap<Element*, Vector2f> absolute_positions; // inside the containing block's padding box
};

// Gives a length in pixels, or kAuto for a missing property, for a keyword (auto, none) and for a
// percentage of an unknown, negative base. So 50% of 200 gives 100, while 50% of -1 gives kAuto
// and a percentage height inside an auto-height parent acts as auto.
float Resolve(Element* e, P id, float base) {
    const Property* p = e->GetProperty(id);
    if (!p || p->unit == Unit::KEYWORD) return kAuto;
    if (p->unit == Unit::PERCENT) return base < 0 ? kAuto : p->Get<float>() * base / 100.f;
    return e->ResolveLength(p->GetNumericValue());
}
float Or0(float v) { return v == kAuto ? 0.f : v; }

// Display values not listed here, such as InlineFlex, send the element into an inline run instead
// of giving it a row of its own.
bool IsBlockLevel(Style::Display d) {
    return d == Style::Display::Block || d == Style::Display::FlowRoot || d == Style::Display::Flex;
}
bool IsWhitespaceText(Element* e);

// Text nodes are answered first, without reading computed values, and count as inline.
Style::Display DisplayOf(Element* e) {
    if (e->IsTextNode()) return Style::Display::Inline;
    return e->GetComputedValues().display();
}
bool IsOutOfFlow(Element* e) {
    if (e->IsTextNode()) return false;
    const auto pos = e->GetComputedValues().position();
    return pos == Style::Position::Absolute || pos == Style::Position::Fixed;
}

// Fills in margin, padding and border. Percentages on all four sides refer to the containing
// block's width, so 10% of a 300 wide block is 30 at the top as well. Margins may be negative,
// padding and border may not. Auto margins become 0 here; LayoutBlock looks at the property again
// to centre a block. The arrays must keep the order of BoxEdge.
void SetEdges(Element* e, Box& box, float cb_width) {
    const P margins[] = {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
    const P paddings[] = {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
    const P borders[] = {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
    for (int i = 0; i < 4; ++i) {
        box.SetEdge(BoxArea::Margin, BoxEdge(i), Or0(Resolve(e, margins[i], cb_width)));
        box.SetEdge(BoxArea::Padding, BoxEdge(i), std::max(0.f, Or0(Resolve(e, paddings[i], cb_width))));
        box.SetEdge(BoxArea::Border, BoxEdge(i), std::max(0.f, Or0(Resolve(e, borders[i], cb_width))));
    }
}

// Sums the left and right edges from the given area inwards, leaving out the content. With margins
// of 10, borders of 1 and paddings of 5 on each side, Margin gives 32 and Border gives 12.
float Horizontal(const Box& b, BoxArea outer) {
    float s = 0;
    for (int a = int(outer); a < 3; ++a)
        s += b.GetEdge(BoxArea(a), BoxEdge::Left) + b.GetEdge(BoxArea(a), BoxEdge::Right);
    return s;
}
float Vertical(const Box& b, BoxArea outer) {
    float s = 0;
    for (int a = int(outer); a < 3; ++a)
        s += b.GetEdge(BoxArea(a), BoxEdge::Top) + b.GetEdge(BoxArea(a), BoxEdge::Bottom);
    return s;
}

// Lays out an element and its contents. Forced sizes are content sizes, replace the width and
// height properties and skip the box-sizing correction, but minimum and maximum sizes still apply
// to them. A negative cb_height means the height is unknown. shrink_to_fit matters only when the
// width is auto and the element has no intrinsic size. The caller must set the element's offset
// afterwards, using the margins in the finished box.
void LayoutBlock(State& st, Element* e, float cb_width, float cb_height, bool shrink_to_fit, float forced_width = kAuto,
                 float forced_height = kAuto);
// `measure`: the container's width is being found (shrink-to-fit): items keep their own widths,
// and content_max_x is the width they need.
float LayoutFlex(State& st, Element* e, float width, float height, Vector2f origin, float& content_max_x, bool measure);
void LayoutScrollbar(State& st, Element* owner, int axis, Element* bar, bool on, float thickness,
                     float other_thickness);

// ---- inline formatting ----------------------------------------------------------------------

struct Fragment {
    Element* owner; // text element or atomic box
    // x counts from the start of the line, before alignment. Ascent and descent are distances from
    // the baseline; an atomic box puts its whole margin height into ascent, so its bottom margin
    // edge rests on the baseline.
    float x = 0, width = 0, ascent = 0, descent = 0;
    String text;
    bool atomic = false;
    int valign = 0; // 0 baseline, 1 middle, 2 top, 3 bottom (atomic boxes)
};

// Lays out a stretch of inline content. Add sorts elements into fragments and lines, and then one
// call of Finish aligns the lines and writes boxes and offsets. Fragment positions are relative to
// the run's own origin until Finish adds content_origin. The list starts with one empty line, so
// lines.back() is valid from the start.
struct InlineRun {
    State& st;
    Element* container;
    float width;
    Style::TextAlign align;
    Vector<Vector<Fragment>> lines{1};
    float cursor = 0;
    // Where the run begins in the container's content box; used just for the recorded position of
    // out-of-flow elements.
    float y = 0;
    // The union of an element's fragments, including those of its descendants, in the run's
    // coordinates.
    UnorderedMap<Element*, Rectanglef> rects;
    // The elements met so far, including ones that never get a fragment, so that Finish can give
    // those a box too.
    Vector<Element*> order;
    float max_line_width = 0;

    void NewLine() {
        lines.emplace_back();
        cursor = 0;
    }

    void AddText(ElementText* t) {
        // Finish appends to this list, so without clearing it a second layout pass would draw the
        // text twice.
        t->Lines().clear();
        Element* style_source = t->GetParentNode() ? t->GetParentNode() : t;
        const FontFaceHandle font = style_source->GetFontFaceHandle();
        const auto& m = font::GetMetrics(font);
        const float lh = style_source->GetLineHeight();
        // Spreads the difference between line height and font height evenly above and below. With
        // a line height of 20, ascent 12 and descent 4, half is 2, giving 14 and 6. A line height
        // smaller than the font makes it negative.
        const float half = (lh - (m.ascent + m.descent)) / 2;
        const float ascent = m.ascent + half, descent = m.descent + half;
        const auto ws = Style::WhiteSpace(style_source->GetProperty(P::WhiteSpace)->Get<int>());
        const bool collapse =
            ws == Style::WhiteSpace::Normal || ws == Style::WhiteSpace::Nowrap || ws == Style::WhiteSpace::Preline;
        const bool wrap = ws != Style::WhiteSpace::Nowrap && ws != Style::WhiteSpace::Pre;
        const Property* ls_prop = style_source->GetProperty(P::LetterSpacing);
        const float ls = ls_prop->unit == Unit::KEYWORD ? 0.f : style_source->ResolveLength(ls_prop->GetNumericValue());
        const float space = font::GetStringWidth(font, " ") + ls;
        // break-word: a word wider than a whole line is broken between its characters.
        const bool break_words =
            wrap && style_source->GetProperty(P::WordBreak)->Get<int>() == int(Style::WordBreak::BreakWord);
        if (order.empty() || order.back() != t) order.push_back(t);
        // A word (or its head) onto the current line, after a space when it follows one.
        auto put = [&](const String& word, float sp, float w) {
            auto& line = lines.back();
            // Words of one text on one line are merged into a single fragment, with the space
            // inside its string. When a new fragment starts instead, the space is not stored but
            // becomes a gap in front of its x.
            if (!line.empty() && line.back().owner == t && !line.back().atomic) {
                line.back().text += (sp > 0 ? " " : "") + word;
                line.back().width += sp + w;
            } else {
                line.push_back({t, cursor + sp, w, ascent, descent, word, false});
            }
            cursor += sp + w;
        };
        auto place = [&](String word, bool leading_space) {
            for (;;) {
                const float w = font::GetStringWidth(font, word, ls);
                float sp = leading_space && !lines.back().empty() ? space : 0;
                // A word moves down only if something already takes up the line; an overlong word
                // at the start would otherwise ask for new lines forever. The space before it is
                // dropped at the break. The 0.01 absorbs rounding in summed widths.
                if (wrap && cursor > 0 && cursor + sp + w > width + 0.01f) {
                    NewLine();
                    sp = 0;
                }
                if (!break_words || cursor + sp + w <= width + 0.01f) return put(word, sp, w);
                // The longest head that fits (at least one character), the rest on the next line.
                size_t cut = 0;
                // With a width of 50 and 10 per character, "abcdefgh" is cut after five: the head
                // of 50 fits, the head of 60 does not, and "fgh" goes round the loop again. The
                // first boundary is accepted without a width check, so the word gets shorter on
                // each round.
                for (size_t i = 1; i < word.size(); ++i) {
                    // Bytes of the form 10xxxxxx continue a UTF-8 character, so cutting before one
                    // would split that character.
                    if ((static_cast<unsigned char>(word[i]) & 0xC0) == 0x80) continue;
                    if (cut > 0 && cursor + sp + font::GetStringWidth(font, word.substr(0, i), ls) > width + 0.01f)
                        break;
                    cut = i;
                }
                // No boundary inside the word means that it is a single character, which is placed
                // even if it is too wide.
                if (cut == 0) return put(word, sp, w);
                put(word.substr(0, cut), sp, font::GetStringWidth(font, word.substr(0, cut), ls));
                NewLine();
                word.erase(0, cut);
                // The remainder continues the same word, so no space may precede it.
                leading_space = false;
            }
        };
        const String text = SU::TransformCase(t->GetText(), style_source->GetProperty(P::TextTransform)->Get<int>());
        if (collapse) {
            bool pending_space = false;
            String word;
            // Runs one step past the end with a made-up space, which flushes the last word. The
            // later check on i keeps that space from counting as a real trailing one.
            for (size_t i = 0; i <= text.size(); ++i) {
                const char c = i < text.size() ? text[i] : ' ';
                if (c == '\n' && ws == Style::WhiteSpace::Preline) {
                    if (!word.empty()) place(word, pending_space), word.clear();
                    NewLine();
                    pending_space = false;
                    continue;
                }
                if (SU::IsWhitespace(c)) {
                    if (!word.empty()) {
                        place(word, pending_space);
                        word.clear();
                        pending_space = false;
                    }
                    if (i < text.size()) pending_space = true;
                } else {
                    if (word.empty() && pending_space && lines.back().empty() == false) {
                        // handled through the leading space of place()
                    }
                    word += c;
                }
            }
            // A trailing space separates from the next inline item.
            if (pending_space && !lines.back().empty()) cursor += space;
        } else {
            // Without collapsing, the text between two newlines is placed as one unit with its
            // spaces kept, and each newline starts a line.
            String seg;
            for (size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == '\n') {
                    if (!seg.empty()) place(seg, false);
                    seg.clear();
                    if (i < text.size()) NewLine();
                } else {
                    seg += text[i];
                }
            }
        }
    }

    // Treats a whole box as one unbreakable item. It has to be laid out first because its margin
    // width decides whether it still fits. The height passed is -1, so percentage heights inside
    // it act as auto.
    void AddAtomic(Element* e) {
        LayoutBlock(st, e, width, -1, true);
        const Box& b = e->GetBox();
        const float w = b.GetSize(BoxArea::Margin).x;
        // The line may break before the box only where the white space of its parent allows.
        Element* parent = e->GetParentNode() ? e->GetParentNode() : container;
        const auto ws = Style::WhiteSpace(parent->GetProperty(P::WhiteSpace)->Get<int>());
        const bool wrap = ws != Style::WhiteSpace::Nowrap && ws != Style::WhiteSpace::Pre;
        if (wrap && cursor > 0 && cursor + w > width + 0.01f) NewLine();
        // vertical-align keywords: baseline, middle, sub, super, text-top, text-bottom, top, center, bottom.
        const Property* va = e->GetProperty(P::VerticalAlign);
        int valign = 0;
        if (va && va->unit == Unit::KEYWORD) {
            // Middle and center share one mode, as do top with text-top and bottom with
            // text-bottom. Sub, super and plain lengths fall back to the baseline.
            const int k = va->Get<int>();
            valign = (k == 1 || k == 7) ? 1 : (k == 6 || k == 4) ? 2 : (k == 8 || k == 5) ? 3 : 0;
        }
        lines.back().push_back({e, cursor, w, b.GetSize(BoxArea::Margin).y, 0, {}, true, valign});
        cursor += w;
        order.push_back(e);
    }

    // The element gets no fragment of its own: its children join the same lines, so it can span
    // several, and Finish derives its box from theirs.
    void AddInline(Element* e) {
        order.push_back(e);
        for (auto& c : e->Children()) Add(c.get());
    }

    void Add(Element* e) {
        if (e->IsTextNode()) return AddText(static_cast<ElementText*>(e));
        const auto d = DisplayOf(e);
        if (d == Style::Display::None) return;
        // An out-of-flow element takes no room in the line. The place it would have had is kept
        // for the case that it sets neither of the offsets on an axis.
        if (IsOutOfFlow(e)) {
            st.absolutes.push_back({e, nullptr});
            st.absolute_positions[e] = {cursor, y};
            return;
        }
        if (e->GetTagName() == "br") {
            order.push_back(e);
            // The zero-sized fragment gives the break a position of its own without adding width
            // or height to the line.
            lines.back().push_back({e, cursor, 0, 0, 0, {}, false});
            NewLine();
            return;
        }
        // Only plain inline elements dissolve into the line. Replaced ones and every other display
        // type are placed as a single box.
        if (d == Style::Display::Inline && !e->IsReplaced()) return AddInline(e);
        AddAtomic(e);
    }

    // Places the lines from y; returns the height used.
    float Finish(Vector2f content_origin) {
        float top = 0;
        for (auto& line : lines) {
            // A line without fragments, such as the one opened by a final newline, adds no height.
            if (line.empty()) continue;
            float asc = 0, desc = 0, line_width = 0, aligned = 0;
            for (auto& f : line) {
                if (f.valign != 0)
                    aligned = std::max(aligned, f.ascent);
                else {
                    asc = std::max(asc, f.ascent);
                    desc = std::max(desc, f.descent);
                }
                line_width = std::max(line_width, f.x + f.width);
            }
            // Boxes aligned to the line box make it at least as tall as they are.
            if (aligned > asc + desc) desc = aligned - asc;
            // Taken before the alignment shift, so shrink-to-fit sees the width the text needs
            // rather than where it ended up.
            max_line_width = std::max(max_line_width, line_width);
            float shift = 0;
            if (align == Style::TextAlign::Center)
                shift = std::floor((width - line_width) / 2);
            else if (align == Style::TextAlign::Right)
                shift = width - line_width;
            const float baseline = top + asc;
            for (auto& f : line) {
                const float x = f.x + shift;
                Rectanglef r;
                if (f.atomic) {
                    float box_top = baseline - f.ascent;
                    if (f.valign == 1)
                        box_top = top + (asc + desc - f.ascent) / 2;
                    else if (f.valign == 2)
                        box_top = top;
                    else if (f.valign == 3)
                        box_top = top + asc + desc - f.ascent;
                    r = Rectanglef::FromPositionSize({x, box_top}, {f.width, f.ascent});
                    const Box& b = f.owner->GetBox();
                    // The fragment covers the margin box while an offset refers to the border box,
                    // hence the added left and top margins.
                    f.owner->SetRelativeOffsetRaw(Vector2f(x + b.GetEdge(BoxArea::Margin, BoxEdge::Left),
                                                           box_top + b.GetEdge(BoxArea::Margin, BoxEdge::Top)) +
                                                  content_origin);
                } else {
                    r = Rectanglef::FromPositionSize({x, baseline - f.ascent}, {f.width, f.ascent + f.descent});
                    if (f.owner->IsTextNode())
                        static_cast<ElementText*>(f.owner)->Lines().push_back({f.text, {x, baseline}, f.width});
                }
                // The rectangle is also added to the inline ancestors below the container, so an
                // element around several words covers them all.
                Join(f.owner, r);
                for (Element* p = f.owner->GetParentNode(); p && p != container; p = p->GetParentNode()) Join(p, r);
            }
            top = baseline + desc;
        }
        // Inline boxes: size from their fragments, offsets relative to their parents.
        for (Element* e : order) {
            // Empty texts and empty inline elements have no fragment. They get a zero-sized
            // rectangle at the origin, which leaves them with a valid, empty box.
            auto it = rects.find(e);
            if (it == rects.end()) {
                rects[e] = Rectanglef::FromPosition({0, 0});
                it = rects.find(e);
            }
            const Rectanglef r = it->second;
            const bool atomic = !e->IsTextNode() && DisplayOf(e) != Style::Display::Inline;
            // Baseline positions were stored relative to the run and now become relative to the
            // text's own box, which starts at r.p0.
            if (e->IsTextNode())
                for (auto& l : static_cast<ElementText*>(e)->Lines()) l.position -= r.p0;
            // LayoutBlock has already sized these, and its result must not be replaced by the bare
            // fragment size.
            if (atomic || (!e->IsTextNode() && e->IsReplaced())) continue;
            Box b(r.Size());
            e->SetBox(b);
            Element* parent = e->GetParentNode();
            // Directly inside the container the offset is the rectangle's corner plus
            // content_origin: (20, 0) with an origin of (5, 5) gives (25, 5). Inside another
            // inline element it is the distance between the two corners.
            const Vector2f parent_origin = parent == container ? -content_origin : rects[parent].p0;
            e->SetRelativeOffsetRaw(r.p0 - parent_origin);
        }
        // Atomic boxes inside inline elements are relative to those elements.
        for (Element* e : order) {
            // The line loop placed atomic boxes relative to the container. Where the parent is an
            // inline element, this takes away that element's own position.
            if (e->IsTextNode() || DisplayOf(e) == Style::Display::Inline) continue;
            Element* parent = e->GetParentNode();
            if (parent != container && rects.count(parent))
                e->SetRelativeOffsetRaw(e->RelativeOffsetRaw() - content_origin - rects[parent].p0);
        }
        return top;
    }

    void Join(Element* e, const Rectanglef& r) {
        auto it = rects.find(e);
        if (it == rects.end())
            rects[e] = r;
        else
            it->second = it->second.Join(r);
    }
};

// ---- block formatting -----------------------------------------------------------------------

void LayoutBlock(State& st, Element* e, float cb_width, float cb_height, bool shrink_to_fit, float forced_width,
                 float forced_height) {
    Box box;
    SetEdges(e, box, cb_width);
    const bool border_box = e->GetProperty(P::BoxSizing)->Get<int>() == int(Style::BoxSizing::BorderBox);
    const float inner = Horizontal(box, BoxArea::Border);
    float width = forced_width != kAuto ? forced_width : Resolve(e, P::Width, cb_width);
    // Turns a border-box width into a content width: 200 with borders of 1 and paddings of 10 on
    // each side leaves 178. Forced widths are content widths already and must not be reduced
    // again.
    if (width != kAuto && border_box && forced_width == kAuto) width = std::max(0.f, width - inner);
    Vector2f intrinsic;
    float ratio = 0;
    const bool has_intrinsic = e->GetIntrinsicDimensions(intrinsic, ratio);
    const bool auto_width = width == kAuto;
    // An auto width is the intrinsic width of a replaced element, or else what the containing
    // block leaves: 300 less margins of 10 and paddings of 5 on each side is 270. Shrink-to-fit
    // starts from this value too and narrows it later.
    if (auto_width) {
        if (has_intrinsic)
            width = intrinsic.x;
        else
            width = std::max(0.f, cb_width - Horizontal(box, BoxArea::Margin));
    }
    const float min_w = Or0(Resolve(e, P::MinWidth, cb_width));
    const float max_w = Resolve(e, P::MaxWidth, cb_width);
    if (max_w != kAuto) width = std::min(width, max_w);
    // Applied after the maximum, so the minimum wins when the two conflict.
    width = std::max(width, min_w);

    float height = Resolve(e, P::Height, cb_height);
    if (height != kAuto && border_box) height = std::max(0.f, height - Vertical(box, BoxArea::Border));
    // With a given width the height keeps the intrinsic proportions: a 200 by 100 image at width
    // 50 becomes 25 high. The test for a zero intrinsic width avoids a division by zero.
    if (height == kAuto && has_intrinsic)
        height = auto_width || intrinsic.x <= 0 ? intrinsic.y : width * intrinsic.y / intrinsic.x;
    if (forced_height != kAuto) height = forced_height;

    // Scrollbars take their thickness from the content box; with overflow auto only once the
    // content is found not to fit.
    float bar_size[2] = {0, 0};
    bool bar_on[2] = {false, false};
    // Parts of a scrollbar cannot scroll themselves; without this test a bar could be given bars
    // of its own.
    const bool can_scroll = !e->IsTextNode() && !e->IsReplaced() && !scrollbar::IsPart(e);
    if (can_scroll) {
        // Index 0 is the vertical bar, which overflow-y controls, and index 1 the horizontal one.
        // The same order applies to bar_size, bar_on and st.bars.
        const Style::Overflow overflow[2] = {e->GetComputedValues().overflow_y(), e->GetComputedValues().overflow_x()};
        for (int a = 0; a < 2; ++a) {
            if (overflow[a] != Style::Overflow::Auto && overflow[a] != Style::Overflow::Scroll) continue;
            Element* bar = scrollbar::Ensure(e, scrollbar::Axis(a));
            Box bar_box;
            SetEdges(bar, bar_box, width);
            // The base of -1 makes a percentage thickness count as auto, and a bar without a
            // definite thickness is skipped.
            const float thickness = Resolve(bar, a == 0 ? P::Width : P::Height, -1);
            if (thickness == kAuto) continue;
            bar_size[a] =
                thickness + (a == 0 ? Horizontal(bar_box, BoxArea::Margin) : Vertical(bar_box, BoxArea::Margin));
            // With overflow auto the bar appears only if an earlier pass marked this element; the
            // overflow check further down sets that mark.
            bar_on[a] = bar_size[a] > 0 && (overflow[a] == Style::Overflow::Scroll || st.bars[a].count(e));
        }
        if (bar_on[0]) {
            width = std::max(0.f, width - bar_size[0]);
            // What the content loses the padding gains, so the border box keeps its size: a width
            // of 300 with a bar of 12 becomes 288 and 12 more on the right. LayoutScrollbar then
            // puts the bar into that strip.
            box.SetEdge(BoxArea::Padding, BoxEdge::Right, box.GetEdge(BoxArea::Padding, BoxEdge::Right) + bar_size[0]);
        }
        if (bar_on[1]) {
            if (height != kAuto) height = std::max(0.f, height - bar_size[1]);
            box.SetEdge(BoxArea::Padding, BoxEdge::Bottom,
                        box.GetEdge(BoxArea::Padding, BoxEdge::Bottom) + bar_size[1]);
        }
    }

    const Vector2f content_origin = {
        box.GetEdge(BoxArea::Border, BoxEdge::Left) + box.GetEdge(BoxArea::Padding, BoxEdge::Left),
        box.GetEdge(BoxArea::Border, BoxEdge::Top) + box.GetEdge(BoxArea::Padding, BoxEdge::Top)};
    const bool positioned = !e->IsTextNode() && e->GetComputedValues().position() != Style::Position::Static;
    // Entries from this index on were recorded during this call. The containing-block step below
    // looks only at them, and a restart cuts the list back to here so that no element is listed
    // twice.
    const size_t absolute_mark = st.absolutes.size();

    float y = 0;
    float content_max_x = 0;
    const auto own_display = e->IsTextNode() ? Style::Display::Inline : e->GetComputedValues().display();
    const bool measuring = shrink_to_fit && auto_width && !has_intrinsic;
    const bool flex =
        !e->IsReplaced() && (own_display == Style::Display::Flex || own_display == Style::Display::InlineFlex);
    if (flex) {
        y = LayoutFlex(st, e, width, height, content_origin, content_max_x, measuring);
    } else if (!e->IsReplaced()) {
        // Neighbouring inline children share one run, so they flow together. A block-level child
        // ends the run, and flush moves y below its lines.
        UniquePtr<InlineRun> run;
        auto flush = [&]() {
            if (!run) return;
            const float h = run->Finish(content_origin + Vector2f(0, y));
            // Fix up the text/inline offsets that were relative to the run's origin.
            content_max_x = std::max(content_max_x, run->max_line_width);
            y += h;
            run.reset();
        };
        const auto align = Style::TextAlign(e->GetProperty(P::TextAlign)->Get<int>());
        for (auto& child_ptr : e->Children()) {
            Element* c = child_ptr.get();
            if (scrollbar::IsPart(c)) continue;
            const auto d = DisplayOf(c);
            if (d == Style::Display::None) {
                // Clears whatever box an earlier layout left behind, so a hidden child takes up no
                // room.
                c->SetBox(Box());
                continue;
            }
            if (IsOutOfFlow(c)) {
                st.absolutes.push_back({c, nullptr});
                st.absolute_positions[c] = Vector2f(0, y);
                continue;
            }
            if (!c->IsTextNode() && IsBlockLevel(d)) {
                flush();
                // An auto height is not known yet, so children get -1 and their percentage heights
                // act as auto.
                LayoutBlock(st, c, width, height == kAuto ? -1 : height, false);
                const Box& cb = c->GetBox();
                float mx = cb.GetEdge(BoxArea::Margin, BoxEdge::Left);
                const Property* ml = c->GetProperty(P::MarginLeft);
                const Property* mr = c->GetProperty(P::MarginRight);
                // Centres the block only when both side margins are auto: a child 100 wide in 300
                // starts at 100. One wider than its container starts at 0 instead of sticking out
                // on the left.
                if (ml->unit == Unit::KEYWORD && mr->unit == Unit::KEYWORD)
                    mx = std::max(0.f, (width - cb.GetSize(BoxArea::Border).x) / 2);
                c->SetRelativeOffsetRaw(content_origin + Vector2f(mx, y + cb.GetEdge(BoxArea::Margin, BoxEdge::Top)));
                // Adds the full margin box, so vertical margins do not collapse: a bottom margin
                // of 10 followed by a top margin of 20 leaves 30.
                y += cb.GetSize(BoxArea::Margin).y;
                content_max_x = std::max(content_max_x, mx + cb.GetSize(BoxArea::Border).x);
                continue;
            }
            if (!run) {
                run = MakeUnique<InlineRun>(InlineRun{st, e, width, align});
                run->y = y;
            }
            run->Add(c);
        }
        flush();
    }

    if (measuring) {
        // The first pass used all the available width in order to find the needed one. If 400 was
        // available and the contents took 120, the width becomes 120 and the second pass centres
        // text within that.
        width = std::min(width, content_max_x);
        if (max_w != kAuto) width = std::min(width, max_w);
        width = std::max(width, min_w);
        // Lay out again at the final width so that alignment uses it (a flex container's
        // items were measured, not placed).
        if (!e->IsReplaced() && (content_max_x < cb_width || flex)) {
            st.absolutes.resize(absolute_mark);
            // Passing the width as a forced one makes auto_width false in the nested call, so it
            // cannot measure again. That call does all the remaining work, hence the return.
            LayoutBlock(st, e, cb_width, cb_height, false, width, forced_height);
            return;
        }
    }
    if (height == kAuto) height = y;
    const float min_h = Or0(Resolve(e, P::MinHeight, cb_height));
    const float max_h = Resolve(e, P::MaxHeight, cb_height);
    if (max_h != kAuto) height = std::min(height, max_h);
    height = std::max(height, min_h);
    if (can_scroll) {
        // Half a pixel of tolerance keeps rounding from switching a bar on.
        const bool overflows[2] = {y > height + 0.5f, content_max_x > width + 0.5f};
        bool again = false;
        for (int a = 0; a < 2; ++a)
            if (!bar_on[a] && bar_size[a] > 0 && overflows[a] && !st.bars[a].count(e)) {
                // The bar narrows the content and can cause overflow on the other axis, so the
                // element is laid out afresh. Each restart adds a mark that is never removed,
                // which limits an element to two restarts per document layout.
                st.bars[a].insert(e);
                again = true;
            }
        if (again) {
            st.absolutes.resize(absolute_mark);
            LayoutBlock(st, e, cb_width, cb_height, shrink_to_fit, forced_width, forced_height);
            return;
        }
    }
    box.SetContent({width, height});
    e->SetBox(box);
    // Runs with the final box of this pass, since passes that restart return earlier. A flex
    // container can lay out one item several times, so an override has to cope with repeated
    // calls.
    e->OnLayout();

    // Relative positioning of in-flow children.
    for (auto& child_ptr : e->Children()) {
        Element* c = child_ptr.get();
        if (c->IsTextNode() || c->GetComputedValues().position() != Style::Position::Relative) continue;
        // Left wins over right and top over bottom; with only right: 10 the shift is -10. The
        // shift moves the element alone, because the flow and the height have already been worked
        // out.
        const float l = Resolve(c, P::Left, width), t = Resolve(c, P::Top, height);
        const float r = Resolve(c, P::Right, width), b = Resolve(c, P::Bottom, height);
        Vector2f d = {l != kAuto ? l : (r != kAuto ? -r : 0), t != kAuto ? t : (b != kAuto ? -b : 0)};
        c->SetRelativeOffsetRaw(c->RelativeOffsetRaw() + d);
    }

    // Absolutely positioned descendants whose containing block this is.
    if (positioned || e->IsContainingBlock() || e->GetParentNode() == nullptr || dynamic_cast<ElementDocument*>(e)) {
        const Vector2f padding_size = box.GetSize(BoxArea::Padding);
        // The size is read on every turn because laying out an element can append fixed
        // descendants. An entry that already has a containing block was claimed by a nearer
        // ancestor.
        for (size_t i = absolute_mark; i < st.absolutes.size(); ++i) {
            auto& item = st.absolutes[i];
            if (item.containing_block) continue;
            Element* a = item.element;
            const bool fixed = a->GetComputedValues().position() == Style::Position::Fixed;
            const Vector2f cb_size = fixed ? st.viewport : padding_size;
            // Written before the nested LayoutBlock, which may grow the vector and so invalidate
            // the reference.
            item.containing_block = fixed ? nullptr : e;
            const float l = Resolve(a, P::Left, cb_size.x), r = Resolve(a, P::Right, cb_size.x);
            const float t = Resolve(a, P::Top, cb_size.y), b = Resolve(a, P::Bottom, cb_size.y);
            float forced = kAuto;
            Box probe;
            SetEdges(a, probe, cb_size.x);
            // An auto width with both left and right given fills the space between them: 400 with
            // left 10, right 20 and edges of 10 in total gives 360. In the other cases the element
            // is sized by its width property or shrinks to fit.
            if (a->GetProperty(P::Width)->unit == Unit::KEYWORD && l != kAuto && r != kAuto)
                forced = std::max(0.f, cb_size.x - l - r - Horizontal(probe, BoxArea::Margin));
            LayoutBlock(st, a, cb_size.x, cb_size.y, forced == kAuto, forced);
            Box ab = a->GetBox();
            // Likewise for an auto height between top and bottom, but applied to the finished box:
            // only the box grows, while the contents keep their places.
            if (a->GetProperty(P::Height)->unit == Unit::KEYWORD && t != kAuto && b != kAuto) {
                ab.SetContent({ab.GetSize().x, std::max(0.f, cb_size.y - t - b - Vertical(ab, BoxArea::Margin))});
                a->SetBox(ab);
            }
            const Vector2f size = ab.GetSize(BoxArea::Margin);
            // The recorded position counts from the content box, so the padding is added to make
            // it count from the padding box, as left and top do. It survives on an axis where
            // neither offset is set.
            Vector2f pos = st.absolute_positions[a] + Vector2f(box.GetEdge(BoxArea::Padding, BoxEdge::Left),
                                                               box.GetEdge(BoxArea::Padding, BoxEdge::Top));
            // Places the margin box first: right 20 in a width of 400 puts a box of 100 at 280.
            // The margins added at the end lead to the border box, which is what PlaceAbsolutes
            // expects.
            if (l != kAuto)
                pos.x = l;
            else if (r != kAuto)
                pos.x = cb_size.x - r - size.x;
            if (t != kAuto)
                pos.y = t;
            else if (b != kAuto)
                pos.y = cb_size.y - b - size.y;
            pos += Vector2f(ab.GetEdge(BoxArea::Margin, BoxEdge::Left), ab.GetEdge(BoxArea::Margin, BoxEdge::Top));
            st.absolute_positions[a] = pos;
        }
    }

    // Scrollable extent: the children's margin boxes inside the padding box.
    Vector2f extent = {0, 0};
    for (auto& child_ptr : e->Children()) {
        Element* c = child_ptr.get();
        if (scrollbar::IsPart(c) || DisplayOf(c) == Style::Display::None) continue;
        // Offsets count from the border box, while the scrollable area begins inside the border.
        const Vector2f rel = c->RelativeOffsetRaw() - Vector2f(box.GetEdge(BoxArea::Border, BoxEdge::Left),
                                                               box.GetEdge(BoxArea::Border, BoxEdge::Top));
        const Vector2f far = rel + c->GetBox().GetSize(BoxArea::Border) +
                             Vector2f(c->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Right),
                                      c->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Bottom));
        // The padding at the far side is included, so scrolling to the end shows it after the last
        // child.
        extent.x = std::max(extent.x, far.x + box.GetEdge(BoxArea::Padding, BoxEdge::Right));
        extent.y = std::max(extent.y, far.y + box.GetEdge(BoxArea::Padding, BoxEdge::Bottom));
    }
    extent.y = std::max(extent.y, y + box.GetEdge(BoxArea::Padding, BoxEdge::Top) +
                                      box.GetEdge(BoxArea::Padding, BoxEdge::Bottom));
    e->ScrollSize() = extent;
    // Needs the new extent, because a scroll position from a longer layout may now lie beyond the
    // end.
    e->ClampScroll();
    // Comes after ScrollSize and the box are set, since a slider's length depends on both.
    if (can_scroll)
        for (int a = 0; a < 2; ++a)
            if (Element* bar = scrollbar::Get(e, scrollbar::Axis(a)))
                LayoutScrollbar(st, e, a, bar, bar_on[a], bar_size[a], bar_on[1 - a] ? bar_size[1 - a] : 0.f);
    scrollbar::PlaceSliders(e);
}

// ---- scrollbars ------------------------------------------------------------------------------

void SetDisplay(Element* e, Style::Display d) {
    // Writes only on a change, so that repeated layouts do not keep setting the same property.
    const Property* p = e->GetLocalProperty(P::Display);
    if (!p || p->Get<int>() != int(d)) e->SetProperty(P::Display, Property(int(d), Unit::KEYWORD));
}

// Lays out a bar and its parts in the strip that LayoutBlock reserved in the owner's padding, so
// the owner's box and scroll size must be final. Axis 0 is vertical. "Along" is the scrolling
// direction and "across" the thickness; both are passed on as forced content sizes.
void LayoutScrollbar(State& st, Element* owner, int axis, Element* bar, bool on, float thickness,
                     float other_thickness) {
    SetDisplay(bar, on ? Style::Display::Block : Style::Display::None);
    if (!on) {
        bar->SetBox(Box());
        return;
    }
    const bool vertical = axis == 0;
    const Box& ob = owner->GetBox();
    const Vector2f padding = ob.GetSize(BoxArea::Padding);
    // Leaves the corner free when both bars show: in a padding box 200 high with a horizontal bar
    // of 12, the vertical one is 188 long.
    const float length = (vertical ? padding.y : padding.x) - other_thickness;
    Box probe;
    SetEdges(bar, probe, padding.x);
    const float across =
        std::max(0.f, thickness - (vertical ? Horizontal(probe, BoxArea::Margin) : Vertical(probe, BoxArea::Margin)));
    const float along =
        std::max(0.f, length - (vertical ? Vertical(probe, BoxArea::Margin) : Horizontal(probe, BoxArea::Margin)));
    const size_t mark = st.absolutes.size();
    LayoutBlock(st, bar, padding.x, padding.y, false, vertical ? across : along, vertical ? along : across);
    // Out-of-flow elements found inside the bar are dropped, so no ancestor of the owner takes
    // them on.
    st.absolutes.resize(mark);
    const Vector2f border = {ob.GetEdge(BoxArea::Border, BoxEdge::Left), ob.GetEdge(BoxArea::Border, BoxEdge::Top)};
    Vector2f pos = vertical ? Vector2f(padding.x - thickness, 0) : Vector2f(0, padding.y - thickness);
    pos +=
        border + Vector2f(probe.GetEdge(BoxArea::Margin, BoxEdge::Left), probe.GetEdge(BoxArea::Margin, BoxEdge::Top));
    bar->SetRelativeOffsetRaw(pos);
    // The parts are addressed by position, so a bar with fewer than three children gets a box and
    // nothing more.
    if (bar->GetNumChildren() < 3) return;
    // Arrows at the ends, the track between them, the slider inside the track.
    Element* dec = bar->GetChild(0);
    Element* track = bar->GetChild(1);
    Element* inc = bar->GetChild(2);
    const Box& bb = bar->GetBox();
    const Vector2f content = bb.GetSize();
    const Vector2f origin = bb.GetPosition();
    auto outer = [&](Element* el) {
        return vertical ? el->GetBox().GetSize(BoxArea::Margin).y : el->GetBox().GetSize(BoxArea::Margin).x;
    };
    auto place = [&](Element* el, float at) {
        const Box& b = el->GetBox();
        Vector2f p =
            origin + Vector2f(b.GetEdge(BoxArea::Margin, BoxEdge::Left), b.GetEdge(BoxArea::Margin, BoxEdge::Top));
        (vertical ? p.y : p.x) += at;
        el->SetRelativeOffsetRaw(p);
    };
    for (Element* arrow : {dec, inc}) {
        Box ab;
        SetEdges(arrow, ab, content.x);
        // An arrow's length comes from its own height or width property, and auto leaves it
        // without length.
        const float arrow_len = Or0(Resolve(arrow, vertical ? P::Height : P::Width, -1));
        const float arrow_across = std::max(
            0.f, (vertical ? content.x - Horizontal(ab, BoxArea::Margin) : content.y - Vertical(ab, BoxArea::Margin)));
        LayoutBlock(st, arrow, content.x, content.y, false, vertical ? arrow_across : arrow_len,
                    vertical ? arrow_len : arrow_across);
    }
    Box tb;
    SetEdges(track, tb, content.x);
    // The track takes what the arrows leave: 200 with two arrows of 16 is 168. It can be worked
    // out only once both arrows have their boxes.
    const float track_outer = std::max(0.f, (vertical ? content.y : content.x) - outer(dec) - outer(inc));
    const float track_len =
        std::max(0.f, track_outer - (vertical ? Vertical(tb, BoxArea::Margin) : Horizontal(tb, BoxArea::Margin)));
    const float track_across = std::max(0.f, vertical ? content.x - Horizontal(tb, BoxArea::Margin)
                                                      : content.y - Vertical(tb, BoxArea::Margin));
    LayoutBlock(st, track, content.x, content.y, false, vertical ? track_across : track_len,
                vertical ? track_len : track_across);
    place(dec, 0);
    place(track, outer(dec));
    place(inc, outer(dec) + track_outer);
    // The slider's length shows the visible fraction of the content.
    if (Element* slider = track->GetChild(0)) {
        Box sb;
        SetEdges(slider, sb, track_across);
        const Vector2f track_content = track->GetBox().GetSize();
        const float client = vertical ? owner->GetClientHeight() : owner->GetClientWidth();
        // Never less than the visible size, so the fraction below is at most 1 and the slider
        // cannot outgrow the track.
        const float scroll = std::max(client, vertical ? owner->ScrollSize().y : owner->ScrollSize().x);
        const float edges = vertical ? Vertical(sb, BoxArea::Margin) : Horizontal(sb, BoxArea::Margin);
        const float min_len = Or0(Resolve(slider, vertical ? P::MinHeight : P::MinWidth, -1));
        const float full = vertical ? track_content.y : track_content.x;
        // With a track of 168, 200 visible and 800 in total, the slider is 42 long, less its own
        // margins, borders and padding. The minimum length keeps it usable for very long content.
        // Its offset is not set here.
        const float len = std::clamp(full * (scroll > 0 ? client / scroll : 1.f) - edges, std::min(min_len, full),
                                     std::max(0.f, full - edges));
        const float across_s = std::max(0.f, (vertical ? track_content.x - Horizontal(sb, BoxArea::Margin)
                                                       : track_content.y - Vertical(sb, BoxArea::Margin)));
        LayoutBlock(st, slider, track_content.x, track_content.y, false, vertical ? across_s : len,
                    vertical ? len : across_s);
    }
}

// ---- flexible boxes ------------------------------------------------------------------------

bool IsWhitespaceText(Element* e) {
    if (!e->IsTextNode()) return false;
    // Empty text passes the loop without a hit and so counts as white space.
    for (char c : static_cast<ElementText*>(e)->GetText())
        if (!SU::IsWhitespace(c)) return false;
    return true;
}

float LayoutFlex(State& st, Element* e, float width, float height, Vector2f origin, float& content_max_x,
                 bool measure) {
    // Works in stages: collect the items with their hypothetical sizes, break them into lines, and
    // then for each line share out the free space, lay out, stretch and place. "Main" is
    // horizontal for rows and vertical for columns. The return value is the content height in
    // either case, and content_max_x is the width.
    const auto dir = Style::FlexDirection(e->GetProperty(P::FlexDirection)->Get<int>());
    const bool row = dir == Style::FlexDirection::Row || dir == Style::FlexDirection::RowReverse;
    const bool reverse = dir == Style::FlexDirection::RowReverse || dir == Style::FlexDirection::ColumnReverse;
    // Any value other than nowrap wraps, with lines stacked from the start of the cross axis.
    const bool wrap = e->GetProperty(P::FlexWrap)->Get<int>() != int(Style::FlexWrap::Nowrap);
    const auto justify = Style::JustifyContent(e->GetProperty(P::JustifyContent)->Get<int>());
    const auto align_items = Style::AlignItems(e->GetProperty(P::AlignItems)->Get<int>());
    const float main_size = row ? width : height; // may be auto for columns
    const float main_gap =
        Or0(Resolve(e, row ? P::ColumnGap : P::RowGap, row ? width : (height == kAuto ? -1 : height)));
    const float cross_gap =
        Or0(Resolve(e, row ? P::RowGap : P::ColumnGap, row ? (height == kAuto ? -1 : height) : width));

    struct Item {
        Element* el;
        Box probe;
        // The suffix 0 is the side at the start of the axis (left or top) and 1 the side at its
        // end.
        float margin_main0, margin_main1, margin_cross0, margin_cross1;
        float pb_main, pb_cross; // padding + border
        float hypo;              // hypothetical border-box main size
        float main;              // final border-box main size
        float grow, shrink;
        Style::AlignItems align;
        bool auto_cross;
        float cross = 0; // border-box cross size
    };
    Vector<Item> items;
    for (auto& child_ptr : e->Children()) {
        Element* c = child_ptr.get();
        if (scrollbar::IsPart(c)) continue;
        if (IsWhitespaceText(c)) {
            // White space between tags makes no item, so it gets no gap either.
            static_cast<ElementText*>(c)->Lines().clear();
            c->SetBox(Box());
            continue;
        }
        if (c->IsTextNode()) {
            // Loose text is an anonymous item sized by its text.
            Item it{c};
            it.margin_main0 = it.margin_main1 = it.margin_cross0 = it.margin_cross1 = 0;
            it.pb_main = it.pb_cross = 0;
            it.grow = 0;
            it.shrink = 1;
            // Text has no cross size property that could be stretched, so it starts at the edge
            // instead.
            it.align = align_items == Style::AlignItems::Stretch ? Style::AlignItems::FlexStart : align_items;
            it.auto_cross = false;
            // In a row the text is measured with practically unlimited width, so it wraps only at
            // forced breaks. In a column the container's width limits it.
            InlineRun run{st, e, row ? 1e6f : width, Style::TextAlign::Left};
            run.Add(c);
            const float h = run.Finish(origin);
            it.hypo = row ? run.max_line_width : h;
            items.push_back(it);
            continue;
        }
        if (DisplayOf(c) == Style::Display::None) {
            c->SetBox(Box());
            continue;
        }
        if (IsOutOfFlow(c)) {
            st.absolutes.push_back({c, nullptr});
            st.absolute_positions[c] = Vector2f(0, 0);
            continue;
        }
        Item it{c};
        SetEdges(c, it.probe, width);
        const Box& b = it.probe;
        auto edge = [&](BoxArea a, BoxEdge ed) { return b.GetEdge(a, ed); };
        const float ml = edge(BoxArea::Margin, BoxEdge::Left), mr = edge(BoxArea::Margin, BoxEdge::Right);
        const float mt = edge(BoxArea::Margin, BoxEdge::Top), mb = edge(BoxArea::Margin, BoxEdge::Bottom);
        const float pbh = Horizontal(b, BoxArea::Border), pbv = Vertical(b, BoxArea::Border);
        it.margin_main0 = row ? ml : mt;
        it.margin_main1 = row ? mr : mb;
        it.margin_cross0 = row ? mt : ml;
        it.margin_cross1 = row ? mb : mr;
        it.pb_main = row ? pbh : pbv;
        it.pb_cross = row ? pbv : pbh;
        it.grow = std::max(0.f, c->GetProperty(P::FlexGrow)->Get<float>());
        it.shrink = std::max(0.f, c->GetProperty(P::FlexShrink)->Get<float>());
        const auto self = Style::AlignSelf(c->GetProperty(P::AlignSelf)->Get<int>());
        // AlignSelf has Auto in front of the values of AlignItems, so subtracting one converts
        // between them. The two enums must keep the same order.
        it.align = self == Style::AlignSelf::Auto ? align_items : Style::AlignItems(int(self) - 1);
        it.auto_cross = c->GetProperty(row ? P::Height : P::Width)->unit == Unit::KEYWORD;
        const bool border_box = c->GetProperty(P::BoxSizing)->Get<int>() == int(Style::BoxSizing::BorderBox);
        // Hypothetical main size: flex-basis, else the main size property, else the content.
        float basis = Resolve(c, P::FlexBasis, main_size == kAuto ? -1 : main_size);
        if (basis == kAuto) basis = Resolve(c, row ? P::Width : P::Height, main_size == kAuto ? -1 : main_size);
        if (basis != kAuto) {
            // Sizes are compared as border boxes: a basis of 100 with 20 of padding and border
            // gives 120, or 100 under border-box, where it cannot fall below the 20.
            it.hypo = border_box ? std::max(basis, it.pb_main) : basis + it.pb_main;
        } else {
            const size_t mark = st.absolutes.size();
            if (row)
                LayoutBlock(st, c, width, height == kAuto ? -1 : height, true);
            else
                LayoutBlock(st, c, width, -1, it.align != Style::AlignItems::Stretch);
            // This layout only measures. The item is laid out again at its final size, so
            // out-of-flow elements recorded here would otherwise be listed twice.
            st.absolutes.resize(mark);
            it.hypo = row ? c->GetBox().GetSize(BoxArea::Border).x : c->GetBox().GetSize(BoxArea::Border).y;
        }
        items.push_back(it);
    }

    // Break into lines.
    Vector<std::pair<size_t, size_t>> lines;
    {
        size_t begin = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const float outer = items[i].hypo + items[i].margin_main0 + items[i].margin_main1;
            // With 300 available, a gap of 10 and items of 140, 140 and 100, two items use 290 and
            // the third would need 400, so it starts a line. Requiring i > begin gives every line
            // at least one item, however wide.
            if (wrap && main_size != kAuto && i > begin && used + main_gap + outer > main_size + 0.01f) {
                lines.push_back({begin, i});
                begin = i;
                used = 0;
            }
            used += (i > begin ? main_gap : 0) + outer;
        }
        // A container without items still gets one empty line, so the loop below runs and handles
        // a count of zero.
        if (begin < items.size() || lines.empty()) lines.push_back({begin, items.size()});
    }

    const float container_cross = row ? height : width;
    float cross_cursor = 0;
    float max_main_extent = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto [b, end] = lines[li];
        const size_t count = end - b;
        // Resolve flexible lengths.
        float sum = 0, grow = 0, shrink_weight = 0;
        for (size_t i = b; i < end; ++i) {
            auto& it = items[i];
            sum += it.hypo + it.margin_main0 + it.margin_main1;
            grow += it.grow;
            // Weighted by size, so large items give up more than small ones at the same shrink
            // factor.
            shrink_weight += it.shrink * it.hypo;
            it.main = it.hypo;
        }
        sum += main_gap * float(count > 0 ? count - 1 : 0);
        // While measuring a row the items keep their hypothetical sizes.
        const float free = main_size == kAuto || (measure && row) ? 0.f : main_size - sum;
        for (size_t i = b; i < end; ++i) {
            auto& it = items[i];
            // Growing shares the space by factor: 60 over factors 1 and 2 gives 20 and 40. When 60
            // is missing, items of 100 and 200 with equal shrink factors lose 20 and 40. No item
            // shrinks below its own padding and border.
            if (free > 0 && grow > 0)
                it.main += free * it.grow / grow;
            else if (free < 0 && shrink_weight > 0)
                it.main = std::max(it.pb_main, it.main + free * it.shrink * it.hypo / shrink_weight);
        }
        // Lay the items out at their main sizes.
        float line_cross = 0;
        for (size_t i = b; i < end; ++i) {
            auto& it = items[i];
            const float content_main = std::max(0.f, it.main - it.pb_main);
            if (it.el->IsTextNode()) {
                // The extra 0.01 keeps text that was measured at exactly this width from wrapping
                // through rounding.
                InlineRun run{st, e, row ? std::max(1.f, it.main + 0.01f) : width, Style::TextAlign::Left};
                run.Add(it.el);
                const float h = run.Finish(origin);
                it.cross = row ? h : run.max_line_width;
                line_cross = std::max(line_cross, it.cross);
                continue;
            }
            if (row) {
                LayoutBlock(st, it.el, width, height == kAuto ? -1 : height, false, content_main);
            } else {
                // A stretched column item gets its width straight away because its height may
                // depend on it. While measuring, it shrinks to fit instead, so that it reports the
                // width it needs.
                const bool stretch = it.align == Style::AlignItems::Stretch && it.auto_cross && !measure;
                const float cross_w =
                    stretch ? std::max(0.f, width - it.margin_cross0 - it.margin_cross1 - it.pb_cross) : kAuto;
                LayoutBlock(st, it.el, width, -1, !stretch, cross_w, content_main);
            }
            const Vector2f size = it.el->GetBox().GetSize(BoxArea::Border);
            it.cross = row ? size.y : size.x;
            line_cross = std::max(line_cross, it.cross + it.margin_cross0 + it.margin_cross1);
        }
        // A measured column's line is as wide as its widest item.
        if (lines.size() == 1 && container_cross != kAuto && !(measure && !row)) line_cross = container_cross;
        // Stretch items without a cross size to the line.
        for (size_t i = b; i < end; ++i) {
            auto& it = items[i];
            if (it.el->IsTextNode() || it.align != Style::AlignItems::Stretch || !it.auto_cross) continue;
            if (measure && !row) continue;
            // The content size that makes the margin box fill the line: a line of 50 with margins
            // of 5 on each side and 10 of padding and border leaves 30.
            const float target = std::max(0.f, line_cross - it.margin_cross0 - it.margin_cross1 - it.pb_cross);
            if (row) {
                // Already the right size, so another layout of the whole subtree is spared.
                if (std::fabs(it.cross - it.pb_cross - target) < 0.01f) continue;
                LayoutBlock(st, it.el, width, height == kAuto ? -1 : height, false, std::max(0.f, it.main - it.pb_main),
                            target);
            } else if (std::fabs(it.cross - it.pb_cross - target) >= 0.01f) {
                LayoutBlock(st, it.el, width, -1, false, target, std::max(0.f, it.main - it.pb_main));
            }
            // Read back from the box, because minimum and maximum sizes may have overruled the
            // target.
            const Vector2f size = it.el->GetBox().GetSize(BoxArea::Border);
            it.cross = row ? size.y : size.x;
        }
        // Main axis placement.
        float used = 0;
        for (size_t i = b; i < end; ++i) used += items[i].main + items[i].margin_main0 + items[i].margin_main1;
        used += main_gap * float(count > 0 ? count - 1 : 0);
        // Space can remain even after growing was considered, for instance when no item has a grow
        // factor. An auto or measured main size has none to share.
        const float space = main_size == kAuto || (measure && row) ? 0.f : std::max(0.f, main_size - used);
        float lead = 0, between = main_gap;
        switch (justify) {
        case Style::JustifyContent::FlexEnd: lead = space; break;
        case Style::JustifyContent::Center: lead = space / 2; break;
        // For three items and 60 of space, space-between adds 30 to each gap, space-around puts 10
        // at the ends and adds 20 between, and space-evenly uses 15 throughout. A single item
        // under space-between stays at the start.
        case Style::JustifyContent::SpaceBetween: between += count > 1 ? space / float(count - 1) : 0; break;
        case Style::JustifyContent::SpaceAround:
            lead = count ? space / float(count) / 2 : 0;
            between += count ? space / float(count) : 0;
            break;
        case Style::JustifyContent::SpaceEvenly:
            lead = space / float(count + 1);
            between += space / float(count + 1);
            break;
        default: break;
        }
        const float line_main = main_size == kAuto ? used : main_size;
        float cursor = lead;
        for (size_t k = 0; k < count; ++k) {
            auto& it = items[b + k];
            const float outer = it.main + it.margin_main0 + it.margin_main1;
            float main_pos = cursor + it.margin_main0;
            // Mirrors the position within the line: the first item, 100 wide in a line of 300,
            // lands at 200. The items are still visited in document order.
            if (reverse) main_pos = line_main - cursor - outer + it.margin_main0;
            float cross_pos = it.margin_cross0;
            const float free_cross = line_cross - it.cross - it.margin_cross0 - it.margin_cross1;
            if (it.align == Style::AlignItems::FlexEnd)
                cross_pos += free_cross;
            else if (it.align == Style::AlignItems::Center)
                cross_pos += free_cross / 2;
            cross_pos += cross_cursor;
            const Vector2f at = row ? Vector2f(main_pos, cross_pos) : Vector2f(cross_pos, main_pos);
            if (it.el->IsTextNode()) {
                // Text is run once more because its final place is known only now; AddText
                // discards the lines of the earlier runs.
                InlineRun run{st, e, row ? std::max(1.f, it.main + 0.01f) : width, Style::TextAlign::Left};
                run.Add(it.el);
                run.Finish(origin + at);
            } else {
                it.el->SetRelativeOffsetRaw(origin + at);
            }
            cursor += outer + between;
            max_main_extent = std::max(max_main_extent, main_pos + it.main + it.margin_main1);
        }
        // Counts the margins and gaps of the line as well when the content decides the main size.
        if (main_size == kAuto) max_main_extent = std::max(max_main_extent, used);
        cross_cursor += line_cross + (li + 1 < lines.size() ? cross_gap : 0);
    }
    if (row) {
        content_max_x = max_main_extent;
        return cross_cursor;
    }
    // For a column the lines stand side by side, so their summed cross size is the width and the
    // main extent the height.
    content_max_x = cross_cursor;
    return main_size == kAuto ? max_main_extent : main_size;
}

// Converts the recorded positions of absolute elements into offsets from their parents.
void PlaceAbsolutes(State& st, Element* root) {
    UnorderedMap<Element*, Vector2f> abs; // unscrolled border-box positions
    // Walks from the top down, so a containing block, being an ancestor, already has its absolute
    // position when an element below it needs it.
    std::function<void(Element*, Vector2f)> walk = [&](Element* e, Vector2f parent_abs) {
        auto it = st.absolute_positions.find(e);
        if (it != st.absolute_positions.end()) {
            Element* cb = nullptr;
            for (auto& item : st.absolutes)
                if (item.element == e) cb = item.containing_block;
            Vector2f cb_abs = cb ? abs[cb] : Vector2f();
            if (cb)
                cb_abs += Vector2f(cb->GetBox().GetEdge(BoxArea::Border, BoxEdge::Left),
                                   cb->GetBox().GetEdge(BoxArea::Border, BoxEdge::Top));
            // With a containing block at (100, 50), a border of 1, a position of (10, 10) and a
            // parent at (120, 80), the offset is (-9, -19). The parent need not be the containing
            // block.
            e->SetRelativeOffsetRaw(cb_abs + it->second - parent_abs);
        }
        const Vector2f mine = parent_abs + e->RelativeOffsetRaw();
        abs[e] = mine;
        for (auto& c : e->Children()) walk(c.get(), mine);
    };
    walk(root, Vector2f());
}

} // namespace

// The entry point, with the viewport as the document's containing block. Styles must be current
// before LayoutBlock reads them, and the document's own offset must be set before PlaceAbsolutes,
// which starts from it to place fixed elements against the viewport.
void LayoutDocument(ElementDocument* document, Vector2f viewport) {
    // Created anew for each layout, so a scrollbar that is no longer needed goes away once the
    // content fits again.
    State st;
    st.viewport = viewport;
    UpdateStyles(document);
    LayoutBlock(st, document, viewport.x, viewport.y, false);
    // The document is placed by its own position properties within the context.
    Vector2f offset = {document->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Left),
                       document->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Top)};
    const float l = Resolve(document, P::Left, viewport.x), t = Resolve(document, P::Top, viewport.y);
    if (l != kAuto) offset.x += l;
    if (t != kAuto) offset.y += t;
    document->SetRelativeOffsetRaw(offset);
    PlaceAbsolutes(st, document);
}

} // namespace Rml::layout
