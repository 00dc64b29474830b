// The stored documents' writers write the text straight away; the tree-based reference
// writers give the bytes they wrote before. Both must agree byte for byte, and fail alike,
// on records of every shape: every step and event kind, optional keys present and absent,
// texts with escapes and multi-byte characters, numbers of every written form, and many
// records drawn at random.
#include "fuzz/tree_writers.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_base/uuid.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/protocol_file.hpp"
#include "omek_deploy/versions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using omek_base::UtcTime;
using omek_base::Uuid;
using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::ProtocolEvent;
using omek_core::ProtocolRun;
using omek_core::ProtocolStatus;
using omek_core::RampStep;
using omek_core::Step;
using omek_core::TimeUnit;
namespace tree = omek_fuzz::tree_writers;

// Both results: the same text, or the same error.
template <typename Result>
void expect_same(const Result& written, const Result& reference, const std::string& what) {
    // A failed ASSERT leaves only this helper, so the results below are never read in the wrong
    // state, while the caller's loop goes on to its next record. The text in `what` tells which
    // record differed.
    ASSERT_EQ(written.has_value(), reference.has_value()) << what;
    if (written) {
        EXPECT_EQ(*written, *reference) << what;
    } else {
        EXPECT_EQ(written.error(), reference.error()) << what;
    }
}

// Midnight UTC on 5 March 2024, the base of all times here. It must be defined before `times`,
// which is initialised from it in order of definition. The tests pick entries by position:
// times[0] has no fraction, times[1] has 3 digits, times[2] has 6 and times[3] has 9.
const UtcTime day = UtcTime{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5}};

// Times with no fraction and with 3, 6 and 9 digits of one.
const std::vector<UtcTime> times = {day, day + 500ms, day + 1h + 250us, day + 123456789ns};

// Each entry is valid UTF-8, so a record that uses one is expected to be written. The control
// characters are given with a length of 4, because a string built from the literal alone would end
// at its leading NUL.
const std::vector<std::string> texts = {
    "",
    "Beispiel Glasur",
    "Abkühlen „Ofen“ 20 °C",
    "a\"b\\c/d",
    "\b\t\n\f\r",
    std::string("\0\x01\x1f\x7f", 4),
    "\xF0\x9F\x98\x80",
};

// Kept out of `numbers`, which also feeds the temperature samples: a single value that is not
// finite there would make the whole run fail instead of comparing its text.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// Holds values near the limits of formatting: both signs of zero, 1e16 and the double just below
// it, a third that needs many digits, and 5e-324, the smallest positive double.
const std::vector<double> numbers = {200.0,     5.0,      0.5,       0.00001,
                                     0.0,       -0.0,     1e16,      1.5e-7,
                                     523.4,     -2.5e300, 20.000001, 9999999999999998.0,
                                     1.0 / 3.0, 5e-324};

// Replaces the times set by create with fixed ones of 3 and 9 fraction digits. The id can stay as
// create made it, since both writers are given the same program.
Program program_with(std::vector<Step> steps, std::string name = "Glasur") {
    Program program = Program::create(std::move(name));
    program.created_at = times[1];
    program.updated_at = times[3];
    program.steps = std::move(steps);
    return program;
}

TEST(StoredWriters, ProgramsOfEveryStepShape) {
    std::vector<Program> programs = {program_with({})};
    // Collects the step shapes into one long program, 72 steps in all: 2 for each of the 7 texts,
    // 4 for each of the 14 numbers, and 2 with numbers that are not finite.
    std::vector<Step> every;
    for (const std::string& text : texts) {
        every.push_back(Step::start(MarkerStep{.notify = true, .note = text}));
        every.push_back(Step::end(MarkerStep{.notify = false, .note = std::nullopt}));
        // Texts also go through the program's name, one program each, so that a difference there
        // is reported separately from the steps.
        programs.push_back(program_with({Step::start(MarkerStep{})}, text));
    }
    for (const double number : numbers) {
        // The ramps cover a rate alone, a duration alone and both together; a ramp with neither
        // comes only from the random test.
        every.push_back(Step::heat(RampStep{.target_c = number, .rate_c_per_min = number}));
        every.push_back(Step::cool(RampStep{.target_c = number,
                                            .duration_min = number,
                                            .time_unit = TimeUnit::Hours,
                                            .notify = true}));
        // Negating the target also swaps 0.0 and -0.0, so both zeros are written with the other
        // keys present.
        every.push_back(Step::cool(RampStep{.target_c = -number,
                                            .rate_c_per_min = number,
                                            .duration_min = 1.0,
                                            .time_unit = TimeUnit::Seconds}));
        every.push_back(Step::hold(HoldStep{.duration_min = number, .time_unit = TimeUnit::Hours}));
    }
    // Numbers that are not finite are written as null by both.
    every.push_back(Step::heat(RampStep{.target_c = nan, .rate_c_per_min = inf}));
    every.push_back(Step::hold(HoldStep{.duration_min = -inf}));
    programs.push_back(program_with(every));
    for (const Program& program : programs) {
        expect_same(omek_core::program_file::write(program), tree::write_program(program),
                    program.name);
    }
}

