/*
 * Holds the card interface's destructor and a check that accepts only codes of exact width.
 */
#include "console/card/card.h"

#include <cstring>

namespace vantor::card {

ICard::~ICard() = default;

std::optional<std::string> code_if_width(const char* code, size_t width) {
    // Scanning one character past the width tells a longer text from an exact fit: "ABCDE" with
    // width 4 yields 5 and is rejected.
    if (!code || strnlen(code, width + 1) != width) return std::nullopt;
    return std::string(code, width);
}

} // namespace vantor::card
