#include "framework/file_select/file_select.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

using nimbrel::file_select::Status;
namespace stdfs = std::filesystem;

std::string read(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Export, StagedExportReplacesTheDestinationAndLeavesNoStagingFile) {
    orv::test::TempDir dir("export");
    std::string big(300000, 'x');
    std::ofstream(dir / "src.bin", std::ios::binary) << big;
    std::ofstream(dir / "dest.bin", std::ios::binary) << "old";
    auto r = nimbrel::files::export_file((dir / "src.bin").string(), (dir / "dest.bin").string(), true);
    EXPECT_EQ(r.status, Status::selected) << r.error;
    EXPECT_EQ(r.paths, (std::vector<std::string>{(dir / "dest.bin").string()}));
    EXPECT_EQ(read(dir / "dest.bin"), big);
    int entries = 0;
    for ([[maybe_unused]] auto& e : stdfs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2);

    auto plain = nimbrel::files::export_file((dir / "src.bin").string(), (dir / "plain.bin").string(), false);
    EXPECT_EQ(plain.status, Status::selected);
    EXPECT_EQ(read(dir / "plain.bin"), big);
}

TEST(Export, AnAliasOfTheSourceIsNeverWritten) {
    orv::test::TempDir dir("export");
    std::ofstream(dir / "save.dat", std::ios::binary) << "precious";
    stdfs::create_symlink(dir / "save.dat", dir / "link.dat");
    stdfs::create_hard_link(dir / "save.dat", dir / "hard.dat");
    const std::string source = (dir / "save.dat").string();
    const stdfs::path cwd = stdfs::current_path();
    stdfs::current_path(dir.path());
    const std::string aliases[] = {source, "save.dat", "./save.dat", (dir / "link.dat").string(), "hard.dat"};
    for (bool staged : {false, true}) {
        for (const auto& alias : aliases) {
            auto r = nimbrel::files::export_file(source, alias, staged);
            EXPECT_EQ(r.status, Status::selected) << alias;
            EXPECT_EQ(r.paths, (std::vector<std::string>{alias}));
            EXPECT_EQ(read(dir / "save.dat"), "precious") << alias << (staged ? " staged" : " unstaged");
        }
    }
    EXPECT_TRUE(stdfs::is_symlink(dir / "link.dat"));
    stdfs::current_path(cwd);
}

TEST(Export, Failures) {
    orv::test::TempDir dir("export");
    std::ofstream(dir / "src", std::ios::binary) << "s";
    auto missing_src = nimbrel::files::export_file((dir / "nope").string(), (dir / "d").string(), true);
    EXPECT_EQ(missing_src.status, Status::failed);
    EXPECT_FALSE(missing_src.error.empty());
    EXPECT_FALSE(stdfs::exists(dir / "d"));
    int entries = 0;
    for ([[maybe_unused]] auto& e : stdfs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);  // the staging file was removed

    auto no_folder = nimbrel::files::export_file((dir / "src").string(), (dir / "no/such/d").string(), true);
    EXPECT_EQ(no_folder.status, Status::failed);
    auto copy_fail = nimbrel::files::copy_file((dir / "src").string(), (dir / "no/such/d").string());
    EXPECT_EQ(copy_fail.status, Status::failed);
    EXPECT_FALSE(copy_fail.error.empty());
}

}  // namespace
