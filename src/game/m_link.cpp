// The hand-held link protocol and its transfer image.
#include "game/m_link.h"

#include "console/os/system_calls.h"
#include "framework/bytes/byte_order.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/svc_engine.h"

#include <cstring>

namespace bytes = nimbrel::bytes;

namespace {

constexpr int32_t kRetryLimit = 120;
constexpr int32_t kReadScanLimit = 1200;
constexpr int32_t kTriesPerFrame = 24;
// These bytes at the front of the resource are left out of the image.
constexpr uint32_t kImageSkip = 2048;
constexpr uint32_t kImageHeader = 52;
constexpr uint8_t kStatusBusy = 0x02, kStatusArrived = 0x08, kStatusReady = 0x30;

// Progress of the exchange under way. The phases, ident_received and started carry over from call
// to call, so link_state_clear has to run before an unrelated exchange begins.
struct LinkState {
    uint8_t receive_phase, send_phase;
    uint32_t words;
    uint8_t block_counter;
    uint32_t sum, block_sum;
    bool received_ok, received_bad;
    uint8_t status;
    bool ident_received;
    bool started;
};

LinkState g_link;
int32_t g_port = -1;
uint8_t g_phase;
int32_t g_retry;
uint32_t g_image_words;
int32_t g_image_errors;
uint8_t g_probe[4];
uint8_t* g_image;
uint32_t g_image_size;

int32_t read_status(void) { return link_platform().get_status(g_port, &g_link.status) == 0 ? 0 : -1; }
bool arrived(void) { return (g_link.status & kStatusArrived) != 0; }
bool read_word(uint32_t* w) {
    uint8_t buffer[4];
    if (link_platform().read(g_port, buffer, &g_link.status) != 0) return false;
    *w = bytes::load_be32(buffer);
    return true;
}
bool write_word(uint32_t w) {
    uint8_t buffer[4];
    bytes::store_be32(buffer, w);
    return link_platform().write(g_port, buffer, &g_link.status) == 0;
}
bool reset_port(void) { return link_platform().reset(g_port, &g_link.status) == 0; }

// Resets the counts and sums but not the phases, which the caller advances itself.
void block_start(void) {
    g_link.words = 0;
    g_link.block_counter = 0;
    g_link.sum = g_link.block_sum = 0;
    g_link.received_ok = g_link.received_bad = false;
}

// Handles at most one incoming word and then writes one answer. Returns 9 while running, 1 once
// the peer confirms the block and -1 on failure. The buffer must hold length rounded down to a
// multiple of four.
int32_t receive_block(uint8_t* buffer, uint32_t length, uint32_t reply) {
    if (read_status() != 0) return -1;
    if (arrived()) {
        uint32_t w;
        if (!read_word(&w)) return -1;
        switch (g_link.receive_phase) {
        case 0:
            if (w == kLinkPeerTakesBlock) {
                block_start();
                g_link.receive_phase = 1;
            }
            break;
        case 1:
            // Tested before the 255 case, so when the data ends exactly there the next word is
            // taken as the total checksum. The sender tests in the same order.
            if (g_link.words == length / 4) {
                (g_link.sum + w == 0xFFFFFFFFu ? g_link.received_ok : g_link.received_bad) = true;
                g_link.receive_phase = 2;
            } else if (g_link.block_counter == 255) {
                // After each 255 data words comes the complement of their sum, so sum and word
                // must add up to all ones: 0x10 needs 0xFFFFFFEF.
                if (g_link.block_sum + w != 0xFFFFFFFFu) return -1;
                g_link.block_sum = 0;
            } else {
                bytes::store_be32(buffer + 4 * g_link.words, w);
                g_link.sum += w;
                g_link.block_sum += w;
                g_link.words++;
            }
            // Checksum words are counted too, so the 8-bit counter wraps from 255 to 0 and a new
            // group starts.
            g_link.block_counter++;
            break;
        default:
            if (w == kLinkFinalGood) return 1;
            if (w == kLinkFinalBad) return -1;
            break;
        }
    }
    // Once the total has been checked, the verdict replaces the normal reply and is repeated until
    // the peer sends its final word.
    const uint32_t answer = g_link.received_ok ? kLinkBlockGood : (g_link.received_bad ? kLinkBlockBad : reply);
    return write_word(answer) ? 9 : -1;
}

// Mirror of receive_block: waits for the peer's start word, sends one word per call, then waits
// for the peer's verdict. Returns the same 9, 1 and -1.
int32_t send_block(const uint8_t* data, uint32_t length) {
    if (read_status() != 0) return -1;
    bool sent = false;
    switch (g_link.send_phase) {
    case 0:
        if (arrived()) {
            uint32_t w;
            if (!read_word(&w)) return -1;
            if (w == kLinkPeerSendsBlock) {
                block_start();
                g_link.send_phase = 1;
            }
        }
        break;
    case 1: {
        // Nothing is sent and words stays unchanged, so the same data word is tried again on the
        // next call.
        if (g_link.status & kStatusBusy) {
            if (!reset_port()) return -1;
            break;
        }
        uint32_t w;
        if (g_link.words == length / 4) {
            w = ~g_link.sum;
            g_link.send_phase = 2;
        } else if (g_link.block_counter == 255) {
            w = ~g_link.block_sum;
            g_link.block_sum = 0;
        } else {
            w = bytes::load_be32(data + 4 * g_link.words);
            g_link.sum += w;
            g_link.block_sum += w;
            g_link.words++;
        }
        g_link.block_counter++;
        if (!write_word(w)) return -1;
        sent = true;
        break;
    }
    default:
        if (arrived()) {
            uint32_t w;
            if (!read_word(&w)) return -1;
            if (w == kLinkFinalGood) return 1;
            if (w == kLinkFinalBad) return -1;
        }
        break;
    }
    // A ready word goes out only while waiting. During phase 1 the peer would take it for data,
    // and sent keeps it from following the last checksum in the same call.
    if (!sent && g_link.send_phase != 1 && !write_word(kLinkReady)) return -1;
    return 9;
}

// The first call only sends the request, because started is false and a word that already lies
// waiting is ignored. Later calls answer 1 for the success word, 0 for the other word and -1 for
// anything else, and repeat the request while nothing arrives.
int32_t scan(uint32_t success, uint32_t other) {
    if (read_status() != 0) return -1;
    if (g_link.started && arrived()) {
        uint32_t w;
        if (!read_word(&w)) return -1;
        return w == success ? 1 : (w == other ? 0 : -1);
    }
    if (!write_word(kLinkScanRequest)) return -1;
    g_link.started = true;
    return 9;
}

int32_t read_scan(uint32_t request) {
    // A failed status read counts as still in progress here, unlike in the other exchange
    // routines.
    if (read_status() != 0) return 9;
    if (!arrived()) {
        const uint32_t word = g_link.started ? kLinkReadRepeat : request;
        return write_word(word) && reset_port() ? 9 : -1;
    }
    uint32_t w;
    if (!read_word(&w)) return -1;
    // The good word must come twice: the first sets started, which also switches the outgoing word
    // to the repeat request, and the second completes the scan.
    if (w == kLinkFinalGood) {
        if (g_link.started) return 1;
        g_link.started = true;
        return 9;
    }
    return w == kLinkReadScanEnd ? 0 : -1;
}

// The shared frame of the exchange steps: identification first, then the routine up to 24 times.
template <class Routine>
int32_t exchange_step(Routine routine) {
    if (g_port < 0) return -1;
    // The count covers identification and the routine together, as nothing here resets it; 120
    // calls are allowed in all.
    if (g_retry >= kRetryLimit) return -1;
    g_retry++;
    if (g_phase == 0) {
        const int32_t r = link_ident_exchange();
        if (r != 1) return r;
        g_phase = 1;
        return 9;
    }
    int32_t r = 9;
    // Stops early at the first answer other than 9, so a result is never overwritten by a further
    // try.
    for (int32_t i = 0; i < kTriesPerFrame && r == 9; i++) r = routine();
    return r;
}

void next_phase(uint8_t phase) {
    g_phase = phase;
    g_retry = 0;
}

} // namespace

