// ARAM emulation: a zeroed host block, the console's stack-style block allocator, and DMA
// transfers performed at once as memory copies before the completion callback runs.
#pragma once

#include <cstdint>

extern "C" {

typedef void (*ARQCallback)(void* request);

enum : uint32_t { ARQ_TYPE_MRAM_TO_ARAM = 0, ARQ_TYPE_ARAM_TO_MRAM = 1 };

// 0x4000 (the first address above the reserved area), or 0 when ARAM is not configured.
uint32_t ARInit(uint32_t* block_stack, uint32_t entries);
void arq_init(void);
// The new block's address; 0 when the block stack is full or the block does not fit ARAM.
uint32_t ar_alloc(uint32_t length);
// Pops the last block; the allocation top after the free.
uint32_t ar_free(uint32_t* length);
uint32_t ar_check_init(void);
uint32_t ar_get_size(void);
uint8_t* ar_host_base(void);
uint8_t* ar_host_address(uint32_t address);
// Type 0 copies host `source` to ARAM `destination`; any other type copies ARAM `source` to
// host `destination`. The ARAM side is clipped to the block; the callback always runs.
void ar_dma_request(void* request, uint32_t owner, uint32_t type, uint32_t priority, uintptr_t source,
                    uintptr_t destination, uint32_t length, ARQCallback callback);

} // extern "C"
