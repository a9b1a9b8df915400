// One interface document loaded from markup: stack membership through its virtual operations,
// owned listeners, its style sheets and its reaction to navigation commands.
#pragma once

#include "console/rmlui/engine/core.h"
#include "framework/ui/event_listener.h"
#include "framework/ui/nav_command.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui {

// Not copyable, because it owns the loaded document and its listeners and frees both in the
// destructor.
class Document {
public:
    Document(const std::string& markup, bool forward_nav, uint8_t style_group);
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    virtual void show();
    // With `close` false the document can be shown again and stays active; with true it is also
    // marked closed for good.
    virtual void hide(bool close);
    virtual void update() {}
    virtual bool focus_default() { return false; }
    virtual bool visible();
    // False from the moment closing starts, even while the document is still visible. The input
    // filters and `process_nav` depend on this.
    virtual bool active() { return !closed_ && !closing_; }
    virtual bool persistent() { return false; }
    virtual bool blocks_menu() { return false; }
    virtual bool hit_test(Rml::Element*) { return false; }
    virtual void suspend();
    virtual void resume();
    virtual bool handle_nav(Rml::Event& event, NavCommand command);

    // A null element means the document itself. An empty event name or callback is ignored without
    // an error, and the listener lasts as long as this object.
    void listen(Rml::Element* element, std::string event, EventCallback callback, bool capture = false);
    void listen_id(Rml::Element* element, Rml::EventId id, EventCallback callback, bool capture = false);
    void listen(std::string event, EventCallback callback, bool capture = false) {
        listen(nullptr, std::move(event), std::move(callback), capture);
    }
    void listen_id(Rml::EventId id, EventCallback callback, bool capture = false) {
        listen_id(nullptr, id, std::move(callback), capture);
    }
    // Returns whether the command was handled, which the caller uses to stop the event from
    // spreading.
    bool process_nav(Rml::Event& event);
    bool has_focus();
    bool owns(Rml::Element* element) const;
    void apply_style_sheets(const std::vector<Rml::StyleSheetContainer*>& sheets);
    void refresh_style_sheets();
    // Empty text removes the extra sheet and returns true; false means the text could not be
    // parsed.
    bool set_style_sheet(const std::string& source);
    void toggle();
    void hide_now(bool close);
    // Pushes `document` shown over this one (not as an overlay), then suspends this one.
    void push_over(std::unique_ptr<Document> document);

    Rml::ElementDocument* element() const { return document_; }
    uint8_t style_group() const { return style_group_; }
    bool closing() const { return closing_; }
    bool closed() const { return closed_; }

protected:
    // For derived classes that hide in stages: set it when the closing begins, and `show` clears
    // it.
    void set_closing(bool closing) { closing_ = closing; }

private:
    // Null when there was no context or the markup did not load.
    Rml::ElementDocument* document_ = nullptr;
    std::vector<ScopedEventListener*> listeners_;
    // The sheet to return to when no others apply; it is not changed after construction.
    std::shared_ptr<Rml::StyleSheetContainer> base_sheet_;
    std::shared_ptr<Rml::StyleSheetContainer> extra_sheet_;
    uint8_t style_group_;
    bool closing_ = false;
    bool closed_ = false;
    // When true, commands go to the top document of the stack instead of this one.
    bool forward_nav_;
    // Remembers that the current sheet differs from the base, so that clearing the last addition
    // still triggers a rebuild.
    bool styles_applied_ = false;
    // Written by `suspend` and read by `resume`; it has no meaning outside that pair.
    bool was_visible_ = false;
};

} // namespace nimbrel::ui
