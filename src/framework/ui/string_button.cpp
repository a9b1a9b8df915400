/*
 * Turns a settings row into a text field for as long as its value is edited. Activation calls
 * start_editing, which appends an input element, hides the shown value and attaches listeners;
 * those listeners, like handle_nav, end editing by only recording a request. The next update
 * carries the request out through finish_editing, so the input is not removed from inside one of
 * its own events. StringButton supplies the value and the commit through callbacks, while the base
 * class holds the editing state.
 */
#include "framework/ui/string_button.h"

#include "console/rmlui/backend.h"
#include "console/rmlui/engine/form_controls.h"

#include <utility>

namespace nimbrel::ui {

namespace {

// Text made only of tabs and line breaks (pasted or typed) never reaches the editor.
bool only_breaks_and_tabs(const std::string& text) {
    // Empty text is let through: only a non-empty run made wholly of breaks is blocked, so "\n" is
    // stopped and "a\n" is not.
    if (text.empty()) return false;
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// Counts the bytes that do not have the 10xxxxxx form of a UTF-8 continuation byte: C3 A9 is two
// bytes but counts as one.
int count_code_points(const std::string& text) {
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

BaseStringButton::BaseStringButton(Rml::Element* parent, Props props)
    : BaseControlledSelectButton(parent, {props.label, {}, {}, false, true}), input_type_(std::move(props.input_type)),
      max_length_(props.max_length), live_(props.live) {
    // Five listeners are added for every edit and a sixth for live rows.
    editor_listeners_.reserve(6);
}

BaseStringButton::~BaseStringButton() {
    // The editor stays in the document with the row; only the listeners go.
    editor_listeners_.clear();
}

bool BaseStringButton::handle_nav(NavCommand command) {
    if (command == NavActivate) {
        if (editor_)
            request_finish(true, true);
        else
            start_editing();
        return true;
    }
    if (command == NavBack && editor_) {
        request_finish(false, true);
        return true;
    }
    return false;
}

void BaseStringButton::request_finish(bool commit, bool refocus) {
    finish_pending_ = true;
    finish_commit_ = commit;
    finish_refocus_ = refocus;
}

void BaseStringButton::start_editing() {
    if (editor_ || !element_) return;
    Rml::ElementDocument* owner = element_->GetOwnerDocument();
    if (!owner) return;
    Rml::ElementPtr made = owner->CreateElement("input");
    if (!dynamic_cast<Rml::ElementFormControlInput*>(made.get())) return;
    // Remembered before any change so that cancelling a live row can write it back.
    start_text_ = edit_text();
    made->SetAttribute("type", input_type_);
    made->SetAttribute("value", start_text_);
    if (max_length_ >= 0) made->SetAttribute("maxlength", max_length_);
    editor_ = element_->AppendChild(std::move(made));
    if (value_element_) value_element_->SetProperty("visibility", "hidden");
    // Counted down by update, so focus is set on the second update from now: 2 becomes 1, then 0.
    focus_countdown_ = 2;
    element_->DispatchEvent(Rml::EventId::Submit, {{"handled", Rml::Variant(true)}});
    // Submit handlers run inside the dispatch, so the editor is checked again before listeners are
    // attached to it.
    if (!editor_) return;

    Rml::Element* editor = editor_;
    auto add = [&](auto event, EventCallback callback) {
        editor_listeners_.push_back(std::make_unique<ScopedEventListener>(editor, event, std::move(callback), false));
    };
    add(Rml::EventId::Textinput, [editor](Rml::Event& event) {
        if (event.GetTargetElement() == editor && only_breaks_and_tabs(event.GetParameter<std::string>("text", "")))
            event.StopImmediatePropagation();
    });
    EventCallback on_command = [this](Rml::Event& event) {
        NavCommand command = NavNone;
        if (event.GetId() == Rml::EventId::Keydown) {
            const int key = event.GetParameter<int>("key_identifier", 0);
            if (key == Rml::Input::KI_RETURN || key == Rml::Input::KI_NUMPADENTER)
                command = NavActivate;
            else if (key == Rml::Input::KI_ESCAPE)
                command = NavBack;
        } else {
            command = nav_command_of(event);
        }
        if (command != NavActivate && command != NavBack) return;
        request_finish(command == NavActivate, true);
        event.StopImmediatePropagation();
    };
    add(std::string("navcommand"), on_command);
    add(Rml::EventId::Keydown, on_command);
    add(Rml::EventId::Click, [](Rml::Event& event) { event.StopPropagation(); });
    // Focus has already gone elsewhere, so the text is committed without pulling focus back to the
    // row.
    add(Rml::EventId::Blur, [this](Rml::Event&) { request_finish(true, false); });
    if (live_)
        add(Rml::EventId::Change, [this, editor](Rml::Event& event) {
            if (event.GetTargetElement() != editor) return;
            commit_text(static_cast<Rml::ElementFormControlInput*>(editor)->GetValue());
        });
}

void BaseStringButton::update() {
    // Finishing comes first and zeroes the countdown, so an editor that has just been removed is
    // not focused below.
    if (finish_pending_) finish_editing(finish_commit_, finish_refocus_);
    if (focus_countdown_ > 0 && --focus_countdown_ == 0 && editor_) {
        vantor::rmlui::set_numeric_keyboard(input_type_ == "number" ? 1 : 0);
        auto* input = static_cast<Rml::ElementFormControlInput*>(editor_);
        if (input->Focus(true)) input->SetSelectionRange(0, count_code_points(input->GetValue()));
    }
    BaseControlledSelectButton::update();
}

void BaseStringButton::finish_editing(bool commit, bool refocus) {
    finish_pending_ = false;
    focus_countdown_ = 0;
    if (!editor_) return;
    auto* input = static_cast<Rml::ElementFormControlInput*>(editor_);
    // A live row has already committed each change, so only cancelling writes: start "abc", typed
    // to "abcd", commits "abc" again on Escape.
    if (live_) {
        if (!commit) commit_text(start_text_);
    } else if (commit) {
        commit_text(input->GetValue());
    }
    // Listeners go before the element, or the blur caused by removing a focused field would
    // request another finish.
    editor_listeners_.clear();
    if (Rml::Element* parent = editor_->GetParentNode()) parent->RemoveChild(editor_);
    editor_ = nullptr;
    start_text_.clear();
    if (value_element_) value_element_->SetProperty("visibility", "visible");
    set_selected(false);
    if (refocus && element_) element_->Focus(true);
}

StringButton::StringButton(Rml::Element* parent, Props props)
    : BaseStringButton(parent, {props.label, "text", props.max_length, props.live}), getter_(std::move(props.getter)),
      setter_(std::move(props.setter)), disabled_fn_(std::move(props.disabled)),
      modified_fn_(std::move(props.modified)) {}

StringButton::~StringButton() = default;

bool StringButton::disabled() { return state_of(disabled_fn_, element_, "disabled"); }

bool StringButton::modified() { return modified_fn_ ? modified_fn_() : false; }

std::string StringButton::value_text() { return getter_ ? getter_() : std::string(); }

void StringButton::commit_text(const std::string& text) {
    if (setter_) setter_(text);
}

} // namespace nimbrel::ui
