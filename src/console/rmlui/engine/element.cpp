/*
 * Maintains the element tree and carries out work on its nodes: changing classes, attributes and
 * markup, searching by selector, scrolling, dispatching events and moving focus. A parent owns its
 * children through ElementPtr, while parent and owner-document links are plain pointers that are
 * reset when a child is taken out. Edits to classes, attributes, children and text bump one shared
 * counter and, when something really changed, mark style or layout dirty for a later update. The
 * context is reached through the owner document, so an element outside a document has none, and
 * focus, clicks and smooth scrolling depend on it. Child elements added by the element itself,
 * such as scrollbars, stay at the tail of the child list, and much of the index arithmetic relies
 * on that.
 */
#include "console/rmlui/engine/element.h"

#include "console/rmlui/engine/context.h"
#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/element_internal.h"
#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/markup.h"
#include "console/rmlui/engine/scrollbar.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml {

namespace SU = StringUtilities;

namespace {
// Shared by all elements. The mutators raise it before they check whether anything differs, so it
// counts attempted writes and not actual changes; an unchanged count means that none of them ran.
uint64_t g_element_writes = 0;
}

uint64_t GetElementWriteCount() { return g_element_writes; }
void CountElementWrite() { ++g_element_writes; }

// Handles go back to the decorator that made them, and the lists are cleared afterwards. A second
// call, such as RemoveChild followed by the destructor, therefore finds nothing left to release.
void Element::Internal::ReleaseDecorators() {
    for (auto& d : decorators)
        if (d.data) d.decorator->ReleaseElementData(d.data);
    for (auto& d : masks)
        if (d.data) d.decorator->ReleaseElementData(d.data);
    decorators.clear();
    masks.clear();
    decorated_size = {-1, -1};
}

Element::Element(const String& tag) : tag_(SU::ToLower(tag)), internal_(MakeUnique<Internal>()) {
    computed_view_ = MakeUnique<ComputedValues>(this);
}

// The context is told first, while the element still has its listeners and children. A
// non-document element that RemoveChild took out has no owner document any more, so it was
// reported there and is not reported again here.
Element::~Element() {
    if (Context* ctx = GetContext()) ctx->OnElementDetach(this);
    internal_->ReleaseDecorators();
    for (auto& l : internal_->listeners) l.listener->OnDetach(this);
    internal_->listeners.clear();
    children_.clear();
}

// ---------------------------------------------------------------------------------------------
// Classes, pseudo-classes, attributes

void Element::SetClass(const String& name, bool activate) {
    ++g_element_writes;
    auto it = std::find(classes_.begin(), classes_.end(), name);
    // Returns when the wanted state already holds: activating a class that is present or dropping
    // one that is absent. This also keeps the list free of duplicates and makes sure that erase
    // gets a valid iterator.
    if (activate == (it != classes_.end())) return;
    if (activate)
        classes_.push_back(name);
    else
        classes_.erase(it);
    // Written straight into the map. Going through SetAttribute would call OnAttributeChange,
    // which would split the string and rebuild the very list that was just edited.
    attributes_["class"] = GetClassNames();
    DirtyStyle();
}
bool Element::IsClassSet(const String& name) const {
    return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}
void Element::SetClassNames(const String& names) { SetAttribute("class", names); }
String Element::GetClassNames() const { return SU::JoinString(classes_, " "); }

void Element::SetPseudoClass(const String& name, bool activate) {
    ++g_element_writes;
    const bool has = pseudo_classes_.count(name) != 0;
    if (has == activate) return;
    if (activate)
        pseudo_classes_.insert(name);
    else
        pseudo_classes_.erase(name);
    DirtyStyle();
}
bool Element::IsPseudoClassSet(const String& name) const { return pseudo_classes_.count(name) != 0; }
// All listed pseudo-classes must be set; an empty list gives true.
bool Element::ArePseudoClassesSet(const StringList& list) const {
    for (const auto& p : list)
        if (!IsPseudoClassSet(p)) return false;
    return true;
}
StringList Element::GetActivePseudoClasses() const {
    return StringList(pseudo_classes_.begin(), pseudo_classes_.end());
}

// Builds tag, id, classes and pseudo-classes in selector order, for example div#main.wide:hover.
// With parents included, the recursion puts the outermost ancestor first and this element last.
String Element::GetAddress(bool include_pseudo, bool include_parents) const {
    String a = tag_;
    if (!id_.empty()) a += "#" + id_;
    for (const auto& c : classes_) a += "." + c;
    if (include_pseudo)
        for (const auto& p : pseudo_classes_) a += ":" + p;
    if (include_parents && parent_) return parent_->GetAddress(include_pseudo, true) + " < " + a;
    return a;
}

