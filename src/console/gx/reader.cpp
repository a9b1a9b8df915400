/*
 * Logs a failed length check as fatal, counting zero bytes left if the offset is past the end.
 */
#include "console/gx/reader.h"

#include "console/gx/log.h"

namespace vantor {

void Reader::overrun(uint64_t need) const {
    uint64_t have = offset_ > size_ ? 0 : size_ - offset_;
    gx::log_fatal(gx::kModuleReader, "Reader overrun: need {} bytes at offset {}, have {}", need, offset_, have);
}

} // namespace vantor
