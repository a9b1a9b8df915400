// Cancellation latency and loopback download throughput of the HTTP client, against the
// loopback HTTPS server.
#include "framework/http/client.h"
#include "framework/http/curl_transport.h"
#include "framework/http/response_engine.h"
#include "https_server/https_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace nimbrel::http;
using Clock = std::chrono::steady_clock;

// Runs the HTTP client against a local HTTPS server that is started on first use and shared by all
// benchmarks here. The fixture owns the server and a temporary folder, and points the client at
// the server's own certificate authority. The cancel benchmark goes through an asynchronous task
// and reports its own times, while the download benchmarks call the blocking perform directly.
// Each benchmark first checks that the server is running and skips with its error otherwise.
struct Fixture {
    std::filesystem::path folder;
    std::unique_ptr<orv::fixtures::HttpsServer> server;

    Fixture() {
        // Keeps a proxy configured in the environment from being used for the loopback address.
        setenv("no_proxy", "127.0.0.1", 1);
        folder = std::filesystem::temp_directory_path() / ("orv-http-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        server = std::make_unique<orv::fixtures::HttpsServer>(folder, orv::fixtures::HttpsServerOptions{100000, 120});
        if (server->running()) detail::set_test_ca_file(server->ca_file());
    }
    ~Fixture() {
        // The server goes first because it was given the folder that is removed next.
        server.reset();
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

Request request(std::string_view path) {
    Request r;
    r.url = fixture().server->url(path);
    r.connect_timeout = std::chrono::milliseconds(10000);
    r.transfer_timeout = std::chrono::milliseconds(10000);
    // 2 GiB, well above the largest download here of 64 MiB, so the limit does not end a transfer.
    r.max_body_bytes = uint64_t(1) << 31;
    return r;
}

// Time from `cancel` until the task is ready: range(0) 1 while the body streams (the
// transport wakes on every piece), 0 while it waits for headers that do not come (it wakes
// only on its 50 ms poll).
void BM_CancelLatency(benchmark::State& state) {
    if (!fixture().server->running()) return state.SkipWithError(fixture().server->error().c_str());
    const bool streaming = state.range(0) == 1;
    std::vector<double> latencies;
    for (auto _ : state) {
        auto task = start(request(streaming ? "/drip?ms=10000" : "/slow-headers?ms=10000"));
        auto signals = task.signals();
        // Streaming waits for the first byte, or for an early end so the loop cannot hang. The
        // other case sleeps 30 to 48 ms in steps of 3 (30, 33, ... 48, then 30 again), which
        // spreads the cancel over different points of the 50 ms poll.
        if (streaming)
            while (signals->received.load() == 0 && !task.is_ready()) std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + latencies.size() % 7 * 3));
        // Only the span from here until the task is ready is reported; starting the request and
        // waiting for the right moment are left out.
        const auto t0 = Clock::now();
        task.cancel();
        while (!task.is_ready()) std::this_thread::yield();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
        if (task.take()->error != Error::Canceled) state.SkipWithError("request was not canceled");
    }
    std::sort(latencies.begin(), latencies.end());
    // Picks from the sorted list by truncated index: with 40 samples, 0.10 gives index 4 and 0.90
    // gives index 36. The min keeps q = 1 on the last element instead of one past it.
    auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))]; };
    state.counters["p10_ms"] = at(0.10);
    state.counters["p50_ms"] = at(0.50);
    state.counters["p90_ms"] = at(0.90);
    state.counters["max_ms"] = latencies.back();
}
// The fixed count gives both cases 40 samples, so their percentiles are comparable.
BENCHMARK(BM_CancelLatency)->Arg(1)->Arg(0)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_DownloadToMemory(benchmark::State& state) {
    if (!fixture().server->running()) return state.SkipWithError(fixture().server->error().c_str());
    const int64_t size = state.range(0);
    const Request r = request("/bytes?size=" + std::to_string(size));
    for (auto _ : state) {
        const Result result = detail::perform(r, nullptr);
        // A body of the wrong length fails too, so a truncated transfer cannot pass as a fast one.
        if (result.error != Error::None || int64_t(result.body.size()) != size)
            state.SkipWithError(result.message.c_str());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DownloadToMemory)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

void BM_DownloadToFile(benchmark::State& state) {
    if (!fixture().server->running()) return state.SkipWithError(fixture().server->error().c_str());
    const int64_t size = state.range(0);
    Request r = request("/file/etag/bench?size=" + std::to_string(size));
    // Every iteration uses this same path, inside the folder the fixture removes at exit.
    r.destination = fixture().folder / "bench.bin";
    for (auto _ : state) {
        const Result result = detail::perform(r, nullptr);
        if (result.error != Error::None) state.SkipWithError(result.message.c_str());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DownloadToFile)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace
