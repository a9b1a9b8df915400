/*
 * Implements the root element of a document: showing and hiding it, choosing which element gets
 * focus, tab order, and bringing styles and layout up to date. Matters that involve other
 * documents, such as stacking order and unloading, are handed to the context and are skipped while
 * none is set. Layout is lazy: a dirty flag starts raised, is raised again when the style sheet
 * changes, and is cleared just before a layout runs. Show updates the document before it picks a
 * focus target, since visibility and scrolling depend on current styles and boxes.
 */
#include "console/rmlui/engine/element_document.h"

#include "console/rmlui/engine/context.h"
#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/layout.h"
#include "console/rmlui/engine/markup.h"
#include "console/rmlui/engine/style_sheet.h"

namespace Rml {

ElementDocument::ElementDocument(const String& tag) : Element(tag) { SetOwnerDocument(this); }
ElementDocument::~ElementDocument() {
    // The element base outlives this part of the object: detach the tree from it first.
    if (context_) context_->OnElementDetach(this);
    context_ = nullptr;
    for (auto& c : Children()) c->SetOwnerDocument(nullptr);
    owner_document_ = nullptr;
}

const StyleSheet* ElementDocument::GetDocumentStyleSheet() const {
    return style_sheet_container_ ? style_sheet_container_->GetCompiledStyleSheet() : nullptr;
}

void ElementDocument::SetStyleSheetContainer(SharedPtr<StyleSheetContainer> container) {
    style_sheet_container_ = std::move(container);
    DirtyStyle();
    DirtyDocumentLayout();
}

void ElementDocument::ReloadStyleSheet() { DirtyStyle(); }

void ElementDocument::PullToFront() {
    if (context_) context_->PullDocumentToFront(this);
}
void ElementDocument::PushToBack() {
    if (context_) context_->PushDocumentToBack(this);
}

void ElementDocument::Show(ModalFlag modal_flag, FocusFlag focus_flag, ScrollFlag scroll_flag) {
    if (modal_flag == ModalFlag::Modal)
        modal_ = true;
    else if (modal_flag == ModalFlag::None)
        modal_ = false;
    SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Visible), Unit::KEYWORD));
    PullToFront();
    UpdateDocument();
    // Document: the document itself; Keep: the element focused last time, else the document;
    // Auto: the first visible element with "autofocus", else as Keep.
    Element* focus_target = nullptr;
    if (focus_flag == FocusFlag::Document) focus_target = this;
    if (focus_flag == FocusFlag::Auto) {
        ElementList autofocus;
        QuerySelectorAll(autofocus, "[autofocus]");
        for (Element* e : autofocus)
            if (e->IsVisible(true)) {
                focus_target = e;
                break;
            }
    }
    if (!focus_target && (focus_flag == FocusFlag::Keep || focus_flag == FocusFlag::Auto))
        focus_target = GetFocusLeafNode();
    if (focus_target) {
        // When the target refuses focus the document takes it instead, yet the scroll below still
        // goes to the target.
        if (!focus_target->Focus() && focus_target != this) Focus();
        if (scroll_flag == ScrollFlag::Auto && focus_target != this) focus_target->ScrollIntoView(false);
    }
    DispatchEvent(EventId::Show, Dictionary());
}

void ElementDocument::Hide() {
    SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Unit::KEYWORD));
    if (context_) context_->UnfocusDocument(this);
    DispatchEvent(EventId::Hide, Dictionary());
}

void ElementDocument::Close() {
    if (context_) context_->UnloadDocument(this);
}

ElementPtr ElementDocument::CreateElement(const String& name) {
    return Factory::InstanceElement(nullptr, name, name, XMLAttributes());
}
ElementPtr ElementDocument::CreateTextNode(const String& text) {
    auto t = MakeUnique<ElementText>();
    t->SetText(text);
    return t;
}

// Gathers the tab stops in tree order and returns the neighbour of current, wrapping at both ends:
// with stops A, B and C, forward from C gives A and backward from A gives C. If current is not a
// stop, the first or last one is returned.
Element* ElementDocument::FindNextTabElement(Element* current, bool forward) {
    ElementList all;
    std::function<void(Element*)> collect = [&](Element* e) {
        for (int i = 0; i < e->GetNumChildren(); ++i) {
            Element* c = e->GetChild(i);
            // Skipping an invisible element skips its whole subtree too, whereas a disabled one is
            // still searched for stops inside it.
            if (c->IsTextNode() || !c->IsVisible()) continue;
            const Property* ti = c->GetProperty(PropertyId::TabIndex);
            if (ti && ti->Get<int>() == int(Style::TabIndex::Auto) && !c->IsPseudoClassSet("disabled"))
                all.push_back(c);
            collect(c);
        }
    };
    collect(this);
    if (all.empty()) return nullptr;
    auto it = std::find(all.begin(), all.end(), current);
    if (it == all.end()) return forward ? all.front() : all.back();
    if (forward) return ++it == all.end() ? all.front() : *it;
    return it == all.begin() ? all.back() : *--it;
}

void ElementDocument::UpdateDocument() {
    if (!context_) return;
    UpdateLayout();
}

void ElementDocument::UpdateLayout() {
    if (!context_) return;
    // Runs before the dirty test because resolving styles can itself request a layout.
    layout::UpdateStyles(this);
    if (!layout_dirty_) return;
    // Cleared before the layout, so a request raised while it runs is kept for the next update.
    layout_dirty_ = false;
    layout::LayoutDocument(this, Vector2f(context_->GetDimensions()));
}

} // namespace Rml
