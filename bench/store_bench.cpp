// The stored files against what the board has to spare: the protocol list, read on the UI
// thread, next to Python's json module reading the same files in the same run (the
// absolute times of the shared build machines vary twofold, their ratio far less), the
// protocol save of a step change next to a raw write of its bytes and to Python writing
// the same document, and the peak memory of reading one large program or protocol, as a
// multiple of the file's size.
#include "bench/heap_peak.hpp"
#include "bench/long_firing.hpp"
#include "omek_base/file.hpp"
#include "omek_base/uuid.hpp"
#include "omek_core/program.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/protocol.hpp"
#include "omek_core/protocol_file.hpp"
#include "omek_core/runner.hpp"
#include "omek_core/storage.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using omek_base::UtcTime;
using omek_base::Uuid;
using omek_core::ProtocolEvent;
using omek_core::ProtocolRun;
using omek_core::ProtocolStatus;

// A directory of its own under the system's temporary directory, removed with the object.
class Scratch {
public:
    Scratch()
        : path_(fs::temp_directory_path() / ("omek_store_bench_" + Uuid::new_v4().to_string())) {
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The protocol of a firing with `samples` temperature samples between its step events, as
// the runner writes it: wall-clock times with nanoseconds, temperatures in shortest form.
ProtocolRun firing_protocol(std::size_t samples, UtcTime start) {
    ProtocolRun run = omek_core::ProtocolLog::start(Uuid::new_v4(), "Steinzeug Glasurbrand").run;
    run.started_at = start;
    run.events = {ProtocolEvent::Started{start}};
    UtcTime at = start + 123456789ns;
    std::size_t step = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        if (i % 60 == 0) {
            if (step > 0) run.events.push_back(ProtocolEvent::StepFinished{at, step - 1});
            run.events.push_back(ProtocolEvent::StepStarted{at, step, "Heizen"});
            if (step % 4 == 0) {
                run.events.push_back(
                    ProtocolEvent::WaitingAck{at, step, "Schritt „Heizen“ bestätigen"});
                run.events.push_back(ProtocolEvent::AckConfirmed{at + 1s, step});
            }
            ++step;
        }
        at += 3s + 17ns;
        const double temp = 20.0 + static_cast<double>(i) * 0.731 + 1.0 / 3.0;
        run.events.push_back(ProtocolEvent::TempSample{at, temp, i % 3 != 0});
    }
    run.events.push_back(ProtocolEvent::Finished{at});
    run.finished_at = at;
    run.status = ProtocolStatus::Finished;
    return run;
}

// A long-running python3 that runs `script`'s timed part whenever it is asked, and answers
// with the seconds it took and a count, measured in the interpreter so that its start is
// not counted. The script gets `argument` as sys.argv[1], prepares what it needs, then for
// every line on its input prints "<seconds> <count>".
class PythonTimer {
public:
    PythonTimer(const char* script, const std::string& argument) {
        int to_child[2];
        int from_child[2];
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"),
                        const_cast<char*>(script), const_cast<char*>(argument.c_str()), nullptr};
        const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        if (spawned != 0) {
            ::close(to_child[1]);
            ::close(from_child[0]);
            pid_ = -1;
            return;
        }
        requests_ = ::fdopen(to_child[1], "w");
        answers_ = ::fdopen(from_child[0], "r");
    }
    ~PythonTimer() {
        if (requests_ != nullptr) std::fclose(requests_);
        if (answers_ != nullptr) std::fclose(answers_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    PythonTimer(const PythonTimer&) = delete;
    PythonTimer& operator=(const PythonTimer&) = delete;

    // Seconds of one run, and its count; a negative time when python3 could not be asked.
    std::pair<double, long> run() {
        if (requests_ == nullptr || answers_ == nullptr) return {-1.0, 0};
        std::fputs("go\n", requests_);
        std::fflush(requests_);
        double seconds = -1.0;
        long count = 0;
        if (std::fscanf(answers_, "%lf %ld", &seconds, &count) != 2) return {-1.0, 0};
        return {seconds, count};
    }

private:
    pid_t pid_ = -1;
    std::FILE* requests_ = nullptr;
    std::FILE* answers_ = nullptr;
};

// Lists the protocol directory like ProtocolStore::list (read each file, parse it, sort
// newest first); the count is the number of records read.
const char* const python_list_script =
    "import json, os, sys, time\n"
    "d = sys.argv[1]\n"
    "for _ in sys.stdin:\n"
    "    t = time.perf_counter()\n"
    "    runs = []\n"
    "    for name in os.listdir(d):\n"
    "        if name.endswith('.json') and name != '.json':\n"
    "            with open(os.path.join(d, name), encoding='utf-8') as f:\n"
    "                runs.append(json.load(f))\n"
    "    runs.sort(key=lambda r: r['started_at'], reverse=True)\n"
    "    print(time.perf_counter() - t, len(runs), flush=True)\n";

// The protocol list of 500 ten-hour firings (about 300 events, 44 KB each), timed against
// Python's json module over the same files, the two taking turns in every iteration so
// that both see the same load. "vs_python" is the listing's time over Python's: the goal
// is at most 0.5.
void BM_ProtocolListVsPython(benchmark::State& state) {
    Scratch root;
    const fs::path dir = omek_core::storage::protocols_dir(root.path());
    fs::create_directories(dir);
    const UtcTime start = UtcTime{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5}};
    std::size_t bytes = 0;
    std::size_t events = 0;
    for (int i = 0; i < 500; ++i) {
        const ProtocolRun run = firing_protocol(280, start + std::chrono::hours(11 * i));
        const std::string text = omek_core::protocol_file::write(run).value();
        bytes += text.size();
        events += run.events.size();
        write_text(dir / (run.id.to_string() + ".json"), text);
    }
    const omek_core::ProtocolStore store{dir};
    PythonTimer python(python_list_script, dir.string());
    double ours_s = 0.0;
    double python_s = 0.0;
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        auto runs = store.list();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - before;
        if (!runs || runs->runs.size() != 500) {
            state.SkipWithError("the listing failed");
            break;
        }
        state.SetIterationTime(took.count());
        ours_s += took.count();
        const auto [seconds, count] = python.run();
        if (seconds < 0 || count != 500) {
            state.SkipWithError("python3 could not list the files");
            break;
        }
        python_s += seconds;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["events"] = static_cast<double>(events);
    state.counters["python_ms"] = python_s / iterations * 1e3;
    state.counters["vs_python"] = python_s > 0 ? ours_s / python_s : 0.0;
}
BENCHMARK(BM_ProtocolListVsPython)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Dumps the protocol document it read from sys.argv[1] as Python's json module writes it
// pretty-printed, into a file next to it, whenever it is asked; the count is the length
// of the text.
const char* const python_save_script =
    "import json, sys, time\n"
    "with open(sys.argv[1], encoding='utf-8') as f:\n"
    "    doc = json.load(f)\n"
    "out = sys.argv[1] + '.python'\n"
    "for _ in sys.stdin:\n"
    "    t = time.perf_counter()\n"
    "    text = json.dumps(doc, indent=2, ensure_ascii=False)\n"
    "    with open(out, 'w', encoding='utf-8') as f:\n"
    "        f.write(text)\n"
    "    print(time.perf_counter() - t, len(text), flush=True)\n";

// Writes `text` to a temporary file next to `path`, flushes it to the disk and renames it
// over `path`: the least any atomic save of these bytes costs. False on a failure.
bool write_raw(const fs::path& path, std::string_view text) {
    const std::string temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temporary.c_str(), path.c_str()) == 0;
}

