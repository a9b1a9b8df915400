// The accepted disc image as build configuration and run override, and the causes a refused
// disc is named by.
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"
#include "port/main/disc_status.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace stdfs = std::filesystem;
using hmts::disc::DiscDetails;

// xxhsum -H2 of the shared sample image, as its fixture notes give it.
constexpr const char* kSampleDigest = "0a24952e9178d98abd0c2e8beaa2596e";

// The full check, digest included.
std::uint8_t verify_full(const std::string& path, DiscDetails& details) {
    // The verification reports its progress through this object; nothing here watches it, so it
    // lives just for the call.
    nimbrel::disc::VerifyProgress progress;
    return hmts::disc::verify_with_progress(path, progress, details);
}

// Undoes the two process-wide settings these tests change, the environment variable and the table
// of expected images, even when an assertion ends a test early.
class AcceptedDisc : public testing::Test {
protected:
    void TearDown() override {
        unsetenv(hmts::disc::kAcceptedDiscVariable);
        // A test may have installed a table built from its own local variables, which are gone by
        // now.
        hmts::disc::set_expected_images(nullptr);
    }
};

// The text reads from the highest byte down and the stored digest from the lowest up, so the bytes
// come out reversed: the text ends in 6e, which is byte 0, and starts with 0a, which is byte 15.
TEST_F(AcceptedDisc, DigestTextIsTheHighHalfFirst) {
    auto digest = hmts::disc::parse_digest(kSampleDigest);
    ASSERT_TRUE(digest);
    // The verifier compares the low half, then the high half, each little-endian.
    const nimbrel::disc::Digest expected{0x6e, 0x59, 0xa2, 0xea, 0x8b, 0x2e, 0x0c, 0xbd,
                                         0x8a, 0xd9, 0x78, 0x91, 0x2e, 0x95, 0x24, 0x0a};
    EXPECT_EQ(*digest, expected);
    EXPECT_EQ(hmts::disc::parse_digest("0A24952E9178D98ABD0C2E8BEAA2596E"), digest);
    // In turn: empty, 31 digits, 33 digits, a letter past f, a sign and a blank. The last two have
    // the right length and would get through a lenient number conversion.
    for (const char* bad :
         {"", "0a24952e9178d98abd0c2e8beaa2596", "0a24952e9178d98abd0c2e8beaa2596e0",
          "0a24952e9178d98abd0c2e8beaa2596g", "+a24952e9178d98abd0c2e8beaa2596e", "0a24952e9178d98 bd0c2e8beaa2596e"})
        EXPECT_FALSE(hmts::disc::parse_digest(bad)) << bad;
}

TEST_F(AcceptedDisc, RunOverrideFormat) {
    const std::string hex = kSampleDigest;
    // Disc 1 and version 2 differ so that swapped fields would show.
    auto disc = hmts::disc::parse_accepted_disc("QHWE01:1:2:" + hex);
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->game_id, "QHWE01");
    EXPECT_EQ(disc->disc_number, 1);
    EXPECT_EQ(disc->version, 2);
    EXPECT_EQ(disc->digest, *hmts::disc::parse_digest(hex));
    // Refused are an identifier of five characters, a field too few or too many, a version that
    // does not fit a byte (256), a disc number that is no number or is empty, a digest one digit
    // short, and empty text.
    for (const std::string& bad :
         {"QHWE0:0:0:" + hex, "QHWE01:0:" + hex, "QHWE01:0:0:0:" + hex, "QHWE01:0:256:" + hex, "QHWE01:x:0:" + hex,
          "QHWE01:0:0:" + hex.substr(1), "QHWE01::0:" + hex, std::string()})
        EXPECT_FALSE(hmts::disc::parse_accepted_disc(bad)) << bad;
}

