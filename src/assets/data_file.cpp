/*
 * Reads the text file of game data, checks it whole and then fills the program's tables.
 * Reader::run parses records and tables into private buffers; resolve turns names into addresses,
 * puts the tables in place for the checks and takes them out again; commit writes them and hands
 * the record buffers to Applied, which must own them as long as table fields point there. A
 * refused file leaves the applied one in force. The query functions at the end look up addresses
 * in the Reader being checked, in the applied file, or in one of the two.
 */
#include "assets/data_file.h"

#include "assets/asset_read.h"
#include "assets/data_spans.h"
#include "assets/data_tables.h"
#include "assets/program_images.h"
#include "framework/bytes/byte_order.h"
#include "framework/log/log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

namespace bytes = nimbrel::bytes;

constexpr std::string_view kDataMagic = "orvelan-game-data";
constexpr std::string_view kDataVersion = "1";

// A view into the file's text, which must outlive the Reader. The line number is what confines a
// directive's arguments to its own line.
struct Token {
    std::string_view text;
    uint32_t line = 0;
};

// Storage from the aligned form of operator new[] has to be released with the same alignment,
// which the default deleter would not pass.
struct FreeBytes {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{16}); }
};
using Buffer = std::unique_ptr<uint8_t[], FreeBytes>;

// An empty request still gets one byte, so the pointer is never null. The zero fill also covers
// the gaps between a record's fields, which the value parser does not write.
Buffer make_buffer(size_t size) {
    auto* p = static_cast<uint8_t*>(::operator new[](size ? size : 1, std::align_val_t{16}));
    std::memset(p, 0, size ? size : 1);
    return Buffer(p);
}

// Moving a Record, as when the vector grows, moves the pointer and not the bytes, so addresses
// taken inside `data` remain valid. References rely on this.
struct Record {
    std::string_view name;
    uint32_t type;
    uint32_t count;
    Buffer data;
    uint32_t line;
};

// Values for records first to first + count - 1 of a table. They wait in their own buffer, so
// parsing leaves the program's storage alone.
struct TableWrite {
    const DataTable* table;
    uint32_t first, count;
    Buffer data;
    uint32_t line;
};

// `where` is the 8-byte field inside a record's or table write's buffer that resolve fills with
// the target's address.
struct Reference {
    uint8_t* where;
    std::string_view target;
    uint32_t index; // kNoIndex: the first record
    uint32_t type;  // kDataNoType: any
    uint32_t line;
    uint32_t min_records;
};
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// Bytes a file wrote into a table, kept apart from the registry so that clearing it later needs
// only the storage.
struct Range {
    uint8_t* at;
    size_t bytes;
    void (*loaded)(void);
};

// Clears what the ranges wrote and runs each distinct hook once, in order.
void clear_ranges(std::vector<Range>& ranges, std::vector<void (*)(void)>& hooks) {
    for (const Range& r : ranges) {
        std::memset(r.at, 0, r.bytes);
        // Hooks are gathered here and called later by run_hooks, once the tables have their new
        // contents. A table without a hook adds a null entry.
        hooks.push_back(r.loaded);
    }
    ranges.clear();
}

// Keeps the order of first appearance and skips nulls: hooks A, B, A run as A, B.
void run_hooks(const std::vector<void (*)(void)>& hooks) {
    for (size_t i = 0; i < hooks.size(); ++i) {
        if (hooks[i] == nullptr) continue;
        bool seen = false;
        for (size_t j = 0; j < i; ++j) seen = seen || hooks[j] == hooks[i];
        if (!seen) hooks[i]();
    }
}

// The reader whose checks are running (data_file_bytes_at asks it).
class Reader;
// Set by resolve just while its checks run. Rules then ask about addresses in the new file's
// records, which the applied state does not know yet.
const Reader* g_checking = nullptr;

// What the last applied file left in the program: its records, where they lie and the ranges it
// wrote; `generation` counts the files applied and unloaded.
struct Applied {
    // These buffers are what pointers in the filled tables lead to. Zero the written ranges before
    // dropping them, or the tables keep dangling addresses.
    std::vector<Buffer> records;
    DataSpans spans;
    std::vector<Range> written;
    uint64_t generation = 0;
    std::vector<std::pair<uintptr_t, uint32_t>> measures; // by address
};
Applied& applied() {
    static Applied a;
    return a;
}

// Where the declared tables lie, kept while the declarations stay as they are.
const DataSpans& table_spans() {
    static DataSpans spans;
    // Begins at the highest value, so that the first call finds a difference and builds the spans.
    // Later calls rebuild them when the declarations' generation has changed.
    static uint64_t generation = ~uint64_t{0};
    if (generation != data_tables_generation()) {
        generation = data_tables_generation();
        std::vector<DataSpan> all;
        for (uint32_t i = 0; i < data_table_count(); ++i) {
            const DataTable* t = data_table_at(i);
            const auto begin = reinterpret_cast<uintptr_t>(t->storage);
            // The end is one past the last byte: 10 records of 24 bytes from address b span b to b
            // + 240.
            all.push_back({begin, begin + size_t{t->count} * data_type_at(t->type)->size, t->type, i});
        }
        spans.assign(std::move(all));
    }
    return spans;
}

// The bytes from `p` to the end of the record (from `records`) or declared table that holds it;
// 0 for an address in neither. `type` and `offset` (how far `p` lies into it) may be null.
uint64_t bytes_in(const DataSpans& records, const void* p, uint32_t* type, uint64_t* offset = nullptr) {
    // The outputs get their "not found" values first, so every early return leaves them defined.
    if (type) *type = kDataNoType;
    if (offset) *offset = 0;
    if (p == nullptr) return 0;
    // The file's records are searched before the declared tables. For a record of 3 elements of 8
    // bytes and an address 8 bytes in, the offset is 8 and the result 16.
    const DataSpan* s = records.find(p);
    if (s == nullptr) s = table_spans().find(p);
    if (s == nullptr) return 0;
    if (type) *type = s->type;
    if (offset) *offset = reinterpret_cast<uintptr_t>(p) - s->begin;
    return s->end - reinterpret_cast<uintptr_t>(p);
}

// A cursor over the text that is cheap to copy. Reader looks ahead by copying it, reading on, and
// assigning the copy back.
class Tokens {
public:
    Tokens(const char* data, size_t size) : p_(data), end_(data + size) {}

    // False at the end of the file or on a bad character or line (then `bad` is set).
    bool next(Token& t, const char*& bad) {
        bad = nullptr;
        for (;;) {
            if (p_ == end_) return false;
            const char c = *p_;
            if (c == '\n') {
                ++line_;
                line_start_ = ++p_;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p_;
                continue;
            }
            // Measured when the first visible character of a line is met, so a line of blanks
            // alone is passed over without a length check.
            if (!line_checked(bad)) return false;
            // A '#' where a token would start hides the rest of the line, also after values: "5 #
            // five" gives the token "5". Inside a token it is an ordinary character, so "5#five"
            // stays one token.
            if (c == '#') {
                while (p_ != end_ && *p_ != '\n') ++p_;
                continue;
            }
            const char* start = p_;
            while (p_ != end_ && *p_ != ' ' && *p_ != '\t' && *p_ != '\r' && *p_ != '\n') {
                const auto u = static_cast<unsigned char>(*p_);
                // Applies to tokens alone; comment text was skipped above and may hold other
                // bytes. The unsigned cast keeps bytes from 0x80 up from comparing as negative.
                if (u < 0x20 || u >= 0x7F) return (bad = "unexpected character"), false;
                ++p_;
            }
            t = {std::string_view(start, static_cast<size_t>(p_ - start)), line_};
            last_ = line_;
            return true;
        }
    }
    uint32_t line() const { return line_; }
    // The characters not read yet.
    uint64_t left() const { return static_cast<uint64_t>(end_ - p_); }
    // The line of the last token read (0 before the first).
    uint32_t last_line() const { return last_; }

private:
    bool line_checked(const char*& bad) {
        // Each line is measured once, however many tokens it holds.
        if (checked_ == line_start_) return true;
        checked_ = line_start_;
        const void* eol = std::memchr(line_start_, '\n', static_cast<size_t>(end_ - line_start_));
        const char* stop = eol ? static_cast<const char*>(eol) : end_;
        if (static_cast<size_t>(stop - line_start_) > kDataLineMax) return (bad = "line too long"), false;
        return true;
    }

