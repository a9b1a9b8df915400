// Any record content, once its checksums are right, loads, and writing it back gives the
// same stored bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fixtures/save_image.h"
#include "port/save/record_bswap.h"
#include "port/save/town_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using orv::fixtures::TownSaveLayout;
    static const orv::fixtures::Bytes base = orv::fixtures::build_town_save({});
    static orv::fixtures::Bytes image; // kept between runs: no fresh allocation per run
    image.assign(base.begin(), base.end());
    const size_t s = TownSaveLayout::kMain;
    // Fuzz bytes cover the record after its header, repeated to its end.
    for (size_t i = 0x20; i < 0x9120; ++i) image[s + i] = data[i % size];
    for (size_t i = 0x9130; i < TownSaveLayout::kSaveSize - 16; ++i) image[s + i] = data[(i * 7) % size];
    orv::fixtures::seal_slot(image, s);
    std::memcpy(&image[TownSaveLayout::kBackup], &image[s], TownSaveLayout::kSlotSize);

    // Loaded from memory: no file per run, nothing left behind.
    std::FILE* f = ::fmemopen(image.data(), image.size(), "rb");
    if (f == nullptr) std::abort();
    LoadedTownSave loaded{};
    const int32_t r = hmts::save::load_image_stream(f, &loaded, hmts::save::LoadOptions{}, nullptr);
    std::fclose(f);
    if (r != 0) std::abort();
    CardDirEntry entry;
    uint8_t* body =
        pc_save_assemble_image(&entry, loaded.save, loaded.keep_mail, loaded.keep_original, loaded.keep_diary);
    // The date repair may move shifted dates; everything else must come back as it was.
    orv::fixtures::Bytes repaired(image.begin() + static_cast<long>(s),
                                  image.begin() + static_cast<long>(s + TownSaveLayout::kSaveSize));
    pc_repair_shifted_dates(repaired.data());
    std::memcpy(repaired.data() + 0x12, body + 0x26000 + 0x12, 2); // checksum follows the repair
    if (std::memcmp(body + 0x26000, repaired.data(), TownSaveLayout::kSaveSize) != 0) std::abort();
    std::free(body);
    pc_save_release_loaded(&loaded);
    return 0;
}
