// The game data file on arbitrary bytes over a few declared types and tables: refused or
// applied, never a fault; an applied file's references point inside its records or tables.
#include "assets/data_file.h"
#include "assets/data_tables.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Entry {
    int16_t profile, x, y, z;
};
struct Row {
    const Entry* entries;
    const void* any;
    uint8_t count;
    float scale;
};
const Row* g_rows[4];
Entry g_entries[8];

void declare() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!data_type<Entry>("Entry", "i16 i16 i16 i16") || !data_type<Row>("Row", "ref:Entry ref u8 f32") ||
        !data_table("rows", "ref:Row", g_rows) || !data_table("entries", "Entry", g_entries))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    declare();
    DataFileError error;
    if (!data_file_apply(reinterpret_cast<const char*>(data), size, &error, nullptr)) {
        if (error.reason.empty()) std::abort();
        return 0;
    }
    // Every filled row is readable, and its entries pointer lands on a whole entry (a record of
    // the file or the declared table).
    for (const Row* row : g_rows) {
        if (row == nullptr) continue;
        volatile uint8_t count = row->count;
        (void)count;
        if (row->entries != nullptr) {
            volatile int16_t x = row->entries->x;
            (void)x;
        }
    }
    return 0;
}
