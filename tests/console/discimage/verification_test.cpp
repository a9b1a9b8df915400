// The disc verifier over this reader: an image in any container verifies against the
// digest of its plain disc, and a foreign disc is refused with the reader's message.
#include "console/discimage/verification_api.h"
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"
#include "framework/disc/verify.h"

#include <SDL3/SDL_iostream.h>
#include <gtest/gtest.h>

namespace {

using orv::fixtures::Bytes;
namespace fx = orv::fixtures;
namespace nd = nimbrel::disc;

// Wraps a synthetic disc in several containers in memory and runs the disc verifier over each. The
// helper accepts one image, QHWE01 with the given digest, and lists QHWP01 as another known disc.
// SDL reads the image in place and the expectations point at a local, so both must stay alive
// until the verifier returns.
nd::VerifyResult verify(const Bytes& image, const nd::Digest& digest) {
    static const std::string_view others[] = {"QHWP01"};
    nd::AcceptedImage accepted{"QHWE01", 0, 0, digest};
    nd::ExpectedImages expected{std::span(&accepted, 1), others};
    SDL_IOStream* io = SDL_IOFromConstMem(image.data(), image.size());
    return nd::verify_stream_with(vantor::discimage::verification_api(), io, expected, nullptr);
}

TEST(Verification, EveryContainerHashesLikeThePlainDisc) {
    Bytes iso = fx::build_disc_image(fx::edge_case_disc());
    nd::Digest digest = nd::digest_of(iso.data(), iso.size());
    fx::WiaOptions lzma;
    lzma.compression = fx::Compression::lzma;
    for (const Bytes& image : {iso, fx::write_wia(iso, {}), fx::write_wia(iso, lzma), fx::write_tsz(iso, {}),
                               fx::write_ciso(iso), fx::write_tts(iso)}) {
        nd::VerifyResult r = verify(image, digest);
        EXPECT_EQ(r.status, nd::VerifyStatus::ok) << r.message;
        // The size is that of the decoded disc, whatever the container's own length.
        EXPECT_EQ(r.disc.size, iso.size());
        EXPECT_EQ(r.disc.title, "Synthetic Disc Fixture");
    }
    Bytes changed = iso;
    // One flipped bit, made before wrapping: the container is written from the changed disc, so
    // only the digest can disagree.
    changed[0x30000] ^= 1;
    EXPECT_EQ(verify(fx::write_wia(changed, {}), digest).status, nd::VerifyStatus::hash_mismatch);
}

TEST(Verification, ForeignDiscIsRefusedWithTheReadersMessage) {
    Bytes iso = fx::build_disc_image(fx::edge_case_disc());
    fx::put_be32(iso, 0x18, 0x5D1C9EA3);
    fx::put_be32(iso, 0x1C, 0);
    // The digest is left at its default because the refusal must come from the image itself, not
    // from a hash mismatch.
    nd::VerifyResult r = verify(fx::write_wia(iso, {}), {});
    EXPECT_EQ(r.status, nd::VerifyStatus::invalid_image);
    EXPECT_NE(r.message.find("later console"), std::string::npos) << r.message;
}

} // namespace
