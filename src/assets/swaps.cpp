/*
 * Converts asset data in place, with lengths given in bytes; asset_swap picks the routine from a
 * row's swap code.
 */
#include "assets/asset_read.h"

#include "console/gx/texture/texture_codes.h"
#include "framework/bytes/byte_order.h"

namespace {

constexpr uint32_t kVertexRecordSize = 16;
// Only the first 6 * 2 = 12 bytes of each 16-byte record are swapped; the last 4 stay as they are.
constexpr uint32_t kVertexWords = 6;

} // namespace

void swap16_array(void* buffer, uint32_t length) { nimbrel::bytes::swap_in_place<uint16_t>(buffer, length / 2); }

void swap32_array(void* buffer, uint32_t length) { nimbrel::bytes::swap_in_place<uint32_t>(buffer, length / 4); }

void swap_vertex_records(void* buffer, uint32_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    // A partial record at the end is left alone: 40 bytes give 2 records.
    for (uint32_t r = 0; r < length / kVertexRecordSize; ++r)
        nimbrel::bytes::swap_in_place<uint16_t>(p + r * kVertexRecordSize, kVertexWords);
}

void asset_swap(void* buffer, uint32_t length, uint32_t swap) {
    switch (swap) {
    case ASSET_SWAP_16: swap16_array(buffer, length); break;
    case ASSET_SWAP_VERTEX: swap_vertex_records(buffer, length); break;
    case ASSET_SWAP_32: swap32_array(buffer, length); break;
    // Any other code leaves the buffer unchanged.
    default: break;
    }
}

void texels_rgba5551_to_rgb5a3(uint16_t* texels, int32_t count) {
    for (int32_t i = 0; i < count; ++i) texels[i] = vantor::gx::rgba5551_to_rgb5a3(texels[i]);
}
