// Feeds damaged town-save files, whole, to the loader with its validation: entry, slot choice,
// block order, byte-order check, date repair and conversion, in both the plain and the
// last-resort mode; an image that loads is assembled again. The first input byte picks a valid
// image (current or earlier block order, earlier comment, version 5) or the raw input itself,
// and whether the checksums are sealed again after patching (so damage gets past them) and
// whether the file is cut short; each following 4 bytes xor one byte of the image (3 bytes
// offset, 1 byte xor). Everything runs in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fixtures/save_image.h"
#include "port/save/save_records.h"
#include "port/save/town_image.h"

namespace {

namespace fx = orv::fixtures;
using fx::TownSaveLayout;

// A valid image and the layout it was built with.
struct Template {
    fx::Bytes image;
    fx::TownSaveLayout layout;
};

Template make_template(const fx::TownSaveSpec& spec) { return {fx::build_town_save(spec), fx::town_save_layout(spec)}; }

// The checksums sealed again as the writer seals them: each block's word at its start over the
// block, each slot's word over the whole slot.
void reseal(fx::Bytes& image, const fx::TownSaveLayout& l) {
    fx::seal_whole_slot(image, TownSaveLayout::kMain);
    fx::seal_whole_slot(image, TownSaveLayout::kBackup);
    fx::seal_record(image, l.mail, TownSaveLayout::kMailSize, 0);
    fx::seal_record(image, l.original, TownSaveLayout::kOriginalSize, 0);
    fx::seal_record(image, l.diary, TownSaveLayout::kDiarySize, 0);
}

// True when the image loads.
bool load(const fx::Bytes& image, bool last_resort) {
    std::FILE* f = ::fmemopen(const_cast<uint8_t*>(image.data()), image.size(), "rb");
    if (f == nullptr) return false;
    hmts::save::LoadOptions options;
    options.accept_zero_aux = last_resort;
    LoadedTownSave loaded{};
    const int32_t r = hmts::save::load_image_stream(f, &loaded, options, nullptr);
    std::fclose(f);
    if (r != 0) return false;
    CardDirEntry entry;
    uint8_t* body =
        pc_save_assemble_image(&entry, loaded.save, loaded.keep_mail, loaded.keep_original, loaded.keep_diary);
    if (body != nullptr) (void)hmts::save::check_assembled_body(body);
    std::free(body);
    pc_save_release_loaded(&loaded);
    return true;
}

const std::vector<Template>& templates() {
    static const std::vector<Template> t = [] {
        std::vector<Template> out;
        fx::TownSaveSpec spec;
        out.push_back(make_template(spec));
        spec.earlier_order = true;
        spec.seed = 2;
        out.push_back(make_template(spec));
        spec.legacy_comment = true;
        spec.seed = 3;
        out.push_back(make_template(spec));
        spec = {};
        spec.version = 5;
        spec.seed = 4;
        out.push_back(make_template(spec));
        // Resealing changes nothing in an undamaged image: each template, resealed, still loads,
        // so that damage resealed meets what lies behind the checksums.
        for (const Template& k : out) {
            fx::Bytes copy = k.image;
            reseal(copy, k.layout);
            if (!load(copy, false)) {
                std::fprintf(stderr, "a resealed template does not load\n");
                std::abort();
            }
        }
        return out;
    }();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    static fx::Bytes image; // kept between runs: no fresh half-megabyte allocation per run
    image.clear();
    const size_t pick = mode & 7;
    if (pick < templates().size()) {
        const Template& k = templates()[pick];
        image.assign(k.image.begin(), k.image.end());
        for (size_t i = 1; i + 4 <= size; i += 4) {
            const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % image.size();
            image[at] ^= data[i + 3];
        }
        if (mode & 8) reseal(image, k.layout);
        if (mode & 16) image.resize(image.size() - 1 - (size % 4096));
    } else {
        image.assign(data + 1, data + size);
    }
    if (image.empty()) image.push_back(0);
    (void)load(image, (mode & 32) != 0);
    return 0;
}
