// The disc verifier's reader table, served by this reader, so that verification hashes the
// decoded disc of every container kind.
#pragma once

#include "console/discimage/nod.h"
#include "framework/disc/nod_api.h"

namespace vantor::discimage {

// Each entry forwards to the matching nod_ function. The verifier's handle type is just another
// name for ::NodHandle here, converted by casts alone, so handles must come from this table's own
// open entry.
inline const nimbrel::disc::NodApi& verification_api() {
    using nimbrel::disc::NodStream;
    using VHandle = nimbrel::disc::NodHandle;
    // Built on the first call, and once even when threads race to it; the reference stays valid
    // until static destruction.
    static const nimbrel::disc::NodApi api{
        [](const NodStream* s, const void* options, VHandle** out) -> int {
            // The two stream structs are distinct types, so the callbacks are copied field by
            // field; a null stream is passed on as null.
            NodDiscStream stream{};
            if (s) stream = {s->user_data, s->read_at, s->length, s->close};
            return nod_disc_open_stream(s ? &stream : nullptr, static_cast<const NodDiscOptions*>(options),
                                        reinterpret_cast<::NodHandle**>(out));
        },
        [](VHandle* h) { nod_free(reinterpret_cast<::NodHandle*>(h)); },
        [](VHandle* h, void* buffer, uint64_t length) {
            return nod_read(reinterpret_cast<::NodHandle*>(h), buffer, length);
        },
        [](VHandle* h, uint8_t* header) -> int {
            return nod_disc_header(reinterpret_cast<::NodHandle*>(h), reinterpret_cast<NodDiscHeader*>(header));
        },
        [](VHandle* h) { return nod_disc_size(reinterpret_cast<::NodHandle*>(h)); },
        [] { return nod_error_message(); },
    };
    return api;
}

} // namespace vantor::discimage
