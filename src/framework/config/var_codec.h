// Per-type conversions of configuration values: json in and out, and override text.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "framework/config/parse.h"

namespace nimbrel::config {

// Names of an enumeration's declared enumerators. Specialise EnumNames<E> with
//   static std::span<const EnumEntry<E>> entries();
template <typename E>
struct EnumEntry {
    E value;
    std::string_view name;
};
// Declared without a body, so an enumeration meets NamedEnum only once it has a specialisation;
// one without it falls back to the general VarCodec.
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::entries() } -> std::convertible_to<std::span<const EnumEntry<E>>>;
};

namespace detail {

// A json integer, or a finite integral float of at most 2^53 in magnitude, as a wide integer.
// Values beyond 64 signed bits come back as out of range for every 32-bit target.
struct JsonInteger {
    bool ok = false;
    // Comes with ok true and value 0, so it must be tested before value is used.
    bool huge = false;
    std::int64_t value = 0;
};
JsonInteger json_integer(const nlohmann::json& value);

} // namespace detail

template <typename T>
struct VarCodec {
    // Structured values: the json library's own conversions, override text as json.
    static nlohmann::json to_json(const T& value) { return nlohmann::json(value); }
    static T from_json(const nlohmann::json& value) { return value.get<T>(); }
    static T from_text(std::string_view text) {
        try {
            return parse_json_text(text).get<T>();
        } catch (const nlohmann::json::exception& e) {
            // Turns the json library's exception into the error type that the other codecs throw
            // for bad text.
            throw InvalidValueError(e.what());
        }
    }
};

template <>
struct VarCodec<std::int32_t> {
    static nlohmann::json to_json(std::int32_t value) { return value; }
    static std::int32_t from_json(const nlohmann::json& value) {
        auto n = detail::json_integer(value);
        // Integral floats pass as well: 3.0 reads as 3, while 2.5 or a string stops here.
        if (!n.ok) throw InvalidValueError("expected an integer");
        // The huge flag is tested first because value is then 0 and would pass the range check.
        if (n.huge || n.value < INT32_MIN || n.value > INT32_MAX) throw InvalidValueError("integer is out of range");
        return static_cast<std::int32_t>(n.value);
    }
    static std::int32_t from_text(std::string_view text) {
        auto n = parse_int(text);
        if (!n) throw InvalidValueError("expected an integer");
        // Checked while still wide, since the cast would wrap: 2147483648 would turn into
        // -2147483648.
        if (*n < INT32_MIN || *n > INT32_MAX) throw InvalidValueError("integer is out of range");
        return static_cast<std::int32_t>(*n);
    }
};

template <>
struct VarCodec<bool> {
    static nlohmann::json to_json(bool value) { return value; }
    static bool from_json(const nlohmann::json& value) {
        if (value.is_boolean()) return value.get<bool>();
        if (value.is_number_integer()) {
            // Unsigned values are capped at 2 before the cast so that large ones cannot wrap: 1
            // stays 1, while 2^64 - 1 becomes 2 and is refused below. Floats do not get here, so
            // 1.0 is not a boolean.
            auto n = value.is_number_unsigned()
                         ? static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), 2))
                         : value.get<std::int64_t>();
            if (n == 0 || n == 1) return n == 1;
        }
        throw InvalidValueError("expected a boolean");
    }
    static bool from_text(std::string_view text) {
        auto b = parse_bool(text);
        if (!b) throw InvalidValueError("expected true, false, 1, 0, on, off, yes or no");
        return *b;
    }
};

template <>
struct VarCodec<std::string> {
    static nlohmann::json to_json(const std::string& value) { return value; }
    static std::string from_json(const nlohmann::json& value) {
        // Other json types are not converted, so the number 5 is refused rather than read as "5".
        if (!value.is_string()) throw InvalidValueError("expected a string");
        return value.get<std::string>();
    }
    // The text is taken whole, with no trimming or unquoting, and empty text is a valid empty
    // string.
    static std::string from_text(std::string_view text) { return std::string(text); }
};

template <NamedEnum E>
struct VarCodec<E> {
    using U = std::underlying_type_t<E>;

    // Returns the first entry with this value, so of two names for one value the earlier is
    // written. Null means the value has no declared name.
    static const EnumEntry<E>* by_value(E value) {
        for (const auto& entry : EnumNames<E>::entries()) {
            if (entry.value == value) return &entry;
        }
        return nullptr;
    }
    static E checked(std::int64_t n, bool huge) {
        // The upper bound is compared as unsigned because the maximum of a 64-bit unsigned type
        // does not fit in int64_t. The n > 0 test keeps negative numbers out of that cast, where
        // they would look enormous.
        if (huge || n < static_cast<std::int64_t>(std::numeric_limits<U>::min()) ||
            (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<U>::max())))
            throw InvalidValueError("integer is out of range");
        for (const auto& entry : EnumNames<E>::entries()) {
            // Fitting the underlying type is not enough: with 0, 1 and 2 declared, 7 gets past the
            // range check and is refused after this loop.
            if (static_cast<std::int64_t>(static_cast<U>(entry.value)) == n) return entry.value;
        }
        throw InvalidValueError("enum value is out of range");
    }
    static nlohmann::json to_json(E value) {
        if (const auto* entry = by_value(value)) return std::string(entry->name);
        return static_cast<U>(value);
    }
    static E from_json(const nlohmann::json& value) {
        if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            for (const auto& entry : EnumNames<E>::entries()) {
                // Names in json must match exactly, whereas from_text trims its input and compares
                // through iequals.
                if (entry.name == text) return entry.value;
            }
            throw InvalidValueError("unknown enum name '" + text + "'");
        }
        if (value.is_number()) {
            auto n = detail::json_integer(value);
            if (!n.ok) throw InvalidValueError("expected an integer");
            return checked(n.value, n.huge);
        }
        throw InvalidValueError("expected an enum name");
    }
    static E from_text(std::string_view text) {
        for (const auto& entry : EnumNames<E>::entries()) {
            // Names are tried before numbers, so text that matches an enumerator's name is not
            // parsed as an integer.
            if (iequals(trim(text), entry.name)) return entry.value;
        }
        if constexpr (std::is_unsigned_v<U>) {
            // Above INT64_MAX the cast no longer keeps the number, so the second argument reports
            // that case and checked throws before using the first.
            if (auto n = parse_uint(text)) return checked(static_cast<std::int64_t>(*n), *n > INT64_MAX);
        } else {
            if (auto n = parse_int(text)) return checked(*n, false);
        }
        throw InvalidValueError("unknown enum name '" + std::string(text) + "'");
    }
};

} // namespace nimbrel::config
