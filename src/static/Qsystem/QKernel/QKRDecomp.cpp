/*
 * Decodes compressed blocks, either from memory in one call or as a stream read from a disc file
 * or ARAM. The streaming entry points describe their source and sink in an SzsStreamJob and hand
 * it to one shared loop. That loop pulls input through the job's read callback and has a Yaz0
 * decoder fill either the destination directly or a small piece that goes to the write callback.
 * It returns 0 on success and -1 on failure. The callback contexts are locals of the entry points,
 * which works because the loop runs to its end before they return.
 */
#include "static/Qsystem/QKernel/QKRDecomp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/os/retrace.h"
#include "console/aram/aram.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/QKRDvdRipper.h"
#include "static/Qsystem/QKernel/QKRHeap.h"
#include "static/Qsystem/QKernel/disc_port.h"
#include "static/Qsystem/report_channel.h"

namespace {

// Input is refilled in pieces of up to 64 KiB (one disc request each); a heap that cannot
// spare that gets 1 KiB pieces.
constexpr uint32_t kInputSize = 64u << 10;
constexpr uint32_t kSmallInputSize = 1024;

} // namespace

// Passes a size of 4, so the caller must have at least four readable bytes at data.
int32_t QKRDecomp::check_compression(const void* data) { return static_cast<int32_t>(szs::kind_of(data, 4)); }

szs::Result QKRDecomp::decode(const void* source, uint32_t source_size, void* destination, uint32_t length,
                              uint32_t skip) {
    // A zero length returns a default Result before source is looked at.
    if (length == 0) return {};
    return szs::decode(source, source_size, destination, length, skip);
}

bool QKRDecomp::order_sync(const void* source, uint32_t source_size, void* destination, uint32_t length,
                           uint32_t skip) {
    const szs::Result r = decode(source, source_size, destination, length, skip);
    if (szs::is_error(r.status)) {
        qsu_report(":::decompression failed: %s\n", szs::status_text(r.status));
        return false;
    }
    return true;
}

namespace {

// A whole Yaz0 block already read: the same outcome as the streamed decode of it.
int32_t decode_whole(const uint8_t* data, uint32_t size, const SzsStreamJob& job) {
    if (szs::kind_of(data, size) != szs::Kind::yaz0) return -1;
    const szs::Result r = szs::decode_yaz0(data, size, job.destination, job.max_output, 0);
    if (szs::is_error(r.status)) {
        // A bad header fails without a report, just as a failed decoder start does in the streamed
        // path.
        if (r.status != szs::Status::bad_header)
            qsu_report(":::streamed decompression failed: %s\n", szs::status_text(r.status));
        return -1;
    }
    return 0;
}

} // namespace

