// One entry of a group of mutually exclusive choices: a label-only row whose selected and
// disabled states follow callbacks every frame.
#pragma once

#include "framework/ui/select_button.h"

#include <functional>
#include <string>

namespace nimbrel::ui {

class GroupButton : public SelectButton {
public:
    struct Props {
        std::string label;
        std::function<bool()> selected;
        std::function<bool()> disabled;
    };

    GroupButton(Rml::Element* parent, Props props);
    ~GroupButton() override;

    void update() override;
    bool selected() override;
    bool disabled() override;

private:
    std::function<bool()> selected_fn_;
    std::function<bool()> disabled_fn_;
};

} // namespace nimbrel::ui
