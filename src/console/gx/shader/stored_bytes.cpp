// The persisted byte order of pipeline configurations: little-endian on every host.
#include <bit>
#include <cstring>

#include "console/gx/shader/config.h"
#include "console/gx/shader/stored_bytes.h"

namespace vantor::gx {
namespace {

// Whether the four bytes at `offset` of a TEV stage record are one 32-bit field.
bool stage_word(size_t offset) { return !(offset == 48 || offset == 68 || offset == 128); }
// Each record starts with 16 bytes of 32-bit fields; what follows them is kept as single bytes and
// must not be swapped.
bool channel_or_gen_word(size_t offset) { return offset < 16; }

} // namespace

// The tests go up through the layout, each relying on the ones before it having returned. Moving a
// field or changing its width in the configuration means changing this map too.
bool is_stored_word(size_t offset) {
    constexpr size_t kShader = offsetof(PipelineConfig, shaderConfig);
    if (offset < kShader) return true;
    if (offset >= offsetof(PipelineConfig, depthCompare)) return false;
    if (offset >= offsetof(PipelineConfig, depthFunc)) return true;
    size_t o = offset - kShader;
    if (o < offsetof(ShaderConfig, tevSwapTables)) return false; // byte fields and attributes
    if (o < offsetof(ShaderConfig, tevStages)) return true;
    if (o < offsetof(ShaderConfig, numTevStages)) {
        return stage_word((o - offsetof(ShaderConfig, tevStages)) % sizeof(TevStageConfig));
    }
    if (o < offsetof(ShaderConfig, colorChannels)) return true;
    if (o < offsetof(ShaderConfig, alphaCompare)) {
        // The whole range up to alphaCompare is cut into records of one size, so every record type
        // in it must keep the size of ColorChannelConfig.
        return channel_or_gen_word((o - offsetof(ShaderConfig, colorChannels)) % sizeof(ColorChannelConfig));
    }
    return true; // alpha compare, indirect stages and their count
}

// Swapping twice gives back the input, so the same function serves both storing and loading: 01 02
// 03 04 becomes 04 03 02 01.
void swap_stored_words(uint8_t* bytes) {
    for (size_t offset = 0; offset < kPipelineConfigSize; offset += 4) {
        if (!is_stored_word(offset)) continue;
        std::swap(bytes[offset], bytes[offset + 3]);
        std::swap(bytes[offset + 1], bytes[offset + 2]);
    }
}

PipelineConfigBytes to_stored_bytes(const PipelineConfig& config) {
    PipelineConfigBytes bytes;
    std::memcpy(bytes.data(), &config, bytes.size());
    if constexpr (std::endian::native == std::endian::big) swap_stored_words(bytes.data());
    return bytes;
}

// Fails on null, a wrong size, or another version or marker, and leaves out untouched in each
// case. The bytes are swapped before the version is compared, since that comparison needs host
// order.
bool from_stored_bytes(const uint8_t* bytes, size_t size, PipelineConfig& out) {
    if (bytes == nullptr || size != kPipelineConfigSize) return false;
    PipelineConfigBytes copy;
    std::memcpy(copy.data(), bytes, size);
    if constexpr (std::endian::native == std::endian::big) swap_stored_words(copy.data());
    PipelineConfig config;
    std::memcpy(&config, copy.data(), size);
    if (config.version != kConfigVersion || config.marker != 1) return false;
    out = config;
    return true;
}

} // namespace vantor::gx