    const char* p_;
    const char* end_;
    // Initialised from p_, so it has to stay declared after it.
    const char* line_start_ = p_;
    const char* checked_ = nullptr;
    uint32_t line_ = 1;
    uint32_t last_ = 0;
};

// Neither '@' nor brackets are allowed, which lets a reference such as "@name[3]" be taken apart
// without ambiguity.
bool is_record_name(std::string_view s) {
    if (s.empty() || s.size() > kDataNameMax) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes up to ten decimal digits or 0x with up to eight hexadecimal ones. A bare "0x" is too short
// for the hexadecimal branch and fails in the decimal one at the 'x'.
bool parse_count(std::string_view s, uint32_t& out) {
    uint64_t v = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (s.size() > 10) return false;
        for (char c : s.substr(2)) {
            const int d = hex_digit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
        }
    } else {
        if (s.empty() || s.size() > 10) return false;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<uint64_t>(c - '0');
        }
    }
    if (v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// An integer in decimal (with an optional '-') or 0x hexadecimal, as 64 bits: `negative` with
// the magnitude in `value`.
bool parse_integer(std::string_view s, bool& negative, uint64_t& value, bool* hex = nullptr) {
    // The sign is split off first, so "-0x10" is valid and gives negative with 16. Whether the
    // number suits the field is decided by value().
    negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    value = 0;
    if (hex) *hex = false;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (hex) *hex = true;
        s.remove_prefix(2);
        if (s.size() > 16) return false;
        for (char c : s) {
            const int d = hex_digit(c);
            if (d < 0) return false;
            value = value * 16 + static_cast<uint64_t>(d);
        }
        return true;
    }
    if (s.empty() || s.size() > 20) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const uint64_t next = value * 10 + static_cast<uint64_t>(c - '0');
        // Dividing back exposes a wrap. 18446744073709551615 passes; one more wraps to 0, and 0 /
        // 10 is not the value held before.
        if (next / 10 != value) return false;
        value = next;
    }
    return true;
}

uint32_t leaf_size(DataLeafKind k) {
    switch (k) {
    case DATA_U8:
    case DATA_I8: return 1;
    case DATA_U16:
    case DATA_I16: return 2;
    case DATA_U32:
    case DATA_I32:
    case DATA_F32: return 4;
    // The remaining kinds are the 64-bit integers, the double and the reference, which is stored
    // as an 8-byte address.
    default: return 8;
    }
}

bool is_signed(DataLeafKind k) { return k == DATA_I8 || k == DATA_I16 || k == DATA_I32 || k == DATA_I64; }

// Stores a number of the leaf's width in host order.
void store(uint8_t* at, uint32_t size, uint64_t bits) {
    // Keeps the low `size` bytes of the number, so the 64-bit form of -1 becomes 0xFFFF in a
    // 2-byte field. The wider cases go through memcpy, so `at` need not be aligned.
    switch (size) {
    case 1: *at = static_cast<uint8_t>(bits); break;
    case 2: {
        const auto v = static_cast<uint16_t>(bits);
        std::memcpy(at, &v, 2);
        break;
    }
    case 4: {
        const auto v = static_cast<uint32_t>(bits);
        std::memcpy(at, &v, 4);
        break;
    }
    default: std::memcpy(at, &bits, 8); break;
    }
}

uint64_t load_be(const uint8_t* at, uint32_t size) {
    switch (size) {
    case 1: return *at;
    case 2: return bytes::load_be16(at);
    case 4: return bytes::load_be32(at);
    default: return bytes::load_be64(at);
    }
}

// Used once: run() and, if it succeeds, commit(), which moves the buffers out. The error is filled
// at the first failure, and parsing stops there.
class Reader {
public:
    Reader(const char* data, size_t size, DataFileError& error)
        : tokens_(data, size), error_(error), data_(data), size_(size) {}

    bool run() {
        Token t, v;
        if (!take(t, "the file is empty")) return false;
        if (t.text != kDataMagic) return fail_at(t.line, "not a game data file of version 1");
        if (!take(v, "not a game data file of version 1")) return false;
        // The version has to stand on the same line as the first word.
        if (v.text != kDataVersion || v.line != t.line) return fail_at(t.line, "not a game data file of version 1");
        for (;;) {
            const char* bad = nullptr;
            if (!tokens_.next(t, bad)) {
                if (bad) return fail_at(tokens_.line(), bad);
                break;
            }
            if (t.text == "record") {
                if (!record(t)) return false;
            } else if (t.text == "table") {
                if (!table(t)) return false;
            } else {
                return fail_at(t.line, "expected \"record\" or \"table\"");
            }
        }
        // Names are looked up after the last directive, so a reference may point forward to a
        // record given later in the file.
        return resolve();
    }

    void commit(DataFileSummary* summary) {
        Applied& a = applied();
        std::vector<void (*)(void)> hooks;
        // What the previous file wrote is zeroed before its records are freed on the next line.
        // Ranges the new file does not mention thus end up empty, and their hooks still run
        // because they were gathered here.
        clear_ranges(a.written, hooks);
        a.records.clear();
        std::vector<const DataTable*> filled;
        for (TableWrite& w : writes_) {
            const size_t size = data_type_at(w.table->type)->size;
            auto* at = static_cast<uint8_t*>(w.table->storage) + w.first * size;
            // The buffer already holds final addresses, which resolve stored in its reference
            // fields.
            std::memcpy(at, w.data.get(), w.count * size);
            a.written.push_back({at, w.count * size, w.table->loaded});
            hooks.push_back(w.table->loaded);
            bool seen = false;
            for (const DataTable* t : filled) seen = seen || t == w.table;
            if (!seen) filled.push_back(w.table);
        }
        // Ownership moves while the bytes stay put, so the pointers just copied into the tables
        // remain right.
        for (Record& r : records_) a.records.push_back(std::move(r.data));
        a.spans = std::move(record_spans_);
        ++a.generation;
        a.measures = std::move(measures_);
        // Comes after the records, spans, generation and measures are in place, so that a hook
        // that queries the data sees the new file.
        run_hooks(hooks);
        // Tables are counted once: two writes to different ranges of one table report 1.
        if (summary) *summary = {static_cast<uint32_t>(records_.size()), static_cast<uint32_t>(filled.size())};
    }

private:
    bool fail_at(uint32_t line, std::string reason) {
        error_.line = line;
        error_.reason = std::move(reason);
        return false;
    }
    bool take(Token& t, const char* at_end) {
        const char* bad = nullptr;
        if (tokens_.next(t, bad)) return true;
        // A bad character is reported at the line being read, a premature end at the line of the
        // last token, since trailing blank lines would otherwise move the number.
        return fail_at(bad ? tokens_.line() : tokens_.last_line(), bad ? bad : at_end);
    }
    // The next token on the directive's own line.
    bool argument(const Token& directive, Token& t, const char* missing) {
        const Tokens saved = tokens_;
        const char* bad = nullptr;
        if (tokens_.next(t, bad) && t.line == directive.line) return true;
        // Puts the cursor back before the token that belongs to another line. The failure is
        // reported at the directive, where the argument is missing.
        tokens_ = saved;
        return fail_at(directive.line, bad ? bad : missing);
    }
    bool at_line_end(const Token& directive) {
        const Tokens saved = tokens_;
        Token t;
        const char* bad = nullptr;
        const bool more = tokens_.next(t, bad) && t.line == directive.line;
        // This is a look ahead and gives the token back in either case. A bad character found here
        // is left for the next real read to report.
        tokens_ = saved;
        if (more) return fail_at(directive.line, "unexpected \"" + std::string(t.text) + "\" after the directive");
        return true;
    }