void Element::SetAttributeVariant(const String& name, const Variant& value) {
    ++g_element_writes;
    auto it = attributes_.find(name);
    // An equal value stops here, so setting the same attribute again neither parses it again nor
    // dirties the style.
    if (it != attributes_.end() && it->second == value) return;
    attributes_[name] = value;
    ElementAttributes changed;
    changed[name] = value;
    OnAttributeChange(changed);
}
// The pointer refers into the attribute map, so it must not be used after that attribute has been
// removed. Changing the value through it bypasses OnAttributeChange.
Variant* Element::GetAttribute(const String& name) {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}
const Variant* Element::GetAttribute(const String& name) const {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}
bool Element::HasAttribute(const String& name) const { return attributes_.count(name) != 0; }
void Element::RemoveAttribute(const String& name) {
    ++g_element_writes;
    if (!attributes_.erase(name)) return;
    ElementAttributes changed;
    // An empty Variant is the signal for removal: OnAttributeChange recognises it by its NONE
    // type.
    changed[name] = Variant();
    OnAttributeChange(changed);
}
// Merges into the existing attributes; names not mentioned keep their values. Unlike the single
// setter it does not compare, so the whole set is reported as changed even where values are equal.
void Element::SetAttributes(const ElementAttributes& attributes) {
    ++g_element_writes;
    for (const auto& [k, v] : attributes) attributes_[k] = v;
    OnAttributeChange(attributes);
}

// Brings the members derived from attributes (id, class list, inline properties) back in line with
// the map. The callers update the map first and pass just the names they touched.
void Element::OnAttributeChange(const ElementAttributes& changed) {
    for (const auto& [name, value] : changed) {
        const bool removed = value.GetType() == Variant::NONE;
        if (name == "id") {
            id_ = removed ? String() : value.Get<String>();
        } else if (name == "class") {
            classes_.clear();
            if (!removed) SU::SplitWhitespace(classes_, value.Get<String>());
        } else if (name == "style") {
            // Starts from an empty dictionary so that declarations missing from the new text
            // disappear and do not linger from the old one.
            local_ = PropertyDictionary();
            if (!removed) rcss::ParseDeclarations(value.Get<String>(), local_, 1 << 27, "style attribute", 0);
        } else if (name == "open" && removed) {
            // A frame that stops being open always reports the end of its closing transition.
            internal_->pending_open_end = true;
        }
    }
    // Runs whichever name changed, since a selector may test attributes that have no special
    // handling above.
    DirtyStyle();
}

// ---------------------------------------------------------------------------------------------
// Tree

Element* Element::GetNextSibling() const {
    // Siblings are found by scanning the parent's list for this element, so the cost grows with
    // the number of children. Walking a long list this way takes quadratic time.
    if (!parent_) return nullptr;
    auto& s = parent_->children_;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i].get() == this) return s[i + 1].get();
    return nullptr;
}
Element* Element::GetPreviousSibling() const {
    if (!parent_) return nullptr;
    auto& s = parent_->children_;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i].get() == this) return s[i - 1].get();
    return nullptr;
}
// Only DOM children: the non-DOM ones (scrollbars) sit after them and belong to the element.
Element* Element::GetFirstChild() const { return GetNumChildren() > 0 ? children_.front().get() : nullptr; }
Element* Element::GetLastChild() const {
    return GetNumChildren() > 0 ? children_[size_t(GetNumChildren() - 1)].get() : nullptr;
}
// The index runs over the whole child list, so values from GetNumChildren() upwards reach the
// non-DOM children. An index out of range gives null.
Element* Element::GetChild(int index) const {
    return index >= 0 && size_t(index) < children_.size() ? children_[size_t(index)].get() : nullptr;
}
int Element::GetNumChildren(bool include_non_dom_elements) const {
    return int(children_.size()) - (include_non_dom_elements ? 0 : num_non_dom_);
}

void Element::SetParent(Element* parent) {
    parent_ = parent;
    SetOwnerDocument(parent ? (parent->owner_document_ ? parent->owner_document_ : nullptr) : nullptr);
}

// Passes the document down the whole subtree. A document replaces the argument with itself, so it
// stays its own owner even when its parent has none, and its descendants get it too.
void Element::SetOwnerDocument(ElementDocument* document) {
    if (auto* self_doc = dynamic_cast<ElementDocument*>(this)) document = self_doc;
    owner_document_ = document;
    for (auto& c : children_) c->SetOwnerDocument(document);
}

