// The clamped integer row: left and right step the value, editing parses a decimal integer, and
// the shown value carries a prefix and a suffix.
#pragma once

#include "framework/ui/string_button.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::ui {

// A base-10 signed 32-bit integer: an optional minus, then digits to the end of the text.
std::optional<int32_t> parse_number_text(std::string_view text);
// Above max gives max, else below min gives min.
int32_t clamp_number(int64_t value, int32_t min, int32_t max);
// The value moved by step (down for left), computed in 64 bits and clamped, so it saturates at
// the ends of the 32-bit range.
int32_t step_number(int32_t value, int32_t step, bool up, int32_t min, int32_t max);

class NumberButton : public BaseStringButton {
public:
    struct Props {
        std::string label;
        std::function<int()> getter;
        std::function<void(int)> setter;
        std::function<bool()> disabled;
        std::function<bool()> modified;
        int min = 0;
        int max = 2147483647;
        int step = 1;
        std::string prefix;
        std::string suffix;
    };

    NumberButton(Rml::Element* parent, Props props);
    ~NumberButton() override;

    bool disabled() override;
    bool modified() override;
    bool handle_nav(NavCommand command) override;
    std::string value_text() override;
    void commit_text(const std::string& text) override;
    std::string edit_text() override;

protected:
    std::function<int()> getter_;
    std::function<void(int)> setter_;
    std::function<bool()> disabled_fn_;
    std::function<bool()> modified_fn_;
    int min_;
    int max_;
    int step_;
    std::string prefix_;
    std::string suffix_;
};

} // namespace nimbrel::ui
