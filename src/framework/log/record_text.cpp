/*
 * Makes text fit for a log record: one function escapes what is not printable UTF-8 and bounds the
 * output, the other shortens a quoted input. clean_record_text first scans without allocating and
 * rebuilds only text that fails the scan or is too long. Both passes advance by the sequence
 * length the UTF-8 check reports, where 0 means a byte to escape on its own.
 */
#include "framework/log/record_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace nimbrel::log {

namespace {

// Length of the well-formed UTF-8 sequence starting at `at`, 0 when there is none.
std::size_t record_utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A second byte below 0xA0 would make an overlong form: E0 80 AF spells a slash in three
        // bytes. The 0x90 bound after 0xF0 does the same, and 0x8F after 0xF4 stops at U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below; a sequence cut off by the end of the text counts as
    // broken.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

bool record_printable(unsigned char c) { return (c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t'; }

} // namespace

bool clean_record_text(std::string_view text, std::string& out, std::size_t limit) {
    std::size_t clean = 0; // bytes that pass unchanged
    while (clean < text.size()) {
        const std::size_t n = record_utf8_length(text, clean);
        if (n == 0 || (n == 1 && !record_printable(static_cast<unsigned char>(text[clean])))) break;
        clean += n;
    }
    if (clean == text.size() && text.size() <= limit) return false;

    std::string result;
    result.reserve(std::min(text.size(), limit) + 32);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = record_utf8_length(text, at);
        const bool keep = n > 1 || (n == 1 && record_printable(static_cast<unsigned char>(text[at])));
        const std::size_t width = keep ? n : 4;
        // An escape is kept whole or left out. With limit 5, the bytes 'a', 0x01, 'b' give a\x01
        // and then " [1 more bytes]": the note comes on top of the limit and counts input bytes.
        if (result.size() + width > limit) break;
        if (keep) {
            result.append(text.substr(at, n));
            at += n;
        } else {
            fmt::format_to(std::back_inserter(result), "\\x{:02x}", static_cast<unsigned char>(text[at]));
            at += 1;
        }
    }
    if (at < text.size()) fmt::format_to(std::back_inserter(result), " [{} more bytes]", text.size() - at);
    out = std::move(result);
    return true;
}

std::string excerpt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    // Back off continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}... ({} bytes in all)", text.substr(0, cut), text.size());
}

} // namespace nimbrel::log