Element* Element::AppendChild(ElementPtr element, bool dom_element) {
    ++g_element_writes;
    if (!element) return nullptr;
    Element* e = element.get();
    if (dom_element) {
        // Inserts in front of the non-DOM tail. With three DOM children and two scrollbars the new
        // child gets index 3 and the scrollbars move to 4 and 5.
        children_.insert(children_.end() - num_non_dom_, std::move(element));
    } else {
        children_.push_back(std::move(element));
        ++num_non_dom_;
    }
    // The parent and owner document have to be set before the hooks run, so that they can reach
    // the context from the new child.
    e->SetParent(this);
    e->DirtyStyle();
    OnChildAdd(e);
    OnChildrenChanged();
    return e;
}

// The search ends before the non-DOM tail. When the neighbour is null or not a DOM child, the
// iterator stops at that boundary and the element becomes the last DOM child, just as with
// AppendChild.
Element* Element::InsertBefore(ElementPtr element, Element* adjacent) {
    ++g_element_writes;
    if (!element) return nullptr;
    auto it =
        std::find_if(children_.begin(), children_.end() - num_non_dom_, [&](auto& c) { return c.get() == adjacent; });
    Element* e = element.get();
    children_.insert(it, std::move(element));
    e->SetParent(this);
    e->DirtyStyle();
    OnChildAdd(e);
    OnChildrenChanged();
    return e;
}

// Ownership of the replaced child goes to the caller. If it is not a child of this element, the
// new one is appended and null is returned.
ElementPtr Element::ReplaceChild(ElementPtr inserted, Element* replaced) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == replaced; });
    if (it == children_.end()) {
        AppendChild(std::move(inserted));
        return nullptr;
    }
    // Inserting comes first because the old child marks the position; once it was removed, the
    // place would be lost. A null replacement inserts nothing, which leaves a plain removal.
    InsertBefore(std::move(inserted), replaced);
    return RemoveChild(replaced);
}

// Unlinks the child and hands its ownership to the caller; dropping the result destroys it. Null
// means that it was not a child of this element.
ElementPtr Element::RemoveChild(Element* element) {
    ++g_element_writes;
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == element; });
    if (it == children_.end()) return nullptr;
    // Must come before the owner document is cleared below, as the context is to hear of the
    // detachment while the element is still linked into the tree.
    if (Context* ctx = GetContext()) ctx->OnElementDetach(element);
    // Position tells whether the child is non-DOM: with five children, two of them non-DOM,
    // indexes 3 and 4 count. This has to be worked out before the erase changes the size.
    if (it - children_.begin() >= long(children_.size()) - num_non_dom_) --num_non_dom_;
    ElementPtr out = std::move(*it);
    children_.erase(it);
    OnChildRemove(out.get());
    out->internal_->ReleaseDecorators();
    out->parent_ = nullptr;
    out->SetOwnerDocument(nullptr);
    OnChildrenChanged();
    return out;
}

// Selectors such as first-child can change their result for every sibling when one comes or goes,
// so all children are restyled and not just the new one.
void Element::OnChildrenChanged() {
    DirtyLayout();
    // Structural selectors depend on siblings.
    for (auto& c : children_) c->DirtyStyle();
}

ElementDocument* Element::GetOwnerDocument() const { return owner_document_; }
Context* Element::GetContext() const {
    if (owner_document_) return owner_document_->GetDocumentContext();
    return nullptr;
}
RenderManager* Element::GetRenderManager() const {
    Context* ctx = GetContext();
    return ctx ? &ctx->GetRenderManager() : nullptr;
}

// An element contains itself. A null argument gives false.
bool Element::Contains(const Element* element) const {
    for (; element; element = element->parent_)
        if (element == this) return true;
    return false;
}

// Begins at the parent, so the element itself is not considered. A selector that does not parse
// gives null, the same result as no match.
Element* Element::Closest(const String& selectors) const {
    Vector<ComplexSelector> list;
    if (!ParseSelectorList(selectors, list)) return nullptr;
    for (Element* e = parent_; e; e = e->parent_)
        for (auto& s : list)
            if (s.Matches(e)) return e;
    return nullptr;
}

// Checks this element first, then its descendants depth first, and stops at the first hit in
// document order.
Element* Element::GetElementById(const String& id) {
    if (id == id_) return this;
    Element* found = nullptr;
    std::function<bool(Element*)> visit = [&](Element* e) -> bool {
        if (found) return true;
        if (e->id_ == id) {
            found = e;
            return true;
        }
        for (auto& c : e->children_)
            if (visit(c.get())) return true;
        return false;
    };
    for (auto& c : children_)
        if (visit(c.get())) break;
    return found;
}

