#include "bench/heap_peak.hpp"
#include "omek_base/process.hpp"
#include "omek_deploy/cdn.hpp"
#include "omek_deploy/config.hpp"
#include "omek_deploy/tests/http_server.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

// A release server answering with 100 MiB of line feeds: curl is ended at the runner's
// limit, and the controller's heap must stay near that limit instead of growing with the
// answer. The server's body is made before counting starts.
void BM_ListingPastTheOutputLimit(benchmark::State& state) {
    const std::string body(std::size_t{100} << 20, '\n');
    omek_test::HttpServer server;
    omek_deploy::DeployConfig config;
    config.cdn_base = server.base_url();
    std::size_t peak = 0;
    for (auto _ : state) {
        server.reply({.body = body});
        omek_bench::start_heap_count();
        auto releases =
            omek_deploy::CdnClient{config}.list_releases(omek_deploy::VersionTarget::App, {});
        peak = std::max(peak, omek_bench::stop_heap_count());
        if (releases) {
            state.SkipWithError("the listing was accepted");
            break;
        }
        benchmark::DoNotOptimize(releases);
    }
    state.counters["answer_MB"] = static_cast<double>(body.size()) / 1e6;
    state.counters["limit_MB"] = static_cast<double>(omek_base::kStandardOutputLimit) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_ListingPastTheOutputLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