LinkPlatform link_platform_defaults(void) {
    return {xlk_probe, xlk_boot, xlk_get_status, xlk_read, xlk_reset, xlk_write};
}

LinkPlatform& link_platform(void) {
    // The table is one static object handed out by reference, so an entry replaced by a caller
    // stays in force for all later link calls.
    static LinkPlatform table = link_platform_defaults();
    return table;
}

int32_t link_port_reset(void) {
    g_port = 0;
    return 1;
}
void link_port_clear(void) { g_port = -1; }

void link_state_clear(void) {
    g_link = LinkState{};
    g_phase = 0;
    g_retry = 0;
    g_image_words = 0;
    g_image_errors = 0;
}

// Table-driven CRC with the reflected 0xEDB88320 polynomial. It starts from kLinkCrcStart and has
// no final inversion, so its values differ from those of the usual CRC-32.
uint32_t link_crc32(const uint8_t* data, uint32_t length) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    uint32_t value = kLinkCrcStart;
    for (uint32_t i = 0; i < length; i++) value = table[(value ^ data[i]) & 0xFF] ^ (value >> 8);
    return value;
}

// Keeps no image when the resource is missing or too short to hold the header, or the arena
// cannot give the buffer.
void link_image_prepare(void) {
    if (common_data.save.header.scene == 33 || g_image != nullptr) return;
    const uint32_t total = data_resource_size(27);
    g_image_size = 0;
    // The smallest accepted resource has 2100 bytes, which leaves a 52-byte header and an empty
    // body.
    if (total < kImageSkip + kImageHeader) return;
    const uint32_t size = total - kImageSkip;
    auto* image = static_cast<uint8_t*>(game_arena_alloc_aligned(size, 32));
    if (image == nullptr) return;
    engine_services().QC_QKRAram_copyToMain(data_resource_aram(27) + kImageSkip, image, size);
    const uint32_t body = size - kImageHeader;
    // The body length lies inside the range the checksum covers, so it has to be stored first. The
    // checksum leaves out its own four bytes at the front.
    std::memcpy(image + 44, &body, 4);
    const uint32_t crc = link_crc32(image + 4, size - 4);
    std::memcpy(image, &crc, 4);
    g_image = image;
    g_image_size = size;
}