// Appends descendants in document order without clearing the output list. Tags are stored in lower
// case and compared exactly, so the argument has to be lower case as well.
void Element::GetElementsByTagName(ElementList& out, const String& tag) {
    std::function<void(Element*)> visit = [&](Element* e) {
        for (auto& c : e->children_) {
            if (c->tag_ == tag) out.push_back(c.get());
            visit(c.get());
        }
    };
    visit(this);
}
void Element::GetElementsByClassName(ElementList& out, const String& name) {
    std::function<void(Element*)> visit = [&](Element* e) {
        for (auto& c : e->children_) {
            if (c->IsClassSet(name)) out.push_back(c.get());
            visit(c.get());
        }
    };
    visit(this);
}

// Depth-first search that yields the first matching descendant in document order. This element
// itself is not tested, and text nodes are passed over because selectors address elements.
Element* Element::QuerySelector(const String& selector) {
    Vector<ComplexSelector> list;
    if (!ParseSelectorList(selector, list)) {
        Log::Message(Log::LT_WARNING, "Invalid selector '%s'.", selector.c_str());
        return nullptr;
    }
    Element* found = nullptr;
    std::function<bool(Element*)> visit = [&](Element* e) -> bool {
        for (auto& c : e->children_) {
            if (!c->IsTextNode())
                for (auto& s : list)
                    if (s.Matches(c.get())) {
                        found = c.get();
                        return true;
                    }
            if (visit(c.get())) return true;
        }
        return false;
    };
    visit(this);
    return found;
}

void Element::QuerySelectorAll(ElementList& out, const String& selectors) {
    Vector<ComplexSelector> list;
    if (!ParseSelectorList(selectors, list)) return;
    std::function<void(Element*)> visit = [&](Element* e) {
        for (auto& c : e->children_) {
            if (!c->IsTextNode())
                for (auto& s : list)
                    if (s.Matches(c.get())) {
                        out.push_back(c.get());
                        // One match is enough: without the break, an element that fits two
                        // selectors of the list would be added twice.
                        break;
                    }
            visit(c.get());
        }
    };
    visit(this);
}

// ---------------------------------------------------------------------------------------------
// Markup

void Element::GetInnerRML(String& content) const {
    // The count is added on the left because subtracting it from the unsigned size could wrap
    // around. The bound keeps scrollbars out of the markup.
    for (size_t i = 0; i + size_t(num_non_dom_) < children_.size(); ++i) {
        const auto& c = children_[i];
        if (c->IsTextNode()) {
            String t;
            // Virtual call: ElementText overrides it and returns its own escaped text, so the text
            // must not be escaped again here.
            c->GetInnerRML(t);
            content += t;
            continue;
        }
        content += "<" + c->tag_;
        for (const auto& [k, v] : c->attributes_) content += " " + k + "=\"" + markup::Escape(v.Get<String>()) + "\"";
        if (c->children_.empty()) {
            content += " />";
        } else {
            content += ">";
            c->GetInnerRML(content);
            content += "</" + c->tag_ + ">";
        }
    }
}
String Element::GetInnerRML() const {
    String s;
    GetInnerRML(s);
    return s;
}
// Removes the DOM children from the last to the first, so no remaining DOM child has to shift, and
// leaves the scrollbars in place. Empty markup just clears the content.
void Element::SetInnerRML(const String& rml) {
    ++g_element_writes;
    while (GetNumChildren() > 0) RemoveChild(children_[size_t(GetNumChildren() - 1)].get());
    if (!rml.empty()) markup::ParseInto(this, rml, GetOwnerDocument() ? GetOwnerDocument()->GetSourceURL() : String());
}

ElementText::ElementText(const String& tag) : Element(tag) {}
void ElementText::SetText(const String& text) {
    ++g_element_writes;
    if (text_ == text) return;
    text_ = text;
    // New text can change the size of lines but not which selectors match, so layout is dirtied
    // and style is not.
    DirtyLayout();
}
void ElementText::GetInnerRML(String& content) const { content += markup::Escape(text_); }

// ---------------------------------------------------------------------------------------------
// Geometry

void Element::SetBox(const Box& box) {
    if (box_ == box) return;
    // Compares border-box sizes only. If padding grows from 10 to 15 on both sides while the
    // content shrinks from 100 to 90, the width stays 120: geometry is rebuilt, but OnResize is
    // not called.
    const bool resized = !(box_.GetSize(BoxArea::Border) == box.GetSize(BoxArea::Border));
    box_ = box;
    internal_->geometry_dirty = true;
    if (resized) OnResize();
}

