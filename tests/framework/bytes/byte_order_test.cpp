/*
 * Checks the big- and little-endian loads and the big-endian stores against bytes written out by
 * hand. Loads and stores work one byte into their arrays, so the byte in front shows an access
 * that starts too early.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "framework/bytes/byte_order.h"

namespace {

using namespace nimbrel::bytes;

// Every load at an odd offset, so unaligned access is exercised too.
TEST(ByteOrder, LoadsAndStoresAtAnyOffset) {
    const std::array<uint8_t, 9> bytes = {0xEE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const uint8_t* p = bytes.data() + 1;
    EXPECT_EQ(load_be16(p), 0x0123u);
    EXPECT_EQ(load_be32(p), 0x01234567u);
    EXPECT_EQ(load_be64(p), 0x0123456789ABCDEFull);
    EXPECT_EQ(load_le16(p), 0x2301u);
    EXPECT_EQ(load_le32(p), 0x67452301u);
    EXPECT_EQ(load_le64(p), 0xEFCDAB8967452301ull);
    EXPECT_EQ(load_be16(bytes.data() + 7), 0xCDEFu); // high bit set: no sign spreads

    std::array<uint8_t, 9> out{};
    store_be16(out.data() + 1, 0xFEDC);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0xFE);
    EXPECT_EQ(out[2], 0xDC);
    store_be32(out.data() + 1, 0x89ABCDEF);
    // Reading back proves only that store and load agree; the single bytes checked next fix the
    // order itself.
    EXPECT_EQ(load_be32(out.data() + 1), 0x89ABCDEFu);
    EXPECT_EQ(out[1], 0x89);
    EXPECT_EQ(out[4], 0xEF);
    store_be64(out.data() + 1, 0x0123456789ABCDEFull);
    // The eight bytes must replace all that the shorter stores left behind.
    EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), bytes.begin() + 1));
    EXPECT_EQ(out[0], 0);
}

} // namespace