    bool record(const Token& directive) {
        Token name, type, count;
        if (!argument(directive, name, "expected \"record <name> <type> <count>\"") ||
            !argument(directive, type, "expected \"record <name> <type> <count>\"") ||
            !argument(directive, count, "expected \"record <name> <type> <count>\""))
            return false;
        if (!is_record_name(name.text))
            return fail_at(directive.line, "bad record name \"" + std::string(name.text) + "\"");
        if (record_names_.count(name.text))
            return fail_at(directive.line, "record \"" + std::string(name.text) + "\" given twice");
        // Records and tables share one set of names, because a reference names its target without
        // saying which of the two it is.
        if (data_table_find(name.text.data(), static_cast<uint32_t>(name.text.size())))
            return fail_at(directive.line, "record \"" + std::string(name.text) + "\" has the name of a table");
        const uint32_t t = data_type_find(type.text.data(), static_cast<uint32_t>(type.text.size()));
        if (t == kDataNoType) return fail_at(directive.line, "unknown type \"" + std::string(type.text) + "\"");
        uint32_t n = 0;
        if (!parse_count(count.text, n) || n == 0) return fail_at(directive.line, "bad record count");
        if (records_.size() >= kDataRecordsMax) return fail_at(directive.line, "too many records");
        const DataType& dt = *data_type_at(t);
        // Multiplied in 64 bits, so a large count cannot wrap below the limit tested next.
        const uint64_t size = uint64_t{n} * dt.size;
        if (size + record_bytes_ > kDataRecordBytesMax) return fail_at(directive.line, "records too large");
        Token form;
        const Tokens saved = tokens_;
        const char* bad = nullptr;
        // A further token on the directive's line chooses the byte forms. Otherwise the token is
        // given back as the first value.
        const bool as_bytes = tokens_.next(form, bad) && form.line == directive.line;
        if (!as_bytes) tokens_ = saved;
        // Reference fields need addresses that exist only in this run, so raw bytes could not
        // supply them.
        if (as_bytes && dt.has_refs)
            return fail_at(directive.line, "a record with references cannot be given as bytes");
        if (as_bytes && form.text != "hex" && form.text != "image")
            return fail_at(directive.line, "expected \"hex\" or \"image\" after the count");
        // The records are allocated only when the rest of the file can give them (each value takes
        // a character and a blank, each byte two hex digits, then "end"); a file too short for its
        // count is read through without storing, to find where it breaks.
        const uint64_t shortest = !as_bytes            ? 2 * uint64_t{n} * dt.leaf_count + 3
                                  : form.text == "hex" ? 2 * size + 3
                                                       : 0;
        // For 4 records of 3 values the shortest text is 2 * 12 + 3 = 27 characters. If fewer are
        // left, the full buffer is not allocated. For an image the shortest length is 0, and
        // image_source makes its own check before the allocation.
        const bool fits = shortest <= tokens_.left();
        Source source{};
        if (as_bytes && form.text == "image" && !image_source(directive, size, source)) return false;
        record_bytes_ += size;
        // Without room in the file, hex bytes get an empty buffer and are merely counted, while
        // values get a single record that each one overwrites in turn.
        Record r{name.text, t, n, make_buffer(fits ? size : as_bytes ? 0 : dt.size), directive.line};
        if (as_bytes) {
            if (form.text == "hex") {
                if (!at_line_end(directive) || !hex_body(fits ? r.data.get() : nullptr, size, directive.line))
                    return false;
            } else if (!image(directive, source, r.data.get(), static_cast<uint32_t>(size))) {
                return false;
            }
            // Both byte forms arrive in the console's order. The value form is stored in host
            // order directly and must not pass through here.
            if (fits) convert_from_big_endian(dt, r.data.get(), n);
        } else if (!values(dt, r.data.get(), n, "record \"" + std::string(name.text) + "\"", !fits)) {
            return false;
        }
        // Refuses a short body even if it could be read to its "end", so the undersized buffer
        // does not reach records_.
        if (!fits) return fail_at(directive.line, "the file is too short for the " + std::to_string(n) + " records");
        // The index is taken before the push, so it is the position the record is about to get.
        record_names_.emplace(name.text, static_cast<uint32_t>(records_.size()));
        records_.push_back(std::move(r));
        return true;
    }

    bool table(const Token& directive) {
        Token name;
        if (!argument(directive, name, "expected \"table <name> [<first> [<count>]]\"")) return false;
        const DataTable* table = data_table_find(name.text.data(), static_cast<uint32_t>(name.text.size()));
        if (table == nullptr) return fail_at(directive.line, "unknown table \"" + std::string(name.text) + "\"");
        // With no numbers after the name, the whole table is written.
        uint32_t first = 0, count = table->count;
        Token t;
        const Tokens saved = tokens_;
        const char* bad = nullptr;
        if (tokens_.next(t, bad) && t.line == directive.line) {
            if (!parse_count(t.text, first)) return fail_at(directive.line, "bad first record");
            // A first record alone means all from there on: first 4 in a table of 10 gives 6. A
            // start past the end gives 0 and is refused by the range test below.
            count = first < table->count ? table->count - first : 0;
            const Tokens after_first = tokens_;
            if (tokens_.next(t, bad) && t.line == directive.line) {
                if (!parse_count(t.text, count) || count == 0) return fail_at(directive.line, "bad record count");
                if (!at_line_end(directive)) return false;
            } else {
                tokens_ = after_first;
            }
        } else {
            tokens_ = saved;
        }
        // The order matters: once first is known to be below the table's count, the subtraction
        // cannot wrap, and first + count stays within the table.
        if (first >= table->count || count > table->count - first)
            return fail_at(directive.line, "table \"" + std::string(name.text) + "\" has " +
                                               std::to_string(table->count) + " records; " + std::to_string(first) +
                                               " to " + std::to_string(uint64_t{first} + count - 1) +
                                               " are past its end");
        // The ranges already written, by first record: the one after must start past this range's
        // end, the one before must end before its first.
        std::map<uint32_t, uint32_t>& written = written_[table];
        // With ranges 0 to 3 and 8 to 9 written, first 4 and count 4 fits between them: 8 is not
        // below 8, and 0 + 4 is not above 4. Starting at 3 would run into the first range.
        const auto after = written.upper_bound(first);
        if ((after != written.end() && after->first < first + count) ||
            (after != written.begin() && std::prev(after)->first + std::prev(after)->second > first))
            return fail_at(directive.line, "records of table \"" + std::string(name.text) + "\" given twice");
        written.emplace(first, count);
        const DataType& dt = *data_type_at(table->type);
        TableWrite w{table, first, count, make_buffer(size_t{count} * dt.size), directive.line};
        if (!values(dt, w.data.get(), count, "table \"" + std::string(name.text) + "\"")) return false;
        writes_.push_back(std::move(w));
        return true;
    }

