#include "assets/program_images.h"

#include "console/dvd/dvd.h"
#include "port/core/globals.h"
#include "static/szs/szs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ProgramImage g_rel_image = {nullptr, 0, PROGRAM_IMAGE_NONE};
ProgramImage g_dol_image = {nullptr, 0, PROGRAM_IMAGE_NONE};

namespace {

void release(ProgramImage& image) {
    // Both kinds come from the C allocator here; the kind is kept for hosts where they differ.
    if (image.alloc != PROGRAM_IMAGE_NONE) std::free(image.data);
    image = {nullptr, 0, PROGRAM_IMAGE_NONE};
}

bool is_yaz0(const uint8_t* data, uint32_t size) {
    return size >= szs::kHeaderSize && szs::kind_of(data, size) == szs::Kind::yaz0;
}

// Takes the module buffer as read (kind `read_alloc`) as the REL image, expanded when it is
// a Yaz0 stream. False when the expansion fails; the read buffer is released either way
// unless it became the image.
bool take_module(uint8_t* read, uint32_t length, ProgramImageAlloc read_alloc, uint32_t* expanded) {
    if (is_yaz0(read, length)) {
        uint32_t size = 0;
        void* out = yaz0_decode_alloc(read, length, &size);
        std::free(read);
        if (out == nullptr) return false;
        g_rel_image = {static_cast<uint8_t*>(out), size, PROGRAM_IMAGE_PLAIN};
        *expanded = size;
        return true;
    }
    g_rel_image = {read, length, read_alloc};
    *expanded = length;
    return true;
}

void print_line(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

void assets_free_rel_image(void) { release(g_rel_image); }
void assets_free_dol_image(void) { release(g_dol_image); }

int assets_read_program_from_disc(void) {
    // Images of an earlier call are never overwritten (and lost).
    assets_free_rel_image();
    assets_free_dol_image();
    uint32_t dol_size = 0;
    const void* program = dvd_get_program_image(&dol_size);
    // The disc layer's size is signed on the console: 0 or "negative" gives no program.
    if (program == nullptr || dol_size == 0 || dol_size > INT32_MAX) return 0;
    auto* dol = static_cast<uint8_t*>(std::malloc(dol_size));
    if (dol == nullptr) return 0;
    std::memcpy(dol, program, dol_size);
    g_dol_image = {dol, dol_size, PROGRAM_IMAGE_PLAIN};

    uint32_t length = 0;
    auto* module = static_cast<uint8_t*>(disc_read_whole_file(kDiscRelPath, &length));
    if (module == nullptr) {
        assets_free_dol_image();
        return 0;
    }
    const bool compressed = is_yaz0(module, length);
    uint32_t expanded = 0;
    if (!take_module(module, length, PROGRAM_IMAGE_ALIGNED, &expanded)) {
        assets_free_dol_image();
        return 0;
    }
    if (pc_verbose) {
        char line[160];
        if (compressed)
            std::snprintf(line, sizeof line, "[PC] Vantor DVD: DOL %d bytes, REL %u -> %u bytes",
                          static_cast<int>(dol_size), length, expanded);
        else
            std::snprintf(line, sizeof line, "[PC] Vantor DVD: DOL %d bytes, REL %u bytes", static_cast<int>(dol_size),
                          length);
        print_line(line);
    }
    return 1;
}

int assets_obtain_program_images(void) {
    if (assets_read_program_from_disc()) return 1;

    uint32_t length = 0;
    auto* module = static_cast<uint8_t*>(file_read_whole(kHostRelPath, &length));
    uint32_t expanded = 0;
    const bool have_rel = module != nullptr && take_module(module, length, PROGRAM_IMAGE_PLAIN, &expanded);
    if (have_rel) {
        uint32_t dol_size = 0;
        if (void* dol = file_read_whole(kHostDolPath, &dol_size)) {
            g_dol_image = {static_cast<uint8_t*>(dol), dol_size, PROGRAM_IMAGE_PLAIN};
            if (pc_verbose) print_line("[PC] ROM-direct mode: loaded pre-extracted DOL + REL");
            return 1;
        }
    }
    assets_free_rel_image();
    assets_free_dol_image();
    print_line("[PC] No ROM data found (no disc image, no pre-extracted DOL/REL)");
    return 0;
}
