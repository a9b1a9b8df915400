/*
 * Fills one asset from a held program image or a loose file, then converts it in place. A held
 * image settles the read by itself, even when the range does not fit; the loose file is tried for
 * source 2 or when the image is not held. Reported failures share one counter, through which
 * callers learn of them, since asset_read returns nothing.
 */
#include "assets/asset_read.h"

#include "assets/program_images.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t g_missing = 0;

} // namespace

uint32_t asset_missing_count(void) { return g_missing; }
void asset_reset_missing_count(void) { g_missing = 0; }

void asset_report_missing(const char* path) {
    std::fprintf(stderr, "[PC] ASSET MISSING: %s\n", path ? path : "(rom)");
    ++g_missing;
}

void asset_read(const char* path, void* destination, uint32_t size, uint32_t offset, uint32_t source, uint32_t swap) {
    // A null destination is accepted for an empty read.
    if (destination == nullptr && size != 0) {
        asset_report_missing(path);
        return;
    }
    if (source != ASSET_SOURCE_FILE) {
        const ProgramImage& image = source == ASSET_SOURCE_REL ? g_rel_image : g_dol_image;
        if (image.data != nullptr) {
            // A range past the image's end (or wrapping) copies nothing.
            if (uint64_t{offset} + size > image.size) {
                asset_report_missing(path);
                return;
            }
            // Skipped for size 0, where the destination may be null and memcpy must not be given
            // it.
            if (size != 0) std::memcpy(destination, image.data + offset, size);
            asset_swap(destination, size, swap);
            return;
        }
    }
    if (path != nullptr) {
        if (std::FILE* f = std::fopen(path, "rb")) {
            if (size != 0) (void)std::fread(destination, 1, size, f);
            std::fclose(f);
            asset_swap(destination, size, swap);
            return;
        }
    }
    asset_report_missing(path);
}
