// Readback requests and keyed reads on the game thread.
#include "console/gx/readback.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/gx/api_state.h"
#include "console/gx/command_stream.h"
#include "console/gx/fifo.h"
#include "console/log/log.h"

namespace vantor::gx::readback {
namespace {

const Module& kLog = modules::gx_readback;

// Returns false so that a check can log its reason and fail in one statement.
bool reject(std::string_view reason) {
    log_at(kLog, VANTOR_LOG_WARNING, "capture rejected: {}", reason);
    return false;
}

template <typename Item>
bool validate_request(uint64_t handle, const Item* items, uint32_t count) {
    // Missing async support fails without a log line, unlike bad arguments.
    if (!gfx::readback::async_available()) return false;
    if (!gfx::readback::handle_valid(handle) || items == nullptr || count == 0)
        return reject("invalid capture arguments");
    if (count > kMaxItems) return reject("capture exceeds the item limit");
    if (fifo::in_display_list()) return reject("captures cannot be recorded into display lists");
    // Sorting a copy brings equal keys together and leaves the caller's order alone: 7, 3, 7
    // becomes 3, 7, 7 and the search stops at the first 7.
    std::vector<uint64_t> keys(count);
    for (uint32_t i = 0; i < count; ++i) keys[i] = items[i].key;
    std::sort(keys.begin(), keys.end());
    auto duplicate = std::adjacent_find(keys.begin(), keys.end());
    if (duplicate != keys.end()) return reject(fmt::format("duplicate key {:#x}", *duplicate));
    return true;
}

// Writes handle, sequence and count in the order read_header reads them. It takes the next
// sequence number, so callers finish their checks first and a rejected request uses none up.
void write_request_header(uint16_t subcommand, uint64_t handle, uint32_t count) {
    write_vantor_header(subcommand);
    gx_write_u64(handle);
    gx_write_u64(gfx::readback::next_sequence(handle));
    gx_write_u32(count);
}

void clear_read_flags(ReadItem* items, uint32_t count) {
    if (items == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) items[i].found = 0;
}

Runtime g_default_runtime;
Runtime* g_runtime = &g_default_runtime;

} // namespace

// Tile size and bytes fix the texel size: 8x8 in 32 bytes is 4 bits per texel, 4x4 in 64 bytes is
// 32 bits. Formats that differ just in the quantize flag share a layout. An unknown format comes
// back with supported false, which packed_size turns into 0.
PackLayout pack_layout(uint32_t f) {
    auto layout = [](uint32_t family, uint32_t encoding, uint32_t tw, uint32_t th, uint32_t bytes, bool quantize) {
        return PackLayout{family, encoding, tw, th, bytes, quantize, true};
    };
    switch (f) {
    case 0:
    case 32:
    case 48: return layout(0, 1, 8, 8, 32, false);
    case 1:
    case 17:
    case 57:
    case 58: return layout(1, 0, 8, 4, 32, false);
    case 39:
    case 40:
    case 41:
    case 42: return layout(1, 0, 8, 4, 32, true);
    case 2:
    case 34: return layout(1, 2, 8, 4, 32, false);
    case 3:
    case 19:
    case 60: return layout(2, 3, 4, 4, 32, false);
    case 35:
    case 43:
    case 44: return layout(2, 3, 4, 4, 32, true);
    case 4: return layout(2, 4, 4, 4, 32, false);
    case 5: return layout(2, 5, 4, 4, 32, false);
    case 6: return layout(3, 6, 4, 4, 64, true);
    case 22: return layout(3, 6, 4, 4, 64, false);
    default: return {};
    }
}

// Partial tiles count as whole ones. A 10x5 copy in 8x4 tiles of 32 bytes needs 2 x 2 tiles, so
// 128 bytes.
uint64_t packed_size(const PackLayout& layout, uint32_t width, uint32_t height) {
    if (!layout.supported || width == 0 || height == 0) return 0;
    uint64_t tiles_x = (uint64_t{width} + layout.tile_width - 1) / layout.tile_width;
    uint64_t tiles_y = (uint64_t{height} + layout.tile_height - 1) / layout.tile_height;
    uint64_t size = tiles_x * tiles_y * layout.tile_bytes;
    // Callers narrow the size to 32 bits, so a larger one is reported as 0 instead of being cut.
    return size >= (uint64_t{1} << 32) ? 0 : size;
}

bool peek_efb(uint64_t handle, const PeekItem* items, uint32_t count, uint32_t alpha_read_mode) {
    if (!validate_request(handle, items, count)) return false;
    uint32_t width = 0, height = 0;
    runtime().efb_size(width, height);
    // Every item is checked before the first byte is written, since a rejection halfway would
    // leave a partial command in the stream.
    for (uint32_t i = 0; i < count; ++i) {
        const PeekItem& item = items[i];
        if (item.kind > 1) return reject(fmt::format("invalid peek kind {}", item.kind));
        if (item.x >= width || item.y >= height)
            return reject(fmt::format("EFB point ({}, {}) is outside the {}x{} EFB", item.x, item.y, width, height));
    }
    write_request_header(GX_VANTOR_EFB_CAPTURE, handle, count);
    gx_write_u8(static_cast<uint8_t>(alpha_read_mode));
    // Each item takes 13 bytes (8 + 1 + 2 + 2), in the order capture_efb reads them.
    for (uint32_t i = 0; i < count; ++i) {
        gx_write_u64(items[i].key);
        gx_write_u8(static_cast<uint8_t>(items[i].kind));
        gx_write_u16(items[i].x);
        gx_write_u16(items[i].y);
    }
    // Comes after the last item, so the command is complete when it is published.
    fifo::publish();
    return true;
}

bool request_copy_readback(uint64_t handle, const CopyItem* items, uint32_t count) {
    if (!validate_request(handle, items, count)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].source == nullptr) return reject("null copy source");
    write_request_header(GX_VANTOR_COPY_READBACK, handle, count);
    for (uint32_t i = 0; i < count; ++i) {
        gx_write_u64(items[i].key);
        // The address travels as a number; copy_readback uses it as a lookup key and does not read
        // through it.
        gx_write_u64(reinterpret_cast<uintptr_t>(items[i].source));
    }
    fifo::publish();
    return true;
}