// The first program has the lone byte FC in its name; the second has a good note followed by one
// that ends after C3, a lead byte without its continuation. The writers must notice the fault at
// either end of the document.
TEST(StoredWriters, ProgramsWithTextsThatAreNotUtf8FailAlike) {
    for (const Program& program :
         {program_with({}, "K\xFChl"), program_with({Step::start(MarkerStep{.note = "ok"}),
                                                     Step::end(MarkerStep{.note = "\xC3"})})}) {
        const auto written = omek_core::program_file::write(program);
        // Needed because expect_same is also satisfied when both writers succeed; here success
        // would itself be wrong.
        ASSERT_FALSE(written.has_value());
        expect_same(written, tree::write_program(program), "not UTF-8");
    }
}

// Leaves the status at its default and the finish time unset, so a test that wants either sets it
// afterwards. The start time has all nine fraction digits.
ProtocolRun run_with(std::vector<ProtocolEvent> events) {
    ProtocolRun run;
    run.id = Uuid::new_v4();
    run.program_id = Uuid::new_v4();
    run.program_name = "Steinzeug";
    run.started_at = times[3];
    run.events = std::move(events);
    return run;
}

TEST(StoredWriters, ProtocolsOfEveryEventKindAndStatus) {
    std::vector<ProtocolEvent> every;
    // With a 64-bit size_t this is 18446744073709551615, far beyond what a double holds exactly,
    // so an index that passed through a double would show up as different digits. No step with
    // that index has to exist, as the writers do not look it up.
    const std::size_t largest = std::numeric_limits<std::size_t>::max();
    for (const UtcTime at : times) {
        every.push_back(ProtocolEvent::Started{at});
        every.push_back(ProtocolEvent::AckConfirmed{at, 0});
        every.push_back(ProtocolEvent::StepFinished{at, 7});
        every.push_back(ProtocolEvent::StepSkipped{at, largest});
        every.push_back(ProtocolEvent::Finished{at});
    }
    for (const std::string& text : texts) {
        every.push_back(ProtocolEvent::StepStarted{times[0], 2, text});
        every.push_back(ProtocolEvent::WaitingAck{times[1], 3, text});
        every.push_back(ProtocolEvent::Aborted{times[2], text});
        every.push_back(ProtocolEvent::Error{times[3], text});
    }
    for (const double number : numbers) {
        // Comparing with 1.0 gives both heater states over the list, for example on at 200.0 and
        // off at 0.5.
        every.push_back(ProtocolEvent::TempSample{times[3], number, number > 1.0});
    }
    // Starts with a run without events and a run with one, where the array has no separators to
    // write.
    std::vector<ProtocolRun> runs = {run_with({}), run_with({ProtocolEvent::Started{times[0]}})};
    for (const ProtocolStatus status :
         {ProtocolStatus::Running, ProtocolStatus::Finished, ProtocolStatus::Aborted}) {
        // Each status gets its own copy of the 62 events: 20 from the times, 28 from the texts and
        // 14 from the numbers.
        ProtocolRun run = run_with(every);
        run.status = status;
        // A running protocol has no finish time, so the loop covers the document both with and
        // without "finished_at".
        if (status != ProtocolStatus::Running) run.finished_at = times[2];
        runs.push_back(std::move(run));
    }
    for (const std::string& text : texts) {
        ProtocolRun run = run_with({});
        run.program_name = text;
        runs.push_back(std::move(run));
    }
    for (const ProtocolRun& run : runs) {
        expect_same(omek_core::protocol_file::write(run), tree::write_protocol(run),
                    run.program_name);
    }
}

// The second run has two faults, a text that is not UTF-8 and, after it, an infinite temperature.
// The tree writer reports the temperature because it checks samples before it writes any text, and
// the direct writer must choose the same error. The first run has a good sample before the bad
// one, and the third ends in the middle of a three-byte character.
TEST(StoredWriters, ProtocolsThatCannotBeWrittenFailAlike) {
    const std::vector<ProtocolRun> runs = {
        run_with({ProtocolEvent::TempSample{times[0], 20.0, true},
                  ProtocolEvent::TempSample{times[0], nan, true}}),
        run_with({ProtocolEvent::StepStarted{times[0], 0, "Heizen\xFF"},
                  ProtocolEvent::TempSample{times[0], inf, true}}),
        run_with({ProtocolEvent::Error{times[0], "\xE2\x80"}}),
    };
    for (const ProtocolRun& run : runs) {
        const auto written = omek_core::protocol_file::write(run);
        // Must come before the next line, which reads written.error() for its message and may do
        // so only when there is no value.
        ASSERT_FALSE(written.has_value());
        expect_same(written, tree::write_protocol(run), written.error().message());
    }
}

