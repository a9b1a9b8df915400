// lunar_build_year on a cache miss (two winter-solstice years of new moons and solar terms)
// against a cached conversion of a Gregorian date, and against the day-number arithmetic alone.
#include <benchmark/benchmark.h>

#include "game/m_lunar.h"

namespace {

void BM_LunarBuildYear(benchmark::State& state) {
    int32_t year = 1900;
    for (auto _ : state) {
        LunarYear r{};
        benchmark::DoNotOptimize(lunar_build_year(year, nullptr, &r));
        year = year == 2100 ? 1900 : year + 1;
    }
}
BENCHMARK(BM_LunarBuildYear);

void BM_LunarCachedConversion(benchmark::State& state) {
    lunar_cache_reset();
    PackedDate g{2023, 5, 20};
    LunarDate l{};
    lunar_from_gregorian(&l, &g);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lunar_from_gregorian(&l, &g));
        g.day = static_cast<uint8_t>(g.day % 28 + 1);
    }
}
BENCHMARK(BM_LunarCachedConversion);

void BM_LunarDayNumberOnly(benchmark::State& state) {
    LunarYmd d{2023, 5, 20};
    int32_t jdn = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lunar_day_number(&d, &jdn));
        d.day = d.day % 28 + 1;
    }
}
BENCHMARK(BM_LunarDayNumberOnly);

} // namespace
