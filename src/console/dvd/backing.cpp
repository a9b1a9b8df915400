/*
 * Forwards reads, seeks and the final free of a disc-image handle to the library through the nod()
 * function table.
 */
#include "console/dvd/backing.h"

#include "console/dvd/nod_calls.h"

namespace vantor::dvd {

CommandDataNod::~CommandDataNod() {
    if (handle_) nod().free(handle_);
}

int64_t CommandDataNod::read(void* buffer, uint64_t length) { return nod().read(handle_, buffer, length); }

int64_t CommandDataNod::seek(int64_t offset, int32_t whence) { return nod().seek(handle_, offset, whence); }

} // namespace vantor::dvd
