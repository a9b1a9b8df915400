/*
 * Checks the Yaz0 and Yay0 decoders against hand-written blocks, encoded data and damaged input.
 * Two helpers carry most tests: `whole` decodes a block in one call with guard bytes behind the
 * output, and `streamed` feeds Yaz0Decoder piece by piece. The streaming decoder is used in a
 * fixed order: start with the header, set_output, then run, with a new output after output_full
 * and more input after need_input. Expected output is either built byte by byte in the test or
 * taken from the data that was encoded, and the last test compares the decoder's paths with each
 * other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fixtures/disc_builder.h"
#include "fixtures/szs_encoders.h"
#include "static/szs/szs.h"

namespace {

using orv::fixtures::Bytes;
using orv::fixtures::Yay0Writer;
using orv::fixtures::Yaz0Writer;
using szs::Status;

// `bytes` holds just what was produced, so a test can compare the length as well as the contents,
// after an error too.
struct Decoded {
    Status status;
    Bytes bytes;
};

// The decoder is told only about `capacity`, so all 64 bytes behind it must still be 0xEE
// afterwards. The buffer is then cut to the count the decoder reports.
Decoded whole(const Bytes& block, size_t capacity, uint32_t skip = 0) {
    Bytes out(capacity + 64, 0xEE); // guard bytes behind the capacity
    const szs::Result r = szs::decode(block.data(), block.size(), out.data(), capacity, skip);
    for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "write past the output at " << i;
    out.resize(r.written);
    return {r.status, out};
}

// Streams a Yaz0 block through the decoder in input pieces of `step` bytes into windowed
// output pieces of `piece` bytes.
Decoded streamed(const Bytes& block, size_t step, size_t piece, uint32_t skip, uint32_t limit) {
    szs::Yaz0Decoder d;
    EXPECT_EQ(d.start(block.data(), block.size(), skip, limit, true), Status::ok);
    Bytes out, buffer(piece);
    d.set_output(buffer.data(), buffer.size());
    const uint8_t* in = block.data() + szs::kHeaderSize;
    // Input starts empty, so the first run has nothing to read and the need_input path is taken
    // from the very beginning.
    const uint8_t* end = in;
    const uint8_t* stop = block.data() + block.size();
    for (;;) {
        // The loop only moves `end` and relies on run to advance `in`. The last argument turns
        // true once the whole block is visible; from then on a missing byte is a source_overrun
        // instead of another need_input, which would never end.
        const Status s = d.run(in, end, end == stop);
        if (s == Status::output_full || s == Status::ok) {
            // The last piece is usually partly filled, so only output_used() bytes are taken. They
            // are copied before set_output hands the same buffer out again.
            out.insert(out.end(), buffer.begin(), buffer.begin() + d.output_used());
            if (s == Status::ok) return {s, out};
            d.set_output(buffer.data(), buffer.size());
        } else if (s == Status::need_input) {
            end = std::min(end + step, stop);
        } else {
            // On an error the bytes of the unfinished piece are dropped; the result holds the full
            // pieces before it.
            return {s, out};
        }
    }
}

// Both ends are clamped, so a range beyond the data gives fewer bytes or none: from 19990 with n
// 100000 in 20000 bytes gives the last 10.
Bytes slice(const Bytes& b, size_t from, size_t n) {
    from = std::min(from, b.size());
    return Bytes(b.begin() + from, b.begin() + std::min(b.size(), from + n));
}

TEST(Szs, KindAndDecodedSize) {
    const Bytes yaz = Yaz0Writer().literal(1).finish();
    const Bytes yay = Yay0Writer().literal(1).finish();
    EXPECT_EQ(szs::kind_of(yaz.data(), yaz.size()), szs::Kind::yaz0);
    EXPECT_EQ(szs::kind_of(yay.data(), yay.size()), szs::Kind::yay0);
    const uint8_t other[] = {'Y', 'a', 'x', '0'};
    EXPECT_EQ(szs::kind_of(other, 4), szs::Kind::none);
    // Three bytes are too few for the four-byte magic, so the kind is none although they match so
    // far.
    EXPECT_EQ(szs::kind_of(yaz.data(), 3), szs::Kind::none);
    EXPECT_EQ(szs::decoded_size_of(yaz.data(), yaz.size()), 1u);
    // The size field occupies bytes 4 to 7; with only seven bytes it is incomplete and the size
    // reads as 0.
    EXPECT_EQ(szs::decoded_size_of(yaz.data(), 7), 0u);
}

TEST(Szs, EncodersRoundTrip) {
    const std::vector<Bytes> inputs = {
        {},
        {42},
        Bytes(4097, 7),
        orv::fixtures::compressible_bytes(1, 100000),
        orv::fixtures::compressible_bytes(2, 5000),
        orv::fixtures::pattern_bytes(3, 3000), // barely compressible
    };
    for (const Bytes& input : inputs) {
        for (const Bytes& block : {orv::fixtures::yaz0_encode(input), orv::fixtures::yay0_encode(input)}) {
            // The capacity is exactly the input size, which puts the guard bytes directly behind
            // the last decoded byte.
            const Decoded d = whole(block, input.size());
            EXPECT_EQ(d.status, Status::ok) << szs::status_text(d.status);
            EXPECT_EQ(d.bytes, input);
        }
    }
}

// Hand-made items that encoders get wrong, in both formats.
TEST(Szs, HandMadeItems) {
    // `distance` counts back from the end of the output so far, and `count` is the number of bytes
    // to copy.
    struct Case {
        const char* name;
        std::vector<uint8_t> literals;
        uint32_t distance, count;
    };
    // The two-byte form stores count - 2 in a nibble, so 15 gives 17 at most. The three-byte form
    // stores count - 18 in a byte, which covers 18 to 18 + 255 = 273.
    const std::vector<Case> cases = {
        {"distance 1 overlaps itself", {'a'}, 1, 20},
        {"count 17 (two-byte form)", {1, 2, 3}, 3, 17},
        {"count 18 (three-byte form)", {1, 2, 3}, 3, 18},
        {"count 273 (largest)", {9}, 1, 273},
    };
    for (const Case& c : cases) {
        Bytes expected = c.literals;
        // Copied one byte at a time because a reference may read bytes it has just written: 'a'
        // with distance 1 and count 20 becomes 21 times 'a'.
        for (uint32_t i = 0; i < c.count; ++i) expected.push_back(expected[expected.size() - c.distance]);
        const Bytes yaz = Yaz0Writer().literals(c.literals).ref(c.distance, c.count).finish();
        const Bytes yay = Yay0Writer().literals(c.literals).ref(c.distance, c.count).finish();
        for (const Bytes& block : {yaz, yay}) {
            const Decoded d = whole(block, expected.size());
            EXPECT_EQ(d.status, Status::ok) << c.name;
            EXPECT_EQ(d.bytes, expected) << c.name;
        }
    }
}

// Far from the block's ends the whole-block decoder moves matches in words by distance class
// and literal runs in one move: every class, each count form and literal runs of every length
// between the matches, with thousands of bytes before the end.
TEST(Szs, MatchesInTheMiddleOfALargeBlock) {
    // 4096 literals come first so that even the largest distance below is valid from the first
    // reference on.
    Bytes expected = orv::fixtures::pattern_bytes(3, 4096);
    Yaz0Writer writer;
    writer.literals(expected);
    uint8_t next_literal = 0;
    int run = 0;
    for (uint32_t distance : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 4096u}) {
        for (uint32_t count : {3u, 17u, 18u, 40u, 273u}) {
            for (uint32_t i = 0; i < count; ++i) expected.push_back(expected[expected.size() - distance]);
            writer.ref(distance, count);
            // `run` counts the references written, so the literal runs between them cycle through
            // lengths 0 to 8.
            for (int k = 0; k < run % 9; ++k) {
                expected.push_back(next_literal);
                writer.literal(next_literal++);
            }
            ++run;
        }
    }
    // These 3000 literals keep every reference well away from the end of the block and of the
    // output.
    const Bytes tail = orv::fixtures::pattern_bytes(4, 3000);
    expected.insert(expected.end(), tail.begin(), tail.end());
    const Bytes block = writer.literals(tail).finish();
    const Decoded d = whole(block, expected.size());
    EXPECT_EQ(d.status, Status::ok);
    // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of bytes.
    EXPECT_TRUE(d.bytes == expected);
}

TEST(Szs, DistanceOf4096ReachesTheFirstByte) {
    const Bytes head = orv::fixtures::pattern_bytes(5, 4096);
    Bytes expected = head;
    // After 4096 bytes a distance of 4096 points at byte 0, so the expected tail is the first ten
    // bytes again.
    expected.insert(expected.end(), head.begin(), head.begin() + 10);
    for (const Bytes& block :
         {Yaz0Writer().literals(head).ref(4096, 10).finish(), Yay0Writer().literals(head).ref(4096, 10).finish()}) {
        EXPECT_EQ(whole(block, expected.size()).bytes, expected);
        if (szs::kind_of(block.data(), block.size()) == szs::Kind::yaz0) {
            // With output pieces of 100 bytes the referenced bytes have long left the output
            // buffer and can only come from the history the decoder keeps.
            EXPECT_EQ(streamed(block, 5, 100, 0, UINT32_MAX).bytes, expected); // through the ring
        }
    }
}

TEST(Szs, MalformedStreamsAreErrorsWithoutOverrun) {
    struct Case {
        const char* name;
        Bytes block;
        Status expected;
    };
    // A count of 30 needs the three-byte form, so removing the last byte cuts off the count byte
    // (30 - 18 = 12) and leaves the item incomplete.
    Bytes truncated = Yaz0Writer().literals({1, 2, 3, 4}).ref(2, 30).finish();
    truncated.resize(truncated.size() - 1);
    Bytes truncated_yay = Yay0Writer().literals({1, 2, 3, 4}).ref(2, 30).finish();
    truncated_yay.resize(truncated_yay.size() - 1);
    Bytes bad_tables = Yay0Writer().literal(1).finish();
    // Offset 12 of a Yay0 header holds the position of the literal and count bytes; this value
    // points far outside the block.
    orv::fixtures::put_be32(bad_tables, 12, 0x7FFFFFFF);
    const std::vector<Case> cases = {
        {"reference before start", Yaz0Writer().literals({1, 2}).ref(3, 3).finish(), Status::reference_before_start},
        {"reference with nothing decoded", Yaz0Writer().ref(1, 3).finish(), Status::reference_before_start},
        {"Yay0 reference before start", Yay0Writer().literal(1).ref(2, 5).finish(), Status::reference_before_start},
        {"truncated in an item", truncated, Status::source_overrun},
        {"Yay0 truncated", truncated_yay, Status::source_overrun},
        {"header claims more", Yaz0Writer().literals({1, 2, 3}).finish(10), Status::source_overrun},
        {"Yay0 tables outside the data", bad_tables, Status::bad_header},
        {"short header", Bytes{'Y', 'a', 'z', '0', 0, 0, 0, 1}, Status::bad_header},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole(c.block, 64).status, c.expected) << c.name;
        // The short header is left out because `streamed` expects start to succeed and begins
        // reading behind a complete header.
        if (szs::kind_of(c.block.data(), c.block.size()) == szs::Kind::yaz0 && c.block.size() >= 16) {
            EXPECT_EQ(streamed(c.block, 1, 7, 0, 64).status, c.expected) << c.name;
        }
    }
}

// A back-reference that runs past the decoded size is cut to the bytes left: the block decodes
// to its decoded size through every path (whole, skipping, streamed through the ring, direct
// decoder), whatever output room is behind it, and nothing is written past the output.
TEST(Szs, ABackReferencePastTheDecodedSizeIsCut) {
    struct Case {
        const char* name;
        Bytes block;
        Bytes expected;
    };
    // 1 2 3, then 20 bytes from three back where 7 are left.
    const Bytes short_cut = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1};
    // 4 literals, then 200 bytes (the three-byte form) from one back where 46 are left.
    Bytes long_cut = {9, 8, 7, 6};
    // 50 bytes in all: the four literals and 46 copies of the last one, where the reference asks
    // for 200.
    long_cut.insert(long_cut.end(), 46, 6);
    const std::vector<Case> cases = {
        {"Yaz0, two-byte reference", Yaz0Writer().literals({1, 2, 3}).ref(3, 20).finish(10), short_cut},
        {"Yay0, two-byte reference", Yay0Writer().literals({1, 2, 3}).ref(3, 20).finish(10), short_cut},
        {"Yaz0, three-byte reference", Yaz0Writer().literals({9, 8, 7, 6}).ref(1, 200).finish(50), long_cut},
        {"Yay0, three-byte reference", Yay0Writer().literals({9, 8, 7, 6}).ref(1, 200).finish(50), long_cut},
        // Items after the cut reference are never read.
        {"Yaz0, items after it", Yaz0Writer().literals({1, 2, 3}).ref(3, 20).literal(5).ref(1, 9).finish(10),
         short_cut},
        {"Yay0, items after it", Yay0Writer().literals({1, 2, 3}).ref(3, 20).literal(5).ref(1, 9).finish(10),
         short_cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = c.expected.size();
        // In the first case n is 10 and the uncut reference would reach 23. Room for 310 bytes
        // must not let it finish, so the cut has to follow the decoded size and not the capacity.
        for (size_t capacity : {n, n + 1, n + 300}) {
            const Decoded d = whole(c.block, capacity);
            EXPECT_EQ(d.status, Status::ok) << capacity;
            EXPECT_EQ(d.bytes, c.expected) << capacity;
        }
        // Skipping one byte leaves n - 1; slice clamps its length to the same.
        const Decoded skipped = whole(c.block, n, 1);
        EXPECT_EQ(skipped.status, Status::ok);
        EXPECT_EQ(skipped.bytes, slice(c.expected, 1, n));
        if (szs::kind_of(c.block.data(), c.block.size()) != szs::Kind::yaz0) continue;
        for (size_t piece : {1u, 4u, 64u}) {
            const Decoded s = streamed(c.block, 1, piece, 0, UINT32_MAX);
            EXPECT_EQ(s.status, Status::ok) << piece;
            EXPECT_EQ(s.bytes, c.expected) << piece;
        }
        szs::Yaz0Decoder direct;
        ASSERT_EQ(direct.start(c.block.data(), c.block.size(), 0, UINT32_MAX, false), Status::ok);
        Bytes out(n + 64, 0xEE);
        // The output is offered with 64 bytes to spare, so again only the decoded size can stop
        // the copy at n.
        direct.set_output(out.data(), out.size());
        const uint8_t* in = c.block.data() + szs::kHeaderSize;
        EXPECT_EQ(direct.run(in, c.block.data() + c.block.size(), true), Status::ok);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)), c.expected);
        EXPECT_EQ(out[n], 0xEE);
    }
}

TEST(Szs, TrailingBytesAndEmptyOutput) {
    Bytes block = Yaz0Writer().literals({1, 2, 3}).finish();
    // Decoding ends when the decoded size is reached, so bytes after the last item are neither
    // decoded nor an error.
    block.insert(block.end(), {0xFF, 0x00, 0x12});
    EXPECT_EQ(whole(block, 3).bytes, (Bytes{1, 2, 3}));
    for (const Bytes& empty : {Yaz0Writer().finish(), Yay0Writer().finish()}) {
        const Decoded d = whole(empty, 16);
        EXPECT_EQ(d.status, Status::ok);
        EXPECT_TRUE(d.bytes.empty());
    }
}

TEST(Szs, DecodedSizeMultipleOf256DecodesCompletely) {
    // 0x100500 is 0x1005 times 256, so the lowest byte of the size field is zero.
    const Bytes input = orv::fixtures::compressible_bytes(9, 0x100500);
    const Bytes block = orv::fixtures::yaz0_encode(input);
    const Decoded d = whole(block, input.size());
    EXPECT_EQ(d.status, Status::ok);
    EXPECT_EQ(d.bytes.size(), 0x100500u);
    EXPECT_TRUE(d.bytes == input);
}

TEST(Szs, SkipAndLimitCutTheOutput) {
    const Bytes input = orv::fixtures::compressible_bytes(4, 20000);
    for (const Bytes& block : {orv::fixtures::yaz0_encode(input), orv::fixtures::yay0_encode(input)}) {
        // The arguments are capacity, then skip: 50 bytes are delivered starting at offset 100.
        EXPECT_EQ(whole(block, 50, 100).bytes, slice(input, 100, 50));
        EXPECT_EQ(whole(block, 50, 0).bytes, slice(input, 0, 50));
        EXPECT_EQ(whole(block, 100000, 19990).bytes, slice(input, 19990, 10));
        // Skipping beyond the decoded size is not an error; the result is ok with no bytes.
        const Decoded past = whole(block, 10, 30000);
        EXPECT_EQ(past.status, Status::ok);
        EXPECT_TRUE(past.bytes.empty());
    }
}

// Input pieces of every small size put items across piece boundaries; the results must not
// depend on where the input was cut or on the size of the output pieces.
TEST(Szs, StreamingMatchesWholeDecodeForAnyPieceSize) {
    const Bytes input = orv::fixtures::compressible_bytes(6, 30000);
    const Bytes block = orv::fixtures::yaz0_encode(input);
    for (size_t step : {1u, 2u, 3u, 25u, 1024u}) {
        for (size_t piece : {1u, 32u, 256u}) {
            const Decoded d = streamed(block, step, piece, 0, UINT32_MAX);
            EXPECT_EQ(d.status, Status::ok) << step << "/" << piece;
            EXPECT_TRUE(d.bytes == input) << step << "/" << piece;
        }
    }
    // Skip 100 and limit 50. In the next call only 5000 of the 30000 bytes remain after the skip,
    // so the limit of 100000 never applies.
    EXPECT_EQ(streamed(block, 3, 256, 100, 50).bytes, slice(input, 100, 50));
    EXPECT_EQ(streamed(block, 1024, 256, 25000, 100000).bytes, slice(input, 25000, 5000));
}

TEST(Szs, DirectDecoderNeverWritesPastItsDestination) {
    const Bytes block = Yaz0Writer().literal(5).ref(1, 100).finish();
    szs::Yaz0Decoder d;
    ASSERT_EQ(d.start(block.data(), block.size(), 0, UINT32_MAX, false), Status::ok);
    Bytes out(40 + 16, 0xEE);
    // The block decodes to 101 bytes but only 40 are offered. Started with false as its last
    // argument, the decoder ends with ok at the full destination instead of asking for more room
    // with output_full.
    d.set_output(out.data(), 40);
    const uint8_t* in = block.data() + 16;
    EXPECT_EQ(d.run(in, block.data() + block.size(), true), Status::ok);
    EXPECT_EQ(d.delivered(), 40u);
    EXPECT_EQ(out[40], 0xEE);
}

TEST(Szs, Yay0CountFromTheByteTable) {
    // nibble 0: count = byte + 18; nibble 1: count 3.
    const Bytes long_ref = Yay0Writer().literal(7).ref(1, 18 + 200).finish();
    EXPECT_EQ(whole(long_ref, 1000).bytes, Bytes(219, 7));
    const Bytes short_ref = Yay0Writer().literals({1, 2}).ref(2, 3).finish();
    EXPECT_EQ(whole(short_ref, 1000).bytes, (Bytes{1, 2, 1, 2, 1}));
}

// The whole-block decoders take a word-copying path without a skip. On valid and damaged
// blocks alike it must give what the general paths give: the streaming decoder for Yaz0, the
// skipping path (one byte skipped) for Yay0.
TEST(Szs, DirectPathsMatchTheGeneralPaths) {
    // The fixed seed and the wrapping 32-bit arithmetic repeat the same rounds on each run, so a
    // reported round number can be reproduced.
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 600; ++round) {
        const Bytes input = orv::fixtures::compressible_bytes(round, 64 + next() % 6000);
        for (bool yaz0 : {true, false}) {
            Bytes block = yaz0 ? orv::fixtures::yaz0_encode(input) : orv::fixtures::yay0_encode(input);
            if (round % 3 != 0) { // damage a few bytes after the header, or cut the block
                // One to four bytes are overwritten from offset 16 on. The header stays intact, so
                // the damage lands in the item data and the decoders get past the header check.
                for (int k = 0; k < 1 + round % 4; ++k) block[16 + next() % (block.size() - 16)] = next() & 0xFF;
                if (round % 5 == 0) block.resize(16 + next() % (block.size() - 16));
            }
            // Every seventh round offers half the space, which also compares how the paths stop at
            // a full output.
            const size_t capacity = round % 7 == 0 ? input.size() / 2 : input.size() + 32;
            const Decoded fast = whole(block, capacity);
            if (yaz0) {
                szs::Yaz0Decoder d;
                Decoded general{d.start(block.data(), block.size(), 0, UINT32_MAX, false), Bytes(capacity)};
                d.set_output(general.bytes.data(), capacity);
                const uint8_t* in = block.data() + szs::kHeaderSize;
                general.status = d.run(in, block.data() + block.size(), true);
                // Cut to the delivered count, since the buffer was created at full capacity.
                general.bytes.resize(d.delivered());
                ASSERT_EQ(fast.status, general.status) << round;
                ASSERT_TRUE(fast.bytes == general.bytes) << round;
            } else if (capacity > input.size()) {
                // Only used when the capacity exceeds the input: in a tight buffer the skipping
                // decode would reach one byte further into the data than the fast one, and the two
                // could stop at different points.
                const Decoded general = whole(block, capacity, 1);
                ASSERT_EQ(fast.status, general.status) << round;
                // The skipped first byte accounts for the difference of one, unless nothing was
                // decoded at all.
                ASSERT_EQ(fast.bytes.size(), general.bytes.size() + (fast.bytes.empty() ? 0 : 1)) << round;
                ASSERT_TRUE(std::equal(general.bytes.begin(), general.bytes.end(), fast.bytes.begin() + 1)) << round;
            }
            // Every third round is undamaged, so here the result must also equal the input itself,
            // up to the capacity.
            if (round % 3 == 0) {
                ASSERT_TRUE(fast.bytes == slice(input, 0, capacity)) << round;
            }
        }
    }
}

} // namespace
