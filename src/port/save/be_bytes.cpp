/*
 * Forwards C-linkage calls to the shared byte-order helpers; `p` must point to at least two or
 * four bytes, matching the value's width.
 */
#include "port/save/be_bytes.h"

#include "framework/bytes/byte_order.h"

extern "C" {

uint16_t pc_be16_load(const void* p) { return nimbrel::bytes::load_be16(p); }

uint32_t pc_be32_load(const void* p) { return nimbrel::bytes::load_be32(p); }

void pc_be16_store(void* p, uint16_t value) { nimbrel::bytes::store_be16(p, value); }

void pc_be32_store(void* p, uint32_t value) { nimbrel::bytes::store_be32(p, value); }

} // extern "C"