// Records drawn at random from the pieces above, with texts of random characters (the
// escaped ones, ASCII, two-, three- and four-byte characters) and random numbers.
class RandomRecords {
public:
    // Joins 0 to 7 pieces. Each piece is a whole character, so any joining of them remains valid
    // UTF-8 and a drawn text does not make a writer fail.
    std::string text() {
        static const std::vector<std::string> pieces = {
            "a", "Z", " ", "\"", "\\", "\n", "\x01", "/", "\x7f", "ü", "€", "\xF0\x9F\x94\xA5"};
        std::string out;
        for (std::size_t n = pick(8); n > 0; --n) out += pieces[pick(pieces.size())];
        return out;
    }
    // Picks one of four sources with equal chance: the fixed list, a fraction between -2000 and
    // 2000, a whole number up to 99999, or a multiple of a power of two. All of them are finite,
    // so the result may also be used as a temperature.
    double number() {
        switch (pick(4)) {
            case 0: return numbers[pick(numbers.size())];
            case 1: return std::uniform_real_distribution<double>(-2000.0, 2000.0)(engine_);
            case 2: return static_cast<double>(pick(100000));
            default:
                // The factor runs from 1.0 to 4.5 in steps of 0.5 and the exponent from -100 to
                // 99. Draws of 3 and 110 give 2.5 times 2^10, which is 2560. The cast to int comes
                // before the subtraction, which would wrap around in size_t.
                return std::ldexp(1.0 + 0.5 * static_cast<double>(pick(8)),
                                  static_cast<int>(pick(200)) - 100);
        }
    }
    // Whole seconds, milliseconds or nanoseconds, over about 30 years.
    UtcTime time() {
        // The upper bound is 10^18 nanoseconds, or 10^9 seconds, which still fits the 64-bit
        // count.
        const UtcTime at =
            day + std::chrono::nanoseconds(std::uniform_int_distribution<std::int64_t>(
                      0, 1'000'000'000'000'000'000)(engine_));
        // Rounding down to a coarser unit yields times with short fractions or none; unrounded
        // draws would nearly always have all nine digits.
        switch (pick(3)) {
            case 0: return std::chrono::floor<std::chrono::seconds>(at);
            case 1: return std::chrono::floor<std::chrono::milliseconds>(at);
            default: return at;
        }
    }
    // Returns 0 to count - 1, since the distribution includes both bounds. The count must be at
    // least 1: for 0 the subtraction would wrap to the largest size_t.
    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine_);
    }
    // The caller has already drawn `value` when the coin is tossed, so the engine has moved on for
    // it even if the value is then dropped.
    template <typename T>
    std::optional<T> maybe(T value) {
        if (pick(2) == 0) return std::nullopt;
        return value;
    }

private:
    // The fixed seed makes each new object repeat the same sequence, so a failure comes back on
    // the next run. The distributions are not specified bit for bit, so another standard library
    // may draw other records.
    std::mt19937_64 engine_{20240305};
};

ProtocolEvent random_event(RandomRecords& random) {
    // Time and index are drawn before the kind is chosen, also for kinds that have no index.
    const UtcTime at = random.time();
    const std::size_t index = random.pick(50);
    // The count has to match the cases: 0 to 8 are listed and 9 falls to the default. A new kind
    // needs both a case and a larger count.
    switch (random.pick(10)) {
        case 0: return ProtocolEvent::Started{at};
        case 1: return ProtocolEvent::StepStarted{at, index, random.text()};
        case 2: return ProtocolEvent::WaitingAck{at, index, random.text()};
        case 3: return ProtocolEvent::AckConfirmed{at, index};
        case 4: return ProtocolEvent::StepFinished{at, index};
        case 5: return ProtocolEvent::StepSkipped{at, index};
        case 6: return ProtocolEvent::Finished{at};
        case 7: return ProtocolEvent::Aborted{at, random.text()};
        case 8: return ProtocolEvent::Error{at, random.text()};
        default: return ProtocolEvent::TempSample{at, random.number(), random.pick(2) == 0};
    }
}