// Configures three times in one process: without an override, with a malformed one and with a good
// one. Each block has its own log capture, so a message can only come from that block's call.
TEST_F(AcceptedDisc, TheBuildHasNoDigestUntilARunNamesOne) {
    const stdfs::path sample = orv::test::shared_fixtures() / "discs" / "sample.iso";
    if (!stdfs::exists(sample)) GTEST_SKIP() << "no shared fixtures";
    DiscDetails details;
    {
        orv::test::LogCapture log;
        hmts::disc::configure_accepted_images();
        // With no digest to compare against, the full check refuses even the sample image as a
        // mismatch, while the quick check accepts the same file.
        EXPECT_FALSE(hmts::disc::digest_configured(hmts::disc::expected_images()));
        EXPECT_TRUE(log.contains("This build has no accepted disc digest configured"));
        EXPECT_EQ(verify_full(sample.string(), details), hmts::disc::kHashMismatch);
        // The quick check reads the header only.
        EXPECT_EQ(hmts::disc::verify(sample.string(), details), hmts::disc::kVerified);
    }
    {
        orv::test::LogCapture log;
        // Has to be set before the configure call that reads it. The malformed value is reported
        // and then ignored, which leaves the build as it was without an override.
        setenv(hmts::disc::kAcceptedDiscVariable, "QHWE01:0:0:not-a-digest", 1);
        hmts::disc::configure_accepted_images();
        EXPECT_TRUE(log.contains("Ignoring ORVELAN_ACCEPTED_DISC: expected GAMEID:DISC:VERSION:DIGEST"));
        EXPECT_TRUE(log.contains("This build has no accepted disc digest configured"));
    }
    {
        orv::test::LogCapture log;
        setenv(hmts::disc::kAcceptedDiscVariable, (std::string("QHWE01:0:0:") + kSampleDigest).c_str(), 1);
        // Configuring again replaces the earlier outcome: the file that was a mismatch in the
        // first block now verifies in full.
        hmts::disc::configure_accepted_images();
        EXPECT_TRUE(log.contains("Accepted disc image from ORVELAN_ACCEPTED_DISC: QHWE01 disc 0 version 0"));
        EXPECT_FALSE(log.contains("This build has no accepted disc digest configured"));
        EXPECT_EQ(verify_full(sample.string(), details), hmts::disc::kVerified);
        // The other releases of the build stay known.
        EXPECT_EQ(hmts::disc::expected_images().other_game_ids.size(), 2u);
    }
}