    // `count` records of `type` from the value tokens, then "end"; with `one`, every record is read
    // into the first (a file that cannot hold them is read only to find where it breaks).
    bool values(const DataType& type, uint8_t* out, uint32_t count, const std::string& what, bool one = false) {
        // The type is flattened into leaves, one for each number or reference, so a record is read
        // as leaf_count values in a row, each stored at its leaf's offset.
        const DataLeaf* leaves = data_type_leaves(type);
        Token t;
        for (uint32_t n = 0; n < count; ++n) {
            uint8_t* base = out + (one ? 0 : size_t{n} * type.size);
            for (uint32_t k = 0; k < type.leaf_count;) {
                if (!take(t, ("the file ends inside " + what).c_str())) return false;
                // A keyword here means that values are missing. The message counts values across
                // records: record 2 of a type with 5 values, at leaf 1, is value 2 * 5 + 1 + 1 =
                // 12.
                if (t.text == "end" || t.text == "record" || t.text == "table")
                    return fail_at(t.line, what + " has " + std::to_string(count) + " records of " +
                                               std::to_string(type.leaf_count) + " values; \"" + std::string(t.text) +
                                               "\" came at value " +
                                               std::to_string(size_t{n} * type.leaf_count + k + 1));
                const DataLeaf& leaf = leaves[k];
                // One "x" token fills a whole array, so the leaf index jumps by the array's
                // length. It is accepted at the array's first leaf, the one with a non-zero run.
                if (t.text[0] == 'x' && leaf.kind != DATA_REF) {
                    if (leaf.run == 0) return fail_at(t.line, "an \"x\" value must start an array of numbers");
                    if (!hex_run(t, base, leaves + k, leaf.run)) return false;
                    k += leaf.run;
                    continue;
                }
                if (!value(t, leaf, base + leaf.offset)) return false;
                ++k;
            }
        }
        if (!take(t, ("the file ends before \"end\" of " + what).c_str())) return false;
        if (t.text != "end")
            return fail_at(t.line, what + " has more values than its " + std::to_string(count) + " records");
        return true;
    }

