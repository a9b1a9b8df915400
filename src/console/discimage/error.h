// Errors raised inside the reader; the C interface turns them into a NodResult and a
// message for nod_error_message().
#pragma once

#include "console/discimage/nod.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>

namespace vantor::discimage {

class DiscError : public std::runtime_error {
public:
    DiscError(NodResult code, const std::string& message) : std::runtime_error(message), code_(code) {}
    NodResult code() const { return code_; }

private:
    NodResult code_;
};

// A disc of another console: a well-formed image this reader refuses (never "damaged").
class ForeignDiscError : public DiscError {
public:
    using DiscError::DiscError;
};

template <typename... Args>
[[noreturn]] void fail_format(fmt::format_string<Args...> f, Args&&... args) {
    throw DiscError(NOD_RESULT_ERR_FORMAT, fmt::format(f, std::forward<Args>(args)...));
}

template <typename... Args>
[[noreturn]] void fail_io(fmt::format_string<Args...> f, Args&&... args) {
    throw DiscError(NOD_RESULT_ERR_IO, fmt::format(f, std::forward<Args>(args)...));
}

template <typename... Args>
[[noreturn]] void fail_other(fmt::format_string<Args...> f, Args&&... args) {
    throw DiscError(NOD_RESULT_ERR_OTHER, fmt::format(f, std::forward<Args>(args)...));
}

} // namespace vantor::discimage
