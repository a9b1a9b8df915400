// Settings rows: a label, an optional icon and a value with its modified mark; activation
// dispatches "submit" at the row for the enclosing pane.
#pragma once

#include "framework/ui/fluent_component.h"

#include <functional>
#include <string>

namespace nimbrel::ui {

// The value as shown: a bullet and a no-break space before it while modified.
std::string select_value_text(const std::string& value, bool modified);

class SelectButton : public FluentComponent<SelectButton> {
public:
    struct Props {
        std::string label;
        std::string value;
        std::string icon;
        bool modified = false;
        bool submit_on_activate = true;
    };

    SelectButton(Rml::Element* parent, Props props);
    ~SelectButton() override;

    virtual bool modified() { return props_.modified; }
    virtual bool handle_nav(NavCommand command);

    void set_props(Props props);
    void set_label(const std::string& text);
    void set_value(const std::string& value);
    void set_modified(bool modified);
    SelectButton& on_pressed(std::function<void()> callback);

    const Props& props() const { return props_; }
    Rml::Element* key_element() const { return key_element_; }
    Rml::Element* icon_element() const { return icon_element_; }
    Rml::Element* value_element() const { return value_element_; }

protected:
    Props props_;
    Rml::Element* key_element_ = nullptr;
    Rml::Element* icon_element_ = nullptr;
    Rml::Element* value_element_ = nullptr;
};

// A select button whose value text, disabled and modified states are pulled every frame.
class BaseControlledSelectButton : public SelectButton {
public:
    BaseControlledSelectButton(Rml::Element* parent, Props props) : SelectButton(parent, std::move(props)) {}
    void update() override;
    virtual std::string value_text() = 0;
};

class ControlledSelectButton : public BaseControlledSelectButton {
public:
    struct Props {
        std::string label;
        std::function<std::string()> value;
        std::function<bool()> disabled;
        std::function<bool()> modified;
        bool submit_on_activate = true;
    };

    ControlledSelectButton(Rml::Element* parent, Props props);
    ~ControlledSelectButton() override;

    bool disabled() override;
    bool modified() override;
    std::string value_text() override;

private:
    std::function<std::string()> value_fn_;
    std::function<bool()> disabled_fn_;
    std::function<bool()> modified_fn_;
};

} // namespace nimbrel::ui
