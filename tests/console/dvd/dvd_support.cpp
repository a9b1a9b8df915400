/*
 * Replaces the disc-image library with a fake, captures the layer's log lines and writes synthetic
 * disc images to files. A FakeNod stores its FakeDisc table in one process-wide state and installs
 * the fake functions, so the module's library calls open handles on that table and read its bytes.
 * One mutex guards the table, the gates and the counters, and a read of a gated index sleeps on
 * the condition variable until release() clears the gates. Because the state is shared, a second
 * FakeNod replaces the first one's table, so use one at a time.
 */
#include "dvd_support.h"

#include "console/dvd/nod_calls.h"
#include "console/log/log.h"
#include "fixtures/image_writers.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace orv::test::dvd {

namespace {

// ---- Fake library state --------------------------------------------------------------

struct FakeHandle {
    enum Kind { disc, partition, file } kind;
    uint32_t index;
    int64_t pos = 0;
};

struct FakeState {
    mutable std::mutex mutex;
    std::condition_variable changed;
    FakeDisc disc;
    std::set<uint32_t> gated;
    // A running total that does not drop when a read wakes up, so a second hold in the same test
    // has to wait for 2.
    int blocked = 0;
    int live = 0;
    int opens = 0;
};

FakeState& fake() {
    static FakeState s;
    return s;
}

// Takes the mutex itself, and std::mutex is not recursive, so callers must have let go of it
// first. That is why the open functions check their failure flags in an inner scope.
NodHandle* make_handle(FakeHandle::Kind kind, uint32_t index) {
    std::lock_guard lock(fake().mutex);
    ++fake().live;
    return reinterpret_cast<NodHandle*>(new FakeHandle{kind, index});
}

FakeHandle* as_fake(const NodHandle* h) { return reinterpret_cast<FakeHandle*>(const_cast<NodHandle*>(h)); }

NodResult fake_open_stream(const NodDiscStream* stream, const NodDiscOptions*, NodHandle** out) {
    // The fake takes its bytes from the table, so the stream is closed at once, whether the open
    // then succeeds or fails.
    if (stream && stream->close) stream->close(stream->user_data);
    bool fail;
    {
        std::lock_guard lock(fake().mutex);
        fail = fake().disc.fail_open;
    }
    if (fail) return NOD_RESULT_ERR_FORMAT;
    *out = make_handle(FakeHandle::disc, FakeNod::kDisc);
    return NOD_RESULT_OK;
}

NodResult fake_header(const NodHandle*, NodDiscHeader* out) {
    std::lock_guard lock(fake().mutex);
    if (fake().disc.fail_header) return NOD_RESULT_ERR_IO;
    // Copies at most six bytes; a shorter id leaves the rest of the field as the caller had it.
    std::memcpy(out->game_id, fake().disc.game_id.data(), std::min<size_t>(6, fake().disc.game_id.size()));
    out->disc_num = 1;
    out->disc_version = 2;
    out->audio_streaming = 3;
    out->audio_stream_buf_size = 4;
    out->pad_0a[0] = 0xEE; // bytes past the identity never reach the disc id
    return NOD_RESULT_OK;
}

NodResult fake_open_partition(NodHandle*, uint32_t kind, const NodDiscOptions*, NodHandle** out) {
    {
        std::lock_guard lock(fake().mutex);
        if (fake().disc.fail_partition || kind != 0) return NOD_RESULT_ERR_OTHER;
    }
    *out = make_handle(FakeHandle::partition, 0);
    return NOD_RESULT_OK;
}

NodResult fake_meta(const NodHandle*, NodPartitionMeta* out) {
    std::lock_guard lock(fake().mutex);
    if (fake().disc.fail_meta) return NOD_RESULT_ERR_OTHER;
    // Points into the shared table without a copy, so the pointer holds until the table's dol is
    // changed or replaced.
    out->dol = {fake().disc.dol.data(), fake().disc.dol.size()};
    return NOD_RESULT_OK;
}

uint32_t fake_iterate(const NodHandle*, NodFstCallback callback, void* user) {
    // The callbacks run on a copy with the mutex free, so a callback may call back into the fake
    // without deadlock.
    std::vector<FakeVisit> visits;
    {
        std::lock_guard lock(fake().mutex);
        visits = fake().disc.visits;
    }
    for (const auto& v : visits) callback(v.index, v.kind, v.name.c_str(), v.size, user);
    return uint32_t(visits.size());
}

NodResult fake_open_file(NodHandle*, uint32_t index, NodHandle** out) {
    {
        std::lock_guard lock(fake().mutex);
        // An index without contents, such as a folder's, fails here, which lets fake_read look up
        // a file handle's bytes with at().
        if (fake().disc.fail_open_file.contains(index) || !fake().disc.files.contains(index))
            return NOD_RESULT_ERR_OTHER;
        ++fake().opens;
    }
    *out = make_handle(FakeHandle::file, index);
    return NOD_RESULT_OK;
}

int64_t fake_read(NodHandle* handle, void* out, uint64_t length) {
    FakeHandle* h = as_fake(handle);
    std::unique_lock lock(fake().mutex);
    // A disc handle carries kDisc as its index, so gating kDisc holds whole-disc reads. The wait
    // drops the mutex while it sleeps, so reads through other handles go on.
    if (fake().gated.contains(h->index)) {
        ++fake().blocked;
        fake().changed.notify_all();
        fake().changed.wait(lock, [&] { return !fake().gated.contains(h->index); });
    }
    const Bytes& data = h->kind == FakeHandle::file ? fake().disc.files.at(h->index) : fake().disc.disc;
    if (h->pos >= int64_t(data.size())) return 0;
    // Cuts the read at the end of the data: with 3000 bytes, position 2950 and length 100, n is
    // 50. At or past the end the result is 0.
    uint64_t n = std::min<uint64_t>(length, data.size() - uint64_t(h->pos));
    std::memcpy(out, data.data() + h->pos, n);
    h->pos += int64_t(n);
    return int64_t(n);
}

int64_t fake_seek(NodHandle* handle, int64_t offset, int32_t whence) {
    std::lock_guard lock(fake().mutex);
    // A refused seek leaves the position alone. There is no upper limit, since fake_read answers a
    // position past the end with 0.
    if (fake().disc.fail_seek || whence != 0 || offset < 0) return -1;
    as_fake(handle)->pos = offset;
    return offset;
}

void fake_free(NodHandle* handle) {
    if (!handle) return;
    delete as_fake(handle);
    std::lock_guard lock(fake().mutex);
    --fake().live;
}

// ---- Log capture -----------------------------------------------------------------------

std::mutex log_mutex;
std::vector<LogLine> log_lines;

void capture(int32_t level, const char* module, const char* message, uint32_t length) {
    std::lock_guard lock(log_mutex);
    log_lines.push_back({level, module, std::string(message, length)});
}

} // namespace

