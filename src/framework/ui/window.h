// The framework's window documents: a large window with a tab bar (or a single page and a close
// button) whose pages are built on demand, and a small window holding one dialog element. Both
// open and close through the attribute "open" on their frame and its transition.
#pragma once

#include "framework/ui/button.h"
#include "framework/ui/document.h"
#include "framework/ui/tab_bar.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::ui {

using BackgroundBuilder = std::function<std::unique_ptr<Component>(Rml::Element*)>;

// Sets "pointer-events", "focus" and "tab-index" to none on the element and all its descendants.
void make_inert(Rml::Element* element);

// A window's decorative background: an inert "background" element, first child of the frame,
// and the component its builder made there.
struct WindowBackground {
    void build(Rml::Element* frame, const BackgroundBuilder& builder);
    // Updates the component and makes new descendants inert.
    void update();

    std::unique_ptr<Component> component;
    Rml::Element* element = nullptr;
};

class Window : public Document {
public:
    struct Props {
        bool tabs = true;
        std::vector<std::string> styles;
        BackgroundBuilder background;
    };

    explicit Window(Props props);
    ~Window() override;

    void show() override;
    void hide(bool close) override;
    void update() override;
    bool focus_default() override;
    bool visible() override;
    bool handle_nav(Rml::Event& event, NavCommand command) override;
    virtual bool intercept_back() { return false; }

    void add_tab(std::string label, std::function<void(Rml::Element*)> builder);
    template <typename T, typename... Args>
    T* add(Args&&... args) {
        auto page = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = page.get();
        pages_.push_back(std::move(page));
        return raw;
    }
    void clear_content();
    void set_content(std::function<void(Rml::Element*)> builder);
    void update_tabs();
    bool select_tab(int index);
    void go_back();

    Rml::Element* window_element() const { return window_element_; }
    Rml::Element* content() const { return content_; }
    TabBar* tab_bar() const { return tab_bar_.get(); }
    Button* close_button() const { return close_button_.get(); }
    const std::vector<std::unique_ptr<Component>>& pages() const { return pages_; }
    Rml::Element* background_element() const { return background_.element; }
    // Pads the document clear of the insets and of the margin the display height asks for.
    void apply_padding(const Insets& insets);

private:
    bool content_nav(Rml::Event& event, NavCommand command);
    int page_containing(Rml::Element* target) const;

    WindowBackground background_;
    Rml::Element* window_element_ = nullptr;
    Rml::Element* content_ = nullptr;
    std::unique_ptr<TabBar> tab_bar_;
    std::unique_ptr<Button> close_button_;
    std::function<void(Rml::Element*)> content_builder_;
    std::vector<std::unique_ptr<Component>> pages_;
    std::array<float, 4> padding_{};
    bool first_show_ = true;
};

class WindowSmall : public Document {
public:
    struct Props {
        std::string class_name;
        std::vector<std::string> styles;
        BackgroundBuilder background;
    };

    explicit WindowSmall(Props props);
    ~WindowSmall() override;

    void show() override;
    void hide(bool close) override;
    void update() override;
    bool visible() override;

    Rml::Element* window_element() const { return window_element_; }
    Rml::Element* dialog() const { return dialog_; }

private:
    WindowBackground background_;
    Rml::Element* window_element_ = nullptr;
    Rml::Element* dialog_ = nullptr;
};

// Each side's padding (top, right, bottom, left): the larger of its inset and the margin, 16 dp on
// displays up to 640 dp high and 64 dp on taller ones, rounded to whole pixels.
std::array<float, 4> window_padding(const Insets& insets, float dp_ratio, float height);

// Hides the document for good once its frame's closing transition has ended.
void listen_close_transition(Document& document, Rml::Element* frame);

} // namespace nimbrel::ui
