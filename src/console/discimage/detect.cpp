#include "console/discimage/error.h"
#include "console/discimage/image.h"
#include "framework/bytes/byte_order.h"

#include <array>

namespace vantor::discimage {

using namespace nimbrel::bytes;

void refuse_later_console() {
    throw ForeignDiscError(NOD_RESULT_ERR_FORMAT,
                           "This is a partitioned, encrypted disc image of the later console family; only Tessary "
                           "discs are supported");
}

namespace {

// The decoded image holds a boot header of this console.
std::unique_ptr<Image> with_boot_header(std::unique_ptr<Image> image) {
    if (image->size() < kBootHeaderSize)
        fail_format("Disc image is too small to hold a boot header ({} bytes)", image->size());
    std::array<uint8_t, 0x20> head{};
    image->read(0, head);
    if (load_be32(&head[0x18]) == kLaterConsoleMagic && load_be32(&head[0x1C]) != kConsoleMagic) refuse_later_console();
    return image;
}

// A container recognised by its magic that then fails to parse or decode is damaged, not a
// foreign file.
template <typename Open>
std::unique_ptr<Image> open_container(const char* kind, Open&& open) {
    try {
        return with_boot_header(open());
    } catch (const ForeignDiscError&) {
        throw;
    } catch (const DiscError& e) {
        if (e.code() != NOD_RESULT_ERR_FORMAT) throw;
        throw DiscError(NOD_RESULT_ERR_DAMAGED, fmt::format("Damaged {} image: {}", kind, e.what()));
    }
}

} // namespace

std::unique_ptr<Image> open_image(std::shared_ptr<Stream> stream, const OpenOptions& options) {
    if (stream->size() < 4) fail_format("Not a disc image: the file is only {} bytes", stream->size());
    std::array<uint8_t, 4> magic{};
    stream->read(0, magic);
    uint32_t be = load_be32(magic.data());
    if (be == 0x57494101) // "WIA\1"
        return open_container("WIA", [&] { return open_wia(stream, false); });
    if (be == 0x52565A01) // "RVZ\1"
        return open_container("RVZ", [&] { return open_wia(stream, true); });
    if (be == 0x4349534F) // "CISO"
        return open_container("CISO", [&] { return open_ciso(stream); });
    if (load_le32(magic.data()) == 0xB10BC001) return open_container("TSZ", [&] { return open_tsz(stream, options); });
    if (be == 0xAE0F38A2) return open_container("TTS", [&] { return open_tts(stream); });
    return with_boot_header(open_plain(stream));
}

} // namespace vantor::discimage
