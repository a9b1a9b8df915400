// The asset rows as a data file: the asset table first, then named loader groups in the
// order the pass runs them. The file is untrusted input; every field is checked and a file
// that breaks any rule is refused whole, with the line and the reason.
//
//   orvelan-asset-rows 1
//   table <rows>
//   <row>...
//   loader <step> <name> <rows>
//   <row>...
//   end
//
// A row is "<path> <destination>[+<byte offset>] <size> <offset> <source> <swap> [rgb5a3]":
// path "-" (none) or "assets/..." without "..", destination a registered name, numbers
// decimal u32, source 0 REL, 1 DOL, 2 loose file, swap 0 to 3. "rgb5a3" converts the
// 16-bit palette after its read (swap 1 only). Lines starting with '#' and blank lines are
// skipped. A loader's step is one of the pass's steps, never earlier than the loader before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kAssetRowsMax = 65536;
inline constexpr uint32_t kAssetLoadersMax = 4096;
inline constexpr uint32_t kAssetLineMax = 512;
inline constexpr uint32_t kAssetRowsFileMax = 32u << 20;
inline constexpr uint32_t kAssetNoText = 0xFFFFFFFF;

enum AssetPost : uint32_t { ASSET_POST_NONE = 0, ASSET_POST_RGB5A3 = 1 };

// One row: one read whose destination is a registered name (and a byte offset in it).
struct AssetRecord {
    uint32_t path;        // into AssetRows::text, or kAssetNoText
    uint32_t destination; // into AssetRows::text
    uint32_t destination_offset;
    uint32_t size;
    uint32_t offset;
    uint32_t source;
    uint32_t swap;
    uint32_t post;
};

struct AssetLoader {
    uint32_t step; // index into the step names given to the parser
    uint32_t name; // into AssetRows::text
    uint32_t first_row;
    uint32_t row_count;
};

struct AssetRows {
    std::vector<AssetRecord> rows; // the table's rows, then each loader's
    uint32_t table_rows = 0;
    std::vector<AssetLoader> loaders;
    std::string text; // names and paths, each ended by a zero byte

    const char* str(uint32_t at) const { return at == kAssetNoText ? nullptr : text.c_str() + at; }
};

struct AssetRowsError {
    uint32_t line = 0; // 0: the file as a whole
    std::string reason;
};

// Parses a whole file held in memory. `steps` names the loader steps in pass order.
bool asset_rows_parse(const char* data, size_t size, const char* const* steps, uint32_t step_count, AssetRows* out,
                      AssetRowsError* error);
// Reads and parses the file at `path`.
bool asset_rows_load(const char* path, const char* const* steps, uint32_t step_count, AssetRows* out,
                     AssetRowsError* error);

// Runs one row through asset_read. A destination that is not registered, or too small for
// the row, is not written; the row counts as missing.
void asset_row_run(const AssetRows& rows, const AssetRecord& row);