void link_image_free(void) {
    if (g_image != nullptr) game_arena_free(g_image);
    g_image = nullptr;
    g_image_size = 0;
}

uint8_t* link_image_data(void) { return g_image; }
uint32_t link_image_size(void) { return g_image_size; }

// Waits for the peer's code, resetting the port after each miss, then answers with the own code on
// a later call. Returns 1 only when that answer has been written.
int32_t link_ident_exchange(void) {
    if (read_status() != 0) return -1;
    if (g_link.ident_received) return write_word(kLinkOwnCode) ? 1 : -1;
    if (arrived()) {
        uint32_t w;
        if (read_word(&w) && w == kLinkPeerCode) g_link.ident_received = true;
    }
    if (g_link.ident_received) return 9;
    return reset_port() ? 9 : -1;
}

int32_t link_probe_step(const uint8_t* image, uint32_t size) {
    if (g_port < 0) return -1;
    if (g_retry >= kRetryLimit) return -1;
    g_retry++;
    if (g_phase == 0) {
        std::memset(g_probe, 1, sizeof g_probe);
        g_phase = 1;
        return 9;
    }
    uint32_t out = 0;
    if (link_platform().probe(g_port, &out) == 2) {
        // Probe answer 2 restarts the count, so waiting on it does not use up the limit.
        g_retry = 1;
        return 9;
    }
    if (g_probe[g_port] == 0) return 1;
    uint8_t status = 0;
    if (link_platform().boot(g_port, 0, 0, image, static_cast<int32_t>(size), &status) != 0) g_probe[g_port] = 9;
    return 9;
}