    // Converts one token into the field at `at`, by leaf kind. References are handled first
    // because "-" and "@name" have a meaning there alone.
    bool value(const Token& t, const DataLeaf& leaf, uint8_t* at) {
        const std::string_view s = t.text;
        if (leaf.kind == DATA_REF) {
            if (s == "-") {
                store(at, 8, 0);
                return true;
            }
            if (s[0] == '@') return reference(t, leaf, at);
            // A field with a declared target type takes no plain number. An untyped one takes a
            // number just when its leaf allows it.
            if (leaf.target != kDataNoType)
                return fail_at(t.line, "\"" + std::string(s) + "\": a reference to " + data_type_at(leaf.target)->name +
                                           " is \"-\" or \"@name\"");
            if (!leaf.number) return fail_at(t.line, "\"" + std::string(s) + "\": a reference is \"-\" or \"@name\"");
            bool negative = false;
            uint64_t v = 0;
            if (!parse_integer(s, negative, v) || negative)
                return fail_at(t.line, "\"" + std::string(s) + "\" is not a reference or a number");
            store(at, 8, v);
            return true;
        }
        if (leaf.kind == DATA_F32 || leaf.kind == DATA_F64) {
            double d = 0;
            const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
            // The whole token must be used up, so "1.5f" is refused. from_chars also understands
            // "inf" and "nan", which the last test keeps out.
            if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(d))
                return fail_at(t.line, "\"" + std::string(s) + "\" is not a number");
            if (leaf.kind == DATA_F32) {
                // Tested before the cast, because converting a double outside float's range has no
                // defined result.
                if (std::fabs(d) > 3.4028234663852886e38)
                    return fail_at(t.line, "\"" + std::string(s) + "\" is out of range for f32");
                const auto f = static_cast<float>(d);
                std::memcpy(at, &f, 4);
            } else {
                std::memcpy(at, &d, 8);
            }
            return true;
        }
        bool negative = false, hex = false;
        uint64_t v = 0;
        if (!parse_integer(s, negative, v, &hex)) return fail_at(t.line, "\"" + std::string(s) + "\" is not a number");
        const uint32_t size = leaf_size(leaf.kind);
        // For a 1-byte field this is 128: -128 is accepted and -129 is not.
        const uint64_t negative_max = uint64_t{1} << (size * 8 - 1);
        // Signed fields take the hexadecimal spelling of their bits ("0xFFFF" for -1 in i16).
        const uint64_t unsigned_max = size == 8 ? UINT64_MAX : (uint64_t{1} << (size * 8)) - 1;
        // For i16, decimal 32767 passes and 32768 does not, while 0x8000 is taken as the bits of
        // -32768. The mask above treats 8 bytes apart, since shifting by 64 is undefined.
        const uint64_t positive_max = is_signed(leaf.kind) && !hex ? negative_max - 1 : unsigned_max;
        // Indexed by leaf kind, so the order must match the values of DataLeafKind.
        static const char* const kNames[] = {"u8", "i8", "u16", "i16", "u32", "i32", "u64", "i64", "f32", "f64", "ref"};
        if ((negative && (!is_signed(leaf.kind) || v > negative_max)) || (!negative && v > positive_max))
            return fail_at(t.line, "\"" + std::string(s) + "\" is out of range for " + kNames[leaf.kind]);
        // Two's complement by hand: for -2, ~2 + 1 gives 0xFFFFFFFFFFFFFFFE, and store keeps as
        // many low bytes as the field has.
        store(at, size, negative ? ~v + 1 : v);
        return true;
    }

    bool reference(const Token& t, const DataLeaf& leaf, uint8_t* at) {
        std::string_view s = t.text.substr(1);
        uint32_t index = kNoIndex;
        const size_t open = s.find('[');
        if (open != std::string_view::npos) {
            // In "name[3]" open is 4 and the length 7, so the digits start at 5 and are 7 - 4 - 2
            // = 1 long. The test for ']' comes first and ensures that this length does not wrap.
            if (s.back() != ']' || !parse_count(s.substr(open + 1, s.size() - open - 2), index))
                return fail_at(t.line, "bad reference \"" + std::string(t.text) + "\"");
            s = s.substr(0, open);
        }
        if (!is_record_name(s)) return fail_at(t.line, "bad reference \"" + std::string(t.text) + "\"");
        // The field stays zero for now. Its address is remembered, and resolve fills it once all
        // names are known.
        references_.push_back({at, s, index, leaf.target, t.line, leaf.min_records});
        return true;
    }

    bool hex_run(const Token& t, uint8_t* base, const DataLeaf* leaves, uint32_t run) {
        const std::string_view digits = t.text.substr(1);
        const uint32_t size = leaf_size(leaves[0].kind);
        // The digits must cover the array exactly, two for each byte; a shorter value does not
        // leave the rest at zero.
        if (digits.size() != size_t{run} * size * 2)
            return fail_at(t.line, "\"x\" value of " + std::to_string(digits.size() / 2) + " bytes for an array of " +
                                       std::to_string(size_t{run} * size));
        uint8_t raw[8];
        for (uint32_t k = 0; k < run; ++k) {
            for (uint32_t b = 0; b < size; ++b) {
                const int hi = hex_digit(digits[(k * size + b) * 2]), lo = hex_digit(digits[(k * size + b) * 2 + 1]);
                if (hi < 0 || lo < 0) return fail_at(t.line, "bad hex digit");
                raw[b] = static_cast<uint8_t>(hi << 4 | lo);
            }
            // Digits are written high byte first, whatever the host. For a u16 array of 2,
            // "x00010203" stores 1 and 515.
            store(base + leaves[k].offset, size, load_be(raw, size));
        }
        return true;
    }

    // Bytes may be spread over tokens and lines as long as each token has an even number of
    // digits. A null `out` counts and checks without storing.
    bool hex_body(uint8_t* out, uint64_t size, uint32_t line) {
        uint64_t filled = 0;
        Token t;
        for (;;) {
            if (!take(t, "the file ends inside hex bytes")) return false;
            if (t.text == "end") break;
            if (t.text.size() % 2) return fail_at(t.line, "odd number of hex digits");
            for (size_t i = 0; i < t.text.size(); i += 2) {
                const int hi = hex_digit(t.text[i]), lo = hex_digit(t.text[i + 1]);
                if (hi < 0 || lo < 0) return fail_at(t.line, "bad hex digit");
                // Tested before the write, so the buffer is not overrun by one byte too many.
                if (filled == size)
                    return fail_at(t.line, "more bytes than the records hold (" + std::to_string(size) + ")");
                if (out != nullptr) out[filled] = static_cast<uint8_t>(hi << 4 | lo);
                ++filled;
            }
        }
        if (filled != size)
            return fail_at(line, std::to_string(filled) + " bytes given for records of " + std::to_string(size));
        return true;
    }

    // The program image and offset of an image record, checked to hold `size` bytes.
    struct Source {
        uint32_t image = ASSET_SOURCE_DOL;
        uint32_t offset = 0;
    };
    bool image_source(const Token& directive, uint64_t size, Source& out) {
        Token source, offset;
        if (!argument(directive, source, "expected \"image <dol|rel> <offset>\"") ||
            !argument(directive, offset, "expected \"image <dol|rel> <offset>\"") || !at_line_end(directive))
            return false;
        if (source.text != "dol" && source.text != "rel")
            return fail_at(directive.line, "the image is \"dol\" or \"rel\"");
        if (!parse_count(offset.text, out.offset)) return fail_at(directive.line, "bad image offset");
        out.image = source.text == "dol" ? ASSET_SOURCE_DOL : ASSET_SOURCE_REL;
        const ProgramImage& held = out.image == ASSET_SOURCE_DOL ? g_dol_image : g_rel_image;
        // Checked before record() allocates, so a huge count for an image is refused without
        // claiming the memory. The sum is made in 64 bits to avoid a wrap.
        if (held.data == nullptr || uint64_t{out.offset} + size > held.size)
            return fail_at(directive.line, "the program image does not hold those bytes");
        return true;
    }

    bool image(const Token& directive, const Source& source, uint8_t* out, uint32_t size) {
        // asset_read returns nothing, so a change in the missing count is the sign of failure. The
        // null path rules out a loose file as a substitute.
        const uint32_t missing = asset_missing_count();
        asset_read(nullptr, out, size, source.offset, source.image, ASSET_SWAP_NONE);
        if (asset_missing_count() != missing)
            return fail_at(directive.line, "the program image does not hold those bytes");
        return true;
    }

    static void convert_from_big_endian(const DataType& type, uint8_t* data, uint32_t count) {
        const DataLeaf* leaves = data_type_leaves(type);
        for (uint32_t n = 0; n < count; ++n)
            for (uint32_t k = 0; k < type.leaf_count; ++k) {
                uint8_t* at = data + size_t{n} * type.size + leaves[k].offset;
                const uint32_t size = leaf_size(leaves[k].kind);
                // Works in place: the value is read completely before it is written back. Bytes
                // between leaves stay as the image had them.
                store(at, size, load_be(at, size));
            }
    }

    // Fills every reference field, then runs the rules over the result. Nothing it does to the
    // program's tables remains when it returns, whether the file passed or not.
    bool resolve() {
        for (const Reference& r : references_) {
            uint8_t* base = nullptr;
            uint32_t type = kDataNoType, count = 0;
            const auto it = record_names_.find(r.target);
            if (it != record_names_.end()) {
                Record& rec = records_[it->second];
                base = rec.data.get();
                type = rec.type;
                count = rec.count;
            } else if (const DataTable* t = data_table_find(r.target.data(), static_cast<uint32_t>(r.target.size()))) {
                // The table's real storage is used, not the write buffer, so the address holds
                // after commit.
                base = static_cast<uint8_t*>(t->storage);
                type = t->type;
                count = t->count;
            } else {
                return fail_at(r.line, "\"@" + std::string(r.target) + "\" names no record or table");
            }
            if (r.type != kDataNoType && r.type != type)
                return fail_at(r.line, "\"@" + std::string(r.target) + "\" holds " + data_type_at(type)->name +
                                           " records; the field wants " + data_type_at(r.type)->name);
            const uint32_t index = r.index == kNoIndex ? 0 : r.index;
            if (index >= count)
                return fail_at(r.line, "\"@" + std::string(r.target) + "\" has " + std::to_string(count) +
                                           " records; [" + std::to_string(index) + "] is past its end");
            // Counted from the record referred to: index 7 in a record of 10 leaves 3. This is
            // what min_records and the count fields are held against.
            const uint32_t available = count - index;
            if (r.min_records > available)
                return fail_at(r.line, "\"@" + std::string(r.target) + "\" leads to " + std::to_string(available) +
                                           " records; the field needs " + std::to_string(r.min_records));
            const DataType& target = *data_type_at(type);
            // A type with a terminator is read as a list until its end, so the start is noted for
            // check_lists and check_jumps.
            if (target.terminator != nullptr) lists_.push_back({base, count, type, index, r.line, r.target});
            const auto address = reinterpret_cast<uintptr_t>(base + size_t{index} * target.size);
            store(r.where, 8, address);
            // Keyed by the address of the field itself, which is how check_counts finds it again.
            available_[r.where] = available;
        }
        std::vector<DataSpan> spans;
        spans.reserve(records_.size());
        for (const Record& r : records_) {
            const auto begin = reinterpret_cast<uintptr_t>(r.data.get());
            spans.push_back({begin, begin + size_t{r.count} * data_type_at(r.type)->size, r.type,
                             static_cast<uint32_t>(spans.size())});
        }
        record_spans_.assign(std::move(spans));
        // The rules below read what references lead to, the tables as this file leaves them.
        stage_tables();
        // Has to follow the staging and the assignment of the spans, and is cleared before the
        // tables are restored, so that a rule sees a consistent picture.
        g_checking = this;
        // Stops at the first rule that fails, whose reason and line are then the ones reported.
        const bool ok = check_lists() && check_jumps() && check_counts();
        // Taken while the tables are still staged, because table records are measured in their
        // real storage.
        if (ok) measure();
        g_checking = nullptr;
        unstage_tables();
        return ok;
    }

    // Writes the tables as a commit would, keeping what they held.
    void stage_tables() {
        // Clears what the applied file wrote first, as commit does; otherwise the rules would see
        // old data in ranges that the new file leaves out.
        for (const Range& r : applied().written) {
            saved_.push_back({r.at, std::vector<uint8_t>(r.at, r.at + r.bytes)});
            std::memset(r.at, 0, r.bytes);
        }
        for (TableWrite& w : writes_) {
            const size_t size = data_type_at(w.table->type)->size;
            auto* at = static_cast<uint8_t*>(w.table->storage) + w.first * size;
            saved_.push_back({at, std::vector<uint8_t>(at, at + w.count * size)});
            std::memcpy(at, w.data.get(), w.count * size);
        }
    }
    void unstage_tables() {
        // Restored backwards because ranges may overlap. If the applied file and the new one both
        // write record 5, the first copy holds the old value and the second the zeros from the
        // clearing; the first has to be put back last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            std::memcpy(it->first, it->second.data(), it->second.size());
        saved_.clear();
    }

    // Every reference to a list reaches the list's end inside its record, stepping as the program
    // does. What is known of each start is kept, so a long list is walked once.
    bool check_lists() {
        for (const ListReference& l : lists_) {
            const DataType& t = *data_type_at(l.type);
            std::vector<uint8_t>& known = list_ends_[l.base];
            // Marks are kept for the whole target and shared by all references into it, whichever
            // index they start from.
            if (known.empty()) known.assign(l.count, 0); // 0 not walked, 1 ends, 2 does not
            std::vector<uint32_t> path;
            uint64_t k = l.index;
            // Running past the last record leaves this at 2, so a list without an end fails by
            // default.
            uint8_t result = 2;
            while (k < l.count) {
                if (known[k] != 0) {
                    result = known[k];
                    break;
                }
                path.push_back(static_cast<uint32_t>(k));
                // Zero means that the list ends at this record; otherwise the result is the
                // distance to the next one. As each step is at least 1, the loop finishes.
                const uint32_t step = t.terminator(l.base + k * t.size, static_cast<uint32_t>(l.count - k));
                if (step == 0) {
                    result = 1;
                    break;
                }
                k += step;
            }
            // All records on the walk share its outcome. If 0, 1 and 2 lead to an end at 3, a
            // later reference to 1 is answered at once.
            for (uint32_t p : path) known[p] = result;
            if (result != 1)
                return fail_at(l.line,
                               "\"@" + std::string(l.target) + "\" leads to " + t.name + " records that do not end");
        }
        return true;
    }

    // Lists whose records lead into other lists of their type (calls, branches): no list may come
    // back to a record it has passed. A walk from a record goes to the next as the list steps and
    // to where it leads; a walk that meets a record still on its own path has found a loop.
    bool check_jumps() {
        // A depth-first search with its own stack instead of recursion, so a long list cannot
        // exhaust the call stack. Each record has at most two successors: the next one in its list
        // and the one it jumps to.
        struct Held {
            const uint8_t* base;
            uint32_t count, type;
        };
        std::map<const uint8_t*, Held> held; // the records of such lists, by address
        const auto hold = [&](const uint8_t* base, uint32_t count, uint32_t type) {
            const DataType& t = *data_type_at(type);
            if (t.terminator != nullptr && t.jump != nullptr) held[base] = {base, count, type};
        };
        for (const Record& r : records_) hold(r.data.get(), r.count, r.type);
        for (uint32_t i = 0; i < data_table_count(); ++i)
            hold(static_cast<const uint8_t*>(data_table_at(i)->storage), data_table_at(i)->count,
                 data_table_at(i)->type);
        if (held.empty()) return true;
        struct Node {
            const Held* list;
            uint32_t index;
        };
        // The record of a list of `type` that `p` names, if any.
        const auto locate = [&](const void* p, uint32_t type, Node& out) {
            const auto* at = static_cast<const uint8_t*>(p);
            // The last list that begins at or before the address is the one that could hold it.
            auto it = held.upper_bound(at);
            if (it == held.begin()) return false;
            --it;
            const Held& h = it->second;
            const uint32_t size = data_type_at(h.type)->size;
            const size_t offset = static_cast<size_t>(at - h.base);
            // Refuses a list of another type, an address past its end and one in the middle of a
            // record; such a jump is simply not followed.
            if (h.type != type || offset >= size_t{h.count} * size || offset % size != 0) return false;
            out = {&h, static_cast<uint32_t>(offset / size)};
            return true;
        };
        // Kept across all starting references, so a record found free of loops is not walked again
        // from another start.
        std::map<const uint8_t*, std::vector<uint8_t>> state; // 0 not met, 1 on the path, 2 done
        struct Frame {
            Node node;
            Node next[2];
            int count, taken;
        };
        for (const ListReference& l : lists_) {
            const DataType& t = *data_type_at(l.type);
            if (t.jump == nullptr) continue;
            Node start;
            if (!locate(l.base + size_t{l.index} * t.size, l.type, start)) continue;
            std::vector<Frame> path;
            // Returns false when the record is still on the current path, which is a loop. A
            // record already done returns true without being pushed.
            const auto enter = [&](const Node& n) {
                std::vector<uint8_t>& marks = state[n.list->base];
                if (marks.empty()) marks.assign(n.list->count, 0);
                if (marks[n.index] == 2) return true;
                if (marks[n.index] == 1) return false;
                marks[n.index] = 1;
                Frame f{n, {}, 0, 0};
                const uint8_t* record = n.list->base + size_t{n.index} * t.size;
                const uint32_t left = n.list->count - n.index;
                const uint32_t step = t.terminator(record, left);
                if (step != 0 && step < left) f.next[f.count++] = {n.list, n.index + step};
                // The jump is written to the next unused slot and counted only if it leads into a
                // held list; otherwise the slot is left unused.
                if (const void* to = t.jump(record); to != nullptr && locate(to, l.type, f.next[f.count])) ++f.count;
                path.push_back(f);
                return true;
            };
            bool looped = !enter(start);
            while (!looped && !path.empty()) {
                Frame& f = path.back();
                if (f.taken == f.count) {
                    // Both ways out have been followed without a loop, so later paths may stop
                    // here.
                    state[f.node.list->base][f.node.index] = 2;
                    path.pop_back();
                    continue;
                }
                // Copied out because enter pushes onto the path, which can move the frames and
                // leave f dangling.
                const Node n = f.next[f.taken++];
                looped = !enter(n);
            }
            if (looped)
                return fail_at(l.line, "\"@" + std::string(l.target) + "\" leads to " + t.name +
                                           " records that lead back into themselves");
        }
        return true;
    }

    // The numbers the types keep of each of their records, at the address each record keeps.
    void measure() {
        const auto each = [&](const DataType& type, const uint8_t* data, uint32_t n) {
            if (type.measure == nullptr) return;
            for (uint32_t e = 0; e < n; ++e) {
                const uint8_t* record = data + size_t{e} * type.size;
                measures_.emplace_back(reinterpret_cast<uintptr_t>(record), type.measure(record));
            }
        };
        for (const Record& r : records_) each(*data_type_at(r.type), r.data.get(), r.count);
        for (const TableWrite& w : writes_) {
            const DataType& type = *data_type_at(w.table->type);
            each(type, static_cast<const uint8_t*>(w.table->storage) + size_t{w.first} * type.size, w.count);
        }
        // Sorted by address for the binary search in data_file_measure.
        std::sort(measures_.begin(), measures_.end());
    }

    // Every count field against the records its reference leads to.
    bool check_counts() {
        const auto check = [&](const DataType& type, uint8_t* data, uint32_t n, uint32_t line,
                               const std::string& what) {
            if (!type.has_counts) return true;
            const DataLeaf* leaves = data_type_leaves(type);
            for (uint32_t e = 0; e < n; ++e) {
                uint8_t* element = data + size_t{e} * type.size;
                for (uint32_t k = 0; k < type.leaf_count; ++k) {
                    const DataLeaf& leaf = leaves[k];
                    // `counts` is the distance in leaves to the reference that this field counts;
                    // 0 marks a field that counts nothing.
                    if (leaf.counts == 0) continue;
                    const uint32_t size = leaf_size(leaf.kind);
                    uint64_t bits = 0;
                    // Copies the field into the low bytes of the number, which relies on a host
                    // that stores the low byte first.
                    std::memcpy(&bits, element + leaf.offset, size);
                    int64_t value = static_cast<int64_t>(bits);
                    // Extends the sign of fields narrower than 8 bytes: 0xFFFF in an i16 becomes
                    // -1 and is refused as negative.
                    if (is_signed(leaf.kind) && size < 8 && (bits >> (size * 8 - 1)) & 1)
                        value = static_cast<int64_t>(bits | ~((uint64_t{1} << (size * 8)) - 1));
                    // The distance may be negative: leaf 4 with counts -1 belongs to the reference
                    // at leaf 3.
                    const DataLeaf& ref = leaves[static_cast<int64_t>(k) + leaf.counts];
                    const auto it = available_.find(element + ref.offset);
                    // A reference that is "-" or a plain number was not resolved and has no entry,
                    // so the count beside it has to be 0.
                    const int64_t available = it == available_.end() ? 0 : it->second;
                    if (value < 0 || value > available)
                        return fail_at(line, what + " record " + std::to_string(e) + ": a count of " +
                                                 std::to_string(value) + " for a reference that leads to " +
                                                 std::to_string(available) + " records");
                }
            }
            return true;
        };
        for (Record& r : records_)
            if (!check(*data_type_at(r.type), r.data.get(), r.count, r.line, "record \"" + std::string(r.name) + "\""))
                return false;
        // Uses the write's buffer and not the storage, because available_ is keyed by addresses in
        // the buffers.
        for (TableWrite& w : writes_)
            if (!check(*data_type_at(w.table->type), w.data.get(), w.count, w.line, "table \"" + w.table->name + "\""))
                return false;
        return check_types();
    }

    // Each type's own rule over each record the file gives of it, records held in place
    // included, and each table's own rule over what the file writes into it.
    static bool check_record(const DataType& type, const uint8_t* record, std::string& reason) {
        if (type.check != nullptr && !type.check(record, reason)) return false;
        // Records nested inside this one are checked by their own type's rule, to any depth.
        for (const DataNested& n : type.in_place)
            if (!check_record(*data_type_at(n.type), record + n.offset, reason)) return false;
        return true;
    }
    bool check_types() {
        // Tables bring up to two rules of their own besides the type's. check_at gets the position
        // in the table, so record 2 of a write that starts at 5 is passed as 7, while the message
        // counts from the start of the write.
        const auto run = [&](const DataType& type, const DataTable* table, uint32_t first, const uint8_t* data,
                             uint32_t n, uint32_t line, const std::string& what) {
            for (uint32_t e = 0; e < n; ++e) {
                std::string reason;
                const uint8_t* record = data + size_t{e} * type.size;
                if (!check_record(type, record, reason) ||
                    (table != nullptr && table->check != nullptr && !table->check(record, reason)) ||
                    (table != nullptr && table->check_at != nullptr && !table->check_at(record, first + e, reason)))
                    return fail_at(line, what + " record " + std::to_string(e) + ": " + reason);
            }
            return true;
        };
        bool ok = true;
        for (Record& r : records_)
            ok = ok && run(*data_type_at(r.type), nullptr, 0, r.data.get(), r.count, r.line,
                           "record \"" + std::string(r.name) + "\"");
        for (TableWrite& w : writes_)
            ok = ok && run(*data_type_at(w.table->type), w.table, w.first, w.data.get(), w.count, w.line,
                           "table \"" + w.table->name + "\"");
        return ok;
    }

