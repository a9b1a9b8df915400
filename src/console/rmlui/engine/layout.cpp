#include "console/rmlui/engine/layout.h"

#include <cmath>

#include "console/rmlui/engine/element_internal.h"
#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml::layout {

namespace SU = StringUtilities;
using P = PropertyId;

void UpdateStyles(Element* e) {
  if (e->internal().style_dirty || e->internal().computed.empty()) e->UpdateStyle();
  for (auto& c : e->Children()) UpdateStyles(c.get());
}

namespace {

constexpr float kAuto = -1e30f;

struct AbsoluteItem {
  Element* element;
  Element* containing_block;
};

struct State {
  Vector2f viewport;
  Vector<AbsoluteItem> absolutes;
  UnorderedMap<Element*, Vector2f> absolute_positions;  // inside the containing block's padding box
};

float Resolve(Element* e, P id, float base) {
  const Property* p = e->GetProperty(id);
  if (!p || p->unit == Unit::KEYWORD) return kAuto;
  if (p->unit == Unit::PERCENT) return base < 0 ? kAuto : p->Get<float>() * base / 100.f;
  return e->ResolveLength(p->GetNumericValue());
}
float Or0(float v) { return v == kAuto ? 0.f : v; }

bool IsBlockLevel(Style::Display d) { return d == Style::Display::Block || d == Style::Display::FlowRoot || d == Style::Display::Flex; }

Style::Display DisplayOf(Element* e) {
  if (e->IsTextNode()) return Style::Display::Inline;
  return e->GetComputedValues().display();
}
bool IsOutOfFlow(Element* e) {
  if (e->IsTextNode()) return false;
  const auto pos = e->GetComputedValues().position();
  return pos == Style::Position::Absolute || pos == Style::Position::Fixed;
}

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

float Horizontal(const Box& b, BoxArea outer) {
  float s = 0;
  for (int a = int(outer); a < 3; ++a) s += b.GetEdge(BoxArea(a), BoxEdge::Left) + b.GetEdge(BoxArea(a), BoxEdge::Right);
  return s;
}
float Vertical(const Box& b, BoxArea outer) {
  float s = 0;
  for (int a = int(outer); a < 3; ++a) s += b.GetEdge(BoxArea(a), BoxEdge::Top) + b.GetEdge(BoxArea(a), BoxEdge::Bottom);
  return s;
}

void LayoutBlock(State& st, Element* e, float cb_width, float cb_height, bool shrink_to_fit, float forced_width = kAuto);

// ---- inline formatting ----------------------------------------------------------------------

struct Fragment {
  Element* owner;  // text element or atomic box
  float x = 0, width = 0, ascent = 0, descent = 0;
  String text;
  bool atomic = false;
};

struct InlineRun {
  State& st;
  Element* container;
  float width;
  Style::TextAlign align;
  Vector<Vector<Fragment>> lines{1};
  float cursor = 0;
  float y = 0;
  UnorderedMap<Element*, Rectanglef> rects;
  Vector<Element*> order;
  float max_line_width = 0;

  void NewLine() {
    lines.emplace_back();
    cursor = 0;
  }