int32_t szs_stream_decode(const SzsStreamJob& job) {
    QKRHeap* heap = QKRHeap::system_heap;
    // The large piece only where the heap has room for it with a margin: a failed allocation
    // may be fatal on a heap that reports memory errors.
    uint32_t input_size = std::max(kSmallInputSize, std::min(kInputSize, job.input_length));
    // With 100000 input bytes the piece is 65536, so the largest free block must be at least
    // 131200 bytes; below that the piece drops to 1024.
    if (input_size > kSmallInputSize && heap != nullptr && heap->largest_free() < 2 * (input_size + 64))
        input_size = kSmallInputSize;
    auto* input = static_cast<uint8_t*>(qkr_heap_new(input_size + 32, -32, heap));
    void* decoder_memory = qkr_heap_new(sizeof(szs::Yaz0Decoder), -8, heap);
    uint8_t* piece =
        job.destination == nullptr ? static_cast<uint8_t*>(qkr_heap_new(job.piece_size, 32, heap)) : nullptr;
    // Every exit after the allocations goes through here, so no buffer outlives the call. The
    // decoder is freed as raw memory with no destructor call, so it must not own anything that
    // needs one.
    const auto release = [&](int32_t result) {
        qkr_heap_delete(piece);
        if (decoder_memory != nullptr) qkr_heap_delete(decoder_memory);
        qkr_heap_delete(input);
        return result;
    };
    if (input == nullptr || decoder_memory == nullptr || (job.destination == nullptr && piece == nullptr))
        return release(-1);
    auto* decoder = ::new (decoder_memory) szs::Yaz0Decoder;

    uint32_t position = 0; // input bytes consumed from the source
    // Reads up to want bytes at position and returns the count, 0 at the end of the input or -1 on
    // failure. A failed attempt leaves position alone, so a retry asks for the same bytes; retries
    // happen only while error_retry is set, one retrace apart.
    const auto fill = [&](uint8_t* at, uint32_t want) -> int32_t {
        want = std::min(want, job.input_length - position);
        if (want == 0) return 0;
        int32_t got = -1;
        for (int attempt = 0; attempt < kDiscReadAttempts; ++attempt) {
            if (attempt != 0) {
                if (!QKRDvdRipper::error_retry) break;
                vi_wait_for_retrace();
            }
            got = job.read(job.read_context, at, want, position);
            if (got >= 0) break;
        }
        // A count above want is cut back to want, so position cannot pass input_length and the
        // subtraction at the top of fill cannot wrap.
        if (got > 0) position += static_cast<uint32_t>(std::min<int32_t>(got, static_cast<int32_t>(want)));
        return got < 0 ? -1 : std::min<int32_t>(got, static_cast<int32_t>(want));
    };

    // Into one buffer from its start, with room on the heap for the whole compressed block: read
    // it all, then decode it in one pass (the direct whole-block path).
    if (job.destination != nullptr && job.decoded_offset == 0 && heap != nullptr && job.input_length > input_size &&
        heap->largest_free() / 2 > job.input_length + 64) {
        // If this allocation yields null, nothing has been read yet and the piecewise path below
        // still starts at position 0.
        auto* whole = static_cast<uint8_t*>(qkr_heap_new(job.input_length + 32, -32, heap));
        if (whole != nullptr) {
            uint32_t have = 0;
            int32_t n = 0;
            // A read of 0 ends the loop early, and the decoder then gets only the bytes that
            // arrived; a negative one discards them all.
            while (have < job.input_length && (n = fill(whole + have, kInputSize)) > 0)
                have += static_cast<uint32_t>(n);
            const int32_t result = n < 0 ? -1 : decode_whole(whole, have, job);
            qkr_heap_delete(whole);
            return release(result);
        }
    }

    int32_t got = fill(input, input_size);
    if (got < 0) return release(-1);
    const uint8_t* in = input;
    const uint8_t* in_end = input + got;
    // Tells the decoder that no more input will follow: either the first read came up short or it
    // already reached input_length.
    bool final = got < static_cast<int32_t>(std::min(input_size, job.input_length)) || position >= job.input_length;
    if (decoder->start(input, static_cast<size_t>(got), job.decoded_offset, job.max_output,
                       job.destination == nullptr) != szs::Status::ok)
        return release(-1);
    in += szs::kHeaderSize;
    if (job.destination != nullptr) {
        // The size comes from total(), so this has to follow a successful start().
        decoder->set_output(job.destination, decoder->total());
    } else {
        decoder->set_output(piece, job.piece_size);
    }

    for (;;) {
        const szs::Status s = decoder->run(in, in_end, final);
        if (s == szs::Status::ok || s == szs::Status::output_full) {
            if (job.destination == nullptr) {
                const uint32_t used = static_cast<uint32_t>(decoder->output_used());
                // Pieces are written in multiples of 32 with a zeroed tail: 100 used bytes go out
                // as 128, the last 28 zero. piece_size must itself be a multiple of 32, or the
                // padding could run past the piece.
                const uint32_t rounded = (used + 31) & ~31u;
                if (rounded > used) std::memset(piece + used, 0, rounded - used);
                if (used != 0 && !job.write(job.write_context, piece, rounded)) return release(-1);
                decoder->set_output(piece, job.piece_size);
            }
            if (s == szs::Status::ok) return release(0);
            continue;
        }
        if (s != szs::Status::need_input) {
            qsu_report(":::streamed decompression failed: %s\n", szs::status_text(s));
            return release(-1);
        }
        // Move the unread tail to the front so that the bytes read behind it start 32-aligned.
        const uint32_t tail = static_cast<uint32_t>(in_end - in);
        // With a tail of 5 the lead is 27, so the tail fills bytes 27 to 31 and new data lands at
        // input + 32. The lead is at most 31, which keeps the read inside the spare bytes.
        const uint32_t lead = (32 - tail % 32) % 32;
        std::memmove(input + lead, in, tail);
        got = fill(input + lead + tail, input_size - tail); // the buffer has 32 spare bytes for the lead
        if (got < 0) return release(-1);
        in = input + lead;
        in_end = input + lead + tail + got;
        // Unlike the first read, a short refill is not taken as the end here; only an empty one or
        // reaching input_length is.
        if (got == 0 || position >= job.input_length) final = true;
    }
}

