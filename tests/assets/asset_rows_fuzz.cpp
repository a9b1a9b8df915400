// The rows file parser on arbitrary bytes: refused or parsed, never a fault; a parsed file's
// rows and loaders always point inside what was parsed.
#include "assets/asset_pass.h"
#include "assets/asset_rows.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AssetRows rows;
    AssetRowsError error;
    if (!asset_rows_parse(reinterpret_cast<const char*>(data), size, kAssetPassSteps, kAssetPassStepCount, &rows,
                          &error))
        return 0;
    if (rows.table_rows > rows.rows.size()) std::abort();
    uint32_t next = rows.table_rows;
    for (const AssetLoader& l : rows.loaders) {
        if (l.step >= kAssetPassStepCount || l.first_row != next || l.row_count > rows.rows.size() - next) std::abort();
        next += l.row_count;
    }
    if (next != rows.rows.size()) std::abort();
    for (const AssetRecord& r : rows.rows) {
        if (r.source > 2 || r.swap > 3 || r.destination >= rows.text.size()) std::abort();
        if (r.path != kAssetNoText && std::strncmp(rows.str(r.path), "assets/", 7) != 0) std::abort();
    }
    return 0;
}
