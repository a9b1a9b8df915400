/*
 * Emulates the console's auxiliary memory with one zeroed host block, addressed by offsets from
 * its start. ARInit must run first: it creates the block and adopts the caller's array as the
 * stack of block lengths. Allocation then moves a single top upward and freeing moves it back,
 * strictly last in, first out. Transfers do not consult the allocator; they are checked only
 * against the block's total size.
 */
#include "console/aram/aram.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "console/config/layer_config.h"
#include "console/log/log.h"

namespace {

// Allocation starts here, so no successful allocation returns address 0 and 0 can signal failure.
constexpr uint32_t kReserved = 0x4000;

// Stored after g_size is set; readers load it first, so a non-null base comes with a valid size.
std::atomic<uint8_t*> g_base{nullptr};
uint32_t g_size = 0;
uint32_t g_initialised = 0;
uint32_t g_top = 0;
uint32_t* g_stack = nullptr; // next free entry
uint32_t g_stack_used = 0;
uint32_t g_stack_free = 0;

const vantor::Module& ar_module() { return vantor::modules::ar; }

// Bytes of [address, address + length) that lie inside ARAM, logging any clipping.
uint32_t clip(uintptr_t address, uint32_t length, const char* direction) {
    // Tested at full pointer width before the narrowing below, which also keeps the subtraction
    // from wrapping.
    if (address >= g_size) {
        vantor::log_at(ar_module(), VANTOR_LOG_WARNING,
                       "ARAM {} at 0x{:X} lies outside ARAM (0x{:X} bytes); nothing copied", direction, address,
                       g_size);
        return 0;
    }
    // With a size of 0x1000, a transfer of 0x200 bytes at 0xF00 has room for 0x100 and is cut to
    // that.
    const uint32_t room = g_size - static_cast<uint32_t>(address);
    if (length > room) {
        vantor::log_at(ar_module(), VANTOR_LOG_WARNING, "ARAM {} of 0x{:X} bytes at 0x{:X} clipped to 0x{:X} bytes",
                       direction, length, address, room);
        return room;
    }
    return length;
}

} // namespace

extern "C" {

// Only the first successful call takes effect; later ones ignore their arguments and return the
// same address, not the current top. A null block_stack counts as zero entries, so every ar_alloc
// then fails.
uint32_t ARInit(uint32_t* block_stack, uint32_t entries) {
    const uint32_t size = vantor::layer_config().mem2Size;
    if (size == 0) {
        vantor::log_at(ar_module(), VANTOR_LOG_WARNING,
                       "ARInit called but no mem2Size specified in VantorConfig. ARAM will not be available!");
        return 0;
    }
    if (g_initialised == 0) {
        auto* block = static_cast<uint8_t*>(std::calloc(size, 1));
        if (block == nullptr) vantor::log_fatal(ar_module(), "Failed to allocate ARAM!");
        vantor::log_at(ar_module(), VANTOR_LOG_DEBUG, "Initialized 0x{:X} bytes of ARAM!", size);
        g_size = size;
        g_base.store(block);
        g_top = kReserved;
        g_stack = block_stack;
        g_stack_used = 0;
        g_stack_free = block_stack != nullptr ? entries : 0;
        g_initialised = 1;
    }
    return kReserved;
}

// Nothing to set up, since each request completes inside ar_dma_request and no queue exists.
void arq_init(void) {}

uint32_t ar_alloc(uint32_t length) {
    if (g_stack_free == 0) {
        vantor::log_at(ar_module(), VANTOR_LOG_WARNING, "ar_alloc(0x{:X}): the block stack is full", length);
        return 0;
    }
    // Subtracting from the size avoids overflow in g_top + length. With size 0x10000 and top
    // 0x4000, a length of 0xC000 just fits and 0xC001 is refused.
    if (length > g_size || g_top > g_size - length) {
        vantor::log_at(ar_module(), VANTOR_LOG_WARNING, "ar_alloc(0x{:X}): only 0x{:X} bytes of ARAM left", length,
                       g_size > g_top ? g_size - g_top : 0);
        return 0;
    }
    const uint32_t result = g_top;
    g_top += length;
    // The stack records lengths, not addresses; ar_free lowers the top by the last one.
    g_stack[g_stack_used++] = length;
    --g_stack_free;
    return result;
}

uint32_t ar_free(uint32_t* length) {
    if (g_stack_used == 0) {
        vantor::log_at(ar_module(), VANTOR_LOG_WARNING, "ar_free: no block to free");
        if (length != nullptr) *length = 0;
        return g_top;
    }
    const uint32_t freed = g_stack[--g_stack_used];
    ++g_stack_free;
    g_top -= freed;
    if (length != nullptr) *length = freed;
    return g_top;
}

uint32_t ar_check_init(void) { return g_initialised; }

// Reads the configuration, so it can be non-zero before ARInit has created the block.
uint32_t ar_get_size(void) { return vantor::layer_config().mem2Size; }

uint8_t* ar_host_base(void) { return g_base.load(); }

uint8_t* ar_host_address(uint32_t address) {
    uint8_t* base = g_base.load();
    return base != nullptr && address < g_size ? base + address : nullptr;
}

// The callback runs on the caller's stack before this returns, even if nothing was copied. The
// owner and priority are not used.
void ar_dma_request(void* request, uint32_t owner, uint32_t type, uint32_t priority, uintptr_t source,
                    uintptr_t destination, uint32_t length, ARQCallback callback) {
    uint8_t* base = g_base.load();
    if (type == ARQ_TYPE_MRAM_TO_ARAM) {
        if (base != nullptr && source != 0) {
            const uint32_t n = clip(destination, length, "write");
            if (n != 0) std::memcpy(base + destination, reinterpret_cast<const void*>(source), n);
        }
    } else {
        if (base != nullptr && destination != 0) {
            const uint32_t n = clip(source, length, "read");
            if (n != 0) std::memcpy(reinterpret_cast<void*>(destination), base + source, n);
        }
    }
    if (callback != nullptr) callback(request);
}

} // extern "C"
