/*
 * Keeps one table of library calls for the whole process, filled with the real functions on first
 * use; nod() hands it out and set_nod_calls() overwrites it in place without a lock.
 */
#include "console/dvd/nod_calls.h"

namespace vantor::dvd {

namespace {
NodCalls& calls() {
    static NodCalls table = default_nod_calls();
    return table;
}
} // namespace

NodCalls default_nod_calls() {
    // Positional initializers: the order must follow the fields of NodCalls.
    return {&nod_disc_open_stream,
            &nod_disc_header,
            &nod_disc_open_partition_kind,
            &nod_partition_meta,
            &nod_partition_iterate_fst,
            &nod_partition_open_file,
            &nod_read,
            &nod_seek,
            &nod_free,
            &nod_error_message};
}

const NodCalls& nod() { return calls(); }

void set_nod_calls(const NodCalls& table) { calls() = table; }

} // namespace vantor::dvd