public:
    // The bytes from an address to the end of the record or declared table holding it.
    uint64_t bytes_at(const void* address, uint32_t* type = nullptr, uint64_t* offset = nullptr) const {
        return bytes_in(record_spans_, address, type, offset);
    }
    // What a rule keeps for one address while the checks run.
    uint32_t* memo(const void* rule, const void* address, uint32_t words, bool* fresh) const {
        // Made at the first request for this pair of rule and address, filled with zeros and
        // reported as fresh. Map nodes do not move, so the pointer stays valid while other memos
        // are added.
        auto [it, added] = memos_.try_emplace({rule, address});
        if (added) it->second.assign(words, 0);
        if (fresh != nullptr) *fresh = added;
        // A slot first made with fewer words than now asked for gives null, and the caller has to
        // do without it.
        return it->second.size() >= words ? it->second.data() : nullptr;
    }

private:
    // Mutable because rules reach the Reader through a pointer to const.
    mutable std::map<std::pair<const void*, const void*>, std::vector<uint32_t>> memos_;
    Tokens tokens_;
    DataFileError& error_;
    const char* data_;
    size_t size_;
    std::vector<Record> records_;
    DataSpans record_spans_; // where the records lie, once they are all read
    // The keys are views into the file's text, not copies.
    std::map<std::string_view, uint32_t> record_names_;
    std::vector<TableWrite> writes_;
    std::map<const DataTable*, std::map<uint32_t, uint32_t>> written_; // per table: first record, count
    std::vector<Reference> references_;
    std::map<const uint8_t*, uint32_t> available_; // resolved references: the records they lead to
    struct ListReference {
        const uint8_t* base;
        uint32_t count, type, index, line;
        std::string_view target;
    };
    std::vector<ListReference> lists_;
    std::map<const uint8_t*, std::vector<uint8_t>> list_ends_;
    // Former contents of the staged ranges, in the order they were overwritten.
    std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> saved_;
    std::vector<std::pair<uintptr_t, uint32_t>> measures_;
    uint64_t record_bytes_ = 0;
};

} // namespace

