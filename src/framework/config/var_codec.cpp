/*
 * Reduces a json number to a signed 64-bit integer plus flags, leaving the range check of the
 * target type to the caller.
 */
#include "framework/config/var_codec.h"

namespace nimbrel::config::detail {

JsonInteger json_integer(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT64_MAX)) return {true, true, 0};
        return {true, false, static_cast<std::int64_t>(n)};
    }
    if (value.is_number_integer()) return {true, false, value.get<std::int64_t>()};
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Up to 2^53 a double holds integers exactly: 3.0 gives 3, 3.5 is refused.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0) {
            return {true, false, static_cast<std::int64_t>(d)};
        }
    }
    return {};
}

} // namespace nimbrel::config::detail
