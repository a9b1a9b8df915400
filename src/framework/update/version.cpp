/*
 * Parses version text from left to right by shrinking a view, then ranks two parsed versions.
 * parse_version reads the three numbers, checks the identifiers after them and lets
 * split_prerelease_tail separate the revision from the prerelease. compare_versions goes through
 * the same parts in order of weight and leaves both prerelease identifiers and revisions to
 * compare_identifiers.
 */
#include "framework/update/version.h"

#include <algorithm>

namespace nimbrel::update {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_digit); }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

// Reads a number of at least one digit, at most 2,147,483,647.
std::optional<int32_t> read_number(std::string_view& text) {
    if (text.empty() || !is_digit(text.front())) return std::nullopt;
    int64_t value = 0;
    while (!text.empty() && is_digit(text.front())) {
        value = value * 10 + (text.front() - '0');
        // Testing after each digit keeps the 64-bit value from overflowing however long the digit
        // run is; 2147483648 is refused at its last digit.
        if (value > 2147483647) return std::nullopt;
        text.remove_prefix(1);
    }
    return int32_t(value);
}

bool consume(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

} // namespace

// length counts the current identifier. A dot at length 0 catches ".a" and "a..b", and the final
// test catches "a.".
bool is_identifier_list(std::string_view text) {
    if (text.empty()) return false;
    std::size_t length = 0;
    for (char c : text) {
        if (c == '.') {
            if (length == 0) return false;
            length = 0;
        } else if (is_identifier_char(c)) {
            ++length;
        } else {
            return false;
        }
    }
    return length > 0;
}

// "rc.1-5-dirty" first loses its marker, then splits at the dash into prerelease "rc.1" and
// revision "5".
PrereleaseTail split_prerelease_tail(std::string_view pre) {
    constexpr std::string_view dirty = "-dirty";
    if (pre == "dirty")
        pre = {};
    else if (pre.size() > 5 && pre.ends_with(dirty))
        pre.remove_suffix(dirty.size());

    PrereleaseTail tail;
    // Digits alone are a revision, not a prerelease as in Semantic Versioning, so 1.0.0-5 ranks
    // above 1.0.0.
    if (all_digits(pre)) {
        tail.revision = std::string(pre);
        return tail;
    }
    if (const auto dash = pre.find('-'); dash != std::string_view::npos) {
        const std::string_view head = pre.substr(0, dash);
        const std::string_view rest = pre.substr(dash + 1);
        // The head needs a dot, so "alpha-5" stays a single prerelease identifier.
        if (head.find('.') != std::string_view::npos && all_digits(rest)) {
            tail.prerelease = std::string(head);
            tail.revision = std::string(rest);
            return tail;
        }
    }
    tail.prerelease = std::string(pre);
    return tail;
}

std::optional<Version> parse_version(std::string_view text) {
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    Version version;
    const auto major = read_number(text);
    if (!major || !consume(text, '.')) return std::nullopt;
    const auto minor = read_number(text);
    if (!minor || !consume(text, '.')) return std::nullopt;
    const auto patch = read_number(text);
    if (!patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    if (text.empty()) return version;
    // Build metadata must be well formed but is not stored, so 1.2.3+abc equals 1.2.3.
    if (consume(text, '+')) {
        if (!is_identifier_list(text)) return std::nullopt;
        return version;
    }
    if (!consume(text, '-')) return std::nullopt;
    // The metadata is cut off first because it may contain dashes: in "rc.1+x-5" the 5 must not be
    // taken for a revision.
    const auto plus = text.find('+');
    const std::string_view pre = text.substr(0, plus);
    if (!is_identifier_list(pre)) return std::nullopt;
    if (plus != std::string_view::npos && !is_identifier_list(text.substr(plus + 1))) return std::nullopt;

    PrereleaseTail tail = split_prerelease_tail(pre);
    version.revision = std::move(tail.revision);
    std::string_view rest = tail.prerelease;
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        version.prerelease.emplace_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return version;
}

int compare_identifiers(std::string_view x, std::string_view y) {
    const bool x_numeric = all_digits(x);
    const bool y_numeric = all_digits(y);
    if (x_numeric && !y_numeric) return -1;
    if (y_numeric && !x_numeric) return 1;
    // Without leading zeros the longer number is the larger, so numbers of any length compare
    // without conversion: "10" beats "9", and "007" equals "7".
    if (x_numeric) {
        while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
        while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    }
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(x[i]);
        const auto b = static_cast<unsigned char>(y[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    // With a common prefix the shorter identifier is older: "alpha" comes before "alpha1".
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

int compare_versions(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A version without a prerelease is newer than one with it: 1.0.0 follows 1.0.0-rc.1.
    if (a.prerelease.empty() != b.prerelease.empty()) return a.prerelease.empty() ? 1 : -1;
    const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < n; ++i)
        if (const int c = compare_identifiers(a.prerelease[i], b.prerelease[i])) return c;
    if (a.prerelease.size() != b.prerelease.size()) return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
    // A missing revision counts as 0, so 1.0.0 and 1.0.0-0 rank equal although operator== tells
    // them apart.
    return sign(compare_identifiers(a.revision.empty() ? "0" : a.revision, b.revision.empty() ? "0" : b.revision));
}

} // namespace nimbrel::update
