/*
 * Turns compressed data into bytes in a buffer the caller sized, with one helper per library
 * behind a single switch. Each helper returns how many bytes it wrote, which may be fewer than the
 * buffer holds. Output too large for the buffer and damaged data end in fail_format, while a
 * bzip2, zstd or zlib decoder that cannot be set up ends in fail_other.
 */
#include "console/discimage/decompress.h"

#include "console/discimage/error.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace vantor::discimage {

namespace {

size_t bzip2(std::span<const uint8_t> in, std::span<uint8_t> out) {
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) fail_other("bzip2: out of memory");
    size_t in_done = 0, out_done = 0;
    char spill = 0; // one byte past the end, to tell "exactly full" from "too much"
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        // The library counts in 32 bits, so larger spans go through in pieces of at most UINT_MAX
        // bytes.
        unsigned in_chunk = unsigned(std::min<size_t>(in.size() - in_done, UINT_MAX));
        // A full buffer does not end the loop, because the end of the stream may still be unread.
        // The next pass offers only the spare byte; if that gets filled, the data is too long.
        bool full = out_done == out.size();
        unsigned out_chunk = full ? 1u : unsigned(std::min<size_t>(out.size() - out_done, UINT_MAX));
        s.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(in.data() + in_done));
        s.next_out = full ? &spill : reinterpret_cast<char*>(out.data() + out_done);
        s.avail_in = in_chunk;
        s.avail_out = out_chunk;
        rc = BZ2_bzDecompress(&s);
        in_done += in_chunk - s.avail_in;
        size_t produced = out_chunk - s.avail_out;
        if (full && produced > 0) {
            BZ2_bzDecompressEnd(&s);
            fail_format("bzip2 data decompresses to more than {} bytes", out.size());
        }
        out_done += produced;
        if (rc == BZ_OK && in_chunk == s.avail_in && produced == 0) break; // no progress: input ended
    }
    BZ2_bzDecompressEnd(&s);
    // Leaving the loop without progress keeps rc at BZ_OK, so cut-off input fails here too.
    if (rc != BZ_STREAM_END) fail_format("Corrupt bzip2 data (code {})", rc);
    return out_done;
}

// Raw LZMA streams carry no size; an end marker is optional, so decoding stops when the
// expected output is complete.
size_t lzma(NodCompression method, std::span<const uint8_t> props, std::span<const uint8_t> in,
            std::span<uint8_t> out) {
    // The second entry ends the filter list.
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    filters[0].id = method == NOD_COMPRESSION_LZMA ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2;
    // LZMA1 properties take five bytes, LZMA2 a single one.
    size_t want_props = method == NOD_COMPRESSION_LZMA ? 5 : 1;
    if (props.size() < want_props) fail_format("LZMA properties missing");
    if (lzma_properties_decode(&filters[0], nullptr, props.data(), want_props) != LZMA_OK)
        fail_format("Invalid LZMA properties");
    // liblzma allocated the options with malloc, as no allocator was passed, so free releases
    // them.
    std::unique_ptr<lzma_options_lzma, decltype(&free)> opts(static_cast<lzma_options_lzma*>(filters[0].options),
                                                             &free);
    // A dictionary larger than the whole output is never used: cap what the decoder allocates.
    uint32_t cap = uint32_t(std::max<size_t>(4096, std::min<size_t>(out.size(), 1u << 30)));
    // With 2 MiB of output, a 64 MiB dictionary is cut to 2 MiB; the cap itself stays between 4
    // KiB and 1 GiB.
    opts->dict_size = std::min(opts->dict_size, cap);
    if (opts->dict_size < LZMA_DICT_SIZE_MIN) opts->dict_size = LZMA_DICT_SIZE_MIN;

    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&s, filters) != LZMA_OK) fail_format("Unsupported LZMA parameters");
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    lzma_ret rc = LZMA_OK;
    while (rc == LZMA_OK && s.avail_out > 0) {
        size_t before_in = s.avail_in, before_out = s.avail_out;
        rc = lzma_code(&s, LZMA_FINISH);
        // liblzma can answer LZMA_OK once without moving; treating that as a buffer error ends the
        // loop.
        if (rc == LZMA_OK && s.avail_in == before_in && s.avail_out == before_out) rc = LZMA_BUF_ERROR;
    }
    size_t produced = out.size() - s.avail_out;
    if (rc == LZMA_OK && s.avail_out == 0) {
        // Output is full: the stream must not hold more.
        uint8_t spill = 0;
        s.next_out = &spill;
        s.avail_out = 1;
        // Only a byte actually written counts as too much. Other results are ignored, since a raw
        // stream may stop without an end marker.
        lzma_ret more = lzma_code(&s, LZMA_FINISH);
        if ((more == LZMA_OK || more == LZMA_STREAM_END) && s.avail_out == 0) {
            lzma_end(&s);
            fail_format("LZMA data decompresses to more than {} bytes", out.size());
        }
    }
    lzma_end(&s);
    if (rc != LZMA_OK && rc != LZMA_STREAM_END) {
        if (rc == LZMA_BUF_ERROR) fail_format("LZMA data ended early after {} bytes", produced);
        fail_format("Corrupt LZMA data (code {})", int(rc));
    }
    return produced;
}