bool data_file_apply(const char* data, size_t size, DataFileError* error, DataFileSummary* summary) {
    DataFileError local;
    DataFileError& e = error ? *error : local;
    e = {};
    if (data == nullptr && size != 0) {
        e.reason = "no data";
        return false;
    }
    if (size > kDataFileMax) {
        e.reason = "the file is larger than " + std::to_string(kDataFileMax >> 20) + " MiB";
        return false;
    }
    // A null pointer with size 0 becomes an empty string, so the tokenizer has a real address to
    // work from.
    Reader reader(data ? data : "", size, e);
    if (!reader.run()) return false;
    reader.commit(summary);
    return true;
}

bool data_file_load(const char* path, DataFileError* error, DataFileSummary* summary) {
    DataFileError local;
    DataFileError& e = error ? *error : local;
    e = {};
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        e.reason = "cannot be opened";
        return false;
    }
    std::string text;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the chunk is added, so the text in memory does not pass the limit.
        if (text.size() + n > kDataFileMax) {
            std::fclose(f);
            e.reason = "the file is larger than " + std::to_string(kDataFileMax >> 20) + " MiB";
            return false;
        }
        text.append(chunk, n);
    }
    const bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error) {
        e.reason = "cannot be read";
        return false;
    }
    // Passes the local error when the caller gave none. Every outcome of parsing is reported
    // through the same object.
    return data_file_apply(text.data(), text.size(), &e, summary);
}

