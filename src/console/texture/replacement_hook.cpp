/*
 * Connects the GX texture cache to the registry through one static object that forwards look-ups
 * by data address and by key. A key look-up also carries a callback that dumps the texels, and the
 * per-frame look-up collects finished background loads. Uninstalling detaches the object before
 * the registry shuts down.
 */
#include "console/texture/replacement_hook.h"

#include "console/gx/register_state.h"
#include "console/gx/texture/formats.h"
#include "console/gx/texture/texture_cache.h"
#include "console/texture/dumping.h"
#include "console/texture/registry.h"
#include "console/texture/workers.h"

namespace vantor::texture {

namespace {

void dump_map(const TextureKey& key, const gx::TextureMap& map) {
    const uint32_t code = gx::record_format(map), w = gx::record_width(map), h = gx::record_height(map);
    if (map.data == 0) return;
    const std::span<const uint8_t> texels(reinterpret_cast<const uint8_t*>(map.data),
                                          gx::texture_source_size(code, w, h, 1));
    std::optional<PaletteSource> palette;
    if (is_palette_format(code)) {
        // The palette slot the map draws with, as the GX texture cache reads it.
        const auto& slots = gx::register_state().tluts;
        // A colour-index texture whose palette slot is out of range or empty is not dumped at all,
        // because its indices alone give no colours.
        if (map.tlut >= slots.size() || slots[map.tlut].data == 0) return;
        const gx::Palette& slot = slots[map.tlut];
        palette =
            PaletteSource{slot.format,
                          slot.entry_count,
                          {reinterpret_cast<const uint8_t*>(slot.data), gx::palette_source_size(slot.entry_count)}};
    }
    dump_texture(key, code, w, h, texels, palette);
}

class PackReplacement final : public Replacement {
public:
    Answer find_loaded(const gx::TextureMap& map) override { return resolve_by_address(map.data); }
    Answer resolve_for_texture(const gx::TextureMap& map, const TextureKey& key) override {
        // The lambda holds key and map by reference, so it is valid only for the length of this
        // call.
        return texture::resolve_for_texture(key, [&] { dump_map(key, map); });
    }
    bool is_active() override { return texture::is_active(); }
    LookupResult lookup() override {
        FrameUploads frame = process_completed_loads();
        return {frame.pending, frame.uploads, frame.bytes};
    }
};

PackReplacement g_pack;

} // namespace

void install_replacement() { set_replacement(&g_pack); }

void uninstall_replacement() {
    // The cache must stop pointing at the registry first, or a look-up could still reach it after
    // shutdown.
    set_replacement(nullptr);
    shutdown();
}

} // namespace vantor::texture
