// The hand-held link against a scripted peer: no port, the platform answering -1, the
// identification, block receive with its checksums and replies, block send, the scan, and the
// transfer image with its CRC against an independent bitwise reference.
#include "support/game/game_harness.h"

#include "game/game_arena.h"
#include "game/m_link.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using namespace orv::game_test;

// A peer on port 0: the words it sends arrive one per read; status bits 4 and 5 (ready) plus
// bit 3 while a word waits; everything this side writes is kept.
struct Peer {
    std::deque<uint32_t> inbox;
    std::vector<uint32_t> written;
    // A test can lower this to 0x20 to take bit 4 away and make the peer not ready.
    uint8_t base_status = 0x30;
    int resets = 0;
};
// LinkPlatform takes plain function pointers, so its functions cannot carry a peer with them and
// find it here. SetUp points it at the fixture's peer, and TearDown clears it after the default
// platform is back.
Peer* g_peer = nullptr;

// Worked out anew on each call, so bit 3 goes off as soon as the last waiting word has been read.
uint8_t peer_status() { return static_cast<uint8_t>(g_peer->base_status | (g_peer->inbox.empty() ? 0 : 0x08)); }

// Probe and boot simply succeed here; a test that cares about them replaces the two functions in
// its own copy.
LinkPlatform peer_platform() {
    LinkPlatform p{};
    p.probe = [](int32_t, uint32_t*) -> int32_t { return 0; };
    p.boot = [](int32_t, int32_t, int32_t, const uint8_t*, int32_t, uint8_t*) -> int32_t { return 0; };
    p.get_status = [](int32_t, uint8_t* status) -> int32_t {
        *status = peer_status();
        return 0;
    };
    p.read = [](int32_t, uint8_t* buffer, uint8_t* status) -> int32_t {
        // An empty inbox is a failed read that leaves the buffer and the status untouched.
        if (g_peer->inbox.empty()) return -1;
        const uint32_t w = g_peer->inbox.front();
        g_peer->inbox.pop_front();
        // Words travel high byte first in both directions, so the tests can compare inbox and
        // written words as plain numbers.
        buffer[0] = static_cast<uint8_t>(w >> 24);
        buffer[1] = static_cast<uint8_t>(w >> 16);
        buffer[2] = static_cast<uint8_t>(w >> 8);
        buffer[3] = static_cast<uint8_t>(w);
        *status = peer_status();
        return 0;
    };
    p.reset = [](int32_t, uint8_t*) -> int32_t {
        g_peer->resets++;
        return 0;
    };
    p.write = [](int32_t, const uint8_t* b, uint8_t*) -> int32_t {
        g_peer->written.push_back(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
        return 0;
    };
    return p;
}

// Reflected CRC-32 taken one bit at a time, without a table and without a final inversion. The
// caller gives the starting value.
uint32_t bitwise_crc(const uint8_t* data, size_t n, uint32_t value) {
    for (size_t i = 0; i < n; i++) {
        value ^= data[i];
        for (int k = 0; k < 8; k++) value = (value >> 1) ^ ((value & 1) ? 0xEDB88320u : 0u);
    }
    return value;
}

// The link keeps its progress, port and platform functions in global state that the step functions
// share. SetUp and TearDown clear all of it, and connect brings an exchange to the point where
// blocks can be sent. A step returns 9 while it still has work to do and another value once it has
// ended.
class Link : public ::testing::Test {
protected:
    void SetUp() override {
        g_peer = &peer;
        link_state_clear();
        link_port_clear();
        link_platform() = link_platform_defaults();
        common_block_clear();
    }
    void TearDown() override {
        link_platform() = link_platform_defaults();
        link_image_free();
        link_port_clear();
        link_state_clear();
        g_peer = nullptr;
    }
    // Installs the peer on port 0 and runs the identification of an exchange step.
    void connect(int32_t (*step)()) {
        // link_platform() gives a reference, so this assignment installs the peer; the port reset
        // that follows already has to find it there.
        link_platform() = peer_platform();
        EXPECT_EQ(link_port_reset(), 1);
        peer.inbox.push_back(kLinkPeerCode);
        EXPECT_EQ(step(), 9); // code received
        EXPECT_EQ(step(), 9); // own code sent: phase 1
        EXPECT_EQ(peer.written, (std::vector<uint32_t>{kLinkOwnCode}));
        // Drops the identification words, so a test that looks at written.front() or an index sees
        // just its own exchange.
        peer.written.clear();
    }
    Peer peer;
    FakeNeighbours fakes;
};

// At file scope because connect takes a function pointer without arguments. The small wrappers
// below fix the buffer and length, which are in bytes: 8 is two words, 300 * 4 is 300 words.
std::vector<uint8_t> g_buffer(2048);
int32_t receive() { return link_receive_step(g_buffer.data(), 8); }
int32_t receive_long() { return link_receive_step(g_buffer.data(), 300 * 4); }

// SetUp clears the port and nothing resets it here. The transfer reports this with 2, the others
// with -1.
TEST_F(Link, WithoutAPortEveryStepFails) {
    uint8_t buffer[8] = {};
    EXPECT_EQ(link_probe_step(buffer, 8), -1);
    EXPECT_EQ(link_transfer_step(buffer, 8), 2);
    EXPECT_EQ(link_read_step(buffer, 8, 0), -1);
    EXPECT_EQ(link_scan_step(), -1);
    EXPECT_EQ(link_receive_step(buffer, 8), -1);
    EXPECT_EQ(link_receive_step_b(buffer, 8), -1);
    EXPECT_EQ(link_send_step(buffer, 8), -1);
    EXPECT_EQ(link_step_none(), -1);
}

TEST_F(Link, PlatformWithoutADeviceEndsTheTransferAndTheProbe) {
    link_port_reset();
    uint8_t image[8] = {};
    EXPECT_EQ(link_transfer_step(image, 8), 2);
    // The steps share one state, so the ended transfer has to be cleared before the probe can
    // begin from its first phase.
    link_state_clear();
    // The probe does not give up at the first -1 from the platform: it answers 9 for 120 calls,
    // then -1 from the 121st on.
    for (int i = 1; i <= 120; i++) ASSERT_EQ(link_probe_step(image, 8), 9) << i;
    EXPECT_EQ(link_probe_step(image, 8), -1);
    EXPECT_EQ(link_probe_step(image, 8), -1);
    link_state_clear();
    EXPECT_EQ(link_scan_step(), -1); // the status cannot be read
}

TEST_F(Link, ReceivedBlockIsCheckedAndAnswered) {
    connect(receive);
    // A bad final checksum: answered with the bad-block word.
    peer.inbox = {kLinkPeerTakesBlock, 0x11111111, 0x22222222, 0x12345678};
    // The announcement, both data words and the checksum are all waiting, and one step takes them
    // in and answers. The result is still 9 even for a bad block.
    EXPECT_EQ(receive(), 9);
    EXPECT_EQ(peer.written.back(), kLinkBlockBad);
    EXPECT_EQ(peer.written.front(), kLinkBlockReplyA);

    link_state_clear();
    peer.written.clear();
    connect(receive);
    // The checksum word is the bitwise complement of the 32-bit sum of the data words: here the
    // sum is 0x33333333 and the word sent is 0xCCCCCCCC.
    const uint32_t sum = 0x11111111u + 0x22222222u;
    peer.inbox = {kLinkPeerTakesBlock, 0x11111111, 0x22222222, ~sum};
    EXPECT_EQ(receive(), 9);
    EXPECT_EQ(peer.written.back(), kLinkBlockGood);
    EXPECT_EQ(g_buffer[0], 0x11);
    EXPECT_EQ(g_buffer[4], 0x22);
    // A good block alone does not end the exchange; the step returns 1 after the peer has
    // confirmed with its final word.
    peer.inbox = {kLinkFinalGood};
    EXPECT_EQ(receive(), 1);
}

TEST_F(Link, LongBlocksCarryACheckWordAfterEvery255Words) {
    for (bool good : {true, false}) {
        link_state_clear();
        // Assigned in place, so g_peer still points at the right object.
        peer = Peer{};
        connect(receive_long);
        peer.inbox.push_back(kLinkPeerTakesBlock);
        // sum runs over all 300 data words for the final checksum; block is read at word 255, when
        // it covers the first 255. The check word itself enters neither sum.
        uint32_t sum = 0, block = 0;
        for (uint32_t i = 0; i < 300; i++) {
            // Sits between data words 254 and 255. The bad case sends the sum without
            // complementing it.
            if (i == 255) peer.inbox.push_back(good ? ~block : block);
            const uint32_t w = 0x01000000u * (i % 7) + i;
            peer.inbox.push_back(w);
            sum += w;
            block += w;
        }
        peer.inbox.push_back(~sum);
        int32_t r = 9;
        // A long block may take several frames. The loop ends when the inbox is empty or the step
        // returns something other than 9, and 40 frames keep a stuck exchange from running
        // forever.
        for (int frame = 0; frame < 40 && r == 9 && !peer.inbox.empty(); frame++) r = receive_long();
        if (good) {
            EXPECT_EQ(r, 9);
            EXPECT_EQ(peer.written.back(), kLinkBlockGood);
            // Word 299 ends in 299 & 0xFF = 43. Finding it at byte 4 * 299 + 3 shows that the
            // check word was left out of the buffer; otherwise the words after it would be
            // shifted.
            EXPECT_EQ(g_buffer[4 * 299 + 3], 299 & 0xFF);
        } else {
            // A wrong check word inside the block ends the step with -1, unlike a wrong final
            // checksum, which is answered and leaves the step running.
            EXPECT_EQ(r, -1);
        }
    }
}

std::vector<uint8_t> g_data;
int32_t send() { return link_send_step(g_data.data(), static_cast<uint32_t>(g_data.size())); }

TEST_F(Link, SentBlockCarriesItsChecksums) {
    // 260 words are one full group of 255 and 5 more, which makes 262 words on the line: 255 data,
    // a check word, 5 data, the final checksum.
    g_data.assign(260 * 4, 0);
    for (size_t i = 0; i < g_data.size(); i++) g_data[i] = static_cast<uint8_t>(i * 13);
    connect(send);
    EXPECT_EQ(send(), 9); // idle: ready
    EXPECT_EQ(peer.written.back(), kLinkReady);
    peer.written.clear();
    peer.inbox = {kLinkPeerSendsBlock};
    for (int frame = 0; frame < 20 && peer.written.size() < 262; frame++) send();
    ASSERT_GE(peer.written.size(), 262u);
    uint32_t sum = 0, block = 0;
    for (int i = 0; i < 255; i++) {
        const uint32_t w = uint32_t{g_data[4 * i]} << 24 | uint32_t{g_data[4 * i + 1]} << 16 |
                           uint32_t{g_data[4 * i + 2]} << 8 | g_data[4 * i + 3];
        EXPECT_EQ(peer.written[i], w);
        sum += w;
        block += w;
    }
    EXPECT_EQ(peer.written[255], ~block);
    // The last five words are summed from the source data, since in written they sit one place
    // later, behind the check word at index 255.
    for (int i = 255; i < 260; i++)
        sum += uint32_t{g_data[4 * i]} << 24 | uint32_t{g_data[4 * i + 1]} << 16 | uint32_t{g_data[4 * i + 2]} << 8 |
               g_data[4 * i + 3];
    EXPECT_EQ(peer.written[261], ~sum);
    EXPECT_EQ(peer.written.back(), kLinkReady); // waiting for the final answer
    peer.inbox = {kLinkFinalGood};
    EXPECT_EQ(send(), 1);
}

TEST_F(Link, ScanAnswersBySuccessOrOtherWord) {
    // Besides the two known answers, any other word, here 0x1234, makes the scan fail with -1.
    const std::pair<uint32_t, int32_t> cases[] = {{kLinkScanSuccess, 1}, {kLinkScanOther, 0}, {0x1234, -1}};
    for (const auto& [word, answer] : cases) {
        link_state_clear();
        peer = Peer{};
        connect(link_scan_step);
        EXPECT_EQ(link_scan_step(), 9); // request sent, nothing arrived for 24 tries
        EXPECT_EQ(peer.written.front(), kLinkScanRequest);
        peer.inbox = {word};
        EXPECT_EQ(link_scan_step(), answer);
    }
}

// The boot sends the program the caller names with the caller's length, whatever transfer image
// the play state holds; the hand-held answering the probe with 0 ends the probe as running.
TEST_F(Link, TheProbeBootsTheGivenProgramWithItsOwnLength) {
    // Static so that the captureless lambdas below can reach them. Both keep their contents
    // between runs, hence the explicit reset before use.
    static std::vector<std::pair<const uint8_t*, int32_t>> boots;
    static uint32_t probe_answer;
    boots.clear();
    probe_answer = 1;
    LinkPlatform p = peer_platform();
    p.boot = [](int32_t, int32_t, int32_t, const uint8_t* program, int32_t length, uint8_t*) -> int32_t {
        boots.emplace_back(program, length);
        return 0;
    };
    p.probe = [](int32_t, uint32_t*) -> int32_t { return static_cast<int32_t>(probe_answer); };
    link_platform() = p;
    link_port_reset();
    uint8_t program[36] = {};
    EXPECT_EQ(link_probe_step(program, sizeof program), 9); // phase 0: the probe bytes are set
    EXPECT_TRUE(boots.empty());
    EXPECT_EQ(link_probe_step(program, sizeof program), 9); // the boot starts
    ASSERT_EQ(boots.size(), 1u);
    EXPECT_EQ(boots[0].first, program);
    EXPECT_EQ(boots[0].second, 36);
    probe_answer = 2; // still booting: no second boot
    EXPECT_EQ(link_probe_step(program, sizeof program), 9);
    EXPECT_EQ(boots.size(), 1u);
}

TEST_F(Link, TransferImageIsPreparedOnceWithItsSizeAndCrc) {
    std::vector<uint8_t> arena(1 << 16);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    // The first 2048 bytes of the resource are skipped; the 300 bytes after them become the image.
    std::vector<uint8_t> resource(2048 + 300);
    for (size_t i = 0; i < resource.size(); i++) resource[i] = static_cast<uint8_t>(i * 31 + 3);
    fakes.data_resources[27] = resource;
    // In scene 33 no image may be prepared; the same call in scene 7 makes one.
    common_data.save.header.scene = 33;
    link_image_prepare();
    EXPECT_EQ(link_image_data(), nullptr);
    common_data.save.header.scene = 7;
    link_image_prepare();
    ASSERT_NE(link_image_data(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(link_image_data()) % 32, 0u);
    EXPECT_EQ(link_image_size(), 300u);
    const uint8_t* image = link_image_data();
    // Bytes 44 to 47 hold, low byte first, the size without the 52-byte header: 248. The value is
    // written into the image rather than taken from the resource.
    EXPECT_EQ(image[44] | image[45] << 8 | image[46] << 16 | uint32_t{image[47]} << 24, 300u - 52);
    EXPECT_EQ(image[100], resource[2048 + 100]);
    const uint32_t crc = image[0] | image[1] << 8 | image[2] << 16 | uint32_t{image[3]} << 24;
    // The CRC in the first four bytes covers everything behind them, including the size at byte
    // 44, so the size has to be written before the CRC is computed.
    EXPECT_EQ(crc, bitwise_crc(image + 4, 296, kLinkCrcStart));
    EXPECT_EQ(link_crc32(image + 4, 296), crc);
    link_image_prepare(); // a second call keeps the image
    EXPECT_EQ(link_image_data(), image);
    link_image_free();
    EXPECT_EQ(link_image_size(), 0u);

    // A resource too short for the header, a missing one, and a full arena keep no image.
    fakes.data_resources[27].resize(2048 + 51);
    // 51 bytes are one short of the 52-byte header, so no size could be stored.
    link_image_prepare();
    EXPECT_EQ(link_image_data(), nullptr);
    EXPECT_EQ(link_image_size(), 0u);
    fakes.data_resources.erase(27);
    link_image_prepare();
    EXPECT_EQ(link_image_size(), 0u);
    // The resource is more than twice as large as the 64 KiB arena, so the memory for the image
    // cannot be had. The size must then read 0 as well, not the size that was asked for.
    fakes.data_resources[27].assign(2048 + (1 << 17), 1);
    link_image_prepare();
    EXPECT_EQ(link_image_data(), nullptr);
    EXPECT_EQ(link_image_size(), 0u);
    game_arena_cleanup();
}

TEST_F(Link, TransferSendsTheImageAfterTheSyncAndSize) {
    link_platform() = peer_platform();
    link_port_reset();
    const uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Without bit 4 the peer is not ready to be written to, and without a sync word the step
    // resets the port and goes on waiting; -1 here means not finished.
    peer.base_status = 0x20;
    EXPECT_EQ(link_transfer_step(image, 8), -1); // no sync word yet: the port is reset
    EXPECT_EQ(peer.resets, 1);
    peer.inbox = {kLinkSyncWord};
    EXPECT_EQ(link_transfer_step(image, 8), -1);
    peer.base_status = 0x30;
    EXPECT_EQ(link_transfer_step(image, 8), -1); // sync echoed
    EXPECT_EQ(link_transfer_step(image, 8), -1); // size sent
    // The size 8 goes out low byte first, which reads as 0x08000000 in the peer's high-byte-first
    // words.
    EXPECT_EQ(peer.written, (std::vector<uint32_t>{kLinkSyncWord, 0x08000000u}));
    // The peer has to send the size back before the image follows, four bytes to a word and in
    // their order in memory.
    peer.inbox = {0x08000000u};
    EXPECT_EQ(link_transfer_step(image, 8), -1);
    EXPECT_EQ(link_transfer_step(image, 8), -1);
    EXPECT_EQ(link_transfer_step(image, 8), -1);
    EXPECT_EQ(peer.written[2], 0x01020304u);
    EXPECT_EQ(peer.written[3], 0x05060708u);
    // After the image the two sides exchange their codes as in connect, and the peer's closing
    // word then ends the transfer with 0.
    peer.inbox = {kLinkPeerCode};
    EXPECT_EQ(link_transfer_step(image, 8), -1); // code received
    EXPECT_EQ(link_transfer_step(image, 8), -1); // own code sent
    peer.inbox = {kLinkReadScanEnd};
    EXPECT_EQ(link_transfer_step(image, 8), 0);
}

} // namespace
