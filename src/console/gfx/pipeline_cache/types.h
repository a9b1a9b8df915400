// Pipeline configurations as the cache sees them: a shader type and the configuration's raw
// bytes (each kind begins with its 32-bit config version), the render-target layout part of a
// key, and the compiled product.
#pragma once

#include "console/gpu/handle.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace vantor::gfx {

enum class ShaderType : uint8_t { Clear = 0, GX = 1, RmlUi = 2 };
enum class PipelinePriority : uint8_t { Normal = 0, Blocking = 1 };

namespace pipeline_cache {

// Byte size and current config version of each kind (indexed by ShaderType).
inline constexpr uint32_t kConfigSize[3] = {8, 2772, 36};
inline constexpr int32_t kConfigVersion[3] = {5, 13, 3};

inline bool known_type(uint8_t type) { return type <= 2; }
inline uint32_t config_size(ShaderType type) { return kConfigSize[static_cast<uint8_t>(type)]; }

// One configuration: its kind and bytes (exactly the kind's size).
struct ConfigRecord {
    ShaderType type = ShaderType::Clear;
    std::vector<uint8_t> bytes;

    int32_t version() const {
        int32_t v = 0;
        if (bytes.size() >= 4) std::memcpy(&v, bytes.data(), 4);
        return v;
    }
};

// XXH3-64 of the configuration bytes, seeded with the type.
uint64_t config_hash(ShaderType type, std::span<const uint8_t> bytes);

// The formats and sample count of a pass (sizes do not enter a key).
struct TargetLayout {
    struct Color {
        uint8_t role = 0; // 0 EFB colour, 1 scene normals
        uint32_t format = 0;
    };
    uint64_t hash = 0;
    uint32_t color_count = 0;
    Color colors[8];
    uint32_t depth_format = 0;
    uint32_t sample_count = 1;

    // XXH3-64 (seed 0) over the count, each counted target's role byte and format, the depth
    // format and the sample count.
    void compute_hash();
};

// The key of a configuration under a layout (RmlUi ignores the layout).
uint64_t pipeline_key(ShaderType type, uint64_t config_hash, const TargetLayout& layout);

// The product of one compile; `main` null when creation failed.
struct CompiledPipeline {
    gpu::Handle<WGPURenderPipeline> main;
    gpu::Handle<WGPURenderPipeline> alpha;

    int pipeline_count() const { return (main ? 1 : 0) + (alpha ? 1 : 0); }
    bool usable() const { return static_cast<bool>(main); }
};

} // namespace pipeline_cache
} // namespace vantor::gfx
