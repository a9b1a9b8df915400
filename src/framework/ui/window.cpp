/*
 * Builds a framed window from markup and steers focus between its tab bar, its pages and a close
 * button. Content comes from builders: selecting a tab, or calling set_content, clears the content
 * element and lets the builder fill it again. Closing happens in two steps, as hide only drops the
 * open attribute and the end of the frame's transition then hides the document. Navigation goes to
 * content_nav first when the event comes from the content, then to the first page, the tab bar and
 * the base class.
 */
#include "framework/ui/window.h"

#include "framework/ui/pane.h"

#include <algorithm>
#include <cmath>

namespace nimbrel::ui {

namespace {

std::string window_markup(const std::vector<std::string>& styles) {
    // Sheets are linked from general to specific, so rules from the caller's styles come last and
    // win ties.
    return "\n<rml>\n<head>\n" + link_styles(base_styles().window) +
           "\n    <link type=\"text/rcss\" href=\"res/rml/tabbing.rcss\" />\n"
           "    <link type=\"text/rcss\" href=\"res/rml/window.rcss\" />\n" +
           link_styles(styles) + "</head>\n<body>\n    <window id=\"window\"></window>\n</body>\n</rml>\n";
}

constexpr int kDigitOne = 3, kDigitNine = 11;

} // namespace

void make_inert(Rml::Element* element) {
    if (!element) return;
    element->SetProperty("pointer-events", "none");
    element->SetProperty("focus", "none");
    element->SetProperty("tab-index", "none");
    for (int i = 0; i < element->GetNumChildren(); ++i) make_inert(element->GetChild(i));
}

void WindowBackground::build(Rml::Element* frame, const BackgroundBuilder& builder) {
    if (!frame || !builder) return;
    Rml::ElementDocument* owner = frame->GetOwnerDocument();
    if (!owner) return;
    Rml::ElementPtr made = owner->CreateElement("background");
    static constexpr std::pair<const char*, const char*> kProperties[] = {
        {"display", "block"}, {"position", "absolute"}, {"left", "0px"},        {"top", "0px"},
        {"width", "100%"},    {"height", "100%"},       {"overflow", "hidden"}, {"z-index", "-1"},
    };
    for (const auto& [name, value] : kProperties) made->SetProperty(name, value);
    // Inserted first and given z-index -1 so that it lies behind the rest of the frame.
    element = frame->InsertBefore(std::move(made), frame->GetFirstChild());
    component = builder(element);
    make_inert(element);
}

void WindowBackground::update() {
    if (!component) return;
    component->update();
    // Repeated each update because the component may have added elements since the last pass.
    make_inert(element);
}

void listen_close_transition(Document& document, Rml::Element* frame) {
    document.listen_id(frame, Rml::EventId::Transitionend, [&document, frame](Rml::Event& event) {
        // Transitions of child elements can arrive here too, and so can the end of the opening
        // one, when open is set; neither may hide the document.
        if (event.GetTargetElement() != frame || frame->HasAttribute("open")) return;
        // The qualified calls bypass overrides: Window::visible is already false once open is
        // gone, and Window::hide would only remove the attribute again.
        if (document.Document::visible()) document.Document::hide(document.closing());
    });
}

Window::Window(Props props) : Document(window_markup(props.styles), false, style_group::kWindow) {
    if (!element()) return;
    window_element_ = element()->GetElementById("window");
    background_.build(window_element_, props.background);
    if (props.tabs) {
        tab_bar_ = std::make_unique<TabBar>(window_element_, TabBar::Props{[this] { go_back(); }, 0, true});
    } else {
        close_button_ = std::make_unique<Button>(window_element_, "", "close");
        close_button_->on_nav_command([this](Rml::Event&, NavCommand command) {
            if (command != NavActivate) return false;
            go_back();
            return true;
        });
    }
    content_ = append_element(window_element_, "content");
    if (content_) content_->SetAttribute("id", "content");

    listen_id(nullptr, Rml::EventId::Keydown, [this](Rml::Event& event) {
        const int key = event.GetParameter<int>("key_identifier", 0);
        if (key < kDigitOne || key > kDigitNine) return;
        // Key 3 selects tab 0 and key 11 tab 8; select_tab refuses an absent or already selected
        // tab, and the key then passes on.
        if (!select_tab(key - kDigitOne)) return;
        if (!pages_.empty()) pages_.front()->focus();
        event.StopPropagation();
    });
    listen_close_transition(*this, window_element_);
    listen_id(window_element_, Rml::EventId::Submit, [this](Rml::Event& event) {
        // A submit moves focus one page on; from the last page, or from outside the pages, nothing
        // happens.
        const int i = page_containing(event.GetTargetElement());
        if (i >= 0 && i + 1 < int(pages_.size())) pages_[size_t(i + 1)]->focus();
    });
}

Window::~Window() {
    pages_.clear();
    tab_bar_.reset();
    close_button_.reset();
    background_.component.reset();
}

void Window::show() {
    Document::show();
    if (window_element_) window_element_->SetAttribute("open", "");
    if (first_show_) {
        play_sound(sound::kOpen);
        first_show_ = false;
    }
}

void Window::hide(bool close) {
    if (window_element_) window_element_->RemoveAttribute("open");
    // Kept for the transition listener, which passes closing() on to Document::hide.
    set_closing(close);
}

bool Window::visible() { return window_element_ && window_element_->HasAttribute("open"); }

void Window::update() {
    background_.update();
    if (element()) apply_padding(safe_area(element()->GetContext()));
    for (auto& page : pages_) page->update();
    Document::update();
}

std::array<float, 4> window_padding(const Insets& insets, float dp_ratio, float height) {
    // Small screens get a narrower margin: ratio 1.5 and height 720 is 480 dp, so 16 * 1.5 = 24;
    // height 1080 is 720 dp, so 64 * 1.5 = 96.
    const float margin = (dp_ratio > 0 && height / dp_ratio <= 640.0f) ? 16.0f * dp_ratio : 64.0f * dp_ratio;
    const std::array<float, 4> sides{insets.top, insets.right, insets.bottom, insets.left};
    std::array<float, 4> padding{};
    // An inset replaces the margin when larger rather than adding to it: inset 40.4 against margin
    // 24 gives 40.
    for (size_t i = 0; i < 4; ++i) padding[i] = std::round(std::max(sides[i], margin));
    return padding;
}

void Window::apply_padding(const Insets& insets) {
    Rml::Context* context = element() ? element()->GetContext() : nullptr;
    if (!context) return;
    const std::array<float, 4> padding =
        window_padding(insets, context->GetDensityIndependentPixelRatio(), float(context->GetDimensions().y));
    // Runs every update, so unchanged padding returns before any property is written.
    if (padding == padding_) return;
    padding_ = padding;
    static constexpr const char* kNames[] = {"padding-top", "padding-right", "padding-bottom", "padding-left"};
    for (size_t i = 0; i < 4; ++i) element()->SetProperty(kNames[i], std::to_string(int(padding[i])) + "px");
}

void Window::add_tab(std::string label, std::function<void(Rml::Element*)> builder) {
    if (!tab_bar_) return;
    // The builder is kept in the callback and runs on each selection or refresh, after the content
    // is emptied; while tab 0 is the selected index, its first run happens during add_tab itself.
    tab_bar_->add_tab(std::move(label), [this, builder = std::move(builder)] {
        clear_content();
        if (builder) builder(content_);
    });
}

void Window::clear_content() {
    pages_.clear();
    if (!content_) return;
    while (Rml::Element* child = content_->GetFirstChild()) content_->RemoveChild(child);
}

void Window::set_content(std::function<void(Rml::Element*)> builder) {
    content_builder_ = std::move(builder);
    clear_content();
    if (content_builder_) content_builder_(content_);
}

void Window::update_tabs() {
    if (tab_bar_) {
        tab_bar_->refresh();
        return;
    }
    clear_content();
    if (content_builder_) content_builder_(content_);
}

bool Window::select_tab(int index) { return tab_bar_ && tab_bar_->select(index); }

void Window::go_back() {
    // A true result cancels the step back: no sound, no hiding.
    if (intercept_back()) return;
    play_sound(sound::kBack);
    hide(true);
    refocus_top();
}

bool Window::focus_default() {
    // With a tab bar the result is the bar's own; pages aren't tried as a fallback.
    if (tab_bar_) return tab_bar_->focus();
    for (auto& page : pages_)
        if (page->focus()) return true;
    return close_button_ && close_button_->focus();
}

int Window::page_containing(Rml::Element* target) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->contains(target)) return int(i);
    return -1;
}

