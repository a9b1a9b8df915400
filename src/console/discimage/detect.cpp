#include "console/discimage/error.h"
#include "console/discimage/image.h"
#include "framework/bytes/byte_order.h"

#include <array>

namespace vantor::discimage {

using namespace nimbrel::bytes;

void refuse_later_console() {
    fail_format("This is a partitioned, encrypted disc image of the later console family; only Tessary discs are "
                "supported");
}

std::unique_ptr<Image> open_image(std::shared_ptr<Stream> stream, const OpenOptions& options) {
    if (stream->size() < 4) fail_format("Not a disc image: the file is only {} bytes", stream->size());
    std::array<uint8_t, 4> magic{};
    stream->read(0, magic);
    uint32_t be = load_be32(magic.data());
    std::unique_ptr<Image> image;
    if (be == 0x57494101) // "WIA\1"
        image = open_wia(stream, false);
    else if (be == 0x52565A01) // "RVZ\1"
        image = open_wia(stream, true);
    else if (be == 0x4349534F) // "CISO"
        image = open_ciso(stream);
    else if (load_le32(magic.data()) == 0xB10BC001)
        image = open_tsz(stream, options);
    else if (be == 0xAE0F38A2)
        image = open_tts(stream);
    else
        image = open_plain(stream);

    if (image->size() < kBootHeaderSize)
        fail_format("Disc image is too small to hold a boot header ({} bytes)", image->size());
    std::array<uint8_t, 0x20> head{};
    image->read(0, head);
    if (load_be32(&head[0x18]) == kLaterConsoleMagic && load_be32(&head[0x1C]) != kConsoleMagic) refuse_later_console();
    return image;
}

} // namespace vantor::discimage