// Answers during the checks and gives 0 at other times, unlike data_file_readable, which falls
// back on the applied file.
uint64_t data_file_bytes_at(const void* address) { return g_checking ? g_checking->bytes_at(address) : 0; }

uint64_t data_file_generation(void) { return applied().generation; }

uint32_t* data_file_memo(const void* rule, const void* address, uint32_t words, bool* fresh) {
    return g_checking ? g_checking->memo(rule, address, words, fresh) : nullptr;
}

uint32_t data_file_first_at_least(const void* rule, const void* list, uint32_t count,
                                  uint32_t (*value)(const void* list, uint32_t i), uint32_t threshold) {
    // Thresholds and values are both capped at kDataValueMost, which bounds the table and puts all
    // larger ones on a par with it.
    threshold = std::min<uint32_t>(threshold, kDataValueMost);
    bool fresh = false;
    uint32_t* first = list != nullptr ? data_file_memo(rule, list, kDataValueMost + 2, &fresh) : nullptr;
    // The table is reused for other thresholds on the same list. An entry found beyond this
    // caller's count is cut to count, which means that none was found.
    if (first != nullptr && !fresh) return std::min(first[threshold], count);
    // first[t]: the first entry whose value is at least t; the values seen so far stay below top.
    std::vector<uint32_t> own;
    // Without a memo, as outside the checks, the same table is built in a local vector and used
    // for this call alone.
    if (first == nullptr) {
        own.assign(kDataValueMost + 2, 0);
        first = own.data();
    }
    uint32_t top = 0;
    for (uint32_t i = 0; i < count && top <= kDataValueMost; i++) {
        const uint32_t v = std::min(value(list, i), kDataValueMost);
        // For values 2, 5, 3 the slots 0 to 2 get index 0 and 3 to 5 get index 1; the third value
        // adds nothing. Threshold 4 then answers 1.
        for (; top <= v; top++) first[top] = i;
    }
    // Thresholds that no value reached answer count, the sign for "none".
    for (; top <= kDataValueMost; top++) first[top] = count;
    return std::min(first[threshold], count);
}

bool data_file_list_ends(const void* list, uint32_t width, uint64_t end) {
    if (list == nullptr) return true;
    const auto walk = [&] {
        // Whole units up to the end of the record or table. An address in neither gives 0 units,
        // so the list counts as not ending.
        const uint64_t n = data_file_bytes_at(list) / width;
        const auto* at = static_cast<const uint8_t*>(list);
        for (uint64_t i = 0; i < n; i++) {
            uint64_t v = 0;
            std::memcpy(&v, at + i * width, width); // host order, the low bytes first
            if (v == end) return true;
        }
        return false;
    };
    // Comes before the first call of walk, which divides by the width and copies that many bytes
    // into a 64-bit number.
    if (width == 0 || width > 8) return false;
    // Keyed by the width and the end as well: one slot per way of reading the list.
    static const char kListEnds[8] = {};
    bool fresh = false;
    uint32_t* memo = data_file_memo(&kListEnds[width - 1], list, 3, &fresh);
    if (memo == nullptr) return walk();
    // The one slot for a list and width remembers a single end value. A question about another is
    // answered by a new walk and leaves the slot as it is.
    if (!fresh && (memo[1] != static_cast<uint32_t>(end) || memo[2] != static_cast<uint32_t>(end >> 32))) return walk();
    if (fresh) {
        // 1 stands for a list that ends and 2 for one that does not; the end value is kept in two
        // halves because memo words have 32 bits.
        memo[0] = walk() ? 1 : 2;
        memo[1] = static_cast<uint32_t>(end);
        memo[2] = static_cast<uint32_t>(end >> 32);
    }
    return memo[0] == 1;
}

bool data_file_read_fits(const void* base, uint64_t offset, uint64_t bytes, const char* what) {
    const uint64_t room = data_file_readable(base);
    // An address outside the known data passes, since nothing is known of its size. Testing offset
    // first keeps the subtraction from wrapping: with room 16, offset 12 and 8 bytes fails because
    // 8 is more than 4.
    if (room == kDataNotInFile || (offset <= room && bytes <= room - offset)) return true;
    // Its address, not its value, identifies this kind of notice. The warning is given once per
    // base for each file generation, while the result is false every time.
    static const char kReadPasses = 0;
    if (!data_file_first_notice(base, &kReadPasses)) return false;
    nimbrel::log::log("hmts::assets", nimbrel::log::Level::warning,
                      "The {} read of {} bytes at offset {} of {} passes the end of its game data record ({} bytes); "
                      "it is not made",
                      what ? what : "program's", bytes, offset, base, room);
    return false;
}

bool data_file_first_notice(const void* address, const void* what) {
    struct Notice {
        const void* address;
        const void* what;
    };
    constexpr int kNoticesMax = 256;
    static Notice notices[kNoticesMax];
    static int count = 0;
    static uint64_t file = 0;
    // Another file may reuse the same addresses, so a new generation empties the list.
    if (file != data_file_generation()) {
        file = data_file_generation();
        count = 0;
    }
    for (int i = 0; i < count; ++i)
        if (notices[i].address == address && notices[i].what == what) return false;
    // When the list is full, further notices are reported as already given, which keeps the log
    // bounded.
    if (count == kNoticesMax) return false;
    notices[count++] = {address, what};
    return true;
}

uint64_t data_file_readable(const void* address) {
    const uint64_t bytes = g_checking ? g_checking->bytes_at(address) : bytes_in(applied().spans, address, nullptr);
    // Zero from either lookup means an address in no known record or table and is turned into
    // kDataNotInFile.
    return bytes != 0 ? bytes : kDataNotInFile;
}

uint32_t data_file_type_at(const void* address, uint64_t* offset) {
    uint32_t type = kDataNoType;
    if (g_checking)
        g_checking->bytes_at(address, &type, offset);
    else
        bytes_in(applied().spans, address, &type, offset);
    return type;
}

bool data_file_text_ends(const void* address) {
    if (address == nullptr) return true;
    const uint64_t bytes = data_file_bytes_at(address);
    // An address with no known extent fails, as does a text whose zero byte is not found within
    // its record or table.
    return bytes != 0 && std::memchr(address, 0, static_cast<size_t>(bytes)) != nullptr;
}

// For rules that read a fixed number of bytes behind a pointer. A null pointer passes, so a rule
// that needs a target must test for that itself.
bool data_file_holds(const void* address, uint64_t bytes, std::string& reason) {
    if (address == nullptr) return true;
    const uint64_t held = data_file_bytes_at(address);
    if (held >= bytes) return true;
    reason = "leads to " + std::to_string(held) + " bytes where " + std::to_string(bytes) + " are read";
    return false;
}

uint32_t data_file_measure(const void* record) {
    const auto& measures = applied().measures;
    const auto at = reinterpret_cast<uintptr_t>(record);
    // Pairing the address with 0 finds the first entry at or after it; the equality test then
    // rejects an address that is not the start of a measured record. This looks at the applied
    // file even while another is being checked.
    const auto it = std::lower_bound(measures.begin(), measures.end(), std::make_pair(at, uint32_t{0}));
    return it != measures.end() && it->first == at ? it->second : kDataNoMeasure;
}

void data_file_unload(void) {
    Applied& a = applied();
    std::vector<void (*)(void)> hooks;
    // The same order as in commit: zero the tables while the records they point to still exist,
    // then free those, and call the hooks when all the state is empty.
    clear_ranges(a.written, hooks);
    a.records.clear();
    a.spans.clear();
    ++a.generation;
    a.measures.clear();
    run_hooks(hooks);
}