// Return values differ from the other steps: -1 means in progress, 0 done, 2 a failure in phase 0
// and 1 a later one, except that a port not ready in phase 5 also gives 2.
int32_t link_transfer_step(const uint8_t* image, uint32_t size) {
    const int32_t failed = g_phase == 0 ? 2 : 1;
    if (g_port < 0) return failed;
    g_retry++;
    if (g_retry >= 119 || read_status() != 0) return failed;
    if (g_link.status & kStatusBusy) {
        // Only an unbroken run counts: the seventh busy status in a row fails, and one clear
        // status starts again from zero.
        if (++g_image_errors > 6) return failed;
    } else {
        g_image_errors = 0;
    }
    const uint8_t st = g_link.status;
    switch (g_phase) {
    case 0: {
        uint32_t w = 0;
        if ((st & 0x28) == 0x28 && read_word(&w) && w == kLinkSyncWord) {
            next_phase(1);
            break;
        }
        if (!reset_port()) return 2;
        break;
    }
    case 1:
        if (write_word(kLinkSyncWord)) next_phase(3);
        break;
    case 3:
        // write_word sends the high byte first, so the swap puts the size on the wire low byte
        // first: 0x00012340 goes out as 40 23 01 00. Phase 4 swaps the echo back before comparing.
        if ((st & kStatusReady) == kStatusReady && write_word(__builtin_bswap32(size))) next_phase(4);
        break;
    case 4: {
        uint32_t w = 0;
        if ((st & kStatusArrived) && read_word(&w) && __builtin_bswap32(w) == size) {
            next_phase(5);
            g_image_words = 0;
        }
        break;
    }
    case 5:
        if (g_image_words < size / 4) {
            if ((st & kStatusReady) != kStatusReady) return 2;
            if (st & kStatusBusy) return -1;
            // Image bytes go out as stored, one word per call. The index moves only after a
            // successful write, so a failed word is retried, and each success restarts the retry
            // count.
            if (link_platform().write(g_port, image + 4 * g_image_words, &g_link.status) == 0) {
                g_image_words++;
                g_retry = 0;
            }
        }
        if (g_image_words >= size / 4) next_phase(6);
        break;
    case 6:
        if (link_ident_exchange() == 1) {
            next_phase(7);
            // The scan in phase 7 must begin by sending its request, which it does only while
            // started is false.
            g_link.started = false;
        } else {
            // Holding the count at zero takes this wait out of the retry limit; a failed status
            // read or a run of busy ones still ends it.
            g_retry = 0;
        }
        break;
    case 7: {
        int32_t r = 9;
        for (int32_t i = 0; i < kTriesPerFrame && r == 9; i++) r = scan(kLinkReadScanEnd, kLinkScanOther);
        if (r == 1) return 0;
        if (r != 9) return 1;
        break;
    }
    default: break;
    }
    return -1;
}

int32_t link_read_step(uint8_t* buffer, uint32_t length, int32_t variant) {
    if (g_port < 0) {
        OSReport("port 設定されていない\n");
        return -1;
    }
    // The scan phase gets the longer limit of 1200, while identification and the block transfer
    // use 120.
    if (g_retry > (g_phase == 1 ? kReadScanLimit : kRetryLimit)) return -1;
    g_retry++;
    switch (g_phase) {
    case 0: {
        OSReport("read:イニシャルコード交換\n");
        const int32_t r = link_ident_exchange();
        if (r == 1) {
            g_phase = 1;
            g_link.started = false;
        }
        return r == -1 ? -1 : 9;
    }
    case 1: {
        OSReport("read:スキャン\n");
        const uint32_t q =
            variant == 0 ? kLinkReadRequest0 : (variant == 1 ? kLinkReadRequest1 : kLinkReadRequestOther);
        const int32_t r = read_scan(q);
        // A scan answer of 0 is not an end here; it is reported as 9 and the scan goes on with the
        // next call.
        if (r != 1) return r == -1 ? -1 : 9;
        next_phase(2);
        return 9;
    }
    default: {
        int32_t r = 9;
        for (int32_t i = 0; i < kTriesPerFrame && r == 9; i++) r = receive_block(buffer, length, kLinkReadReply);
        return r;
    }
    }
}

int32_t link_scan_step(void) {
    return exchange_step([] { return scan(kLinkScanSuccess, kLinkScanOther); });
}

int32_t link_receive_step(uint8_t* buffer, uint32_t length) {
    return exchange_step([&] { return receive_block(buffer, length, kLinkBlockReplyA); });
}

int32_t link_receive_step_b(uint8_t* buffer, uint32_t length) {
    return exchange_step([&] { return receive_block(buffer, length, kLinkBlockReplyB); });
}

int32_t link_send_step(const uint8_t* data, uint32_t length) {
    return exchange_step([&] { return send_block(data, length); });
}

int32_t link_step_none(void) { return -1; }