bool Window::content_nav(Rml::Event& event, NavCommand command) {
    const int i = page_containing(event.GetTargetElement());
    switch (command) {
    case NavUp:
        if (tab_bar_ && focus_default()) {
            play_sound(sound::kFocusMove);
            return true;
        }
        return false;
    // Reported as handled, or handle_nav would go on and send focus back to the first page.
    case NavDown: return true;
    case NavBack:
        // From page 2 this tries 1, then 0; a Pane that takes the focus is also given index -1.
        for (int j = i - 1; i > 0 && j >= 0; --j)
            if (pages_[size_t(j)]->focus()) {
                if (auto* pane = dynamic_cast<Pane*>(pages_[size_t(j)].get())) pane->select_index(-1);
                return true;
            }
        return tab_bar_ ? focus_default() : false;
    case NavLeft:
    case NavRight: {
        if (i < 0) return command == NavRight && !pages_.empty() && pages_.front()->focus();
        const int n = command == NavLeft ? i - 1 : i + 1;
        // Left from page 0 gives -1 and is unhandled here, so handle_nav can offer it to the tab
        // bar.
        if (n < 0 || n >= int(pages_.size())) return false;
        if (!pages_[size_t(n)]->focus()) return false;
        if (command == NavLeft)
            if (auto* pane = dynamic_cast<Pane*>(pages_[size_t(n)].get())) pane->select_index(-1);
        return true;
    }
    default: return false;
    }
}

bool Window::handle_nav(Rml::Event& event, NavCommand command) {
    // Next and previous skip the content and go on to the tab bar, wherever the event came from.
    if (command != NavNext && command != NavPrevious) {
        Rml::Element* target = event.GetTargetElement();
        if (target && target->Closest("content") && content_nav(event, command)) return true;
    }
    if ((command == NavActivate || command == NavDown) && !pages_.empty() && pages_.front()->focus()) {
        play_sound(sound::kFocusMove);
        return true;
    }
    if (command == NavBack) {
        go_back();
        return true;
    }
    if (tab_bar_ && tab_bar_->handle_nav(event, command)) return true;
    return Document::handle_nav(event, command);
}

} // namespace nimbrel::ui