// Auto stands for the padding area. Border widths are passed in the order top, right, bottom,
// left.
RenderBox Element::GetRenderBox(BoxArea area, int) {
    const Vector2f size = box_.GetSize(area == BoxArea::Auto ? BoxArea::Padding : area);
    const Vector2f offset = box_.GetPosition(area == BoxArea::Auto ? BoxArea::Padding : area);
    return RenderBox(size, offset,
                     {box_.GetEdge(BoxArea::Border, BoxEdge::Top), box_.GetEdge(BoxArea::Border, BoxEdge::Right),
                      box_.GetEdge(BoxArea::Border, BoxEdge::Bottom), box_.GetEdge(BoxArea::Border, BoxEdge::Left)},
                     GetComputedValues().border_radius());
}

Vector2f Element::GetRelativeOffset(BoxArea area) { return relative_offset_ + box_.GetPosition(area); }

// Adds up the offsets along the parent chain and subtracts each ancestor's scroll offset, except
// where the child on the path is exempt from scrolling. An element at 30 in a parent at 100 that
// is scrolled by 20 ends up at 110, before the position of the requested area is added.
Vector2f Element::GetAbsoluteOffset(BoxArea area) {
    Vector2f offset = relative_offset_;
    const Element* child = this;
    for (Element* p = parent_; p; child = p, p = p->parent_) {
        offset += p->relative_offset_;
        if (!child->scroll_exempt_) offset -= p->scroll_offset_;
    }
    return offset + box_.GetPosition(area);
}

void Element::SetOffset(Vector2f offset, Element*, bool) { relative_offset_ = offset; }

// Limits the offset to what can be scrolled: 500 of content in a client height of 200 allows 0 to
// 300. Content smaller than the view gives a maximum of 0 and not a negative one, which std::clamp
// requires.
void Element::ClampScroll() {
    const Vector2f max = {std::max(0.f, scroll_size_.x - GetClientWidth()),
                          std::max(0.f, scroll_size_.y - GetClientHeight())};
    scroll_offset_.x = std::clamp(scroll_offset_.x, 0.f, max.x);
    scroll_offset_.y = std::clamp(scroll_offset_.y, 0.f, max.y);
}

void Element::SetScrollLeft(float v) { ScrollTo({v, scroll_offset_.y}); }
void Element::SetScrollTop(float v) { ScrollTo({scroll_offset_.x, v}); }

// Scrolls at once or starts an animation. Pending layout is done first, because clamping needs
// current sizes. Without a context Auto means Instant, and even an explicit Smooth falls through
// to the instant path, as nothing would step it.
void Element::ScrollTo(Vector2f offset, ScrollBehavior behavior) {
    if (ElementDocument* doc = GetOwnerDocument())
        if (doc->IsLayoutDirty()) doc->UpdateLayout();
    Context* ctx = GetContext();
    if (behavior == ScrollBehavior::Auto) behavior = ctx ? ctx->GetDefaultScrollBehavior() : ScrollBehavior::Instant;
    if (behavior == ScrollBehavior::Smooth && ctx) {
        // Moves over a short time from the current offset; the context's update steps it.
        const Vector2f before = scroll_offset_;
        // Borrows the live offset so that ClampScroll can limit the target, then puts the old
        // value back. No event is sent here; the movement happens in StepSmoothScroll.
        scroll_offset_ = offset;
        ClampScroll();
        smooth_to_ = scroll_offset_;
        scroll_offset_ = before;
        if (smooth_to_ == before) {
            // A negative start time means that no animation is running. An earlier one is
            // cancelled here because the content already stands at the requested place.
            smooth_start_ = -1;
            return;
        }
        smooth_from_ = before;
        smooth_start_ = ctx->GetTime();
        ctx->AddSmoothScroll(this);
        return;
    }
    // Stops a running smooth scroll, which would otherwise pull the content back towards its old
    // target at the next step.
    smooth_start_ = -1;
    const Vector2f before = scroll_offset_;
    scroll_offset_ = offset;
    ClampScroll();
    if (!(before == scroll_offset_)) {
        scrollbar::PlaceSliders(this);
        DispatchEvent(EventId::Scroll, Dictionary());
    }
}

