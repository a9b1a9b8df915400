// What a log record may hold: printable UTF-8 of a bounded length. Records carry text read
// from files and devices; control bytes and broken UTF-8 in them are written as "\xNN" so that
// a log stays text, and a quoted input is cut to an excerpt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel::log {

// Longest record text the logger writes; a longer one is cut and says how much was left out.
inline constexpr std::size_t kMaxRecordBytes = 16384;
// Default length of a quoted input in a record.
inline constexpr std::size_t kExcerptBytes = 200;

// The text with every byte below 0x20 (line feed and tab excepted), 0x7F and every byte that is
// not part of a well-formed UTF-8 sequence written as "\xNN" (lower-case hex digits), cut at
// `limit` bytes of output with " [N more bytes]" appended. False, and `out` untouched, when the
// text needs neither.
bool clean_record_text(std::string_view text, std::string& out, std::size_t limit = kMaxRecordBytes);

// At most `limit` bytes of `text` (cut between UTF-8 characters) followed by "... (N bytes in
// all)" when it is longer: for quoting an input, such as a line of a file, in a record.
std::string excerpt(std::string_view text, std::size_t limit = kExcerptBytes);

} // namespace nimbrel::log
