/*
 * Keeps a stack of documents under one root element and turns keyboard, mouse and touch input into
 * element events. The order of the root's children is the stacking order, last on top, and both
 * painting and hit testing rely on it. Focus, hover, active and drag targets are held as
 * observers, because event handlers may destroy elements while input is being processed. Touch
 * input is translated into mouse calls, and those work on whatever element the last hover update
 * found. Update runs animations, layout and smooth scrolls, and Render then paints the result.
 */
#include "console/rmlui/engine/context.h"

#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/element_internal.h"
#include "console/rmlui/engine/layout.h"
#include "console/rmlui/engine/markup.h"
#include "console/rmlui/engine/paint.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml {

namespace {
// The context's root: a document-less container whose children are the documents.
class RootElement : public ElementDocument {
public:
    explicit RootElement(Context* c) : ElementDocument("#root") { SetDocumentContext(c); }
};
} // namespace

Context::Context(const String& name, RenderManager* render_manager) : name_(name), render_manager_(render_manager) {
    root_ = MakeUnique<RootElement>(this);
    root_->SetProperty("display", "block");
}

// Documents are unloaded while the root still exists, since their unload events and focus changes
// go through it. The root goes last.
Context::~Context() {
    UnloadAllDocuments();
    ReleaseUnloadedDocuments();
    root_.reset();
}

void Context::SetDimensions(Vector2i dimensions) {
    if (dimensions == dimensions_) return;
    dimensions_ = dimensions;
    render_manager_->SetViewport(dimensions);
    for (auto& d : root_->Children()) {
        d->DirtyStyle();
        static_cast<ElementDocument*>(d.get())->DirtyDocumentLayout();
    }
}

void Context::SetDensityIndependentPixelRatio(float ratio) {
    if (ratio == dp_ratio_) return;
    dp_ratio_ = ratio;
    for (auto& d : root_->Children()) {
        d->DirtyStyle();
        static_cast<ElementDocument*>(d.get())->DirtyDocumentLayout();
    }
}

double Context::GetTime() const { return GetSystemInterface() ? GetSystemInterface()->GetElapsedTime() : 0.0; }

// Documents unloaded since the last update are destroyed first. Each element is then updated
// before its children, and layout follows once all styles and animations have moved on.
bool Context::Update() {
    ReleaseUnloadedDocuments();
    const double now = GetTime();
    std::function<void(Element*)> update = [&](Element* e) {
        // OnUpdate, animations and event handlers can destroy the element, so the observer is
        // tested after each of them before the element is touched again.
        auto self = e->GetObserverPtr();
        e->OnUpdate();
        if (!self) return;
        e->UpdateAnimations(now);
        if (!self) return;
        // Sends a single transitionend with an empty property name once no transition is running
        // on the element. The style is updated first, so that a transition it starts is counted.
        if (e->internal().pending_open_end) {
            e->UpdateStyle();
            bool transition_running = false;
            for (auto& a : e->internal().animations) transition_running |= a.is_transition;
            if (!transition_running) {
                e->internal().pending_open_end = false;
                Dictionary params;
                params["property"] = String();
                e->DispatchEvent(EventId::Transitionend, params);
                if (!self) return;
            }
        }
        // Goes by index and reads the size again on each pass, because handlers can add or remove
        // children, which would invalidate iterators.
        for (size_t i = 0; i < e->Children().size(); ++i) update(e->Children()[i].get());
    };
    for (size_t i = 0; i < root_->Children().size(); ++i) update(root_->Children()[i].get());
    for (auto& d : root_->Children()) static_cast<ElementDocument*>(d.get())->UpdateLayout();
    // Smooth scrolls move after the layout so that they clamp to the current extents.
    auto scrolls = smooth_scrolls_;
    // The list is rebuilt from a copy: scrolls that still have a way to go are put back, while
    // finished ones and those whose element is gone drop out.
    smooth_scrolls_.clear();
    for (auto& s : scrolls)
        if (Element* e = s.get(); e && e->StepSmoothScroll(now)) smooth_scrolls_.push_back(s);
    return true;
}

// An element is listed once at most, so it is not stepped twice in one update.
void Context::AddSmoothScroll(Element* element) {
    for (auto& s : smooth_scrolls_)
        if (s.get() == element) return;
    smooth_scrolls_.push_back(element->GetObserverPtr());
}