// Returns true while the animation needs more steps. It gives false at once if an instant scroll
// has cancelled it in the meantime.
bool Element::StepSmoothScroll(double now) {
    if (smooth_start_ < 0) return false;
    constexpr double kDuration = 0.2;
    const float t = float(std::clamp((now - smooth_start_) / kDuration, 0.0, 1.0));
    // Cubic ease-out, fast at first and slow at the end. Halfway through, t is 0.5 and the result
    // 1 - 0.125 = 0.875, so a move from 0 to 400 has already reached 350.
    const float eased = 1.f - (1.f - t) * (1.f - t) * (1.f - t);
    const Vector2f before = scroll_offset_;
    scroll_offset_ = smooth_from_ + (smooth_to_ - smooth_from_) * eased;
    // The target was clamped at the start, but sizes may have changed since then.
    ClampScroll();
    // Cleared before the event goes out, so that a scroll listener can start a new smooth scroll.
    // Clearing it afterwards would wipe that one out.
    if (t >= 1.f) smooth_start_ = -1;
    if (!(before == scroll_offset_)) {
        scrollbar::PlaceSliders(this);
        DispatchEvent(EventId::Scroll, Dictionary());
    }
    return smooth_start_ >= 0;
}

void Element::ScrollIntoView(bool align_with_top) {
    ScrollIntoViewOptions o;
    o.vertical = align_with_top ? ScrollAlignment::Start : ScrollAlignment::End;
    o.horizontal = ScrollAlignment::Nearest;
    ScrollIntoView(o);
}

// Walks outwards and scrolls each ancestor that clips on some axis, or just the nearest one with
// ScrollParentage::Closest. The position is computed anew for every ancestor, so scrolling already
// applied further in is taken into account.
void Element::ScrollIntoView(ScrollIntoViewOptions options) {
    if (ElementDocument* doc = GetOwnerDocument())
        if (doc->IsLayoutDirty()) doc->UpdateLayout();
    for (Element* p = parent_; p; p = p->parent_) {
        const auto ox = p->GetComputedValues().overflow_x(), oy = p->GetComputedValues().overflow_y();
        if (ox == Style::Overflow::Visible && oy == Style::Overflow::Visible) continue;
        // Position of this element's border box relative to p's padding box, unscrolled.
        const Vector2f rel =
            GetAbsoluteOffset(BoxArea::Border) - p->GetAbsoluteOffset(BoxArea::Padding) + p->scroll_offset_;
        const Vector2f size = box_.GetSize(BoxArea::Border);
        const Vector2f view = {p->GetClientWidth(), p->GetClientHeight()};
        // Gives the wanted offset on one axis. For an element at 450 with length 50, a view of 200
        // and a current offset of 0, Start gives 450, End 300, Center 375 and Nearest 300. Results
        // may lie out of range, as ScrollTo clamps them.
        auto axis = [](ScrollAlignment a, float pos, float len, float cur, float viewlen) {
            switch (a) {
            case ScrollAlignment::Start: return pos;
            case ScrollAlignment::End: return pos + len - viewlen;
            case ScrollAlignment::Center: return pos + len / 2 - viewlen / 2;
            case ScrollAlignment::Nearest:
                // Nearest moves only when an edge lies outside the view, and the leading edge is
                // tested first. An element that is fully visible keeps the current offset.
                if (pos < cur) return pos;
                if (pos + len > cur + viewlen) return pos + len - viewlen;
                return cur;
            }
            return cur;
        };
        // An axis with visible overflow keeps its present offset. Any other overflow value can be
        // scrolled from here, whereas the mouse wheel needs Auto or Scroll.
        Vector2f target = p->scroll_offset_;
        if (oy != Style::Overflow::Visible)
            target.y = axis(options.vertical, rel.y, size.y, p->scroll_offset_.y, view.y);
        if (ox != Style::Overflow::Visible)
            target.x = axis(options.horizontal, rel.x, size.x, p->scroll_offset_.x, view.x);
        p->ScrollTo(target, options.behavior);
        if (options.parentage == ScrollParentage::Closest) break;
    }
}

bool Element::GetIntrinsicDimensions(Vector2f&, float&) { return false; }

bool Element::IsPointWithinElement(Vector2f point) {
    const Vector2f pos = GetAbsoluteOffset(BoxArea::Border);
    const Vector2f size = box_.GetSize(BoxArea::Border);
    // Left and top edges belong to the element, right and bottom do not, so two boxes that touch
    // do not both claim the shared edge.
    return point.x >= pos.x && point.y >= pos.y && point.x < pos.x + size.x && point.y < pos.y + size.y;
}

// ---------------------------------------------------------------------------------------------
// Events

