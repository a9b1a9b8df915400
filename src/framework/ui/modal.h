// The framework's dialog: a small window with a title, an optional icon, a body, an optional
// content pane and a row or column of actions whose callbacks receive the modal.
#pragma once

#include "framework/ui/pane.h"
#include "framework/ui/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::ui {

class Modal;

struct ModalAction {
    std::string label;
    std::function<void(Modal&)> callback;
    std::function<bool()> disabled;
    std::string icon;
};

class Modal : public WindowSmall {
public:
    struct Props {
        std::string title;
        std::optional<std::string> body_text;
        std::string body_rml;
        std::vector<ModalAction> actions;
        std::function<void(Modal&)> on_back;
        std::string style;
        std::string icon;
        bool vertical = false;
        std::vector<std::string> styles;
        BackgroundBuilder background;
    };

    explicit Modal(Props props);
    ~Modal() override;

    void update() override;
    bool focus_default() override;
    bool handle_nav(Rml::Event& event, NavCommand command) override;

    Pane* content();
    void close();
    void set_body_text(const std::string& text);
    void set_body_rml(const std::string& markup);
    void set_icon(const std::string& icon_class);

    const std::vector<std::unique_ptr<Component>>& actions() const { return actions_; }

private:
    void add_action(ModalAction action);
    Rml::Element* body() const;
    Rml::Element* header() const;

    Props props_;
    Rml::Element* content_element_ = nullptr;
    std::unique_ptr<Pane> content_pane_;
    std::function<void(Modal&)> pending_;
    std::vector<std::unique_ptr<Component>> actions_;
};

} // namespace nimbrel::ui