bool Context::Render() {
    render_manager_->SetViewport(dimensions_);
    render_manager_->BeginRender();
    for (auto& d : root_->Children()) {
        auto* doc = static_cast<ElementDocument*>(d.get());
        // Catches documents whose layout was dirtied after the last Update, so that they are not
        // painted with old geometry.
        if (doc->IsLayoutDirty()) doc->UpdateLayout();
        paint::RenderElementTree(doc, *render_manager_);
    }
    render_manager_->EndRender();
    return true;
}

// The new document starts with an empty style sheet and hidden visibility, so it does not show
// until the caller makes it visible. It becomes its own owner document once it is in the tree.
ElementDocument* Context::CreateDocument(const String& tag) {
    auto doc = MakeUnique<ElementDocument>(tag);
    doc->SetDocumentContext(this);
    doc->SetStyleSheetContainer(MakeShared<StyleSheetContainer>());
    ElementDocument* d = static_cast<ElementDocument*>(root_->AppendChild(std::move(doc)));
    d->SetOwnerDocument(d);
    d->SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Unit::KEYWORD));
    return d;
}

// Returns null when the file cannot be read. Malformed markup in a readable file instead yields an
// empty document, as LoadDocumentFromMemory handles it.
ElementDocument* Context::LoadDocument(const String& path) {
    String rml;
    FileInterface* files = GetFileInterface();
    if (!files || !files->LoadFile(path, rml)) {
        Log::Message(Log::LT_ERROR, "Failed to open document '%s'.", path.c_str());
        return nullptr;
    }
    return LoadDocumentFromMemory(rml, path);
}

ElementDocument* Context::LoadDocumentFromMemory(const String& rml, const String& source_url) {
    auto doc = MakeUnique<ElementDocument>("body");
    doc->SetDocumentContext(this);
    doc->SetSourceURL(source_url);
    markup::DocumentHead head;
    if (!markup::ParseDocument(doc.get(), rml, source_url, head)) {
        Log::Message(Log::LT_ERROR, "Failed to load document from '%s': malformed markup.", source_url.c_str());
        // Keep an empty, valid document so that callers have something to work with.
        doc = MakeUnique<ElementDocument>("body");
        doc->SetDocumentContext(this);
        doc->SetSourceURL(source_url);
        head = {};
    }
    doc->SetTitle(head.title);
    auto container = MakeShared<StyleSheetContainer>();
    // Linked sheets are merged before inline ones, whatever their relative order in the document
    // head. A sheet that fails to load is skipped and the document still opens.
    for (const String& href : head.style_sheet_paths) {
        String path = href;
        if (GetSystemInterface()) GetSystemInterface()->JoinPath(path, source_url, href);
        if (auto sheet = Factory::InstanceStyleSheetFile(path)) container->MergeStyleSheetContainer(*sheet);
    }
    for (const String& inline_sheet : head.inline_style_sheets) {
        StyleSheetContainer s;
        if (s.LoadStyleSheetContainer(inline_sheet, source_url)) container->MergeStyleSheetContainer(s);
    }
    doc->SetStyleSheetContainer(container);
    ElementDocument* d = static_cast<ElementDocument*>(root_->AppendChild(std::move(doc)));
    d->SetOwnerDocument(d);
    d->SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Unit::KEYWORD));
    // Sent last, when the document is attached, styled and its own owner, so that load handlers
    // can work with the finished tree.
    d->DispatchEvent(EventId::Load, Dictionary());
    return d;
}

// The order matters: the unload event runs while the document is still attached, and focus leaves
// it before it is removed, so blur handlers still see the whole tree. A null document or one that
// is not a child of this root is ignored.
void Context::UnloadDocument(ElementDocument* document) {
    if (!document || document->GetParentNode() != root_.get()) return;
    document->DispatchEvent(EventId::Unload, Dictionary());
    UnfocusDocument(document);
    // Removed now, destroyed at the next update so that handlers on the stack stay valid.
    ElementPtr owned = root_->RemoveChild(document);
    if (!owned) return;
    // An unloaded document belongs to no context any more: its events stop at its own root.
    document->SetDocumentContext(nullptr);
    unloaded_documents_.push_back(std::move(owned));
}

