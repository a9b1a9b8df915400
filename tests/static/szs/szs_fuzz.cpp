// Every decoder entry point on arbitrary bytes: whole-block decodes with and without a skip,
// and the streaming decoder fed in small pieces into a small windowed output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "static/szs/szs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t limit = 1u << 16;
    std::vector<uint8_t> out(limit);
    const uint32_t skip = size > 0 ? data[size - 1] : 0;
    szs::decode(data, size, out.data(), out.size(), 0);
    szs::decode(data, size, out.data(), out.size(), skip);

    szs::Yaz0Decoder decoder;
    if (decoder.start(data, size, skip, limit, true) != szs::Status::ok) return 0;
    uint8_t piece[64];
    decoder.set_output(piece, sizeof piece);
    const uint8_t* in = data + szs::kHeaderSize;
    const uint8_t* end = data + szs::kHeaderSize;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const uint8_t* stop = data + size;
        const bool final = end == stop;
        const szs::Status s = decoder.run(in, end, final);
        if (s == szs::Status::output_full) {
            decoder.set_output(piece, sizeof piece);
        } else if (s == szs::Status::need_input) {
            end = end + 7 < stop ? end + 7 : stop;
        } else {
            break;
        }
    }
    return 0;
}
