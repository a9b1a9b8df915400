// Binds settings rows to configuration variables: fills the callbacks a caller left empty with
// ones that read or write the variable, and disables the row while an override pins the value.
#pragma once

#include "framework/config/var.h"
#include "framework/ui/bool_button.h"
#include "framework/ui/dropdown_button.h"
#include "framework/ui/number_button.h"

#include <functional>
#include <utility>

namespace nimbrel::ui {

namespace detail {

// The returned callback keeps a reference to `var`, so the variable must outlive the row that
// holds it. The caller's own `disabled` is moved into the closure and still counts when the
// variable is not locked.
inline std::function<bool()> config_disabled(const config::VarBase& var, std::function<bool()> disabled) {
    return [&var, disabled = std::move(disabled)] {
        // The lock is tested first, so a pinned value disables the row whatever the caller's
        // callback would say, and that callback is not run.
        if (var.locked()) return true;
        return disabled ? disabled() : false;
    };
}

// Expects `Props` with `modified` and `disabled` members. A caller's `modified` is kept as it is,
// while `disabled` is wrapped rather than replaced, so the lock rule holds for rows with custom
// callbacks too.
template <typename Props, typename T>
void bind_common(const config::Var<T>& var, Props& props) {
    if (!props.modified) props.modified = [&var] { return !(var.get() == var.default_value()); };
    props.disabled = config_disabled(var, std::move(props.disabled));
}

} // namespace detail

inline BoolButton::Props bind(config::Var<bool>& var, BoolButton::Props props) {
    if (!props.getter) props.getter = [&var] { return var.get(); };
    if (!props.setter) props.setter = [&var](bool value) { var.set(value, false); };
    detail::bind_common(var, props);
    return props;
}

template <typename T = int>
NumberButton::Props bind(config::Var<T>& var, NumberButton::Props props) {
    // The row works in whole numbers. With a floating-point `T` the conversion drops the fraction,
    // so a stored 2.75 is shown as 2.
    if (!props.getter) props.getter = [&var] { return int(var.get()); };
    if (!props.setter) props.setter = [&var](int value) { var.set(T(value), false); };
    // A limit declared on the variable overrides the one in `props`; without one the caller's
    // limit stays.
    if (var.options().min) props.min = int(*var.options().min);
    if (var.options().max) props.max = int(*var.options().max);
    detail::bind_common(var, props);
    return props;
}

// The row's index is a position in `EnumNames<E>::entries()`, not the enum's numeric value. With
// entries valued 10, 20 and 40, a variable holding 40 reads as index 2, and picking index 1 stores
// 20. The caller's option list therefore has to follow the same order.
template <typename E>
DropdownButton::Props bind_dropdown(config::Var<E>& var, DropdownButton::Props props) {
    if (!props.getter)
        props.getter = [&var] {
            const auto entries = config::EnumNames<E>::entries();
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].value == var.get()) return int(i);
            // The value matches no entry, so no valid position can be reported.
            return -1;
        };
    if (!props.setter)
        props.setter = [&var](int index) {
            const auto entries = config::EnumNames<E>::entries();
            // The sign is checked before the cast to `size_t`; -1 or an index past the end leaves
            // the variable unchanged.
            if (index >= 0 && size_t(index) < entries.size()) var.set(entries[size_t(index)].value, false);
        };
    detail::bind_common(var, props);
    return props;
}

} // namespace nimbrel::ui
