// Push buttons: a labelled element that runs callbacks on click or activate, and a button whose
// selected and disabled states follow callbacks every frame.
#pragma once

#include "framework/ui/fluent_component.h"

#include <functional>
#include <string>

namespace nimbrel::ui {

class Button : public FluentComponent<Button> {
public:
    Button(Rml::Element* parent, const std::string& label, const std::string& tag = "button");
    ~Button() override;

    void set_label(const std::string& text);
    Button& on_pressed(std::function<void()> callback);
    const std::string& label() const { return label_; }

private:
    std::string label_;
};

class ControlledButton : public Button {
public:
    struct Props {
        std::string label;
        std::function<bool()> selected;
        std::function<bool()> disabled;
    };

    ControlledButton(Rml::Element* parent, Props props, const std::string& tag = "button");
    ~ControlledButton() override;

    void update() override;
    bool selected() override;
    bool disabled() override;

private:
    std::function<bool()> selected_fn_;
    std::function<bool()> disabled_fn_;
};

} // namespace nimbrel::ui
