// Feeds damaged resource archives to the engine library: the archive check of every kind
// (memory, ARAM, disc, composite, and a buffer of known size), then lookups by name, id and
// path, a folder walk and entry loads. The first input byte picks the kind and a valid archive
// (plain, composite, or Yaz0 as a whole) and whether the input is taken raw; each following
// 4 bytes xor one byte of it (3 bytes offset, 1 byte xor). Archives read from the disc stop
// the game on purpose (a panic) for Yay0 data, which they do not support: their entries are
// only looked up, not loaded, when the image holds that mark.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/config/layer_config.h"
#include "engine_test_support.h"
#include "fake_disc.h"
#include "fixtures/rarc_builder.h"
#include "fixtures/szs_encoders.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/QKernel/QKRAram.h"

namespace {

namespace fx = orv::fixtures;
using fx::Bytes;
using fx::RarcFile;
using fx::RarcPartition;

fx::RarcSpec sample(bool composite) {
    fx::RarcSpec spec;
    spec.composite = composite;
    const Bytes text = fx::compressible_bytes(8, 3000);
    spec.files = {
        {"a.bin", fx::compressible_bytes(7, 200), RarcFile::stored, RarcPartition::memory},
        {"sub/packed.bin", fx::yaz0_encode(text), RarcFile::yaz0, RarcPartition::aram},
        {"sub/b.bin", Bytes(64, 0x5A), RarcFile::stored, RarcPartition::disc},
        {"sub/deep/c.bin", Bytes(40, 0x11), RarcFile::stored, RarcPartition::aram},
        {"z.szp", fx::yay0_encode(text), RarcFile::yay0, RarcPartition::aram},
    };
    return spec;
}

const std::vector<Bytes>& templates() {
    static const std::vector<Bytes> t = {fx::build_rarc(sample(false)), fx::build_rarc(sample(true)),
                                         fx::yaz0_encode(fx::build_rarc(sample(false)))};
    return t;
}

void set_up_engine() {
    static const bool done = [] {
        QKRHeap* previous = QKRHeap::become_system_heap(engine_test::root());
        vantor::layer_config().mem2Size = 4u << 20;
        QKRAram::create(0x10000, -1, 8, 7, 6);
        QKRHeap::become_system_heap(previous);
        return true;
    }();
    (void)done;
}

bool holds_yay0(const Bytes& image) {
    static const char kMark[4] = {'Y', 'a', 'y', '0'};
    return std::search(image.begin(), image.end(), kMark, kMark + 4) != image.end();
}

void exercise(QKRArchive* archive, bool load) {
    uint8_t buffer[256];
    for (const char* name : {"a.bin", "b.bin", "packed.bin", "c.bin", "z.szp", "deep", "missing"}) {
        QKRArcEntry* entry = archive->find_name(name);
        if (entry != nullptr) archive->find_id(entry->id);
        if (load) archive->copy_resource(buffer, sizeof buffer, 0, name);
    }
    for (const char* path : {"/a.bin", "/sub/packed.bin", "/sub/b.bin", "/sub/deep/c.bin", "/sub/../a.bin", "/none"}) {
        if (!load) continue;
        archive->resource_at(path);
        archive->copy_resource_at(buffer, sizeof buffer, path, true);
    }
    for (const char* folder : {"/", "/sub", "/sub/deep"}) {
        if (QKRFileFinder* finder = archive->open_dir_finder(folder)) {
            for (int n = 0; finder->valid && n < 64; ++n) finder->advance();
            qkr_delete_object(finder);
        }
    }
    archive->release_all_resources();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    set_up_engine();
    const uint8_t mode = data[0];
    Bytes image;
    if (mode & 0x80) {
        image.assign(data + 1, data + size);
    } else {
        image = templates()[(mode >> 3) % templates().size()];
        for (size_t i = 1; i + 4 <= size; i += 4) {
            const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % image.size();
            image[at] ^= data[i + 3];
        }
    }
    if (image.empty()) return 0;

    engine_test::ScopedHeap heap(0x400000);
    QKRHeap* previous_system = QKRHeap::become_system_heap(heap.get());
    QKRHeap* previous_current = QKRHeap::become_current_heap(heap.get());
    const int32_t kind = mode & 7;
    if (kind >= 1 && kind <= 4) {
        engine_test::ScopedDisc disc(engine_test::disc_with({{"/game.arc", image}}));
        if (QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", kind, heap.get(), 1)) {
            exercise(archive, kind < 3 || !holds_yay0(image));
            archive->release_mount();
        }
    } else if (image.size() < 0x300000) {
        auto* copy = static_cast<uint8_t*>(heap->alloc(static_cast<uint32_t>(image.size()), 32));
        if (copy != nullptr) {
            std::memcpy(copy, image.data(), image.size());
            auto* archive = new (heap.get(), 4) QKRMemArchive(copy, static_cast<uint32_t>(image.size()), false, 1);
            if (archive != nullptr && archive->mount_mode() != QKRArchive::kNone) exercise(archive, true);
            qkr_delete_object(archive);
            heap->free(copy);
        }
    }
    QKRHeap::become_system_heap(previous_system);
    QKRHeap::become_current_heap(previous_current);
    return 0;
}