size_t zstd(std::span<const uint8_t> in, std::span<uint8_t> out) {
    // One context per thread is reused across calls, which saves setting one up each time and
    // needs no lock.
    thread_local std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!ctx) fail_other("zstd: out of memory");
    size_t n = ZSTD_decompressDCtx(ctx.get(), out.data(), out.size(), in.data(), in.size());
    if (ZSTD_isError(n)) {
        if (ZSTD_getErrorCode(n) == ZSTD_error_dstSize_tooSmall)
            fail_format("zstd data decompresses to more than {} bytes", out.size());
        fail_format("Corrupt zstd data: {}", ZSTD_getErrorName(n));
    }
    return n;
}

size_t deflate(std::span<const uint8_t> in, std::span<uint8_t> out) {
    z_stream s{};
    // Expects zlib's header and checksum around the data, not a bare deflate stream.
    if (inflateInit(&s) != Z_OK) fail_other("zlib: out of memory");
    s.next_in = const_cast<uint8_t*>(in.data());
    s.next_out = out.data();
    size_t in_left = in.size(), out_left = out.size();
    int rc = Z_OK;
    while (rc == Z_OK) {
        uInt in_chunk = uInt(std::min<size_t>(in_left, UINT_MAX));
        uInt out_chunk = uInt(std::min<size_t>(out_left, UINT_MAX));
        s.avail_in = in_chunk;
        s.avail_out = out_chunk;
        rc = inflate(&s, Z_FINISH);
        in_left -= in_chunk - s.avail_in;
        out_left -= out_chunk - s.avail_out;
        // With Z_FINISH, zlib reports Z_BUF_ERROR when a piece runs out before the stream ends. If
        // bytes moved, another pass may go on; a pass that moved nothing ends the loop.
        if (rc == Z_BUF_ERROR && (in_chunk != s.avail_in || out_chunk != s.avail_out)) rc = Z_OK;
    }
    inflateEnd(&s);
    if (rc == Z_BUF_ERROR && out_left == 0) fail_format("zlib data decompresses to more than {} bytes", out.size());
    if (rc != Z_STREAM_END) fail_format("Corrupt zlib data (code {})", rc);
    return out.size() - out_left;
}

} // namespace

// props matters only to the two LZMA methods.
size_t decompress(NodCompression method, std::span<const uint8_t> props, std::span<const uint8_t> in,
                  std::span<uint8_t> out) {
    switch (method) {
    case NOD_COMPRESSION_BZIP2: return bzip2(in, out);
    case NOD_COMPRESSION_LZMA:
    case NOD_COMPRESSION_LZMA2: return lzma(method, props, in, out);
    case NOD_COMPRESSION_ZSTD: return zstd(in, out);
    case NOD_COMPRESSION_DEFLATE: return deflate(in, out);
    default: fail_format("Unsupported compression method {}", int(method));
    }
}

} // namespace vantor::discimage
