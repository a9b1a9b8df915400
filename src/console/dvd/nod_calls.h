// The disc-image library calls the disc module makes, as a table of function pointers so
// tests can put a fake library (or a gated one) in place of the real calls.
#pragma once

#include "console/discimage/nod.h"

namespace vantor::dvd {

struct NodCalls {
    NodResult (*disc_open_stream)(const NodDiscStream* stream, const NodDiscOptions* options, NodHandle** out);
    NodResult (*disc_header)(const NodHandle* disc, NodDiscHeader* out);
    NodResult (*disc_open_partition_kind)(NodHandle* disc, uint32_t kind, const NodDiscOptions* options,
                                          NodHandle** out);
    NodResult (*partition_meta)(const NodHandle* partition, NodPartitionMeta* out);
    uint32_t (*partition_iterate_fst)(const NodHandle* partition, NodFstCallback callback, void* user_data);
    NodResult (*partition_open_file)(NodHandle* partition, uint32_t index, NodHandle** out);
    int64_t (*read)(NodHandle* handle, void* out, uint64_t length);
    int64_t (*seek)(NodHandle* handle, int64_t offset, int32_t whence);
    void (*free)(NodHandle* handle);
    // The last failure's text on the calling thread; may be null.
    const char* (*error_message)() = nullptr;
};

// The real library.
NodCalls default_nod_calls();

// The calls in use.
const NodCalls& nod();

// Replaces the calls; only while no disc is open and no file reads.
void set_nod_calls(const NodCalls& calls);

} // namespace vantor::dvd