// A firing still running at hour 100: the long firing with three more days of holding at
// 1000 °C.
omek_core::Program hundred_hour_firing() {
    omek_core::Program program = omek_bench::long_firing();
    program.steps.insert(program.steps.begin() + 7,
                         omek_core::Step::hold(omek_core::HoldStep{.duration_min = 72 * 60.0}));
    return program;
}

// The save of a step change at hour 100 of a firing (about 12 000 events, 1.8 MB) into a
// directory on the disk under the build directory, side by side in every iteration with
// writing the same bytes raw + fsync + rename ("raw_ms") and with Python's json.dumps
// (indent=2) + write of the same document ("python_ms"). "vs_raw" and "vs_python" are the
// save's time over theirs: the goals are at most 3 and at most 0.1. "write_ms" is the text
// alone, "atomic_ms" the store's atomic replacement of the file with the same bytes (it also
// flushes the directory).
void BM_ProtocolSaveVsRawAndPython(benchmark::State& state) {
    omek_bench::ScratchRoot root(OMEK_BENCH_DISK_DIR);
    omek_core::ProgramRunner runner(root.path());
    if (!runner.start(hundred_hour_firing())) {
        state.SkipWithError("the firing did not start");
        return;
    }
    for (int tick = 0; tick < 100 * 3600 && runner.state() == omek_core::RunnerState::Running;
         ++tick) {
        runner.tick(omek_bench::kTick_s);
    }
    if (runner.state() != omek_core::RunnerState::Running || !runner.protocol()) {
        state.SkipWithError("the firing is not running at hour 100");
        return;
    }
    const ProtocolRun run = runner.protocol()->run;
    const omek_core::ProtocolStore store{omek_core::storage::protocols_dir(root.path())};
    const std::string text = omek_core::protocol_file::write(run).value();
    const fs::path raw_path = root.path() / "raw.json";
    const fs::path atomic_path = root.path() / "atomic.json";
    const fs::path python_source = root.path() / "python.json";
    write_text(python_source, text);
    PythonTimer python(python_save_script, python_source.string());

    double ours_s = 0.0;
    double write_s = 0.0;
    double atomic_s = 0.0;
    double raw_s = 0.0;
    double python_s = 0.0;
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        const auto saved = store.save(run);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - before;
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
        state.SetIterationTime(took.count());
        ours_s += took.count();

        const auto written_before = std::chrono::steady_clock::now();
        auto written = omek_core::protocol_file::write(run);
        write_s += std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                 written_before)
                       .count();
        benchmark::DoNotOptimize(written);

        const auto atomic_before = std::chrono::steady_clock::now();
        if (!omek_base::write_file_atomically(atomic_path, text)) {
            state.SkipWithError("the atomic write failed");
            break;
        }
        atomic_s += std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                  atomic_before)
                        .count();

        const auto raw_before = std::chrono::steady_clock::now();
        if (!write_raw(raw_path, text)) {
            state.SkipWithError("the raw write failed");
            break;
        }
        raw_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - raw_before)
                     .count();

        const auto [seconds, length] = python.run();
        if (seconds < 0 || length <= 0) {
            state.SkipWithError("python3 could not write the document");
            break;
        }
        python_s += seconds;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["events"] = static_cast<double>(run.events.size());
    state.counters["write_ms"] = write_s / iterations * 1e3;
    state.counters["atomic_ms"] = atomic_s / iterations * 1e3;
    state.counters["raw_ms"] = raw_s / iterations * 1e3;
    state.counters["python_ms"] = python_s / iterations * 1e3;
    state.counters["vs_raw"] = raw_s > 0 ? ours_s / raw_s : 0.0;
    state.counters["vs_python"] = python_s > 0 ? ours_s / python_s : 0.0;
}
BENCHMARK(BM_ProtocolSaveVsRawAndPython)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Reads the file at `path` with `load` once per iteration and reports the peak heap of one
// read as a multiple of the file's size ("peak_x"; the goal is about 3 at most).
template <typename Load>
void measure_load(benchmark::State& state, const fs::path& path, Load load) {
    const auto file_size = static_cast<double>(fs::file_size(path));
    std::size_t peak = 0;
    for (auto _ : state) {
        omek_bench::start_heap_count();
        auto record = load();
        peak = std::max(peak, omek_bench::stop_heap_count());
        if (!record) {
            state.SkipWithError("the file could not be read");
            break;
        }
        benchmark::DoNotOptimize(record);
    }
    state.counters["file_MB"] = file_size / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_x"] = static_cast<double>(peak) / file_size;
    state.SetBytesProcessed(static_cast<std::int64_t>(file_size) * state.iterations());
}