  void AddText(ElementText* t) {
    t->Lines().clear();
    Element* style_source = t->GetParentNode() ? t->GetParentNode() : t;
    const FontFaceHandle font = style_source->GetFontFaceHandle();
    const auto& m = font::GetMetrics(font);
    const float lh = style_source->GetLineHeight();
    const float half = (lh - (m.ascent + m.descent)) / 2;
    const float ascent = m.ascent + half, descent = m.descent + half;
    const auto ws = Style::WhiteSpace(style_source->GetProperty(P::WhiteSpace)->Get<int>());
    const bool collapse = ws == Style::WhiteSpace::Normal || ws == Style::WhiteSpace::Nowrap || ws == Style::WhiteSpace::Preline;
    const bool wrap = ws != Style::WhiteSpace::Nowrap && ws != Style::WhiteSpace::Pre;
    const float space = font::GetStringWidth(font, " ");
    if (order.empty() || order.back() != t) order.push_back(t);
    auto place = [&](const String& word, bool leading_space) {
      float w = font::GetStringWidth(font, word);
      float sp = leading_space && !lines.back().empty() ? space : 0;
      if (wrap && cursor > 0 && cursor + sp + w > width + 0.01f) {
        NewLine();
        sp = 0;
      }
      auto& line = lines.back();
      if (!line.empty() && line.back().owner == t && !line.back().atomic) {
        line.back().text += (sp > 0 ? " " : "") + word;
        line.back().width += sp + w;
      } else {
        line.push_back({t, cursor + sp, w, ascent, descent, word, false});
      }
      cursor += sp + w;
    };
    const String& text = t->GetText();
    if (collapse) {
      bool pending_space = false;
      String word;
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

  void AddAtomic(Element* e) {
    LayoutBlock(st, e, width, -1, true);
    const Box& b = e->GetBox();
    const float w = b.GetSize(BoxArea::Margin).x;
    if (cursor > 0 && cursor + w > width + 0.01f) NewLine();
    lines.back().push_back({e, cursor, w, b.GetSize(BoxArea::Margin).y, 0, {}, true});
    cursor += w;
    order.push_back(e);
  }

  void AddInline(Element* e) {
    order.push_back(e);
    for (auto& c : e->Children()) Add(c.get());
  }

  void Add(Element* e) {
    if (e->IsTextNode()) return AddText(static_cast<ElementText*>(e));
    const auto d = DisplayOf(e);
    if (d == Style::Display::None) return;
    if (IsOutOfFlow(e)) {
      st.absolutes.push_back({e, nullptr});
      st.absolute_positions[e] = {cursor, y};
      return;
    }
    if (e->GetTagName() == "br") {
      order.push_back(e);
      lines.back().push_back({e, cursor, 0, 0, 0, {}, false});
      NewLine();
      return;
    }
    if (d == Style::Display::Inline && !e->IsReplaced()) return AddInline(e);
    AddAtomic(e);
  }

  // Places the lines from y; returns the height used.
  float Finish(Vector2f content_origin) {
    float top = 0;
    for (auto& line : lines) {
      if (line.empty()) continue;
      float asc = 0, desc = 0, line_width = 0;
      for (auto& f : line) {
        asc = std::max(asc, f.ascent);
        desc = std::max(desc, f.descent);
        line_width = std::max(line_width, f.x + f.width);
      }
      max_line_width = std::max(max_line_width, line_width);
      float shift = 0;
      if (align == Style::TextAlign::Center) shift = std::floor((width - line_width) / 2);
      else if (align == Style::TextAlign::Right) shift = width - line_width;
      const float baseline = top + asc;
      for (auto& f : line) {
        const float x = f.x + shift;
        Rectanglef r;
        if (f.atomic) {
          r = Rectanglef::FromPositionSize({x, baseline - f.ascent}, {f.width, f.ascent});
          const Box& b = f.owner->GetBox();
          f.owner->SetRelativeOffsetRaw(Vector2f(x + b.GetEdge(BoxArea::Margin, BoxEdge::Left), baseline - f.ascent + b.GetEdge(BoxArea::Margin, BoxEdge::Top)) + content_origin);
        } else {
          r = Rectanglef::FromPositionSize({x, baseline - f.ascent}, {f.width, f.ascent + f.descent});
          if (f.owner->IsTextNode()) static_cast<ElementText*>(f.owner)->Lines().push_back({f.text, {x, baseline}, f.width});
        }
        Join(f.owner, r);
        for (Element* p = f.owner->GetParentNode(); p && p != container; p = p->GetParentNode()) Join(p, r);
      }
      top = baseline + desc;
    }
    // Inline boxes: size from their fragments, offsets relative to their parents.
    for (Element* e : order) {
      auto it = rects.find(e);
      if (it == rects.end()) {
        rects[e] = Rectanglef::FromPosition({0, 0});
        it = rects.find(e);
      }
      const Rectanglef r = it->second;
      const bool atomic = !e->IsTextNode() && DisplayOf(e) != Style::Display::Inline;
      if (e->IsTextNode())
        for (auto& l : static_cast<ElementText*>(e)->Lines()) l.position -= r.p0;
      if (atomic || (!e->IsTextNode() && e->IsReplaced())) continue;
      Box b(r.Size());
      e->SetBox(b);
      Element* parent = e->GetParentNode();
      const Vector2f parent_origin = parent == container ? -content_origin : rects[parent].p0;
      e->SetRelativeOffsetRaw(r.p0 - parent_origin);
    }
    // Atomic boxes inside inline elements are relative to those elements.
    for (Element* e : order) {
      if (e->IsTextNode() || DisplayOf(e) == Style::Display::Inline) continue;
      Element* parent = e->GetParentNode();
      if (parent != container && rects.count(parent)) e->SetRelativeOffsetRaw(e->RelativeOffsetRaw() - content_origin - rects[parent].p0);
    }
    return top;
  }

  void Join(Element* e, const Rectanglef& r) {
    auto it = rects.find(e);
    if (it == rects.end()) rects[e] = r;
    else it->second = it->second.Join(r);
  }
};

// ---- block formatting -----------------------------------------------------------------------

void LayoutBlock(State& st, Element* e, float cb_width, float cb_height, bool shrink_to_fit, float forced_width) {
  Box box;
  SetEdges(e, box, cb_width);
  const bool border_box = e->GetProperty(P::BoxSizing)->Get<int>() == int(Style::BoxSizing::BorderBox);
  const float inner = Horizontal(box, BoxArea::Border);
  float width = forced_width != kAuto ? forced_width : Resolve(e, P::Width, cb_width);
  if (width != kAuto && border_box && forced_width == kAuto) width = std::max(0.f, width - inner);
  Vector2f intrinsic;
  float ratio = 0;
  const bool has_intrinsic = e->GetIntrinsicDimensions(intrinsic, ratio);
  const bool auto_width = width == kAuto;
  if (auto_width) {
    if (has_intrinsic) width = intrinsic.x;
    else width = std::max(0.f, cb_width - Horizontal(box, BoxArea::Margin));
  }
  const float min_w = Or0(Resolve(e, P::MinWidth, cb_width));
  const float max_w = Resolve(e, P::MaxWidth, cb_width);
  if (max_w != kAuto) width = std::min(width, max_w);
  width = std::max(width, min_w);

  float height = Resolve(e, P::Height, cb_height);
  if (height != kAuto && border_box) height = std::max(0.f, height - Vertical(box, BoxArea::Border));
  if (height == kAuto && has_intrinsic) height = auto_width || intrinsic.x <= 0 ? intrinsic.y : width * intrinsic.y / intrinsic.x;

  const Vector2f content_origin = {box.GetEdge(BoxArea::Border, BoxEdge::Left) + box.GetEdge(BoxArea::Padding, BoxEdge::Left),
                                   box.GetEdge(BoxArea::Border, BoxEdge::Top) + box.GetEdge(BoxArea::Padding, BoxEdge::Top)};
  const bool positioned = !e->IsTextNode() && e->GetComputedValues().position() != Style::Position::Static;
  const size_t absolute_mark = st.absolutes.size();

  float y = 0;
  float content_max_x = 0;
  if (!e->IsReplaced()) {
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
      const auto d = DisplayOf(c);
      if (d == Style::Display::None) {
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
        LayoutBlock(st, c, width, height == kAuto ? -1 : height, false);
        const Box& cb = c->GetBox();
        float mx = cb.GetEdge(BoxArea::Margin, BoxEdge::Left);
        const Property* ml = c->GetProperty(P::MarginLeft);
        const Property* mr = c->GetProperty(P::MarginRight);
        if (ml->unit == Unit::KEYWORD && mr->unit == Unit::KEYWORD) mx = std::max(0.f, (width - cb.GetSize(BoxArea::Border).x) / 2);
        c->SetRelativeOffsetRaw(content_origin + Vector2f(mx, y + cb.GetEdge(BoxArea::Margin, BoxEdge::Top)));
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

  if (shrink_to_fit && auto_width && !has_intrinsic) {
    width = std::min(width, content_max_x);
    if (max_w != kAuto) width = std::min(width, max_w);
    width = std::max(width, min_w);
    // Lay out again at the final width so that alignment uses it.
    if (!e->IsReplaced() && content_max_x < cb_width) {
      st.absolutes.resize(absolute_mark);
      LayoutBlock(st, e, cb_width, cb_height, false, width);
      return;
    }
  }
  if (height == kAuto) height = y;
  const float min_h = Or0(Resolve(e, P::MinHeight, cb_height));
  const float max_h = Resolve(e, P::MaxHeight, cb_height);
  if (max_h != kAuto) height = std::min(height, max_h);
  height = std::max(height, min_h);
  box.SetContent({width, height});
  e->SetBox(box);

  // Relative positioning of in-flow children.
  for (auto& child_ptr : e->Children()) {
    Element* c = child_ptr.get();
    if (c->IsTextNode() || c->GetComputedValues().position() != Style::Position::Relative) continue;
    const float l = Resolve(c, P::Left, width), t = Resolve(c, P::Top, height);
    const float r = Resolve(c, P::Right, width), b = Resolve(c, P::Bottom, height);
    Vector2f d = {l != kAuto ? l : (r != kAuto ? -r : 0), t != kAuto ? t : (b != kAuto ? -b : 0)};
    c->SetRelativeOffsetRaw(c->RelativeOffsetRaw() + d);
  }

  // Absolutely positioned descendants whose containing block this is.
  if (positioned || e->GetParentNode() == nullptr || dynamic_cast<ElementDocument*>(e)) {
    const Vector2f padding_size = box.GetSize(BoxArea::Padding);
    for (size_t i = absolute_mark; i < st.absolutes.size(); ++i) {
      auto& item = st.absolutes[i];
      if (item.containing_block) continue;
      Element* a = item.element;
      const bool fixed = a->GetComputedValues().position() == Style::Position::Fixed;
      const Vector2f cb_size = fixed ? st.viewport : padding_size;
      item.containing_block = fixed ? nullptr : e;
      const float l = Resolve(a, P::Left, cb_size.x), r = Resolve(a, P::Right, cb_size.x);
      const float t = Resolve(a, P::Top, cb_size.y), b = Resolve(a, P::Bottom, cb_size.y);
      float forced = kAuto;
      Box probe;
      SetEdges(a, probe, cb_size.x);
      if (a->GetProperty(P::Width)->unit == Unit::KEYWORD && l != kAuto && r != kAuto)
        forced = std::max(0.f, cb_size.x - l - r - Horizontal(probe, BoxArea::Margin));
      LayoutBlock(st, a, cb_size.x, cb_size.y, forced == kAuto, forced);
      Box ab = a->GetBox();
      if (a->GetProperty(P::Height)->unit == Unit::KEYWORD && t != kAuto && b != kAuto) {
        ab.SetContent({ab.GetSize().x, std::max(0.f, cb_size.y - t - b - Vertical(ab, BoxArea::Margin))});
        a->SetBox(ab);
      }
      const Vector2f size = ab.GetSize(BoxArea::Margin);
      Vector2f pos = st.absolute_positions[a] + Vector2f(box.GetEdge(BoxArea::Padding, BoxEdge::Left), box.GetEdge(BoxArea::Padding, BoxEdge::Top));
      if (l != kAuto) pos.x = l;
      else if (r != kAuto) pos.x = cb_size.x - r - size.x;
      if (t != kAuto) pos.y = t;
      else if (b != kAuto) pos.y = cb_size.y - b - size.y;
      pos += Vector2f(ab.GetEdge(BoxArea::Margin, BoxEdge::Left), ab.GetEdge(BoxArea::Margin, BoxEdge::Top));
      st.absolute_positions[a] = pos;
    }
  }

  // Scrollable extent: the children's margin boxes inside the padding box.
  Vector2f extent = {0, 0};
  for (auto& child_ptr : e->Children()) {
    Element* c = child_ptr.get();
    if (DisplayOf(c) == Style::Display::None) continue;
    const Vector2f rel = c->RelativeOffsetRaw() - Vector2f(box.GetEdge(BoxArea::Border, BoxEdge::Left), box.GetEdge(BoxArea::Border, BoxEdge::Top));
    const Vector2f far = rel + c->GetBox().GetSize(BoxArea::Border) +
                         Vector2f(c->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Right), c->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Bottom));
    extent.x = std::max(extent.x, far.x + box.GetEdge(BoxArea::Padding, BoxEdge::Right));
    extent.y = std::max(extent.y, far.y + box.GetEdge(BoxArea::Padding, BoxEdge::Bottom));
  }
  extent.y = std::max(extent.y, y + box.GetEdge(BoxArea::Padding, BoxEdge::Top) + box.GetEdge(BoxArea::Padding, BoxEdge::Bottom));
  e->ScrollSize() = extent;
  e->ClampScroll();
  e->OnLayout();
}

// Converts the recorded positions of absolute elements into offsets from their parents.
void PlaceAbsolutes(State& st, Element* root) {
  UnorderedMap<Element*, Vector2f> abs;  // unscrolled border-box positions
  std::function<void(Element*, Vector2f)> walk = [&](Element* e, Vector2f parent_abs) {
    auto it = st.absolute_positions.find(e);
    if (it != st.absolute_positions.end()) {
      Element* cb = nullptr;
      for (auto& item : st.absolutes)
        if (item.element == e) cb = item.containing_block;
      Vector2f cb_abs = cb ? abs[cb] : Vector2f();
      if (cb) cb_abs += Vector2f(cb->GetBox().GetEdge(BoxArea::Border, BoxEdge::Left), cb->GetBox().GetEdge(BoxArea::Border, BoxEdge::Top));
      e->SetRelativeOffsetRaw(cb_abs + it->second - parent_abs);
    }
    const Vector2f mine = parent_abs + e->RelativeOffsetRaw();
    abs[e] = mine;
    for (auto& c : e->Children()) walk(c.get(), mine);
  };
  walk(root, Vector2f());
}

}  // namespace

void LayoutDocument(ElementDocument* document, Vector2f viewport) {
  State st;
  st.viewport = viewport;
  UpdateStyles(document);
  LayoutBlock(st, document, viewport.x, viewport.y, false);
  // The document is placed by its own position properties within the context.
  Vector2f offset = {document->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Left), document->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Top)};
  const float l = Resolve(document, P::Left, viewport.x), t = Resolve(document, P::Top, viewport.y);
  if (l != kAuto) offset.x += l;
  if (t != kAuto) offset.y += t;
  document->SetRelativeOffsetRaw(offset);
  PlaceAbsolutes(st, document);
}

}  // namespace Rml::layout