// Ends only because each UnloadDocument call takes its document out of the root's children.
// Documents opened by an unload handler are unloaded too.
void Context::UnloadAllDocuments() {
    while (root_ && !root_->Children().empty())
        UnloadDocument(static_cast<ElementDocument*>(root_->Children().back().get()));
}

void Context::ReleaseUnloadedDocuments() { unloaded_documents_.clear(); }

ElementDocument* Context::GetDocument(const String& id) {
    for (auto& d : root_->Children())
        if (d->GetId() == id) return static_cast<ElementDocument*>(d.get());
    return nullptr;
}
// The index follows the stacking order, so the same document can have another index after a focus
// change.
ElementDocument* Context::GetDocument(int index) { return static_cast<ElementDocument*>(root_->GetChild(index)); }
int Context::GetNumDocuments() const { return root_->GetNumChildren(); }

Element* Context::GetHoverElement() { return hover_.get(); }
Element* Context::GetFocusElement() { return focus_.get(); }
Element* Context::GetRootElement() { return root_.get(); }

void Context::PullDocumentToFront(ElementDocument* document) {
    if (!document || document->GetParentNode() != root_.get()) return;
    auto& kids = const_cast<Vector<ElementPtr>&>(root_->Children());
    auto it = std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == document; });
    if (it == kids.end() || it + 1 == kids.end()) return;
    // Moves the document to the end and keeps the order of the rest: pulling A to the front of A,
    // B, C gives B, C, A.
    std::rotate(it, it + 1, kids.end());
}
void Context::PushDocumentToBack(ElementDocument* document) {
    auto& kids = const_cast<Vector<ElementPtr>&>(root_->Children());
    auto it = std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == document; });
    if (it == kids.end()) return;
    // The reverse move: pushing C to the back of A, B, C gives C, A, B.
    std::rotate(kids.begin(), it, it + 1);
}

// Focus falls back to the root, which OnFocusChange accepts even while a modal document is open.
void Context::UnfocusDocument(ElementDocument* document) {
    Element* f = focus_.get();
    if (f && document->Contains(f)) OnFocusChange(root_.get(), false);
}

// Searches from the top of the stack down. Hidden modal documents do not count, so they cannot
// block input.
ElementDocument* Context::TopModal() const {
    for (auto it = root_->Children().rbegin(); it != root_->Children().rend(); ++it) {
        auto* d = static_cast<ElementDocument*>(it->get());
        if (d->IsModal() && d->IsVisible()) return d;
    }
    return nullptr;
}

// Returns the topmost element at the point, or null. A given element limits the search to its
// subtree, and the ignored element is skipped together with its children.
Element* Context::GetElementAtPoint(Vector2f point, const Element* ignore, Element* element) {
    std::function<Element*(Element*)> hit = [&](Element* e) -> Element* {
        if (e == ignore || e->IsTextNode()) return nullptr;
        const auto& cv = e->GetComputedValues();
        if (cv.display() == Style::Display::None) return nullptr;
        const bool clips = cv.overflow_x() != Style::Overflow::Visible || cv.overflow_y() != Style::Overflow::Visible;
        // A clipping element hides whatever lies outside it, so its subtree is dropped here.
        // Without clipping, children that stick out of their parent can still be hit.
        if (clips && !e->IsPointWithinElement(point)) return nullptr;
        // Topmost first: positioned children by z-index, then flow children, in reverse order.
        Vector<Element*> flow, positioned;
        for (auto& c : e->Children()) {
            if (c->IsTextNode()) continue;
            if (c->GetComputedValues().position() != Style::Position::Static || c->GetComputedValues().has_z_index())
                positioned.push_back(c.get());
            else
                flow.push_back(c.get());
        }
        // A stable sort keeps document order among equal z-indexes. As the list is then walked
        // backwards, the later of two siblings with z-index 2 is tried first, matching what is on
        // top.
        std::stable_sort(positioned.begin(), positioned.end(),
                         [](Element* a, Element* b) { return a->GetZIndex() < b->GetZIndex(); });
        for (auto it = positioned.rbegin(); it != positioned.rend(); ++it)
            if (Element* h = hit(*it)) return h;
        for (auto it = flow.rbegin(); it != flow.rend(); ++it)
            if (Element* h = hit(*it)) return h;
        // Tested after the children, so a hidden element or one without pointer events can still
        // have a child that is hit. The root itself is never a result.
        if (cv.visibility() == Style::Visibility::Visible && cv.pointer_events() != Style::PointerEvents::None &&
            e != root_.get() && e->IsPointWithinElement(point))
            return e;
        return nullptr;
    };
    if (element) return hit(element);
    // An open modal document takes the whole search: a point outside it hits nothing, even where
    // another document lies.
    if (ElementDocument* modal = TopModal()) return hit(modal);
    for (auto it = root_->Children().rbegin(); it != root_->Children().rend(); ++it)
        if (Element* h = hit(it->get())) return h;
    return nullptr;
}