// Builds one image for each cause and expects the full check, the quick check and the refusal text
// to agree on it.
TEST_F(AcceptedDisc, ARefusedDiscIsNamedByItsCause) {
    orv::test::TempDir temp("refused");
    // Writes the bytes under the temporary folder and returns the path. The stream is a temporary
    // that closes at the end of its statement, so the file is complete before anyone opens it.
    auto write = [&](const std::string& name, const orv::fixtures::Bytes& bytes) {
        std::ofstream(temp / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return (temp / name).string();
    };
    // One spec is changed step by step, so the order of the builds matters: the version set to 1
    // below also holds for the two images that are cut in half.
    orv::fixtures::DiscSpec spec;
    spec.files = {{"/COPYDATE", orv::fixtures::pattern_bytes(1, 0x3C), std::nullopt}};
    const std::string accepted_disc = write("accepted.iso", orv::fixtures::build_disc_image(spec));
    spec.game_id = "QZZE01";
    const std::string other_game = write("other-game.iso", orv::fixtures::build_disc_image(spec));
    spec.game_id = "QHWJ01";
    const std::string other_release = write("other-release.iso", orv::fixtures::build_disc_image(spec));
    spec.game_id = "QHWE01";
    spec.version = 1;
    const std::string other_version = write("other-version.iso", orv::fixtures::build_disc_image(spec));
    // Long enough to be read, but with no disc header in it, which separates an invalid image from
    // an unreadable file.
    std::ofstream(temp / "notes.iso") << std::string(2048, 'x');
    // An RVZ cut in half: its header is fine, its tables lie past the end of the file.
    orv::fixtures::Bytes rvz = orv::fixtures::write_wia(orv::fixtures::build_disc_image(spec), {});
    // The cut images have version 1, which the table below does not accept, yet they are expected
    // to be named damaged: damage is reported ahead of a wrong version.
    rvz.resize(rvz.size() / 2);
    const std::string cut_rvz = write("cut.rvz", rvz);
    // A plain image cut in half: its header and file table are whole, its last file is not; the
    // image ends right after that file, so its header places data up to the whole size.
    orv::fixtures::Bytes plain = orv::fixtures::build_disc_image(spec);
    // Kept from before the cut because the refusal text names both sizes, the bytes present and
    // the bytes the header calls for.
    const std::size_t whole = plain.size();
    plain.resize(whole / 2);
    const std::string cut_iso = write("cut.iso", plain);

    // Identifiers known as other releases of the accepted game. QHWJ01 is listed and so counts as
    // another version; QZZE01 is not and counts as another game.
    static constexpr std::string_view kOthers[] = {"QHWJ01", "QHWP01"};
    // Accepts disc 0, version 0 with a made-up digest that the built image does not have, so the
    // right game and version still end in a mismatch.
    const nimbrel::disc::AcceptedImage accepted[] = {{"QHWE01", 0, 0, nimbrel::disc::Digest{1}}};
    const nimbrel::disc::ExpectedImages images{accepted, kOthers};
    hmts::disc::set_expected_images(&images);

    const std::string missing = (temp / "missing.iso").string();
    // The cause is only the beginning of the expected text where the reader's own details follow
    // it.
    struct Case {
        std::string path;
        std::uint8_t code;
        std::string cause;
    } cases[] = {
        {missing, hmts::disc::kIoError, "the image could not be opened or read ("},
        {(temp / "notes.iso").string(), hmts::disc::kInvalidImage, "no recognised console disc header ("},
        {cut_rvz, hmts::disc::kDamaged, "the image is damaged (Damaged RVZ image: "},
        {cut_iso, hmts::disc::kDamaged,
         "the image is damaged (Damaged ISO image: it is cut short, " + std::to_string(whole / 2) +
             " bytes where its header places data up to byte " + std::to_string(whole) + ")"},
        {other_game, hmts::disc::kWrongGame, "an image of another game (QZZE01 \"Synthetic Disc Fixture\")"},
        {other_release, hmts::disc::kWrongVersion,
         "the accepted game in another version (QHWJ01 \"Synthetic Disc Fixture\")"},
        {other_version, hmts::disc::kWrongVersion,
         "the accepted game in another version (QHWE01 \"Synthetic Disc Fixture\")"},
        {accepted_disc, hmts::disc::kHashMismatch,
         "accepted game and version, but the digest differs (QHWE01 \"Synthetic Disc Fixture\")"},
    };
    for (const Case& c : cases) {
        DiscDetails details;
        std::uint8_t code = verify_full(c.path, details);
        EXPECT_EQ(code, c.code) << c.path;
        // The quick check finds the same causes, but no digest.
        DiscDetails quick;
        // The two checks differ in one outcome: a mismatch from the full check is verified here,
        // because the quick one compares no digest.
        EXPECT_EQ(hmts::disc::verify(c.path, quick),
                  c.code == hmts::disc::kHashMismatch ? hmts::disc::kVerified : c.code)
            << c.path;
        std::string text = hmts::disc::refusal_text(code, details);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the text begins with the cause.
        EXPECT_EQ(text.rfind(c.cause, 0), 0u) << text;
    }
    // The missing file's cause carries the reader's own words about it.
    DiscDetails details;
    std::string text = hmts::disc::refusal_text(hmts::disc::verify(missing, details), details);
    EXPECT_NE(text.find("No such file"), std::string::npos) << text;
    // These two texts need no details. A code of 0 names no cause and falls back to the general
    // wording.
    EXPECT_EQ(hmts::disc::refusal_text(hmts::disc::kCanceled, {}), "the verification was cancelled");
    EXPECT_EQ(hmts::disc::refusal_text(0, {}), "internal failure");
}

} // namespace
