// The game's two program images, held in memory for the one start-up asset pass: the main
// program (DOL image) copied from the disc layer, and the module "/brakona.rel.szs" (REL
// image) in its expanded form. They come from the open disc image or, failing that, from
// pre-extracted files under "orig/" relative to the working directory.
#pragma once

#include <cstdint>

// How an image's buffer was allocated, so that it is released the matching way.
enum ProgramImageAlloc : int32_t {
    PROGRAM_IMAGE_NONE = 0,
    PROGRAM_IMAGE_PLAIN = 1,   // malloc
    PROGRAM_IMAGE_ALIGNED = 2, // 32-byte aligned, length a multiple of 32
};

struct ProgramImage {
    uint8_t* data;
    uint32_t size; // bytes that belong to the image (readers check ranges against it)
    ProgramImageAlloc alloc;
};

extern ProgramImage g_rel_image;
extern ProgramImage g_dol_image;

// The pre-extracted copies, relative to the working directory.
inline constexpr const char* kHostRelPath = "orig/VOZU01_00/files/brakona.rel.szs";
inline constexpr const char* kHostDolPath = "orig/VOZU01_00/sys/main.dol";
inline constexpr const char* kDiscRelPath = "/brakona.rel.szs";

// 1 when both images were taken from the open disc image, else 0 with nothing held.
int assets_read_program_from_disc(void);
// The first phase of the pass: the disc, else the pre-extracted files. 1 with both images
// held; 0 with nothing held and the "No ROM data found" line printed.
int assets_obtain_program_images(void);

// A whole disc file into a new 32-byte aligned buffer of its length rounded up to 32;
// out_size receives the true length. Null when it cannot be opened or reads short.
void* disc_read_whole_file(const char* path, uint32_t* out_size);
// A whole host file into a new malloc buffer; out_size may be null. Null when it cannot be
// opened, read whole, or is 4 GiB or longer.
void* file_read_whole(const char* path, uint32_t* out_size);
// Expands a complete Yaz0 stream into a new malloc buffer; out_size receives the expanded
// size. Null for a bad header, a reference before the output's start, or a stream that ends
// before the declared size is produced. Bytes after that size are ignored.
void* yaz0_decode_alloc(const void* src, uint32_t src_size, uint32_t* out_size);

void assets_free_rel_image(void);
void assets_free_dol_image(void);
