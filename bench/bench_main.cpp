/*
 * Times two text round trips, a UUID and an RFC 3339 time stamp: each value is made once before
 * the loop, so only formatting and parsing it back are measured.
 */
#include "omek_base/time.hpp"
#include "omek_base/uuid.hpp"

#include <benchmark/benchmark.h>

namespace {

// Every stored record writes and reads ids and time stamps.
void BM_UuidRoundTrip(benchmark::State& state) {
    const auto id = omek_base::Uuid::new_v4();
    for (auto _ : state) {
        benchmark::DoNotOptimize(omek_base::Uuid::parse(id.to_string()));
    }
}
BENCHMARK(BM_UuidRoundTrip);

void BM_Rfc3339RoundTrip(benchmark::State& state) {
    const auto now = omek_base::now_utc();
    for (auto _ : state) {
        benchmark::DoNotOptimize(omek_base::parse_rfc3339(omek_base::format_rfc3339(now)));
    }
}
BENCHMARK(BM_Rfc3339RoundTrip);

}  // namespace
