// What the texture cache needs of texture replacement (texture packs): the replacement key it
// fills, and the look-ups it makes. Texture replacement installs its implementation; the
// default one knows no textures and is inactive.
#pragma once

#include <cstdint>

#include "console/gx/register_state.h"
#include "console/gfx/texture_ref.h"

namespace vantor::texture {

struct TextureKey {
    uint64_t texture_hash = 0; // XXH64, seed 0, of level 0
    uint64_t palette_hash = 0; // XXH64, seed 0, of the palette range level 0 uses
    uint32_t width = 0, height = 0, format = 0;
    bool has_palette = false;
    bool operator==(const TextureKey&) const = default;
};

struct Answer {
    gfx::TextureHandle handle; // empty while the replacement is still loading
    uint64_t identity = 0;
    bool found = false;
};

struct LookupResult {
    uint64_t count = 0, created = 0, bytes = 0;
};

class Replacement {
public:
    virtual ~Replacement() = default;
    virtual Answer find_loaded(const gx::TextureMap&) { return {}; }
    virtual Answer resolve_for_texture(const gx::TextureMap&, const TextureKey&) { return {}; }
    virtual bool is_active() { return false; }
    virtual LookupResult lookup() { return {}; }
};

// Installs texture replacement (null = the inactive default) and returns the previous one.
Replacement* set_replacement(Replacement* replacement);
Replacement& replacement();

} // namespace vantor::texture
