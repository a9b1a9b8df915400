/*
 * Loads markup into a document, layers style sheets over it, and filters input according to its
 * state. Capture listeners stop events from reaching the elements while the document is hidden or
 * closing; a bubble listener then offers navigation commands the elements left over to
 * `process_nav`, which calls the virtual `handle_nav`. Visibility is read from the element itself,
 * while closing and closed are separate flags. If loading fails the object still exists with a
 * null element, and the methods allow for that.
 */
#include "framework/ui/document.h"

#include "console/rmlui/backend.h"
#include "framework/ui/document_stack.h"

#include <utility>

namespace nimbrel::ui {

namespace {
// Combining with an empty container yields a new one, so the saved base is a separate object from
// the sheet the document uses.
std::shared_ptr<Rml::StyleSheetContainer> copy_of(const Rml::StyleSheetContainer& sheet) {
    Rml::StyleSheetContainer empty;
    return empty.CombineStyleSheetContainer(sheet);
}
} // namespace

Document::Document(const std::string& markup, bool forward_nav, uint8_t style_group)
    : style_group_(style_group), forward_nav_(forward_nav) {
    if (Rml::Context* context = vantor::rmlui::get_context()) {
        document_ = context->LoadDocumentFromMemory(markup, "[document from memory]");
        const std::string& global = global_style_sheet();
        if (document_ && !global.empty()) {
            if (auto sheet = Rml::Factory::InstanceStyleSheetFile(global)) {
                // The document's own sheet is combined last, so its rules take precedence over the
                // global ones.
                if (const auto& own = document_->GetStyleSheetContainer())
                    document_->SetStyleSheetContainer(sheet->CombineStyleSheetContainer(*own));
                else
                    document_->SetStyleSheetContainer(sheet);
            }
        }
    }
    if (!document_) return;
    // Saved after the global sheet was merged in, so every later rebuild starts from global plus
    // own rules.
    if (const auto& own = document_->GetStyleSheetContainer()) base_sheet_ = copy_of(*own);
    refresh_style_sheets();

    listen(
        "navcommand",
        [this](Rml::Event& event) {
            // Menu passes even when hidden, since that command is what shows the document again. A
            // forwarding document passes everything, because another document will handle it.
            if (forward_nav_ || nav_command_of(event) == NavMenu) return;
            if (visible() && active()) return;
            event.StopImmediatePropagation();
        },
        true);
    for (Rml::EventId id : {Rml::EventId::Mouseover, Rml::EventId::Click, Rml::EventId::Scroll})
        listen_id(
            id,
            [this](Rml::Event& event) {
                if (!(visible() && active())) event.StopImmediatePropagation();
            },
            true);
    listen(
        "navcommand",
        [this](Rml::Event& event) {
            // The top document is looked up for each event, as the stack may have changed since
            // construction.
            Document* handler = forward_nav_ ? top_document() : this;
            if (handler && handler->process_nav(event)) event.StopPropagation();
        },
        false);
}

Document::~Document() {
    // Listeners go first, while the elements they are attached to still exist.
    for (ScopedEventListener* listener : listeners_) delete listener;
    listeners_.clear();
    if (document_) {
        document_->Close();
        document_ = nullptr;
    }
    base_sheet_.reset();
    extra_sheet_.reset();
}

void Document::show() {
    if (document_) {
        document_->Show(Rml::ModalFlag::None, Rml::FocusFlag::Keep, Rml::ScrollFlag::None);
        Rml::Element* leaf = document_->GetFocusLeafNode();
        // Focus kept from an earlier showing is respected; the default is used only when no
        // element below the document root holds it.
        if (!leaf || leaf == document_) focus_default();
    }
    // Showing a document that was on its way out cancels the closing. `closed_` is not reset, so a
    // closed document stays inactive.
    closing_ = false;
}

void Document::hide(bool close) {
    if (document_) document_->Hide();
    if (close) closed_ = true;
}

bool Document::visible() {
    if (!document_) return false;
    const Rml::Property* p = document_->GetProperty("visibility");
    if (!p) return false;
    // The property may hold a keyword number or text. A value that is not an integer reads as -1,
    // which does not equal the visible keyword.
    if (p->unit == Rml::Unit::KEYWORD) return p->value.Get<int>(-1) == int(Rml::Style::Visibility::Visible);
    return p->ToString() == "visible";
}

void Document::suspend() {
    // Must be read before hiding, or `resume` would always find false.
    was_visible_ = visible();
    hide(false);
}

void Document::resume() {
    if (was_visible_)
        show();
    else
        focus_default();
}

bool Document::handle_nav(Rml::Event&, NavCommand command) {
    if (command != NavMenu) return false;
    // Returns true without toggling, so the blocked command counts as handled.
    if (menu_blocked_below(this)) return true;
    // Read once before the toggle, so the sound and the action agree.
    const bool shown = visible();
    play_sound(shown ? sound::kMenuHide : sound::kMenuShow);
    if (shown)
        hide(false);
    else
        show();
    return true;
}

void Document::listen(Rml::Element* element, std::string event, EventCallback callback, bool capture) {
    if (!element) element = document_;
    if (!element || event.empty() || !callback) return;
    listeners_.push_back(new ScopedEventListener(element, std::move(event), std::move(callback), capture));
}

void Document::listen_id(Rml::Element* element, Rml::EventId id, EventCallback callback, bool capture) {
    if (!element) element = document_;
    if (!element || id == Rml::EventId::Invalid || !callback) return;
    listeners_.push_back(new ScopedEventListener(element, id, std::move(callback), capture));
}

bool Document::process_nav(Rml::Event& event) {
    if (!active()) return false;
    const NavCommand command = nav_command_of(event);
    if (command == NavNone) return false;
    // Menu is let through while hidden so that `handle_nav` can show the document; other commands
    // need it visible.
    if (command == NavMenu || visible()) return handle_nav(event, command);
    return false;
}

bool Document::has_focus() {
    if (!document_) return false;
    Rml::Context* context = document_->GetContext();
    if (!context) return false;
    Rml::Element* focused = context->GetFocusElement();
    return focused && focused->GetOwnerDocument() == document_;
}

bool Document::owns(Rml::Element* element) const {
    return element && document_ && element->GetOwnerDocument() == document_;
}

// Rebuilds from the saved base each time instead of adding to the current sheet, so a removed
// sheet leaves no trace. The given sheets follow in order and the extra one comes last, which lets
// it override the rest. Null entries are skipped.
void Document::apply_style_sheets(const std::vector<Rml::StyleSheetContainer*>& sheets) {
    if (!document_) return;
    bool any = extra_sheet_ != nullptr;
    for (auto* sheet : sheets) any = any || sheet;
    // With one sheet the result is base plus sheet. A next call with none still gets past this
    // line, because `styles_applied_` is true, and restores the base; a third call with none
    // returns here.
    if (!any && !styles_applied_) return;
    std::shared_ptr<Rml::StyleSheetContainer> result = base_sheet_;
    auto add = [&](const Rml::StyleSheetContainer& sheet) {
        result = result ? result->CombineStyleSheetContainer(sheet) : copy_of(sheet);
    };
    for (auto* sheet : sheets)
        if (sheet) add(*sheet);
    if (extra_sheet_) add(*extra_sheet_);
    document_->SetStyleSheetContainer(result);
    styles_applied_ = any;
}

void Document::refresh_style_sheets() { apply_style_sheets(style_sheets_for(style_group_)); }

bool Document::set_style_sheet(const std::string& source) {
    if (source.empty()) {
        extra_sheet_.reset();
    } else {
        auto sheet = Rml::Factory::InstanceStyleSheetString(source);
        // Text that does not parse leaves the previous extra sheet in force.
        if (!sheet) return false;
        extra_sheet_ = std::move(sheet);
    }
    refresh_style_sheets();
    return true;
}

// Plain switch without the sound or the blocking check that the menu command goes through.
void Document::toggle() {
    if (visible())
        hide(false);
    else
        show();
}

void Document::hide_now(bool close) {
    hide(close);
    // An override of `hide` may postpone the actual hiding, so the base version is called
    // explicitly to make it take effect now.
    Document::hide(close);
}

void Document::push_over(std::unique_ptr<Document> document) {
    // Ownership of the new document passes on here; `suspend` then records this one's visibility
    // for a later `resume`.
    push_document(std::move(document), true, false);
    suspend();
}

} // namespace nimbrel::ui
