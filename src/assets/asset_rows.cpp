/*
 * Parses the text file of asset rows into flat vectors and runs single rows from them. LineReader
 * splits lines into tokens and Parser checks them and appends records, the table's first and then
 * each loader's, which a loader finds again by first row and count. Names and paths go into one
 * text buffer and are kept as offsets, which stay valid when the buffer grows. A file is parsed
 * into a local AssetRows and moved to the caller on success, so a refused file leaves the caller's
 * rows untouched. Destinations are looked up when a row runs, not when it is parsed.
 */
#include "assets/asset_rows.h"

#include "assets/asset_read.h"
#include "assets/destinations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kMagic = "orvelan-asset-rows";
constexpr std::string_view kVersion = "1";
constexpr uint32_t kMaxTokens = 8;

// The tokens are views into the file's bytes and are overwritten by the next line, so Parser
// copies what it keeps with text().
struct Line {
    std::string_view tokens[kMaxTokens];
    uint32_t count = 0;
};

// Walks the file's lines, skipping blank and comment lines.
class LineReader {
public:
    LineReader(const char* data, size_t size) : p_(data), end_(data + size) {}

    // False at the end of the file or on a bad line (then `bad` holds the reason).
    bool next(Line& line, const char*& bad) {
        // Cleared first, so that a false result with a null reason means the end of the file.
        bad = nullptr;
        while (p_ < end_) {
            const char* start = p_;
            const char* eol = static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
            // A last line without a newline ends at the end of the data and still counts as a
            // line.
            if (eol == nullptr) eol = end_;
            p_ = eol < end_ ? eol + 1 : end_;
            ++number_;
            std::string_view text(start, static_cast<size_t>(eol - start));
            // Files with CR LF line ends are accepted; the length limit is measured without the CR
            // and applies to comment lines too.
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            if (text.size() > kAssetLineMax) return fail(bad, "line too long");
            if (!split(text, line, bad)) return false;
            if (line.count == 0 || line.tokens[0][0] == '#') continue;
            return true;
        }
        return false;
    }
    uint32_t number() const { return number_; }

private:
    static bool fail(const char*& bad, const char* reason) {
        bad = reason;
        return false;
    }
    static bool split(std::string_view text, Line& line, const char*& bad) {
        line.count = 0;
        size_t i = text.find_first_not_of(" \t");
        if (i == std::string_view::npos) return true;
        // Only a '#' that is the first non-blank character starts a comment. In "table 3 # x" it
        // is an ordinary token, and the line is refused for its four fields.
        if (text[i] == '#') {
            line.tokens[line.count++] = text.substr(i, 1); // comment text is free
            return true;
        }
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            // This tests the first character of a token; the rest is left to the check of its
            // field. The cast makes bytes from 0x80 up compare as large numbers where char is
            // signed.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                return fail(bad, "unexpected character");
            // Eight tokens are one more than the longest row has, so a row with one field too many
            // still reaches the field count check.
            if (line.count == kMaxTokens) return fail(bad, "too many fields");
            size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
            line.tokens[line.count++] = text.substr(i, j - i);
            i = j;
        }
        return true;
    }

    const char* p_;
    const char* end_;
    uint32_t number_ = 0;
};

// Accepts 1 to 10 decimal digits without a sign. Ten digits fit easily in 64 bits, so the range is
// tested once at the end: 4294967295 passes, 4294967296 does not.
bool parse_u32(std::string_view text, uint32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool is_name(std::string_view text) {
    if (text.empty() || text.size() > kAssetNameMax) return false;
    for (char c : text)
        if (!is_name_char(c)) return false;
    return true;
}

// "assets/" and then names separated by single slashes, no "." or ".." part.
bool is_asset_path(std::string_view text) {
    constexpr std::string_view kPrefix = "assets/";
    if (text.size() <= kPrefix.size() || text.substr(0, kPrefix.size()) != kPrefix) return false;
    std::string_view rest = text.substr(kPrefix.size());
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        // With no slash left, find gives npos and substr takes the whole rest. "assets/a//b"
        // yields an empty second part and is refused.
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == ".." ||
            !std::all_of(part.begin(), part.end(), [](char c) { return is_name_char(c) || c == '-'; }))
            return false;
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
        if (rest.empty()) return false; // a trailing slash names a folder
    }
    return true;
}