void Context::AddEventListener(const String& event, EventListener* listener, bool capture) {
    root_->AddEventListener(event, listener, capture);
}
void Context::RemoveEventListener(const String& event, EventListener* listener, bool capture) {
    root_->RemoveEventListener(event, listener, capture);
}

// Moves focus and tells the elements concerned. Returns false, with nothing changed, when a modal
// document is open and the new element is outside it; the root is exempt so that focus can still
// be dropped.
bool Context::OnFocusChange(Element* new_focus, bool focus_visible) {
    Element* old = focus_.get();
    if (ElementDocument* modal = TopModal())
        if (new_focus != root_.get() && !modal->Contains(new_focus)) return false;
    if (old == new_focus) {
        if (new_focus) new_focus->SetPseudoClass("focus-visible", focus_visible);
        return true;
    }
    // Both ancestor chains are recorded as observers before the first event, since a blur or focus
    // handler may destroy elements in either one.
    Vector<ObserverPtr<Element>> old_chain, new_chain;
    for (Element* e = old; e; e = e->GetParentNode()) old_chain.push_back(e->GetObserverPtr());
    for (Element* e = new_focus; e; e = e->GetParentNode()) new_chain.push_back(e->GetObserverPtr());
    // Set before the events go out, so handlers that ask for the focused element get the new one.
    focus_ = new_focus ? new_focus->GetObserverPtr() : ObserverPtr<Element>();
    if (old) old->SetPseudoClass("focus-visible", false);
    if (new_focus) new_focus->SetPseudoClass("focus-visible", focus_visible);
    auto in = [](const Vector<ObserverPtr<Element>>& chain, Element* e) {
        for (auto& p : chain)
            if (p.get() == e) return true;
        return false;
    };
    Dictionary params;
    // Only elements in one chain but not the other are told. When focus moves between two buttons
    // of one panel, the panel keeps its focus class and gets no event. Blur runs from the inside
    // out, focus from the outside in.
    for (auto& p : old_chain)
        if (Element* e = p.get(); e && !in(new_chain, e)) {
            e->SetPseudoClass("focus", false);
            e->DispatchEvent(EventId::Blur, params);
        }
    for (auto it = new_chain.rbegin(); it != new_chain.rend(); ++it)
        if (Element* e = it->get(); e && !in(old_chain, e)) {
            e->SetPseudoClass("focus", true);
            e->DispatchEvent(EventId::Focus, params);
        }
    if (auto* doc = new_focus ? new_focus->GetOwnerDocument() : nullptr; doc && doc != root_.get())
        PullDocumentToFront(doc);
    return true;
}

// Drops references to a subtree that is leaving the tree. Unlike OnFocusChange it sends no blur
// event; focus simply falls back to the root.
void Context::OnElementDetach(Element* element) {
    if (!root_) return;
    Element* f = focus_.get();
    if (f && element->Contains(f) && element != root_.get()) {
        focus_ = root_->GetObserverPtr();
        for (Element* e = f; e; e = e->GetParentNode()) e->SetPseudoClass("focus", false);
    }
    if (Element* h = hover_.get(); h && element->Contains(h)) hover_.reset();
    if (Element* a = active_.get(); a && element->Contains(a)) active_.reset();
}

