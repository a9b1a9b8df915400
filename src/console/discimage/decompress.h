// One-shot decompression of a block or group into a buffer of known size.
#pragma once

#include "console/discimage/nod.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor::discimage {

// Decompresses `in` into `out` with the given method (bzip2, LZMA, LZMA2, zstd or zlib
// deflate). `props` holds the method's parameters (LZMA: 5 bytes, LZMA2: 1 byte). Returns
// the bytes produced; throws when the stream is corrupt or would produce more than
// out.size() bytes.
size_t decompress(NodCompression method, std::span<const uint8_t> props, std::span<const uint8_t> in,
                  std::span<uint8_t> out);

} // namespace vantor::discimage
