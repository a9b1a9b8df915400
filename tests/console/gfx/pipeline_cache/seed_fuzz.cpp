// Feeds seed databases ("initial_pipeline_cache.db") to the pipeline cache's start-up, which
// merges their valid rows into the user's database and loads them, in a scratch folder. Input
// with the first byte odd patches a valid seed file (each following 4 bytes: 3 bytes offset,
// 1 byte xor); otherwise every 12 bytes make one row of the seed: type, version, frame,
// whether its hash matches, its size and where its bytes come from.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/config/layer_config.h"
#include "console/gfx/pipeline_cache/pipeline_cache.h"
#include "console/gpu/blob_cache.h"
#include "fixtures/pipeline_cache_db.h"
#include "support/fuzz_input.h"

namespace {

namespace fx = orv::fixtures;

struct Folders {
    std::string cache, resources;
};

void configure(Folders& f, const std::filesystem::path& dir) {
    f.cache = (dir / "cache").string();
    f.resources = (dir / "res").string();
    std::filesystem::create_directories(f.cache);
    std::filesystem::create_directories(f.resources);
    VantorConfig config{};
    config.cacheDirectory = f.cache.c_str();
    config.resourceDirectory = f.resources.c_str();
    config.minimumLogLevel = VANTOR_LOG_ERROR;
    vantor::install_config(config);
}

const std::string& seed_template() {
    static const std::string bytes = [] {
        const orv::fuzz::Scratch scratch;
        const auto path = scratch.path() / "template.db";
        std::vector<fx::PipelineRow> rows;
        for (uint32_t i = 0; i < 4; ++i) rows.push_back(fx::pipeline_row(int(i % 3), 13, i, 100 + i));
        rows.push_back(fx::pipeline_row(7, 1, 51, 3, 16));
        fx::write_pipeline_cache_db(path, rows);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

std::vector<fx::PipelineRow> rows_of(const uint8_t* data, size_t size) {
    std::vector<fx::PipelineRow> rows;
    for (size_t i = 1; i + 12 <= size && rows.size() < 64; i += 12) {
        const uint8_t* r = data + i;
        const int type = int(int8_t(r[0]));
        const int32_t version = int32_t(int8_t(r[1]));
        const uint32_t frame = uint32_t(r[2]) | uint32_t(r[3]) << 8;
        fx::PipelineRow row = fx::pipeline_row(type & 3, version, r[4], frame, (r[5] & 1) ? r[6] : 0);
        row.type = type;
        if (r[7] & 1) row.hash ^= uint64_t(r[8]) << (r[9] % 64);
        if (r[7] & 2) row.config_size = int64_t(int8_t(r[10]));
        if (r[7] & 4) row.config = std::nullopt;
        if (r[7] & 8) row.first_frame_used = int64_t(0x100000000) + r[11];
        if (r[7] & 16) row.config_version = int64_t(1) << 40;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string base = seed_template();
    const orv::fuzz::Scratch scratch;
    Folders folders;
    configure(folders, scratch.path());
    const auto seed = std::filesystem::path(folders.resources) / "initial_pipeline_cache.db";
    if (data[0] & 1) {
        std::string bytes = base;
        for (size_t i = 1; i + 4 <= size; i += 4) {
            const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % bytes.size();
            bytes[at] = char(bytes[at] ^ data[i + 3]);
        }
        orv::fuzz::write_file(seed, bytes);
    } else if (!fx::write_pipeline_cache_db(seed, rows_of(data, size), (data[0] & 2) ? 2 : 1)) {
        return 0;
    }
    vantor::gfx::pipeline_cache::set_host(nullptr);
    vantor::gfx::pipeline_cache::initialize();
    vantor::gfx::pipeline_cache::shutdown();
    vantor::gpu::cache::shutdown();
    return 0;
}
