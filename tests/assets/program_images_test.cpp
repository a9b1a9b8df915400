// Where the program images come from: the open disc image (compressed or stored module),
// else the pre-extracted files; what is printed on the way; nothing held after a failure.
#include "assets/asset_pass.h"
#include "assets/destinations.h"
#include "assets/program_images.h"
#include "assets_test_support.h"
#include "console/dvd/module.h"
#include "fixtures/szs_encoders.h"
#include "port/core/globals.h"

#include <cstring>

namespace orv::test::assets {
namespace {

// Large enough that the disc images differ in length from the 5000 and 3000 byte host files used
// further down.
constexpr uint32_t kRelSize = 70000;
constexpr uint32_t kDolSize = 9000;

// Copies the image's bytes out through its pointer and size, so two buffers can be compared by
// value. Call it before the image is freed.
Bytes held(const ProgramImage& image) { return Bytes(image.data, image.data + image.size); }

class ProgramImages : public AssetsTest {
protected:
    const Bytes rel = rel_image(kRelSize);
    const Bytes dol = dol_image(kDolSize);
    // Built from rel, so it must stay declared after it: members are initialised in declaration
    // order.
    const Bytes compressed = orv::fixtures::yaz0_encode(rel);
};

TEST_F(ProgramImages, CompressedModuleFromTheDisc) {
    open_disc(disc_with(dol, compressed));
    pc_verbose = 1;
    // Starts at 0 so that the 1 expected below can only come from the call. The result is carried
    // out of the lambda because an ASSERT inside it would leave only the lambda, not the test.
    int result = 0;
    Captured c = capture_output([&] { result = assets_obtain_program_images(); });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(c.out, "[PC] Vantor DVD: DOL " + std::to_string(dol.size()) + " bytes, REL " +
                         std::to_string(compressed.size()) + " -> " + std::to_string(kRelSize) + " bytes\n");
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(held(g_rel_image), rel);
    EXPECT_EQ(held(g_dol_image), dol);
    // Both images carry the plain tag here, the module having been expanded from its compressed
    // form. A module taken as read gets the aligned tag instead, as the next test checks.
    EXPECT_EQ(g_rel_image.alloc, PROGRAM_IMAGE_PLAIN);
    EXPECT_EQ(g_dol_image.alloc, PROGRAM_IMAGE_PLAIN);

    // Freeing must clear pointer, size and tag together, so that a freed image reads as nothing
    // held.
    assets_free_rel_image();
    EXPECT_EQ(g_rel_image.data, nullptr);
    EXPECT_EQ(g_rel_image.size, 0u);
    EXPECT_EQ(g_rel_image.alloc, PROGRAM_IMAGE_NONE);
}

TEST_F(ProgramImages, StoredModulesAreTakenAsRead) {
    // It has the Yaz0 magic and a declared size of 4, but is one byte short of the 16-byte Yaz0
    // header, so it must come back unchanged, all 15 bytes.
    Bytes short_yaz0 = {'Y', 'a', 'z', '0', 0, 0, 0, 4, 1, 2, 3, 4, 5, 6, 7}; // 15 bytes: not expanded
    for (const Bytes& module : {rel, short_yaz0}) {
        // Each round starts with the disc state reset and both images released, so the second
        // module cannot be confused with what the first round left behind.
        vantor::dvd::reset_for_testing();
        assets_free_rel_image();
        assets_free_dol_image();
        open_disc(disc_with(dol, module));
        pc_verbose = 1;
        int result = 0;
        Captured c = capture_output([&] { result = assets_read_program_from_disc(); });
        ASSERT_EQ(result, 1);
        EXPECT_EQ(c.out, "[PC] Vantor DVD: DOL " + std::to_string(dol.size()) + " bytes, REL " +
                             std::to_string(module.size()) + " bytes\n");
        EXPECT_EQ(held(g_rel_image), module);
        EXPECT_EQ(g_rel_image.alloc, PROGRAM_IMAGE_ALIGNED);
        // A stored module must start on a 32-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(g_rel_image.data) % 32, 0u);
    }
    // Quiet without the verbose flag.
    assets_free_rel_image();
    assets_free_dol_image();
    pc_verbose = 0;
    // The disc from the last round is still open, so this is a second successful read of the same
    // image, differing only in the flag.
    Captured c = capture_output([&] { EXPECT_EQ(assets_read_program_from_disc(), 1); });
    EXPECT_EQ(c.out, "");
}

TEST_F(ProgramImages, BrokenDiscSourceFallsBackToHostFiles) {
    // The sizes differ from the disc's 70000 and 9000 bytes, so the comparisons below show which
    // source was used.
    const Bytes host_rel = rel_image(5000);
    const Bytes host_dol = dol_image(3000);
    Bytes corrupt = compressed;
    corrupt.resize(corrupt.size() - 40); // ends before the declared size

    struct Case {
        const char* name;
        Bytes disc;
        bool truncate_image; // the image is cut after it opened: the module's last read comes short
    };
    // The main program on the disc is good in every case and only the module fails. Expecting the
    // host's main program as well proves that the two images come from one source and are never
    // mixed.
    const Case cases[] = {
        {"no module on the disc", disc_with(dol, std::nullopt), false},
        {"failed expansion", disc_with(dol, corrupt), false},
        {"short disc read", disc_with(dol, compressed), true},
    };
    write_host_module(orv::fixtures::yaz0_encode(host_rel));
    write_host_dol(host_dol);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vantor::dvd::reset_for_testing();
        open_disc(c.disc);
        // A plain image cut short is refused when it opens; one cut while it is open reads short.
        if (c.truncate_image) std::filesystem::resize_file(dir / "disc.iso", c.disc.size() - 100);
        pc_verbose = 1;
        int result = 0;
        Captured out = capture_output([&] { result = assets_obtain_program_images(); });
        ASSERT_EQ(result, 1);
        // An exact match, so the line that reports a disc load must not appear before the fallback
        // succeeds.
        EXPECT_EQ(out.out, "[PC] ROM-direct mode: loaded pre-extracted DOL + REL\n");
        EXPECT_EQ(held(g_rel_image), host_rel);
        EXPECT_EQ(held(g_dol_image), host_dol);
        assets_free_rel_image();
        assets_free_dol_image();
    }
}

TEST_F(ProgramImages, HostFilesStoredOrCompressed) {
    const Bytes host_dol = dol_image(3000);
    write_host_dol(host_dol);
    // No disc is opened in this test, so the host files are the only source. Either form of the
    // module must end up as the same 70000 bytes.
    for (const Bytes& module : {rel, compressed}) {
        write_host_module(module);
        ASSERT_EQ(assets_obtain_program_images(), 1);
        EXPECT_EQ(held(g_rel_image), rel);
        EXPECT_EQ(held(g_dol_image), host_dol);
        assets_free_rel_image();
        assets_free_dol_image();
    }
}

// With one pre-extracted file (or a module that fails to expand) and no disc: the line,
// 0, nothing held, and the pass reads no asset.
TEST_F(ProgramImages, NoCompleteSourceReadsNothing) {
    Bytes corrupt = compressed;
    // Offset 20 lies past the 16-byte header, so the magic and declared size stay intact and the
    // module is still taken for compressed. The damage and the cut to half length then make the
    // expansion fail.
    corrupt[20] ^= 0xFF;
    corrupt.resize(corrupt.size() / 2);
    struct Case {
        const char* name;
        // An empty optional means that the file is not written for that case.
        std::optional<Bytes> module, dol;
    };
    const Case cases[] = {
        {"module only", rel, std::nullopt},
        {"main program only", std::nullopt, dol},
        {"module fails to expand", corrupt, dol},
        {"nothing", std::nullopt, std::nullopt},
    };
    // Static, so the address handed to asset_register stays valid after the test body returns.
    static uint8_t storage[16];
    ASSERT_EQ(asset_register("some_asset", storage, sizeof storage), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the files written for the previous case; otherwise "main program only" would still
        // find the module from "module only".
        std::filesystem::remove_all(dir / "orig");
        if (c.module) write_host_module(*c.module);
        if (c.dol) write_host_dol(*c.dol);
        write_file(dir / "assets/a.bin", Bytes(16, 0x55)); // a loose file the row would read
        assets_set_rows_path(
            rows_file("orvelan-asset-rows 1\ntable 1\nassets/a.bin some_asset 16 0 2 0\nend\n").c_str());
        bool stepped = false;
        // The step lambda captures nothing and reaches the flag through this static pointer. It is
        // aimed again each round because stepped is a new local every time.
        static bool* stepped_at = nullptr;
        stepped_at = &stepped;
        assets_set_step("system_font_load", [] { *stepped_at = true; });
        // The fill differs from the loose file's 0x55, so a single byte read from that file would
        // show in the final comparison.
        std::memset(storage, 0xAA, sizeof storage);
        pc_verbose = 0; // the line is printed in every mode
        // Starts at -1 because 0 is the expected result here and must come from the call.
        int result = -1;
        Captured out = capture_output([&] { result = assets_load_all(); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out.out, "[PC] No ROM data found (no disc image, no pre-extracted DOL/REL)\n");
        EXPECT_EQ(out.err, "");
        EXPECT_EQ(g_rel_image.data, nullptr);
        EXPECT_EQ(g_dol_image.data, nullptr);
        EXPECT_FALSE(stepped);
        EXPECT_EQ(Bytes(storage, storage + 16), Bytes(16, 0xAA));
    }
}

} // namespace
} // namespace orv::test::assets