// Builds a folder tree first, then numbers it depth first from 1. For "/a.bin", "/b.bin" and
// "/sub/c.bin" the indices are a.bin 1, b.bin 2, sub 3 and c.bin 4, and sub's end index is 5.
FakeDisc FakeDisc::from_paths(const std::vector<std::pair<std::string, Bytes>>& files) {
    struct Node {
        std::string name;
        bool dir = false;
        Bytes data;
        std::vector<Node> children;
    };
    Node root{"", true, {}, {}};
    for (const auto& [path, data] : files) {
        Node* at = &root;
        size_t pos = 1;
        for (;;) {
            size_t slash = path.find('/', pos);
            std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
            if (slash == std::string::npos) {
                at->children.push_back({part, false, data, {}});
                break;
            }
            auto it = std::find_if(at->children.begin(), at->children.end(),
                                   [&](const Node& n) { return n.dir && n.name == part; });
            if (it == at->children.end()) {
                at->children.push_back({part, true, {}, {}});
                // push_back may move the children, so the iterator is taken afresh. The node that
                // `at` points to sits in its parent's list and does not move.
                it = at->children.end() - 1;
            }
            at = &*it;
            pos = slash + 1;
        }
    }
    FakeDisc disc;
    uint32_t next = 1;
    auto emit = [&](auto&& self, const Node& node) -> void {
        for (const auto& child : node.children) {
            uint32_t index = next++;
            // Kept as a position, not a reference, because the recursion appends to visits and may
            // reallocate it.
            size_t slot = disc.visits.size();
            disc.visits.push_back({index, child.dir ? 1u : 0u, child.name, uint32_t(child.data.size())});
            if (child.dir) {
                self(self, child);
                disc.visits[slot].size = next;
            } else {
                disc.files[index] = child.data;
            }
        }
    };
    emit(emit, root);
    disc.disc = fixtures::pattern_bytes(77, 0x10000);
    disc.dol = fixtures::pattern_bytes(78, 0x120);
    return disc;
}

