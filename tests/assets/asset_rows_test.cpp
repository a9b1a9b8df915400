// The rows file as untrusted input: a well-formed file parsed field by field, and malformed
// files refused whole with the line and the reason.
#include "assets/asset_pass.h"
#include "assets/asset_rows.h"
#include "assets/destinations.h"
#include "assets/program_images.h"
#include "assets_test_support.h"
#include "support/log_capture.h"

#include <cstring>

namespace orv::test::assets {
namespace {

// Hands the parser the text with an explicit length, so a zero byte inside it reaches the parser
// as data instead of ending the text early. Loader steps are checked against kAssetPassSteps, the
// same table the pass uses.
bool parse(const std::string& text, AssetRows* rows, AssetRowsError* error) {
    return asset_rows_parse(text.data(), text.size(), kAssetPassSteps, kAssetPassStepCount, rows, error);
}

TEST(AssetRowsFile, ParsesTableAndLoadersInPassOrder) {
    // The layout varies on purpose: CRLF and LF endings, leading blanks and tabs, trailing spaces,
    // blank lines, and comments before the header, between groups and after "end". object_loaders
    // appears twice in a row, so steps may repeat but not go backwards.
    const std::string text = "# comment\r\n\r\n  orvelan-asset-rows   1\r\n"
                             "table 2\n"
                             "assets/npc/tex/a_pal.bin a_pal 32 3495744 0 1\n"
                             "\t-\tlogo_v+16 64 786624 1 2  \n"
                             "# between groups\n"
                             "loader lotus_load_assets lotus 1\n"
                             "assets/lotus/p.bin lotus_pal 32 7 0 1\n"
                             "loader object_loaders tol_uki_12 1\n"
                             "assets/tol_uki_12/tol_sao_1_pal.bin tol_pal 32 7476240 0 1 rgb5a3\n"
                             "loader object_loaders empty 0\n"
                             "loader system_font_load font 1\n"
                             "assets/f.bin font 16736 688736 1 0\n"
                             "end\n# trailing comment\n";
    AssetRows rows;
    AssetRowsError error;
    // Asserted rather than expected, because the checks below index into rows and would run past
    // the end of an empty vector.
    ASSERT_TRUE(parse(text, &rows, &error)) << error.line << ": " << error.reason;
    EXPECT_EQ(rows.table_rows, 2u);
    // All rows share one vector, the table's first and then each loader's in file order: 2 + 1 + 1
    // + 0 + 1 = 5.
    ASSERT_EQ(rows.rows.size(), 5u);
    const AssetRecord& first = rows.rows[0];
    EXPECT_STREQ(rows.str(first.path), "assets/npc/tex/a_pal.bin");
    EXPECT_STREQ(rows.str(first.destination), "a_pal");
    EXPECT_EQ(first.destination_offset, 0u);
    EXPECT_EQ(first.size, 32u);
    EXPECT_EQ(first.offset, 3495744u);
    EXPECT_EQ(first.source, 0u);
    EXPECT_EQ(first.swap, 1u);
    EXPECT_EQ(first.post, ASSET_POST_NONE);
    const AssetRecord& second = rows.rows[1];
    // A "-" in the path column means the row has no loose file, and str() turns that into a null
    // pointer instead of the text "-".
    EXPECT_EQ(rows.str(second.path), nullptr);
    EXPECT_STREQ(rows.str(second.destination), "logo_v");
    // "logo_v+16" is split at the plus sign into the registered name and a byte offset into it;
    // without a suffix the offset is 0, as in the first row.
    EXPECT_EQ(second.destination_offset, 16u);
    EXPECT_EQ(second.source, 1u);
    EXPECT_EQ(second.swap, 2u);
    // Index 3 is the tol_uki_12 row: two table rows and the lotus row come before it. Its optional
    // seventh field names the post-step.
    EXPECT_EQ(rows.rows[3].post, ASSET_POST_RGB5A3);

    ASSERT_EQ(rows.loaders.size(), 4u);
    struct Expected {
        const char* step;
        const char* name;
        uint32_t first, count;
    };
    // first is a running total that starts after the table's rows: lotus begins at 2, tol_uki_12
    // at 3 and empty at 4. Having no rows, empty does not advance the total, so font begins at 4
    // too.
    const Expected expected[] = {{"lotus_load_assets", "lotus", 2, 1},
                                 {"object_loaders", "tol_uki_12", 3, 1},
                                 {"object_loaders", "empty", 4, 0},
                                 {"system_font_load", "font", 4, 1}};
    for (size_t i = 0; i < rows.loaders.size(); ++i) {
        EXPECT_STREQ(kAssetPassSteps[rows.loaders[i].step], expected[i].step);
        EXPECT_STREQ(rows.str(rows.loaders[i].name), expected[i].name);
        EXPECT_EQ(rows.loaders[i].first_row, expected[i].first);
        EXPECT_EQ(rows.loaders[i].row_count, expected[i].count);
    }

    // The file the program ships parses: no rows.
    ASSERT_TRUE(asset_rows_load((source_dir() / "res/assets/asset_rows.txt").string().c_str(), kAssetPassSteps,
                                kAssetPassStepCount, &rows, &error))
        << error.reason;
    // rows still held five rows and four loaders from the first parse, so these zeros also show
    // that a successful load replaces the old contents rather than adding to them.
    EXPECT_EQ(rows.table_rows, 0u);
    EXPECT_TRUE(rows.rows.empty());
    EXPECT_TRUE(rows.loaders.empty());
}

TEST(AssetRowsFile, RefusesMalformedFiles) {
    const std::string head = "orvelan-asset-rows 1\n";
    const std::string row = "assets/a.bin a 16 0 0 0\n";
    struct Case {
        const char* name;
        std::string text;
        uint32_t line; // where it is refused; 0 for the whole file
    };
    const Case cases[] = {
        {"empty file", "", 0},
        {"only comments", "# nothing\n", 1},
        {"wrong magic", "orvelan-assets 1\ntable 0\nend\n", 1},
        {"wrong version", "orvelan-asset-rows 2\ntable 0\nend\n", 1},
        {"no table", head + "end\n", 2},
        {"truncated before end", head + "table 1\n" + row, 3},
        {"truncated inside the table", head + "table 3\n" + row, 3},
        {"truncated inside a row", head + "table 1\nassets/a.bin a 16 0", 3},
        {"fewer rows than counted", head + "table 2\n" + row + "end\n", 4},
        {"more rows than counted", head + "table 1\n" + row + row + "end\n", 4},
        {"negative count", head + "table -1\nend\n", 2},
        {"count beyond the limit", head + "table 65537\nend\n", 2},
        {"count with a sign", head + "table +1\n" + row + "end\n", 2},
        {"huge count", head + "table 99999999999\nend\n", 2},
        {"loader count beyond the limit", head + "table 1\n" + row + "loader lotus_load_assets l 65536\nend\n", 4},
        {"unknown step", head + "table 0\nloader nowhere l 0\nend\n", 3},
        {"step out of pass order", head + "table 0\nloader system_font_load f 0\nloader lotus_load_assets l 0\nend\n",
         4},
        {"bad loader name", head + "table 0\nloader object_loaders a/b 0\nend\n", 3},
        {"loader line too short", head + "table 0\nloader object_loaders 0\nend\n", 3},
        {"text after end", head + "table 0\nend\nend\n", 4},
        {"too few fields", head + "table 1\nassets/a.bin a 16 0 0\nend\n", 3},
        {"too many fields", head + "table 1\nassets/a.bin a 16 0 0 1 rgb5a3 x\nend\n", 3},
        {"path outside assets/", head + "table 1\n/etc/passwd a 16 0 2 0\nend\n", 3},
        {"path climbing out", head + "table 1\nassets/../x.bin a 16 0 2 0\nend\n", 3},
        {"path with an empty part", head + "table 1\nassets//x.bin a 16 0 2 0\nend\n", 3},
        {"path naming a folder", head + "table 1\nassets/x/ a 16 0 2 0\nend\n", 3},
        {"bad destination name", head + "table 1\nassets/a.bin a-b 16 0 0 0\nend\n", 3},
        {"empty destination name", head + "table 1\nassets/a.bin +4 16 0 0 0\nend\n", 3},
        {"bad destination offset", head + "table 1\nassets/a.bin a+x 16 0 0 0\nend\n", 3},
        {"size past 32 bits", head + "table 1\nassets/a.bin a 4294967296 0 0 0\nend\n", 3},
        {"hexadecimal offset", head + "table 1\nassets/a.bin a 16 0x10 0 0\nend\n", 3},
        {"source 3", head + "table 1\nassets/a.bin a 16 0 3 0\nend\n", 3},
        {"swap 4", head + "table 1\nassets/a.bin a 16 0 0 4\nend\n", 3},
        {"post-step without 16-bit swap", head + "table 1\nassets/a.bin a 32 0 0 0 rgb5a3\nend\n", 3},
        {"post-step over an odd size", head + "table 1\nassets/a.bin a 31 0 0 1 rgb5a3\nend\n", 3},
        {"unknown post-step", head + "table 1\nassets/a.bin a 32 0 0 1 rgba\nend\n", 3},
        {"control character", head + "table 1\nassets/a.bin\va 16 0 0 0\nend\n", 3},
        {"zero byte", head + "table 1\nassets/a.bin a" + std::string(1, '\0') + " 16 0 0 0\nend\n", 3},
        {"line too long", head + "table 1\nassets/" + std::string(600, 'a') + " a 16 0 0 0\nend\n", 3},
    };
    // The checks in this loop are expectations, so one failing case does not hide the rest, and
    // the trace names the case at fault.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetRows rows;
        rows.table_rows = 77; // left alone on failure
        // Made anew for each case, so a line or reason left by the previous one cannot satisfy the
        // checks.
        AssetRowsError error;
        EXPECT_FALSE(parse(c.text, &rows, &error));
        EXPECT_EQ(error.line, c.line) << error.reason;
        EXPECT_FALSE(error.reason.empty());
        EXPECT_EQ(rows.table_rows, 77u);
    }
}

// A refused file ends the pass with 0 before any read, images released; so does a missing one.
class RefusedRowsFile : public AssetsTest {};

// Both program images are present and the destination is registered, so only the rows file can
// make the pass fail.
TEST_F(RefusedRowsFile, PassReadsNothing) {
    write_host_module(rel_image(256));
    write_host_dol(dol_image(512));
    // Static, so the registered address stays valid after the test body returns.
    static uint8_t storage[16];
    ASSERT_EQ(asset_register("a", storage, sizeof storage), 1);
    struct Case {
        const char* text; // null: no file at all
        const char* logged;
    };
    // The first file's only row is valid and could be read; the fault shows up a line later, at
    // "end". Storage left unchanged therefore proves that no row runs before the whole file has
    // been accepted.
    const Case cases[] = {
        {"orvelan-asset-rows 1\ntable 2\nassets/a.bin a 16 0 0 0\nend\n", "refused at line 4: fewer rows than"},
        {nullptr, "no_such_rows.txt refused: cannot be opened"},
    };
    for (const auto& [text, logged] : cases) {
        // A capture per case keeps the first refusal's message from being found in the second.
        LogCapture log;
        if (text)
            assets_set_rows_path(rows_file(text).c_str());
        else
            assets_set_rows_path((dir / "no_such_rows.txt").string().c_str());
        std::memset(storage, 0xAA, sizeof storage);
        // Starts at a value that is neither success nor failure, so the 0 must come from the pass.
        int result = -1;
        Captured c = capture_output([&] { result = assets_load_all(); });
        EXPECT_EQ(result, 0);
        // A row that was tried and failed would print this line, so its absence shows that the
        // rows were never attempted.
        EXPECT_EQ(c.err.find("ASSET MISSING"), std::string::npos);
        EXPECT_TRUE(log.contains(logged)) << logged;
        EXPECT_EQ(g_rel_image.data, nullptr);
        EXPECT_EQ(g_dol_image.data, nullptr);
        EXPECT_EQ(Bytes(storage, storage + 16), Bytes(16, 0xAA));
    }
}

} // namespace
} // namespace orv::test::assets
