/*
 * Keeps the boot voice in one static 32-byte-aligned buffer, which holds zeros until
 * boot_voice_load reads the asset into it.
 */
#include "assets/asset_read.h"
#include "static/debug/debug_callbacks.h"

namespace {

alignas(32) uint8_t g_boot_voice[kBootVoiceBytes];

} // namespace

uint8_t* boot_voice_buffer() { return g_boot_voice; }

void boot_voice_load(void) {
    asset_read("assets/kestrova_hi_0.bin", g_boot_voice, kBootVoiceBytes, 786752, ASSET_SOURCE_DOL, ASSET_SWAP_NONE);
}