void Element::AddEventListener(const String& event, EventListener* listener, bool capture) {
    AddEventListener(EventSpecificationInterface::GetIdOrInsert(event), listener, capture);
}
// Does not look for duplicates: a listener added twice is called twice and has to be removed
// twice. Null is ignored. The element does not own the listener; it just tells it when it is
// attached and detached.
void Element::AddEventListener(EventId id, EventListener* listener, bool capture) {
    if (!listener) return;
    internal_->listeners.push_back({id, listener, capture});
    listener->OnAttach(this);
}
void Element::RemoveEventListener(const String& event, EventListener* listener, bool capture) {
    RemoveEventListener(EventSpecificationInterface::GetId(event), listener, capture);
}
void Element::RemoveEventListener(EventId id, EventListener* listener, bool capture) {
    auto& ls = internal_->listeners;
    for (auto it = ls.begin(); it != ls.end(); ++it)
        if (it->id == id && it->listener == listener && it->capture == capture) {
            // Erased before OnDetach, so the callback sees the list without the entry and may
            // change it; the iterator is not used afterwards.
            ls.erase(it);
            listener->OnDetach(this);
            return;
        }
}

namespace {
// Calls the element's listeners of the event for the phase; stops when the event stops.
void CallListeners(Element* element, Event& event, bool capture_phase, bool target_phase) {
    auto listeners = element->internal().listeners; // copy: listeners may detach during the call
    auto observer = element->GetObserverPtr();
    event.SetCurrentElement(element);
    for (auto& l : listeners) {
        // A listener may have destroyed the element. The observer is checked before the element is
        // touched again.
        if (!observer) return;
        if (l.id != event.GetId()) continue;
        // At the target, capturing and other listeners both run, in the order in which they were
        // added.
        if (!target_phase && l.capture != capture_phase) continue;
        // Looks into the live list as well, so a listener removed by an earlier one in this round
        // is not called. Listeners added during the round are not in the copy and wait for the
        // next event.
        auto& now = element->internal().listeners;
        if (std::find_if(now.begin(), now.end(), [&](auto& x) {
                return x.listener == l.listener && x.id == l.id && x.capture == l.capture;
            }) == now.end())
            continue;
        l.listener->ProcessEvent(event);
        if (!event.IsImmediatePropagating()) return;
    }
}
} // namespace

bool Element::DispatchEvent(const String& type, const Dictionary& parameters) {
    const EventId id = EventSpecificationInterface::GetIdOrInsert(type);
    return DispatchEvent(type, parameters, EventSpecificationInterface::GetInterruptible(id),
                         EventSpecificationInterface::GetBubbles(id));
}
bool Element::DispatchEvent(EventId id, const Dictionary& parameters) {
    const String& type = EventSpecificationInterface::GetName(id);
    return DispatchEvent(type, parameters, EventSpecificationInterface::GetInterruptible(id),
                         EventSpecificationInterface::GetBubbles(id));
}

// Sends the event down from the root, to the target and, if it bubbles, up again, then runs the
// default actions. The path is fixed beforehand, so moving elements during the dispatch does not
// change who is asked. It holds observers because a listener may destroy any element on it.
bool Element::DispatchEvent(const String& type, const Dictionary& parameters, bool interruptible, bool bubbles) {
    const EventId id = EventSpecificationInterface::GetIdOrInsert(type);
    Event event(this, id, type, parameters, interruptible);
    // The path from the target up to the context's root.
    Vector<ObserverPtr<Element>> path;
    for (Element* e = this; e; e = e->parent_) path.push_back(e->GetObserverPtr());
    if (Context* ctx = GetContext()) {
        Element* root = ctx->GetRootElement();
        // Adds the context's root as the outermost stop when the parent chain does not end there,
        // so listeners on the root hear the event as well.
        if (root && (path.empty() || path.back().get() != root)) path.push_back(root->GetObserverPtr());
    }
    event.SetPhase(EventPhase::Capture);
    // Counts down from the outermost element and stops before index 0, the target: a path of three
    // visits 2 and then 1.
    for (size_t i = path.size(); i-- > 1;) {
        if (!event.IsPropagating()) break;
        if (Element* e = path[i].get()) CallListeners(e, event, true, false);
    }
    if (event.IsPropagating()) {
        event.SetPhase(EventPhase::Target);
        if (path[0]) CallListeners(this, event, false, true);
    }
    if (bubbles) {
        event.SetPhase(EventPhase::Bubble);
        for (size_t i = 1; i < path.size(); ++i) {
            if (!event.IsPropagating()) break;
            if (Element* e = path[i].get()) CallListeners(e, event, false, false);
        }
    }
    // Default actions run at the target (and while bubbling for those that ask for it), unless a listener
    // stopped the event immediately.
    const DefaultActionPhase phase = EventSpecificationInterface::GetDefaultActionPhase(id);
    // Stopping ordinary propagation does not prevent the default action; only an immediate stop
    // does. The target must also still exist, since the action is a member call on it.
    if (phase != DefaultActionPhase::None && path[0] && event.IsImmediatePropagating()) {
        event.SetPhase(EventPhase::Target);
        event.SetCurrentElement(this);
        ProcessDefaultAction(event);
        if (phase == DefaultActionPhase::TargetAndBubble) {
            event.SetPhase(EventPhase::Bubble);
            for (size_t i = 1; i < path.size(); ++i)
                if (Element* e = path[i].get()) {
                    event.SetCurrentElement(e);
                    e->ProcessDefaultAction(event);
                }
        }
    }
    // Reads just the event, as this element may be gone by now. False tells the caller that the
    // event was stopped, be it by a listener or by a default action.
    return event.IsPropagating();
}