// A negative button means no button took part, and the button parameter is then left out.
void Context::GenerateMouseEventParameters(Dictionary& p, int button, int mods) const {
    p["mouse_x"] = mouse_position_.x;
    p["mouse_y"] = mouse_position_.y;
    if (button >= 0) p["button"] = button;
    p["ctrl_key"] = int((mods & Input::KM_CTRL) != 0);
    p["shift_key"] = int((mods & Input::KM_SHIFT) != 0);
    p["alt_key"] = int((mods & Input::KM_ALT) != 0);
    p["meta_key"] = int((mods & Input::KM_META) != 0);
}

static void KeyParameters(Dictionary& p, Input::KeyIdentifier key, int mods) {
    p["key_identifier"] = int(key);
    p["ctrl_key"] = int((mods & Input::KM_CTRL) != 0);
    p["shift_key"] = int((mods & Input::KM_SHIFT) != 0);
    p["alt_key"] = int((mods & Input::KM_ALT) != 0);
    p["meta_key"] = int((mods & Input::KM_META) != 0);
    p["caps_lock_key"] = int((mods & Input::KM_CAPSLOCK) != 0);
    p["num_lock_key"] = int((mods & Input::KM_NUMLOCK) != 0);
    p["scroll_lock_key"] = int((mods & Input::KM_SCROLLLOCK) != 0);
}

bool Context::ProcessKeyDown(Input::KeyIdentifier key, int mods) {
    // With nothing focused, keys go to the root, where listeners added on the context receive
    // them.
    Element* target = focus_ ? focus_.get() : root_.get();
    Dictionary p;
    KeyParameters(p, key, mods);
    const bool propagated = target->DispatchEvent(EventId::Keydown, p);
    // Tab moves focus only if no handler stopped the event. The focused element is read again
    // because a handler may have changed it. Shift reverses the direction.
    if (propagated && key == Input::KI_TAB) {
        Element* f = focus_.get();
        ElementDocument* doc = f ? f->GetOwnerDocument() : nullptr;
        if (doc && doc != root_.get())
            if (Element* next = doc->FindNextTabElement(f, (mods & Input::KM_SHIFT) == 0)) next->Focus(true);
    }
    return propagated;
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key, int mods) {
    Element* target = focus_ ? focus_.get() : root_.get();
    Dictionary p;
    KeyParameters(p, key, mods);
    return target->DispatchEvent(EventId::Keyup, p);
}

bool Context::ProcessTextInput(Character c) {
    String s;
    StringUtilities::AppendUTF8(s, c);
    return ProcessTextInput(s);
}
bool Context::ProcessTextInput(const String& text) {
    Element* target = focus_ ? focus_.get() : root_.get();
    Dictionary p;
    p["text"] = text;
    return target->DispatchEvent(EventId::Textinput, p);
}

// Finds the element under the pointer and, if it changed, sends mouseout to the old one, updates
// the hover classes and then sends mouseover to the new one. Outside the window the new element is
// null, which clears the hover state.
void Context::UpdateHover(int mods) {
    Element* new_hover = mouse_inside_ ? GetElementAtPoint(Vector2f(mouse_position_)) : nullptr;
    if (new_hover == hover_.get()) return;
    Vector<ObserverPtr<Element>> new_chain;
    for (Element* e = new_hover; e; e = e->GetParentNode()) new_chain.push_back(e->GetObserverPtr());
    auto in = [](const Vector<ObserverPtr<Element>>& chain, Element* e) {
        for (auto& p : chain)
            if (p.get() == e) return true;
        return false;
    };
    Dictionary p;
    GenerateMouseEventParameters(p, -1, mods);
    if (Element* old = hover_.get()) old->DispatchEvent(EventId::Mouseout, p);
    // Ancestors shared by the old and new element keep their hover class without a gap.
    for (auto& o : hover_chain_)
        if (Element* e = o.get(); e && !in(new_chain, e)) e->SetPseudoClass("hover", false);
    for (auto& n : new_chain)
        if (Element* e = n.get()) e->SetPseudoClass("hover", true);
    hover_chain_ = new_chain;
    hover_ = new_hover ? new_hover->GetObserverPtr() : ObserverPtr<Element>();
    if (new_hover) new_hover->DispatchEvent(EventId::Mouseover, p);
    if (new_hover && GetSystemInterface() && mouse_cursor_enabled_) {
        const Property* c = new_hover->GetProperty(PropertyId::Cursor);
        GetSystemInterface()->SetMouseCursor(c ? c->Get<String>() : String());
    }
}

