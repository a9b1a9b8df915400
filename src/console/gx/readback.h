// Readback as the game reaches it: EFB point reads and texture-copy readbacks travel through the
// command stream as extension commands, so each runs at its place in the frame, and results are
// read later by key from the handle's newest published packet.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/gfx/readback/readback.h"
#include "console/gx/gfx_recorder.h"

namespace vantor {
class Reader;
}

namespace vantor::gx::readback {

inline constexpr uint32_t kMaxItems = 4096;
inline constexpr uint64_t kMaxCopyBytes = 0x2000000;

struct PeekItem {
    uint64_t key = 0;
    uint32_t kind = 0; // 0 depth, 1 colour
    uint16_t x = 0;
    uint16_t y = 0;
};

struct CopyItem {
    uint64_t key = 0;
    const void* source = nullptr; // destination address of an EFB copy
};

struct ReadItem {
    uint64_t key = 0;
    void* destination = nullptr;
    uint32_t size = 0;
    uint8_t found = 0;
};

// How a copy format packs into the console's tiled layout.
struct PackLayout {
    uint32_t family = 0, encoding = 0, tile_width = 0, tile_height = 0, tile_bytes = 0;
    bool quantize_rgba6 = false;
    bool supported = false;
};
PackLayout pack_layout(uint32_t copy_format);
// Bytes of a copy of w x h texels in `layout` (0 when empty, unsupported or 4 GiB or more).
uint64_t packed_size(const PackLayout& layout, uint32_t width, uint32_t height);

// Game thread: requests and reads.
bool peek_efb(uint64_t handle, const PeekItem* items, uint32_t count, uint32_t alpha_read_mode);
bool request_copy_readback(uint64_t handle, const CopyItem* items, uint32_t count);
bool read_result(uint64_t handle, ReadItem* items, uint32_t count);
void set_alpha_read_mode(uint32_t mode);

// Command processor: executes subcommands 80 and 81 (reader after the subcommand).
void capture_efb(Reader& reader);
void copy_readback(Reader& reader);

// The current pass of the frame being recorded.
struct PassInfo {
    bool frame = false;     // a frame is being recorded with a current pass
    bool offscreen = false; // an offscreen pass is open
    uint32_t width = 0, height = 0;
};

// What execution needs of the graphics runtime; the default records nothing.
class Runtime {
public:
    virtual ~Runtime() = default;
    // The EFB (console video render) size.
    virtual void efb_size(uint32_t& width, uint32_t& height);
    virtual PassInfo current_pass();
    virtual BufferRange push_uniform(const void* bytes, uint32_t size);
    virtual BufferRange push_storage(const void* bytes, uint32_t size);
    // Records the job into the frame; `split` gives it the EFB views and ends the pass there.
    virtual bool prepare_capture(std::shared_ptr<gfx::readback::Job> job, bool split);
};
Runtime* set_runtime(Runtime* runtime);
Runtime& runtime();

} // namespace vantor::gx::readback
