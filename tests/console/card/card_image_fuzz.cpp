// Feeds damaged raw card images to the card storage: load, check, list, read every file,
// create, write, rename and delete. The input patches a small valid 4 Mbit card: the first
// byte picks whether the checksums are sealed again after patching (so damaged chains and
// entries get past the checksum test) and whether the image is four blocks short; each
// following 4 bytes xor one byte of the system blocks (2 bytes offset, 1 byte xor, 1 spare).
// The card is served from memory: no file per run, nothing left behind.
#include "console/card/card_raw_file.h"
#include "fixtures/card_image.h"

#include <cstdint>
#include <vector>

namespace {

namespace fx = orv::fixtures;
using namespace vantor::card;

const fx::Bytes& base_image() {
    static const fx::Bytes image = [] {
        fx::RawCardSpec spec;
        spec.files = {
            {"one", "QHWE", "01", {5, 6, 7}, 1}, {"two", "QHWE", "01", {9}, 2}, {"x", "QHWJ", "01", {8, 10}, 3}};
        return fx::build_raw_card(spec);
    }();
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fx::Bytes image = base_image();
    uint8_t mode = size > 0 ? data[0] : 0;
    for (size_t at = 1; at + 4 <= size; at += 4) {
        size_t offset = (static_cast<size_t>(data[at]) << 8 | data[at + 1]) % (5 * fx::kCardBlock);
        image[offset] ^= data[at + 2];
    }
    if (mode & 1) fx::seal_raw_card(image);
    if (mode & 2) image.resize(image.size() - 4 * fx::kCardBlock);

    CardRawFile card;
    card.init((mode & 4) ? nullptr : "QHWE", "01");
    if (!card.load_image_bytes(std::move(image))) return 0;
    card.check();
    static std::vector<uint8_t> buffer(70 * fx::kCardBlock);
    for (FileHandle h = card.first_file(); h.index != -1; h = card.next_file(h)) {
        CardStatusRecord status;
        card.get_status_index(h.index, status);
        card.read_file(h, buffer.data(), static_cast<int32_t>(status.length));
        h.position = 0;
        card.read_file(h, buffer.data(), static_cast<int32_t>(buffer.size()));
        card.export_file(card.file_name(h), buffer.data(), buffer.size());
    }
    FileHandle handle;
    if (card.open_file("one", handle) == kReady) {
        card.seek_file(handle, 100, 0);
        card.write_file(handle, buffer.data(), 9000);
    }
    card.create_file("new", 2 * fx::kCardBlock, handle);
    card.rename_file("two", "three");
    card.delete_file("one");
    card.delete_file_index(2);
    int32_t free_bytes = 0, free_entries = 0;
    card.get_free_space(free_bytes, free_entries);
    card.commit();
    return 0;
}
