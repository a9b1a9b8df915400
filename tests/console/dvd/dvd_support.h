// Test support for the disc module: a fake disc-image library with gated reads, a capture
// of the layer's log, and synthetic disc images written to temporary files.
#pragma once

#include "console/discimage/nod.h"
#include "console/log/log_level.h"
#include "console/dvd/dvd.h"
#include "console/dvd/module.h"
#include "fixtures/disc_builder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orv::test::dvd {

using Bytes = std::vector<uint8_t>;

// ---- Fake disc-image library -------------------------------------------------------------

struct FakeVisit {
    uint32_t index;
    uint32_t kind; // 1 directory
    std::string name;
    uint32_t size; // file length or a directory's end index
};

struct FakeDisc {
    std::string game_id = "QHWE01";
    bool fail_open = false;
    bool fail_partition = false;
    bool fail_header = false;
    bool fail_meta = false;
    bool fail_seek = false;
    std::vector<FakeVisit> visits;     // the FST after the root, visited in this order
    std::map<uint32_t, Bytes> files;   // contents by FST index
    std::set<uint32_t> fail_open_file; // FST indices whose open fails
    Bytes disc;                        // the whole disc, for absolute reads
    Bytes dol;

    // A table from absolute paths ("/a/b.bin"), folders made on the way, in the given order.
    static FakeDisc from_paths(const std::vector<std::pair<std::string, Bytes>>& files);
    uint32_t index_of(const std::string& name) const; // first visit with that name
};

// Installs itself as the module's library while it lives.
class FakeNod {
public:
    explicit FakeNod(FakeDisc disc);
    ~FakeNod();

    // Reads of the file with this FST index (kDisc for the whole disc) block until release().
    static constexpr uint32_t kDisc = 0xFFFFFFFF;
    void gate(uint32_t index);
    // Waits until `count` reads in total have blocked at the gate.
    void wait_blocked(int count);
    void release();

    int live_handles() const;
    int file_opens() const;
    FakeDisc& disc();
};

// ---- Log capture -------------------------------------------------------------------------

struct LogLine {
    int32_t level;
    std::string module;
    std::string text;
};

class LayerLog {
public:
    LayerLog();
    ~LayerLog();
    std::vector<LogLine> lines() const;
    bool contains(int32_t level, const std::string& needle) const;
};

// ---- Module guard ------------------------------------------------------------------------

// Resets the disc module (and its library) before and after each test.
class DiscTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A file that SDL can open, for tests of a fake library.
    std::string dummy_image();
    TempDir temp{"dvd"};
};

// ---- Synthetic images --------------------------------------------------------------------

struct FixtureDisc {
    fixtures::DiscSpec spec;
    fixtures::DiscLayout layout;
    Bytes iso;

    const fixtures::DiscFile& file(const std::string& path) const;
    uint32_t fst_index(const std::string& path) const;
};

// The toolkit's edge-case disc, built once.
const FixtureDisc& edge_disc();
// Writes the edge-case disc in a container kind ("iso", "rvz", "wia", "ciso", "tsz") into `dir`.
std::string write_image(const std::filesystem::path& dir, const std::string& kind);

// A file record with every field cleared.
inline DVDFileObject blank_file() { return DVDFileObject{}; }

} // namespace orv::test::dvd