uint32_t FakeDisc::index_of(const std::string& name) const {
    for (const auto& v : visits)
        if (v.name == name) return v.index;
    throw std::runtime_error("no entry " + name);
}

FakeNod::FakeNod(FakeDisc disc) {
    {
        std::lock_guard lock(fake().mutex);
        fake().disc = std::move(disc);
        fake().gated.clear();
        fake().blocked = 0;
        // Counting restarts at zero, so handles from an earlier fake must be freed by now or the
        // count would go negative.
        fake().live = 0;
        fake().opens = 0;
    }
    vantor::dvd::set_nod_calls({&fake_open_stream, &fake_header, &fake_open_partition, &fake_meta, &fake_iterate,
                                &fake_open_file, &fake_read, &fake_seek, &fake_free});
}

FakeNod::~FakeNod() {
    // Gated reads must be let go before the module is reset, or a worker could stay asleep in
    // fake_read. The real calls come back last, so handles freed by the reset still reach
    // fake_free.
    release();
    vantor::dvd::reset_for_testing();
    vantor::dvd::set_nod_calls(vantor::dvd::default_nod_calls());
}

void FakeNod::gate(uint32_t index) {
    std::lock_guard lock(fake().mutex);
    fake().gated.insert(index);
}

void FakeNod::wait_blocked(int count) {
    std::unique_lock lock(fake().mutex);
    fake().changed.wait(lock, [&] { return fake().blocked >= count; });
}

void FakeNod::release() {
    std::lock_guard lock(fake().mutex);
    fake().gated.clear();
    fake().changed.notify_all();
}

int FakeNod::live_handles() const {
    std::lock_guard lock(fake().mutex);
    return fake().live;
}

int FakeNod::file_opens() const {
    std::lock_guard lock(fake().mutex);
    return fake().opens;
}

// Returned without the lock: change the table only while no other thread is inside the fake.
FakeDisc& FakeNod::disc() { return fake().disc; }

LayerLog::LayerLog() {
    {
        std::lock_guard lock(log_mutex);
        log_lines.clear();
    }
    vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    vantor::set_log_sink(&capture);
}

LayerLog::~LayerLog() { vantor::set_log_sink(nullptr); }

// Returns a copy, so a caller can walk the lines while other threads keep logging.
std::vector<LogLine> LayerLog::lines() const {
    std::lock_guard lock(log_mutex);
    return log_lines;
}

bool LayerLog::contains(int32_t level, const std::string& needle) const {
    for (const auto& line : lines())
        if (line.level == level && line.module == "vantor::dvd" && line.text.find(needle) != std::string::npos)
            return true;
    return false;
}

void DiscTest::SetUp() { vantor::dvd::reset_for_testing(); }

void DiscTest::TearDown() { vantor::dvd::reset_for_testing(); }

std::string DiscTest::dummy_image() {
    auto path = temp / "dummy.iso";
    std::ofstream(path, std::ios::binary) << "not a disc";
    return path.string();
}

const fixtures::DiscFile& FixtureDisc::file(const std::string& path) const {
    for (const auto& f : spec.files)
        if (f.path == path) return f;
    throw std::runtime_error("no file " + path);
}

uint32_t FixtureDisc::fst_index(const std::string& path) const {
    for (const auto& f : layout.files)
        if (f.path == path) return f.fst_index;
    throw std::runtime_error("no file " + path);
}

const FixtureDisc& edge_disc() {
    static const FixtureDisc disc = [] {
        FixtureDisc d;
        d.spec = fixtures::edge_case_disc();
        d.iso = fixtures::build_disc_image(d.spec, &d.layout);
        return d;
    }();
    return disc;
}

std::string write_image(const std::filesystem::path& dir, const std::string& kind) {
    const Bytes& iso = edge_disc().iso;
    Bytes image;
    if (kind == "iso") {
        image = iso;
    } else if (kind == "rvz" || kind == "wia") {
        fixtures::WiaOptions options;
        options.rvz = kind == "rvz";
        options.compression = kind == "rvz" ? fixtures::Compression::zstd : fixtures::Compression::lzma;
        image = fixtures::write_wia(iso, options);
    } else if (kind == "ciso") {
        image = fixtures::write_ciso(iso);
    } else if (kind == "tsz") {
        image = fixtures::write_tsz(iso, {});
    } else {
        throw std::runtime_error("unknown image kind " + kind);
    }
    auto path = dir / ("disc." + kind);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return path.string();
}

} // namespace orv::test::dvd