class Parser {
public:
    Parser(const char* data, size_t size, const char* const* steps, uint32_t step_count, AssetRows& out,
           AssetRowsError& error)
        : lines_(data, size), steps_(steps), step_count_(step_count), out_(out), error_(error) {}

    bool run() {
        out_ = AssetRows{};
        Line line;
        // fail here replaces the reason expect may have set, so trouble with the header is
        // reported in one wording.
        if (!expect(line, "no header") || !(line.count == 2 && line.tokens[0] == kMagic && line.tokens[1] == kVersion))
            return fail("not an asset rows file of version 1");
        if (!expect(line, "no table") || line.count != 2 || line.tokens[0] != "table")
            return fail("expected \"table <rows>\"");
        uint32_t count = 0;
        if (!count_of(line.tokens[1], count) || !rows(count)) return false;
        out_.table_rows = count;
        uint32_t last_step = 0;
        for (;;) {
            if (!expect(line, "file ends before \"end\"")) return false;
            if (line.tokens[0] == "end" && line.count == 1) break;
            if (line.tokens[0] != "loader" || line.count != 4)
                return fail("expected \"loader <step> <name> <rows>\" or \"end\"");
            uint32_t step = step_index(line.tokens[1]);
            if (step == step_count_) return fail("unknown loader step");
            // An equal step passes, so one step can have several loaders in a row.
            if (step < last_step) return fail("loader step out of pass order");
            if (!is_name(line.tokens[2])) return fail("bad loader name");
            if (out_.loaders.size() == kAssetLoadersMax) return fail("too many loaders");
            last_step = step;
            // first_row is taken before rows() appends the group: after a table of 3 rows, a
            // loader of 2 gets first_row 3 and owns rows 3 and 4.
            AssetLoader loader{step, text(line.tokens[2]), static_cast<uint32_t>(out_.rows.size()), 0};
            if (!count_of(line.tokens[3], loader.row_count) || !rows(loader.row_count)) return false;
            out_.loaders.push_back(loader);
        }
        const char* bad = nullptr;
        // Blank and comment lines may follow "end", since the reader skips them.
        if (lines_.next(line, bad)) return fail("text after \"end\"");
        if (bad) return fail(bad);
        return true;
    }

private:
    bool fail(const char* reason) {
        error_.line = lines_.number();
        error_.reason = reason;
        return false;
    }
    bool expect(Line& line, const char* at_end) {
        const char* bad = nullptr;
        if (lines_.next(line, bad)) return true;
        return fail(bad ? bad : at_end);
    }
    uint32_t step_index(std::string_view name) const {
        for (uint32_t i = 0; i < step_count_; ++i)
            if (name == steps_[i]) return i;
        return step_count_;
    }
    bool count_of(std::string_view token, uint32_t& count) {
        if (!parse_u32(token, count)) return fail("bad row count");
        // rows.size() cannot pass kAssetRowsMax, because every group is checked here before it is
        // read, so the subtraction does not wrap. With 65000 rows held, a group of 537 is refused
        // and one of 536 fits.
        if (count > kAssetRowsMax - out_.rows.size()) return fail("row count beyond the file's limit");
        return true;
    }
    // Returns the offset of a zero-ended copy, ready for AssetRows::str. The limit on the file's
    // size keeps offsets far below kAssetNoText.
    uint32_t text(std::string_view s) {
        const auto at = static_cast<uint32_t>(out_.text.size());
        out_.text.append(s);
        out_.text.push_back('\0');
        return at;
    }
    bool rows(uint32_t count) {
        Line line;
        for (uint32_t i = 0; i < count; ++i) {
            if (!expect(line, "file ends inside a row group")) return false;
            // A path is "-" or begins with "assets/", so these words at the start of a line can
            // only mean that the group ended early.
            if (line.tokens[0] == "loader" || line.tokens[0] == "end" || line.tokens[0] == "table")
                return fail("fewer rows than the group's count");
            if (!row(line)) return false;
        }
        return true;
    }
    bool row(const Line& line) {
        if (line.count != 6 && line.count != 7) return fail("a row has 6 or 7 fields");
        AssetRecord r{};
        const std::string_view path = line.tokens[0];
        if (path != "-" && !is_asset_path(path)) return fail("bad asset path");
        std::string_view dest = line.tokens[1];
        // '+' is not a name character, so the first one splits the field without doubt: "pal+32"
        // is name "pal" at byte offset 32.
        const size_t plus = dest.find('+');
        if (plus != std::string_view::npos) {
            if (!parse_u32(dest.substr(plus + 1), r.destination_offset)) return fail("bad destination offset");
            dest = dest.substr(0, plus);
        }
        if (!is_name(dest)) return fail("bad destination name");
        if (!parse_u32(line.tokens[2], r.size) || !parse_u32(line.tokens[3], r.offset) ||
            !parse_u32(line.tokens[4], r.source) || !parse_u32(line.tokens[5], r.swap))
            return fail("bad number");
        if (r.source > ASSET_SOURCE_FILE) return fail("bad source");
        if (r.swap > ASSET_SWAP_32) return fail("bad swap kind");
        if (line.count == 7) {
            // The colour conversion works on host-order 16-bit units, hence the 16-bit swap and
            // the even size and offset.
            if (line.tokens[6] != "rgb5a3" || r.swap != ASSET_SWAP_16 || r.size % 2 != 0 ||
                r.destination_offset % 2 != 0)
                return fail("bad post-step");
            r.post = ASSET_POST_RGB5A3;
        }
        r.path = path == "-" ? kAssetNoText : text(path);
        r.destination = text(dest);
        out_.rows.push_back(r);
        return true;
    }

