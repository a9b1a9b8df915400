// Recording fakes of what the texture cache calls: texture creation, the runtime's palette
// conversions and copy-format table, and texture replacement.
#pragma once

#include <webgpu/webgpu.h>

#include <map>
#include <string>
#include <vector>

#include "console/gx/register_state.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gx/texture/replacement.h"
#include "console/gx/texture/texture_cache.h"
#include "console/gx/texture/texture_codes.h"
#include "console/gx/texture/texture_runtime.h"

namespace vantor::gx::test {

// One entry per creation call. The bytes are copied, so they outlive the caller's buffer, and are
// empty for a null span and for render and resolve textures.
struct Created {
    std::string label;
    uint32_t width, height, mips, code;
    bool palette;
    std::vector<uint8_t> bytes;
};

class FakeFactory : public TextureFactory {
public:
    std::vector<Created> created;

    // Fills in only the description of a texture, with no device involved: the console format code
    // goes in gx_format, the host format in format.
    gfx::TextureHandle make(uint32_t w, uint32_t h, uint32_t n, uint32_t code, uint32_t format) {
        auto t = std::make_shared<gfx::TextureRef>();
        t->width = w;
        t->height = h;
        t->mip_count = n;
        t->format = format;
        t->gx_format = static_cast<int32_t>(code);
        return t;
    }
    gfx::TextureHandle new_static_texture_2d(uint32_t w, uint32_t h, uint32_t n, uint32_t code, gfx::TextureSpan data,
                                             bool palette, std::string_view label) override {
        created.push_back(
            {std::string(label), w, h, n, code, palette,
             data.data ? std::vector<uint8_t>(data.data, data.data + data.size) : std::vector<uint8_t>{}});
        // A palette is given as RGBA8 whatever its code, while other textures follow
        // host_texture_format, for example R16Sint for GX_TF_C8.
        return make(w, h, n, code, palette ? WGPUTextureFormat_RGBA8Unorm : gfx::host_texture_format(code));
    }
    gfx::TextureHandle new_render_texture_2d(uint32_t w, uint32_t h, uint32_t code, std::string_view label) override {
        created.push_back({std::string(label), w, h, 1, code, false, {}});
        return make(w, h, 1, code, gfx::host_texture_format(code));
    }
    gfx::TextureHandle new_resolve_texture_2d(uint32_t w, uint32_t h, uint32_t code, std::string_view label) override {
        created.push_back({std::string(label), w, h, 1, code, false, {}});
        // Fixed to RGBA8, where a render texture of the same code takes the code's host format.
        // The record does not hold this difference, so tell the two apart by label or by the
        // handle.
        return make(w, h, 1, code, WGPUTextureFormat_RGBA8Unorm);
    }
    size_t count(const std::string& label) const {
        size_t n = 0;
        for (const auto& c : created) n += c.label == label;
        return n;
    }
};

class FakeRuntime : public TextureRuntime {
public:
    std::vector<PaletteConversionOp> conversions;
    bool copy_pipelines = false;
    WGPUDevice device() override { return nullptr; }
    // Uploads are dropped; only the factory's records show texture contents.
    void push_texture_data(const void*, uint32_t, uint32_t, const gfx::TextureHandle&, uint32_t, uint32_t,
                           uint32_t) override {}
    // Conversions are queued in call order and not carried out, so a test inspects the requests,
    // not pixels.
    void push_palette_conversion(PaletteConversionOp op) override { conversions.push_back(std::move(op)); }
    // One switch answers for every format.
    bool has_copy_pipeline(uint32_t) override { return copy_pipelines; }
};

class FakeReplacement : public texture::Replacement {
public:
    std::map<uint64_t, texture::Answer> by_address; // find_loaded answers
    std::map<uint64_t, texture::Answer> by_hash;    // resolve_for_texture answers by texture hash
    std::vector<texture::TextureKey> asked;
    bool active = false;
    int find_calls = 0;
    texture::Answer find_loaded(const TextureMap& r) override {
        // Counted before the lookup, so misses count too. An address without an entry gives a
        // default Answer.
        ++find_calls;
        auto it = by_address.find(r.data);
        return it == by_address.end() ? texture::Answer{} : it->second;
    }
    texture::Answer resolve_for_texture(const TextureMap&, const texture::TextureKey& key) override {
        // The key is kept whether or not an answer exists, so a test can see what was asked for on
        // a miss.
        asked.push_back(key);
        auto it = by_hash.find(key.texture_hash);
        return it == by_hash.end() ? texture::Answer{} : it->second;
    }
    // Set apart from the maps: the lookups answer the same while this is false.
    bool is_active() override { return active; }
    texture::LookupResult lookup() override { return {7, 1, 64}; }
};

} // namespace vantor::gx::test
