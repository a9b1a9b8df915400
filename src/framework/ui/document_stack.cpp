/*
 * Keeps the interface's documents in two owning lists, a stack and a set of overlays, held in one
 * shared state that the functions here reach through stack_state(). Documents enter through
 * push_document or open_document, are updated by each update_documents call and are destroyed
 * there once they report closed, or all together in destroy_documents. The last stack entry is the
 * top, so searches for the foremost document walk backwards. Overlays take part in updating,
 * deletion and element ownership, but not in the focus, visibility or lookup searches.
 */
#include "framework/ui/document_stack.h"

#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "framework/ui/document.h"
#include "framework/ui/nav_input.h"
#include "framework/ui/stack_state.h"

#include <algorithm>

namespace nimbrel::ui {

namespace detail {
// Being a local static, the state is built on first use, so code that runs during static
// initialisation can call this too.
StackState& stack_state() {
    static StackState s;
    return s;
}
} // namespace detail

namespace {
using List = std::vector<std::unique_ptr<Document>>;

// Updates the documents present before the loop; the list may grow or change during updates.
void update_list(List& list) {
    const size_t count = list.size();
    // With a count of 3, a document pushed during an update waits for the next call, while a list
    // that shrinks ends the loop early. The entry is read again by index each time because a push
    // can reallocate the vector.
    for (size_t i = 0; i < count && i < list.size(); ++i)
        if (Document* document = list[i].get(); document && !document->closed()) document->update();
}

void delete_closed(List& list) {
    // Move the closed documents out first so that their destructors see a consistent list.
    List gone;
    for (auto& document : list)
        if (document && document->closed()) gone.push_back(std::move(document));
    // Moving left null pointers behind, so this drops the moved entries along with entries that
    // were null before.
    std::erase_if(list, [](const std::unique_ptr<Document>& d) { return !d; });
    gone.clear();
}
} // namespace

// The list takes ownership and the caller gets a borrowed pointer, which stays valid until the
// closed document is deleted. Showing comes after the push so that code run by show() already
// finds the document in its list.
Document* push_document(std::unique_ptr<Document> document, bool show, bool overlay) {
    if (!document) return nullptr;
    Document* raw = document.get();
    auto& s = detail::stack_state();
    (overlay ? s.overlays : s.stack).push_back(std::move(document));
    if (show) raw->show();
    return raw;
}

Document* top_document() {
    auto& stack = detail::stack_state().stack;
    // The test happens before the decrement, so an empty stack is skipped and index 0 is reached
    // without the unsigned counter wrapping.
    for (size_t i = stack.size(); i-- > 0;)
        if (stack[i] && stack[i]->active()) return stack[i].get();
    return nullptr;
}

void refocus_top() {
    if (Document* top = top_document()) top->resume();
}

bool any_document_visible() {
    for (auto& document : detail::stack_state().stack)
        if (document && document->visible() && !document->closing()) return true;
    return false;
}

bool owns_element(Rml::Element* element) {
    if (!element) return false;
    Rml::ElementDocument* owner = element->GetOwnerDocument();
    auto& s = detail::stack_state();
    for (auto& document : s.stack)
        if (document && !document->closed() && document->element() && document->element() == owner) return true;
    // For an overlay, owning the element is not enough: its hit_test must accept the element as
    // well.
    for (size_t i = 0; i < s.overlays.size(); ++i) {
        Document* document = s.overlays[i].get();
        if (document && !document->closed() && document->element() && document->element() == owner &&
            document->hit_test(element))
            return true;
    }
    return false;
}

// Looks from the bottom up to the given document, which is itself excluded. A document that is not
// on the stack, such as an overlay, is tested against the whole stack.
bool menu_blocked_below(Document* document) {
    for (auto& d : detail::stack_state().stack) {
        if (d.get() == document) break;
        if (d && d->active() && d->blocks_menu()) return true;
    }
    return false;
}

// A document that is still closing counts as found here, whereas open_document passes over it.
Document* find_document(uint8_t style_group) {
    auto& stack = detail::stack_state().stack;
    for (size_t i = stack.size(); i-- > 0;)
        if (stack[i] && !stack[i]->closed() && stack[i]->style_group() == style_group) return stack[i].get();
    return nullptr;
}

// Brings back the topmost live document that the predicate accepts, or creates one if there is
// none. With a stack of A, B, C and a match on A, C and then B are closed before A is configured
// and shown. If create is empty or yields null, the result is null and the current top has not
// been suspended.
Document* open_document(bool (*predicate)(Document*), const std::function<std::unique_ptr<Document>()>& create,
                        const std::function<void(Document*)>& configure) {
    auto& stack = detail::stack_state().stack;
    Document* found = nullptr;
    size_t at = 0;
    for (size_t i = stack.size(); i-- > 0;) {
        Document* d = stack[i].get();
        if (!d || d->closed() || d->closing()) continue;
        if (predicate && predicate(d)) {
            found = d;
            at = i;
            break;
        }
    }
    if (found) {
        // The pointers are collected first because hide() is virtual and could alter the stack
        // during an index walk.
        std::vector<Document*> above;
        for (size_t i = stack.size(); i-- > at + 1;) above.push_back(stack[i].get());
        for (Document* d : above) {
            if (!d || d->closed() || d->closing()) continue;
            const bool was_visible = d->visible();
            d->hide(true);
            // An override may only start the closing, as MenuBar::hide does, so a document that
            // was already out of sight also gets the base hide directly. Visibility has to be read
            // before the first hide changes it.
            if (!was_visible) d->Document::hide(true);
        }
        if (configure) configure(found);
    } else {
        std::unique_ptr<Document> created = create ? create() : nullptr;
        if (!created) return nullptr;
        if (configure) configure(created.get());
        // The old top is suspended before the push, while top_document() cannot yet return the new
        // document.
        if (Document* top = top_document()) top->suspend();
        found = push_document(std::move(created), false, false);
    }
    found->show();
    found->focus_default();
    return found;
}

// Moves the document to the top and keeps the order of the others: raising B in A, B, C, D gives
// A, C, D, B. Nothing happens if it is already last or not on the stack.
void raise_document(Document* document) {
    auto& stack = detail::stack_state().stack;
    auto it = std::find_if(stack.begin(), stack.end(), [&](auto& d) { return d.get() == document; });
    if (it == stack.end() || it + 1 == stack.end()) return;
    std::rotate(it, it + 1, stack.end());
}

void update_documents() {
    if (!vantor::rmlui::is_initialized()) return;
    auto& s = detail::stack_state();
    nav_frame();
    update_list(s.stack);
    update_list(s.overlays);
    // Deletion waits until both lists are updated, so a document closed by another one's update
    // still exists for the rest of the pass.
    delete_closed(s.stack);
    delete_closed(s.overlays);

    Rml::Context* context = vantor::rmlui::get_context();
    if (!context) return;
    // The topmost active document gets the focus attempt; when it cannot take focus, the next
    // active one below gets one more, and the walk ends there.
    int attempts = 0;
    for (size_t i = s.stack.size(); i-- > 0 && attempts < 2;) {
        // focus_default() in the previous round may have shortened the stack, so the index is
        // checked again.
        if (i >= s.stack.size()) continue;
        Document* document = s.stack[i].get();
        if (!document || !document->active()) continue;
        ++attempts;
        Rml::Element* focused = context->GetFocusElement();
        // Focus that is already inside the document is left alone; otherwise the user's position
        // would be reset on every call.
        if (focused && document->owns(focused)) break;
        if (document->focus_default()) break;
    }
}

void close_all_documents() {
    auto& stack = detail::stack_state().stack;
    for (size_t i = 0; i < stack.size(); ++i) {
        Document* document = stack[i].get();
        if (!document || document->closed()) continue;
        // Persistent documents are hidden but stay on the stack for reuse, while the others are
        // also closed. The base hide follows for each, whatever the override did.
        const bool close = !document->persistent();
        document->hide(close);
        document->Document::hide(close);
    }
}

void destroy_documents() {
    auto& s = detail::stack_state();
    // The lists are emptied before the documents die, so a destructor that calls back into these
    // functions finds no half-destroyed entries.
    List stack = std::move(s.stack), overlays = std::move(s.overlays);
    s.stack.clear();
    s.overlays.clear();
    stack.clear();
    overlays.clear();
    stop_nav_input();
    s.input_started = false;
}

// Can be called repeatedly: input starts once, and a false result leaves the flag unset so that a
// later call can succeed. destroy_documents clears the flag again.
bool init_input() {
    auto& s = detail::stack_state();
    if (s.input_started) return true;
    if (!vantor::rmlui::is_initialized()) return false;
    start_nav_input();
    s.input_started = true;
    return true;
}

size_t stack_size() { return detail::stack_state().stack.size(); }
size_t overlay_size() { return detail::stack_state().overlays.size(); }

} // namespace nimbrel::ui