// Hovering the bare root does not count. The mouse functions return the negation, so true tells
// the caller that the interface did not take the input.
bool Context::IsMouseInteracting() const {
    Element* h = hover_.get();
    return h != nullptr && h != root_.get();
}

bool Context::ProcessMouseMove(int x, int y, int mods) {
    mouse_position_ = {x, y};
    mouse_inside_ = true;
    if (Element* d = drag_.get(); d && (buttons_down_ & 1)) {
        Dictionary p;
        GenerateMouseEventParameters(p, 0, mods);
        // Dragstart waits for the first move with the button down, so a plain click sends no drag
        // events.
        if (!drag_started_) {
            drag_started_ = true;
            d->DispatchEvent(EventId::Dragstart, p);
        }
        // Read again because the dragstart handler may have destroyed the dragged element.
        if (Element* still = drag_.get()) still->DispatchEvent(EventId::Drag, p);
    }
    UpdateHover(mods);
    if (Element* h = hover_.get()) {
        Dictionary p;
        GenerateMouseEventParameters(p, -1, mods);
        h->DispatchEvent(EventId::Mousemove, p);
    }
    return !IsMouseInteracting();
}

bool Context::ProcessMouseButtonDown(int button, int mods) {
    // Each button has its own bit: button 0 sets 1, button 1 sets 2. Moves test bit 0 to see
    // whether a drag can go on.
    buttons_down_ |= 1 << button;
    Element* target = hover_.get();
    Dictionary p;
    GenerateMouseEventParameters(p, button, mods);
    if (button == 0 && target) {
        // The pressed element takes focus (or the element it last passed focus to); when focus is
        // refused (a modal document is open elsewhere) the press goes no further.
        Element* new_focus = target->GetFocusLeafNode();
        if (new_focus != focus_.get() && !new_focus->Focus()) {
            // Elements that refuse focus themselves pass the press to their focusable ancestors.
            Element* e = new_focus->GetParentNode();
            while (e && e != root_.get() && !e->Focus()) e = e->GetParentNode();
            if (!e || e == root_.get()) {
                if (ElementDocument* modal = TopModal(); modal && !modal->Contains(target))
                    return !IsMouseInteracting();
            }
        }
        active_ = target->GetObserverPtr();
        for (Element* e = target; e; e = e->GetParentNode()) e->SetPseudoClass("active", true);
        // The nearest element with a drag mode is dragged while the button stays down.
        drag_.reset();
        drag_started_ = false;
        for (Element* e = target; e && e != root_.get(); e = e->GetParentNode()) {
            const Property* d = e->GetProperty(PropertyId::Drag);
            if (d && d->Get<int>() != 0) {
                drag_ = e->GetObserverPtr();
                break;
            }
        }
    }
    if (target) {
        auto pressed = target->GetObserverPtr();
        const bool propagated = target->DispatchEvent(EventId::Mousedown, p);
        // A second press on the same element, soon and close by, is a double click.
        if (button == 0 && pressed) {
            const double now = GetTime();
            const Vector2i d = mouse_position_ - last_press_position_;
            // The limits are half a second and 3 units on each axis. The stored press is cleared
            // after a double click, so of three quick presses at 0, 0.2 and 0.4 seconds only the
            // second counts as double and the third starts a new pair. A mousedown stopped by a
            // handler gives no double click.
            if (propagated && last_press_.get() == pressed.get() && now - last_press_time_ < 0.5 &&
                std::abs(d.x) <= 3 && std::abs(d.y) <= 3) {
                pressed->DispatchEvent(EventId::Dblclick, p);
                last_press_.reset();
            } else {
                last_press_ = pressed;
                last_press_time_ = now;
                last_press_position_ = mouse_position_;
            }
        }
    }
    return !IsMouseInteracting();
}