void Element::ProcessDefaultAction(Event& event) {
    if (event.GetId() == EventId::Mousescroll && event.GetPhase() != EventPhase::None) {
        // Scroll the element when it scrolls and can move in the wheel's direction.
        const auto oy = GetComputedValues().overflow_y();
        const auto ox = GetComputedValues().overflow_x();
        const bool sy = oy == Style::Overflow::Auto || oy == Style::Overflow::Scroll;
        const bool sx = ox == Style::Overflow::Auto || ox == Style::Overflow::Scroll;
        if (!sy && !sx) return;
        const float dx = event.GetParameter<float>("wheel_delta_x", 0.f);
        const float dy = event.GetParameter<float>("wheel_delta_y", 0.f);
        // One unit of wheel delta moves three lines: with a line height of 20 that is 60 pixels.
        // An axis that cannot scroll adds 0 below.
        const float step = GetLineHeight() * 3.f;
        const Vector2f before = scroll_offset_;
        ScrollTo({scroll_offset_.x + (sx ? dx * step : 0), scroll_offset_.y + (sy ? dy * step : 0)});
        if (!(before == scroll_offset_)) event.StopPropagation();
    }
}

// Fails without a context, with a focus property of none, or when the context refuses the change.
// The remembered focus branches are touched only after all three checks, so a failed call leaves
// them as they were.
bool Element::Focus(bool focus_visible) {
    Context* ctx = GetContext();
    if (!ctx) return false;
    const Property* f = GetProperty(PropertyId::Focus);
    if (f && f->Get<int>() == int(Style::Focus::None)) return false;
    if (!ctx->OnFocusChange(this, focus_visible)) return false;
    // Every ancestor remembers the branch that holds focus.
    focus_child_.reset();
    for (Element* e = this; e->parent_; e = e->parent_) e->parent_->focus_child_ = e->GetObserverPtr();
    return true;
}

// If this element has the focus, Focus on the parent also clears the parent's remembered branch.
// The fallback to the document goes straight to the context and so does not consult the document's
// focus property. Without the focus, the parent merely forgets this branch.
void Element::Blur() {
    if (!parent_) return;
    Context* ctx = GetContext();
    if (!ctx) return;
    if (ctx->GetFocusElement() == this) {
        // Focus moves to the parent; when that cannot take it, to the document.
        if (!parent_->Focus() && owner_document_ && owner_document_ != this) ctx->OnFocusChange(owner_document_, false);
    } else if (parent_->focus_child_.get() == this) {
        parent_->focus_child_.reset();
    }
}

Element* Element::GetFocusLeafNode() {
    Element* e = this;
    while (Element* next = e->focus_child_.get()) {
        // A remembered child may since have been moved to another parent. Such a link is out of
        // date, and the walk ends at the last element that still fits. A destroyed child reads as
        // null and ends the loop as well.
        if (next->parent_ != e) break;
        e = next;
    }
    return e;
}

// Sends a click as if button 0 had been pressed, with the context's current mouse position, which
// need not lie over this element. No mouse-down or mouse-up events are sent with it.
void Element::Click() {
    Context* ctx = GetContext();
    if (!ctx) return;
    Dictionary params;
    params["button"] = 0;
    params["mouse_x"] = ctx->GetMousePosition().x;
    params["mouse_y"] = ctx->GetMousePosition().y;
    DispatchEvent(EventId::Click, params);
}

} // namespace Rml
