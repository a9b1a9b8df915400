// Start-up's read of the game data file over the program's declarations: the synthetic world's
// file, and files of many small records. Every record's own rule may ask which record an address
// lies in; with the records' ranges sorted that look-up is a binary search, so the load grows
// with the record count, not its square. Each record count runs beside its obvious reference in
// the same run: the same number of records and bytes with no address to look up. "us_per_record"
// stays flat from 7,500 to 60,000 records, and "ratio" (reference time / own time) stays near 1.
#include <benchmark/benchmark.h>

#include "support/reference.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "fixtures/shared_lists.h"
#include "fixtures/town_world.h"
#include "game/game_data_tables.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void declare_once() {
    static const bool declared = [] {
        game_data_declare_all();
        return data_declarations_refused() == 0;
    }();
    if (!declared) std::abort();
}

void apply(const std::string& text) {
    DataFileError error;
    if (!data_file_apply(text.data(), text.size(), &error, nullptr)) {
        std::fprintf(stderr, "game data refused at line %u: %s\n", error.line, error.reason.c_str());
        std::abort();
    }
    data_file_unload();
}

// `records` records: half of them a vertex each, half a display list that loads one of those
// vertices (its rule looks up the vertex's record) and ends. The reference's lists load nothing:
// a no-op in place of the load, the same text size and the same records.
std::string many_records(int records, bool look_ups) {
    std::string text = "orvelan-game-data 1\n";
    char line[160];
    for (int i = 0; i < records / 2; ++i) {
        std::snprintf(line, sizeof line, "record v%d GfxVertex 1\n 1 2 3 0 4 5 x01020304\nend\n", i);
        text += line;
        if (look_ups)
            std::snprintf(line, sizeof line, "record l%d GfxCommand 2\n 0x01001002 0 @v%d\n 0xDF000000 0 -\nend\n", i,
                          i);
        else
            std::snprintf(line, sizeof line, "record l%d GfxCommand 2\n 0xE0000000 0 -%*s\n 0xDF000000 0 -\nend\n", i,
                          static_cast<int>(std::to_string(i).size() + 1), "");
        text += line;
    }
    return text;
}

void BM_GameDataSyntheticWorld(benchmark::State& state) {
    declare_once();
    const std::string text = orv::fixtures::game_data_text(orv::fixtures::town_world());
    for (auto _ : state) apply(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GameDataSyntheticWorld)->Unit(benchmark::kMillisecond);

void BM_GameDataManyRecords(benchmark::State& state) {
    declare_once();
    const int records = static_cast<int>(state.range(0));
    const std::string own = many_records(records, true), reference = many_records(records, false);
    orv::bench::run_interleaved(
        state, [&] { apply(reference); }, [&] { apply(own); });
    state.counters["us_per_record"] = state.counters["own_ms"] * 1e3 / records;
}
BENCHMARK(BM_GameDataManyRecords)->Arg(7500)->Arg(15000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The records whose rules walk what they point at (villager animations, goods lists, field item
// models, texture steps), 10,000 of a kind: in the file under test all of them point at one list
// of 60,000 entries, in the reference each at its own list of 6 (as many entries in all). Each
// list is walked once, so "ratio" stays near 1 (walked per record, the shared list would cost
// 10,000 x 60,000 steps, 24 times that for the goods lists).
void BM_GameDataRecordsSharingOneList(benchmark::State& state) {
    declare_once();
    namespace fx = orv::fixtures;
    const auto kind = static_cast<fx::SharedListKind>(state.range(0));
    const std::string own = fx::game_data_sharing_lists(kind, 10000, 60000, true);
    const std::string reference = fx::game_data_sharing_lists(kind, 10000, 60000, false);
    orv::bench::run_interleaved(
        state, [&] { apply(reference); }, [&] { apply(own); });
    state.SetLabel(fx::shared_list_kind_name(kind));
}
BENCHMARK(BM_GameDataRecordsSharingOneList)
    ->DenseRange(0, orv::fixtures::kSharedListKinds - 1)
    ->Unit(benchmark::kMillisecond);

} // namespace