// True means at least one item was filled, so callers still have to look at each item's found
// flag.
bool read_result(uint64_t handle, ReadItem* items, uint32_t count) {
    if (!gfx::readback::async_available()) {
        clear_read_flags(items, count);
        return false;
    }
    bool valid = gfx::readback::handle_valid(handle) && items != nullptr && count > 0;
    // A single null destination makes the whole read invalid, before anything is copied.
    for (uint32_t i = 0; valid && i < count; ++i) valid = items[i].destination != nullptr;
    if (!valid) {
        log_at(kLog, VANTOR_LOG_WARNING, "invalid read arguments");
        clear_read_flags(items, count);
        return false;
    }
    // Held while copying: a newer publication cannot free these bytes.
    std::shared_ptr<gfx::readback::Packet> packet = gfx::readback::latest_packet(handle);
    // Flags left from an earlier call must not survive when there is no packet yet or a key is
    // absent.
    clear_read_flags(items, count);
    if (!packet) return false;
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        ReadItem& item = items[i];
        std::optional<gfx::readback::Entry> entry = gfx::readback::find_entry(*packet, item.key);
        if (!entry) continue;
        // The size has to match exactly. A mismatch skips this item and the others are still read.
        if (entry->size != item.size) {
            log_at(kLog, VANTOR_LOG_WARNING, "invalid read: key {:#x} has a {}-byte result, not {}", item.key,
                   entry->size, item.size);
            continue;
        }
        std::memcpy(item.destination, packet->data.data() + entry->offset, entry->size);
        item.found = 1;
        any = true;
    }
    return any;
}

void set_alpha_read_mode(uint32_t mode) { api_state().alpha_read_mode = mode; }

void Runtime::efb_size(uint32_t& width, uint32_t& height) {
    width = 640;
    height = 480;
}
// With the default runtime no frame is reported, so capture_efb stops at its first check.
PassInfo Runtime::current_pass() { return {}; }
BufferRange Runtime::push_uniform(const void*, uint32_t) { return {}; }
BufferRange Runtime::push_storage(const void*, uint32_t) { return {}; }
bool Runtime::prepare_capture(std::shared_ptr<gfx::readback::Job>, bool) { return false; }

Runtime* set_runtime(Runtime* r) {
    // The default is reported as null, so handing the result back to set_runtime restores whatever
    // was installed before.
    Runtime* previous = g_runtime == &g_default_runtime ? nullptr : g_runtime;
    g_runtime = r != nullptr ? r : &g_default_runtime;
    return previous;
}
Runtime& runtime() { return *g_runtime; }

} // namespace vantor::gx::readback