// A program of 50 MB: about 400 000 steps of every kind.
void BM_ReadLargeProgram(benchmark::State& state) {
    Scratch root;
    omek_core::Program program = omek_core::Program::create("Sehr lang");
    using omek_core::Step;
    while (program.steps.size() < 400'000) {
        program.steps.push_back(Step::heat(omek_core::RampStep{.target_c = 1222.5,
                                                               .rate_c_per_min = 2.75}));
        program.steps.push_back(Step::hold(omek_core::HoldStep{.duration_min = 30.0}));
        program.steps.push_back(Step::cool(omek_core::RampStep{
            .target_c = 80.0, .duration_min = 120.0, .time_unit = omek_core::TimeUnit::Hours}));
        program.steps.push_back(
            Step::start(omek_core::MarkerStep{.notify = true, .note = "Ofen beladen"}));
    }
    const omek_core::ProgramStore store{root.path()};
    write_text(root.path() / (program.id.to_string() + ".json"),
               omek_core::program_file::write(program).value());
    measure_load(state, root.path() / (program.id.to_string() + ".json"),
                 [&] { return store.load(program.id); });
}
BENCHMARK(BM_ReadLargeProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

// A protocol of a million events, about 139 MB.
void BM_ReadLargeProtocol(benchmark::State& state) {
    Scratch root;
    const ProtocolRun run = firing_protocol(
        960'000, UtcTime{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5}});
    const omek_core::ProtocolStore store{root.path()};
    write_text(root.path() / (run.id.to_string() + ".json"),
               omek_core::protocol_file::write(run).value());
    state.counters["events"] = static_cast<double>(run.events.size());
    measure_load(state, root.path() / (run.id.to_string() + ".json"),
                 [&] { return store.load(run.id); });
}
BENCHMARK(BM_ReadLargeProtocol)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