namespace {

struct DiscSource {
    QKRDvdFile* file;
    uint32_t file_offset;
};

int32_t read_disc(void* context, uint8_t* buffer, uint32_t length, uint32_t position) {
    auto* source = static_cast<DiscSource*>(context);
    // Added in 64 bits so that a large offset plus position cannot wrap. Past the end of the file
    // the answer is 0, which fill passes on as end of input.
    const int64_t at = int64_t{source->file_offset} + position;
    if (at > source->file->length()) return 0;
    return source->file->read_bytes_at(buffer, static_cast<int32_t>(length), static_cast<int32_t>(at));
}

} // namespace

// Fills in the input half only. The caller must then set either destination or write,
// write_context and piece_size, since a null destination selects piecewise output.
static SzsStreamJob disc_job(DiscSource* source, uint32_t input_length, uint32_t max_output, uint32_t decoded_offset) {
    SzsStreamJob job{};
    job.read = read_disc;
    job.read_context = source;
    job.input_length = input_length;
    job.max_output = max_output;
    job.decoded_offset = decoded_offset;
    return job;
}

int32_t szs_disc_to_main(QKRDvdFile* file, uint8_t* destination, uint32_t input_length, uint32_t max_output,
                         uint32_t decoded_offset, uint32_t file_offset) {
    DiscSource source{file, file_offset};
    SzsStreamJob job = disc_job(&source, input_length, max_output, decoded_offset);
    job.destination = destination;
    return szs_stream_decode(job);
}

namespace {

struct AramSink {
    uint32_t address;
};

bool write_aram(void* context, const uint8_t* data, uint32_t length) {
    auto* sink = static_cast<AramSink*>(context);
    if (!QKRAramTransfer::order_sync(QKRAramTransfer::kMainToAram, reinterpret_cast<uintptr_t>(data), sink->address,
                                     length))
        return false;
    // Advances by the padded length, so successive pieces lie back to back from the starting
    // address.
    sink->address += length;
    return true;
}

int32_t read_aram(void* context, uint8_t* buffer, uint32_t length, uint32_t position) {
    const uint32_t at = *static_cast<uint32_t*>(context) + position;
    const uint32_t size = ar_get_size();
    if (at >= size) return 0;
    // Cuts the transfer at the end of ARAM, so a block whose stated input_length reaches beyond it
    // yields a short read instead of an error.
    length = std::min(length, size - at);
    return QKRAramTransfer::order_sync(QKRAramTransfer::kAramToMain, at, reinterpret_cast<uintptr_t>(buffer), length)
               ? static_cast<int32_t>(length)
               : -1;
}

} // namespace

// Output passes through a 256-byte piece in main memory. Because the last write is padded to 32
// bytes, up to 31 bytes after the decoded data in ARAM are overwritten with zeros.
int32_t szs_disc_to_aram(QKRDvdFile* file, uint32_t address, uint32_t input_length, uint32_t max_output,
                         uint32_t decoded_offset, uint32_t file_offset) {
    DiscSource source{file, file_offset};
    AramSink sink{address};
    SzsStreamJob job = disc_job(&source, input_length, max_output, decoded_offset);
    job.write = write_aram;
    job.write_context = &sink;
    job.piece_size = 256;
    return szs_stream_decode(job);
}

int32_t szs_aram_to_main(uint32_t address, uint32_t input_length, uint8_t* destination, uint32_t max_output,
                         uint32_t decoded_offset) {
    SzsStreamJob job{};
    job.read = read_aram;
    // read_aram adds position to this address on each call and leaves the variable itself
    // unchanged.
    job.read_context = &address;
    job.input_length = input_length;
    job.max_output = max_output;
    job.decoded_offset = decoded_offset;
    if (decoded_offset == 0) {
        job.destination = destination;
        return szs_stream_decode(job);
    }
    // With a decoded offset the output goes through pieces copied to the destination.
    struct Main {
        uint8_t* at;
        uint8_t* end;
    } main{destination, destination + max_output};
    job.write = [](void* context, const uint8_t* data, uint32_t length) {
        auto* m = static_cast<Main*>(context);
        // Limits the copy to the room left, so padding never goes past max_output: with max_output
        // 100, a 128-byte piece is copied only up to byte 100. If the data ends sooner, padding
        // zeros can still land inside that range.
        const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(m->end - m->at));
        std::memcpy(m->at, data, n);
        m->at += n;
        return true;
    };
    job.write_context = &main;
    job.piece_size = 256;
    return szs_stream_decode(job);
}