// The events go out in a fixed order: mouseup, dragend if a drag had started, then click.
bool Context::ProcessMouseButtonUp(int button, int mods) {
    buttons_down_ &= ~(1 << button);
    Element* target = hover_.get();
    Dictionary p;
    GenerateMouseEventParameters(p, button, mods);
    if (target) target->DispatchEvent(EventId::Mouseup, p);
    if (button == 0) {
        if (Element* d = drag_.get(); d && drag_started_) d->DispatchEvent(EventId::Dragend, p);
        drag_.reset();
        drag_started_ = false;
        Element* active = active_.get();
        for (Element* e = active; e; e = e->GetParentNode()) e->SetPseudoClass("active", false);
        // A click needs the release on the pressed element or inside it. Pressing a button and
        // releasing on its label counts; releasing on its parent does not.
        if (active && target && (active == target || active->Contains(target))) {
            auto self = target->GetObserverPtr();
            target->DispatchEvent(EventId::Click, p);
        }
        active_.reset();
    }
    return !IsMouseInteracting();
}

bool Context::ProcessMouseWheel(float delta, int mods) { return ProcessMouseWheel(Vector2f(0, delta), mods); }
// Only sends the event to the hovered element. With nothing under the pointer it returns true,
// leaving the wheel to the caller.
bool Context::ProcessMouseWheel(Vector2f delta, int mods) {
    Element* target = hover_.get();
    if (!target) return true;
    Dictionary p;
    GenerateMouseEventParameters(p, -1, mods);
    p["wheel_delta_x"] = delta.x;
    p["wheel_delta_y"] = delta.y;
    return target->DispatchEvent(EventId::Mousescroll, p);
}

bool Context::ProcessMouseLeave() {
    // Makes UpdateHover treat the pointer as over nothing, whatever the last position was.
    mouse_inside_ = false;
    UpdateHover(0);
    return !IsMouseInteracting();
}

// The first finger acts as the mouse with button 0. Further fingers are ignored until that one
// ends or is cancelled.
bool Context::ProcessTouchStart(const TouchList& touches, int mods) {
    if (touches.empty()) return true;
    if (!touch_active_) {
        touch_active_ = true;
        primary_touch_ = touches[0].identifier;
        touch_last_ = touches[0].position;
        // The move comes first because the press goes to the hovered element, which has to be the
        // one under the finger.
        ProcessMouseMove(int(touches[0].position.x), int(touches[0].position.y), mods);
        return ProcessMouseButtonDown(0, mods);
    }
    return !IsMouseInteracting();
}

bool Context::ProcessTouchMove(const TouchList& touches, int mods) {
    for (const auto& t : touches) {
        if (!touch_active_ || t.identifier != primary_touch_) continue;
        // Old position minus new, so content follows the finger: moving up from y 200 to 180 gives
        // 20 and raises the scroll top by 20.
        const Vector2f delta = touch_last_ - t.position;
        touch_last_ = t.position;
        // Dragging a finger scrolls the nearest scrollable element under it.
        for (Element* e = hover_.get(); e; e = e->GetParentNode()) {
            // Vertical overflow alone picks the element to scroll, though both axes are then
            // moved.
            const auto oy = e->GetComputedValues().overflow_y();
            if (oy == Style::Overflow::Auto || oy == Style::Overflow::Scroll) {
                e->ScrollTo({e->GetScrollLeft() + delta.x, e->GetScrollTop() + delta.y});
                break;
            }
        }
        return ProcessMouseMove(int(t.position.x), int(t.position.y), mods);
    }
    return !IsMouseInteracting();
}

bool Context::ProcessTouchEnd(const TouchList& touches, int mods) {
    for (const auto& t : touches) {
        if (!touch_active_ || t.identifier != primary_touch_) continue;
        touch_active_ = false;
        // Hover is brought to the lifting point before the release, so that the click test uses
        // the right element. Leaving afterwards clears hover, as a lifted finger points at
        // nothing.
        ProcessMouseMove(int(t.position.x), int(t.position.y), mods);
        const bool r = ProcessMouseButtonUp(0, mods);
        ProcessMouseLeave();
        return r;
    }
    return !IsMouseInteracting();
}

// Ends the touch without mouseup or click: the active element is forgotten and the button bit
// cleared, so later moves do not count as a held button.
bool Context::ProcessTouchCancel(const TouchList& touches) {
    for (const auto& t : touches)
        if (touch_active_ && t.identifier == primary_touch_) {
            touch_active_ = false;
            if (Element* a = active_.get())
                for (Element* e = a; e; e = e->GetParentNode()) e->SetPseudoClass("active", false);
            active_.reset();
            buttons_down_ &= ~1;
            ProcessMouseLeave();
        }
    return true;
}

} // namespace Rml