TEST(StoredWriters, RandomProgramsAndProtocols) {
    // One generator serves all rounds, so the records of a round depend on the draws before it; to
    // see a failing round again, run the loop from the start.
    RandomRecords random;
    for (int round = 0; round < 200; ++round) {
        Program program = program_with({}, random.text());
        program.created_at = random.time();
        program.updated_at = random.time();
        for (std::size_t n = random.pick(12); n > 0; --n) {
            // Relies on the enumerators of TimeUnit having the values 0, 1 and 2.
            const auto unit = static_cast<TimeUnit>(random.pick(3));
            const bool notify = random.pick(2) == 0;
            // Two of the five draws lead to a ramp, which a further toss makes a heat or a cool
            // step. Start, hold and end steps get one draw each.
            switch (random.pick(5)) {
                case 0:
                    program.steps.push_back(Step::start(
                        MarkerStep{.notify = notify, .note = random.maybe(random.text())}));
                    break;
                case 1:
                case 3: {
                    // Rate and duration are dropped independently, each half of the time, so about
                    // a quarter of the ramps have neither.
                    const RampStep ramp{.target_c = random.number(),
                                        .rate_c_per_min = random.maybe(random.number()),
                                        .duration_min = random.maybe(random.number()),
                                        .time_unit = unit,
                                        .notify = notify};
                    program.steps.push_back(random.pick(2) == 0 ? Step::heat(ramp)
                                                                : Step::cool(ramp));
                    break;
                }
                case 2:
                    program.steps.push_back(Step::hold(HoldStep{
                        .duration_min = random.number(), .time_unit = unit, .notify = notify}));
                    break;
                default:
                    program.steps.push_back(Step::end(
                        MarkerStep{.notify = notify, .note = random.maybe(random.text())}));
            }
        }
        expect_same(omek_core::program_file::write(program), tree::write_program(program),
                    "program " + std::to_string(round));

        ProtocolRun run = run_with({});
        run.program_name = random.text();
        run.started_at = random.time();
        run.status = static_cast<ProtocolStatus>(random.pick(3));
        // Drawn apart from the status, so a running protocol may have a finish time and a finished
        // one may lack it. Both writers must go by the presence of the time alone.
        if (random.pick(2) == 0) run.finished_at = random.time();
        for (std::size_t n = random.pick(30); n > 0; --n)
            run.events.push_back(random_event(random));
        expect_same(omek_core::protocol_file::write(run), tree::write_protocol(run),
                    "protocol " + std::to_string(round));
    }
}

// Here the direct writer is reached through AppSettings::save, so the bytes are read back from the
// file it leaves in the data root. The test creates none of these directories itself, so save has
// to make them, two levels deep for the second case. The cases include a path with quotes and a
// backslash, one with a tab, and both ends of the 32-bit range for the sizes.
TEST(StoredWriters, SettingsAsSaved) {
    const omek_test::TempDir dir;
    const struct {
        double sim_speed;
        const char* root;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {10.0, "data", 1024, 800},
        {0.5, "Daten/Öfen \"neu\"\\alt", 800, 480},
        {1e-7, "", 0, 4294967295u},
        {1e300, "a\tb", 1, 2},
    };
    for (const auto& c : cases) {
        omek_core::AppSettings settings;
        settings.sim_speed = c.sim_speed;
        settings.display = {c.width, c.height};
        // The root lies inside the temporary directory, and the same full path goes into both
        // texts, so the directory's changing name does not matter to the comparison.
        settings.data_root = dir / c.root;
        ASSERT_TRUE(settings.save().has_value()) << c.root;
        const auto reference = tree::write_settings(settings);
        ASSERT_TRUE(reference.has_value()) << c.root;
        EXPECT_EQ(omek_test::file_contents(dir / c.root / "settings.json"), *reference) << c.root;
    }
}

TEST(StoredWriters, InstalledVersions) {
    RandomRecords random;
    // The members of a braced list are initialised from left to right, so the draws are taken in a
    // fixed order and the records repeat from run to run.
    const auto record = [&] {
        return omek_deploy::InstalledVersion{.branch = random.text(),
                                             .revision = random.text(),
                                             .short_revision = random.text(),
                                             .subject = random.text(),
                                             .applied_at = random.time()};
    };
    // Covers neither record, each one alone and both; an absent record must come out as null and
    // not as a missing key.
    std::vector<omek_deploy::InstalledVersions> cases = {
        {}, {record(), std::nullopt}, {std::nullopt, record()}, {record(), record()}};
    omek_deploy::InstalledVersions broken{record(), record()};
    // C0 AF is an overlong form of the slash, which UTF-8 forbids. The first record stays valid,
    // so the failure has to come from the second, and expect_same then compares the errors.
    broken.system->subject = "\xC0\xAF";
    cases.push_back(broken);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        expect_same(omek_deploy::versions::write(cases[i]), tree::write_versions(cases[i]),
                    "case " + std::to_string(i));
    }
}

}  // namespace