    LineReader lines_;
    const char* const* steps_;
    uint32_t step_count_;
    AssetRows& out_;
    AssetRowsError& error_;
};

} // namespace

bool asset_rows_parse(const char* data, size_t size, const char* const* steps, uint32_t step_count, AssetRows* out,
                      AssetRowsError* error) {
    AssetRowsError ignored;
    AssetRowsError& err = error ? *error : ignored;
    AssetRows parsed;
    if (data == nullptr && size != 0) {
        err = {0, "no data"};
        return false;
    }
    if (size > kAssetRowsFileMax) {
        err = {0, "file too large"};
        return false;
    }
    // The parse runs in full even when out is null, which makes a pure check of a file possible.
    if (!Parser(data, size, steps, step_count, parsed, err).run()) return false;
    if (out) *out = std::move(parsed);
    return true;
}

bool asset_rows_load(const char* path, const char* const* steps, uint32_t step_count, AssetRows* out,
                     AssetRowsError* error) {
    AssetRowsError ignored;
    AssetRowsError& err = error ? *error : ignored;
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        err = {0, "cannot be opened"};
        return false;
    }
    std::string data;
    char chunk[65536];
    size_t n = 0;
    bool too_large = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the append, so memory use stays within the limit however long the file is.
        if (data.size() + n > kAssetRowsFileMax) {
            too_large = true;
            break;
        }
        data.append(chunk, n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || too_large) {
        err = {0, failed ? "cannot be read" : "file too large"};
        return false;
    }
    return asset_rows_parse(data.data(), data.size(), steps, step_count, out, error);
}

void asset_row_run(const AssetRows& rows, const AssetRecord& row) {
    const char* path = rows.str(row.path);
    const AssetDestination* d = asset_find_destination(rows.str(row.destination));
    // Added in 64 bits: offset 4294967280 plus size 32 would wrap to 16 in 32 bits and seem to
    // fit.
    if (d == nullptr || uint64_t{row.destination_offset} + row.size > d->size) {
        asset_report_missing(path);
        return;
    }
    auto* storage = static_cast<uint8_t*>(d->data) + row.destination_offset;
    asset_read(path, storage, row.size, row.offset, row.source, row.swap);
    // The palette is converted even when its read failed: a zero palette stays zero.
    if (row.post == ASSET_POST_RGB5A3)
        texels_rgba5551_to_rgb5a3(reinterpret_cast<uint16_t*>(storage), static_cast<int32_t>(row.size / 2));
}
