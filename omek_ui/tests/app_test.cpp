/*
 * Checks the start of the program at three levels: the functions that prepare data and settings,
 * the built executable run as a child process, and the window with its controller inside the test
 * process. `WorkingDirectory` gives each of its tests a temporary root that is removed afterwards;
 * `data_` is at first only a path, so a test decides what the start finds there. The process tests
 * go through `spawn_program` and collect output with `read_all`. `StartedWindow` repeats the order
 * data, window, display size, controller, and its tests call `start()` themselves once their files
 * are written.
 */
#include "omek_ui/app.hpp"

#include "omek_core/storage.hpp"
#include "omek_core/validation.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// POSIX leaves the declaration of `environ` to the program that uses it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using omek_ui::AppPage;
using omek_ui::app::StartupError;
using omek_test::file_contents;

// Goes by the last extension only: a directory named "folder.json" is counted, a leftover
// "x.json.tmp" is not. The order is whatever the directory yields, so whole lists are compared
// only where a single entry is expected. A missing directory makes the iterator throw, so it has
// to exist before the call.
std::vector<fs::path> json_files(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files;
}

// A fresh working directory for one start.
class WorkingDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern must be a writable string;
        // afterwards it holds the name of the created directory.
        std::string pattern = (fs::temp_directory_path() / "omek-start-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The path is only computed here. Creating "data" is part of what the tests check.
        data_ = root_ / "data";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates missing parent directories first, so a test can place a file in a store that does
    // not exist yet. The stream is a temporary and is closed at the end of the statement, so the
    // text is on file before the next line reads it.
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root_;
    fs::path data_;
};

// --- the example program -------------------------------------------------------------

TEST(ExampleProgram, HasTheFiveStepsOfTheGlaze) {
    using namespace omek_core;
    const Program program = omek_ui::app::example_program();
    EXPECT_EQ(program.name, "Beispiel Glasur");
    EXPECT_FALSE(program.id.is_nil());
    EXPECT_EQ(program.created_at, program.updated_at);
    const std::vector<Step> expected = {
        Step::start(MarkerStep{.notify = true, .note = "Ofen beladen"}),
        Step::heat(RampStep{.target_c = 200.0,
                            .rate_c_per_min = 60.0,
                            .duration_min = std::nullopt,
                            .time_unit = TimeUnit::Minutes,
                            .notify = false}),
        Step::hold(HoldStep{.duration_min = 1.0, .time_unit = TimeUnit::Minutes, .notify = true}),
        Step::cool(RampStep{.target_c = 80.0,
                            .rate_c_per_min = std::nullopt,
                            .duration_min = std::nullopt,
                            .time_unit = TimeUnit::Minutes,
                            .notify = false}),
        Step::end(MarkerStep{.notify = true, .note = "Fertig"}),
    };
    EXPECT_EQ(program.steps, expected);
    EXPECT_TRUE(validation::validate_program(program).has_value());
    // Each call makes a new id, which is why other tests compare the steps or the name of a stored
    // example and not the whole program.
    EXPECT_NE(omek_ui::app::example_program().id, program.id);
}

// --- the data directory --------------------------------------------------------------

TEST_F(WorkingDirectory, FreshStartCreatesTheDirectoriesAndOneExampleProgram) {
    const auto data = omek_ui::app::prepare_data(data_);
    ASSERT_TRUE(data.has_value()) << data.error().message();
    EXPECT_TRUE(fs::is_directory(data_ / "programs"));
    EXPECT_TRUE(fs::is_directory(data_ / "protocols"));
    EXPECT_TRUE(fs::is_empty(data_ / "protocols"));
    EXPECT_EQ(data->settings.data_root, data_);
    EXPECT_EQ(data->settings.display, omek_core::DisplaySettings{});
    EXPECT_EQ(data->deploy_config, omek_deploy::DeployConfig{});

    const auto files = json_files(data_ / "programs");
    ASSERT_EQ(files.size(), 1u);
    // Counts every entry, not just the ".json" files, so a temporary left behind by the save would
    // show up here.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "programs"), fs::directory_iterator()), 1);
    const auto programs = omek_core::ProgramStore{data_ / "programs"}.list();
    ASSERT_TRUE(programs.has_value());
    ASSERT_EQ(programs->size(), 1u);
    EXPECT_EQ((*programs)[0].name, "Beispiel Glasur");
    EXPECT_EQ(files[0].filename(), (*programs)[0].id.to_string() + ".json");
    EXPECT_EQ((*programs)[0].steps, omek_ui::app::example_program().steps);
}

// The file name contains the random id of the example. An equal list therefore shows that the
// second start neither added a program nor replaced the first one by a new example.
TEST_F(WorkingDirectory, SecondStartStoresNothingNew) {
    ASSERT_TRUE(omek_ui::app::prepare_data(data_).has_value());
    const auto first = json_files(data_ / "programs");
    ASSERT_TRUE(omek_ui::app::prepare_data(data_).has_value());
    EXPECT_EQ(json_files(data_ / "programs"), first);
}

// Three kinds of unreadable entry are laid out: malformed JSON, an empty file and a directory with
// a record's extension. None of them may stop the start or count as a stored program, so the
// example is still added.
TEST_F(WorkingDirectory, ProgramsThatCannotBeReadCountAsNone) {
    write(data_ / "programs" / "broken.json", "{ not json");
    write(data_ / "programs" / "empty.json", "");
    fs::create_directories(data_ / "programs" / "folder.json");
    ASSERT_TRUE(omek_ui::app::prepare_data(data_).has_value());
    const auto programs = omek_core::ProgramStore{data_ / "programs"}.list();
    ASSERT_TRUE(programs.has_value());
    ASSERT_EQ(programs->size(), 1u);
    EXPECT_EQ((*programs)[0].name, "Beispiel Glasur");
    // The two files, the directory and the new example make 4; a smaller number would mean that
    // the start had removed something it could not read.
    EXPECT_EQ(json_files(data_ / "programs").size(), 4u);  // stored beside the others
}

// Temporaries of killed saves are gone before anything is listed; a link among them goes
// without its target, and a record newer than its stale temporary keeps its text.
TEST_F(WorkingDirectory, StartUpRemovesTheStaleTemporariesOfBothStores) {
    const omek_core::Program program = omek_ui::app::example_program();
    const omek_core::ProtocolRun run = omek_core::ProtocolLog::start(program.id, program.name).run;
    // Only `root_` exists at this point, so the stores also have to create their directories for
    // these saves to succeed.
    ASSERT_TRUE(omek_core::ProgramStore{data_ / "programs"}.save(program).has_value());
    ASSERT_TRUE(omek_core::ProtocolStore{data_ / "protocols"}.save(run).has_value());
    const fs::path program_file = data_ / "programs" / (program.id.to_string() + ".json");
    const fs::path run_file = data_ / "protocols" / (run.id.to_string() + ".json");
    const std::string program_text = file_contents(program_file);
    const std::string run_text = file_contents(run_file);
    std::vector<fs::path> stale;
    for (const fs::path& record : {program_file, run_file}) {
        stale.push_back(record.string() + ".tmp");
        write(stale.back(), "{\"id\": ");
        // The records were saved a moment ago. Setting the temporaries back by an hour makes them
        // clearly older than the record they belong to, instead of slightly newer as written.
        fs::last_write_time(stale.back(), fs::last_write_time(record) - std::chrono::hours(1));
    }
    for (const char* store : {"programs", "protocols"}) {
        for (int i = 0; i < 3; ++i) {
            // These temporaries have a fresh id and no record beside them, as when the very first
            // save of a record was interrupted.
            stale.push_back(data_ / store / (omek_base::Uuid::new_v4().to_string() + ".json.tmp"));
            write(stale.back(), "{\"id\"");
        }
    }
    const fs::path target = root_ / "elsewhere.json";
    write(target, "untouched");
    stale.push_back(data_ / "protocols" / (omek_base::Uuid::new_v4().to_string() + ".json.tmp"));
    // Removing the link must not follow it: `target` lies outside the data directory and is
    // compared with its old text below.
    fs::create_symlink(target, stale.back());
    // The next two files mark the limits of the cleanup: one lies in a store but does not have a
    // record's name, the other has a ".json.tmp" name but lies outside both stores.
    write(data_ / "protocols" / "notes.txt.tmp", "kept");
    write(data_ / "settings.json.tmp", "kept");

    const auto data = omek_ui::app::prepare_data(data_);
    ASSERT_TRUE(data.has_value()) << data.error().message();

    for (const fs::path& path : stale) {
        // symlink_status looks at the link itself. A plain exists(path) would follow it, and would
        // report a remaining link as gone if its target had been deleted.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_EQ(file_contents(target), "untouched");
    EXPECT_EQ(file_contents(program_file), program_text);
    EXPECT_EQ(file_contents(run_file), run_text);
    EXPECT_EQ(file_contents(data_ / "protocols" / "notes.txt.tmp"), "kept");
    EXPECT_EQ(file_contents(data_ / "settings.json.tmp"), "kept");
    // The stored program counts: no example was added beside it.
    EXPECT_EQ(json_files(data_ / "programs"), std::vector<fs::path>{program_file});
}

TEST_F(WorkingDirectory, BrokenConfigurationFilesGiveTheDefaults) {
    // Both files stop in the middle of a value, so neither parses. The start still has to succeed,
    // with the default speed of 10 and an empty deployment configuration.
    write(data_ / "settings.json", "{\"sim_speed\": ");
    write(data_ / "deploy.json", "[1, 2");
    const auto data = omek_ui::app::prepare_data(data_);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->settings.sim_speed, 10.0);
    EXPECT_EQ(data->deploy_config, omek_deploy::DeployConfig{});
}

TEST_F(WorkingDirectory, ConfigurationFilesAreLoaded) {
    write(data_ / "settings.json",
          R"({"sim_speed": 25, "display": {"width_px": 800, "height_px": 480}})");
    write(data_ / "deploy.json", R"({"cdn_base": "https://cdn.example.org"})");
    const auto data = omek_ui::app::prepare_data(data_);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->settings.sim_speed, 25.0);
    EXPECT_EQ(data->settings.display, (omek_core::DisplaySettings{800, 480}));
    EXPECT_EQ(data->deploy_config.cdn_base, "https://cdn.example.org");
}

TEST_F(WorkingDirectory, DataAsAFileFailsWithTheFileSystemError) {
    // A regular file now stands where the directory should be, so the directories below it cannot
    // be created and the system reports ENOTDIR.
    write(data_, "not a directory");
    const auto data = omek_ui::app::prepare_data(data_);
    ASSERT_FALSE(data.has_value());
    EXPECT_EQ(data.error().message(), std::strerror(ENOTDIR));
}

TEST(ErrorLine, IsOneLine) {
    using omek_ui::app::error_line;
    EXPECT_EQ(error_line(StartupError{"Not a directory"}), "Fehler: Not a directory\n");
    // Line breaks, blank lines and the spaces around each line collapse to single spaces, so even
    // a message of several lines leaves exactly one line feed, at the end.
    EXPECT_EQ(error_line(StartupError{"first\n\n  second  \nthird\n"}),
              "Fehler: first second third\n");
    EXPECT_EQ(error_line(StartupError{""}), "Fehler: \n");
}

// --- the whole program in a process of its own ---------------------------------------

struct Outcome {
    // Stays -1 when a pipe or the program could not be created and when a signal ended the
    // program, so none of these can pass for a real exit status.
    int exit_status = -1;
    std::string out;
    std::string err;
};

// Takes over `fd` and closes it. It returns at end of file, which a pipe reaches only when every
// write end is closed, so callers must close their own copy first or the read blocks for good. A
// read error ends the text early without being reported.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// The environment of the tests without any display, the window system chosen by
// `platform`: what the program is started with.
std::vector<std::string> program_environment(const std::string& platform) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // An inherited display could let the "xcb" case open a real window on a developer's
        // desktop. The old QT_QPA_PLATFORM is dropped too, so that the one appended below is the
        // only entry.
        if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
            variable.starts_with("QT_QPA_PLATFORM=")) {
            continue;
        }
        environment.push_back(variable);
    }
    environment.push_back("QT_QPA_PLATFORM=" + platform);
    return environment;
}

// Starts the program in `directory` with the environment of the tests, without any
// display, the window system chosen by `platform`. Its standard error goes to `err_fd`,
// its standard output to `out_fd` unless that is -1. posix_spawn's result; when it is 0,
// `pid` is the program's.
int spawn_program(const fs::path& directory, const std::string& platform, int out_fd,
                  int err_fd, pid_t& pid) {
    // `envp` only points into these strings, so the vector must stay alive and unchanged until
    // posix_spawn has returned. The list ends with a null pointer, as posix_spawn requires.
    std::vector<std::string> environment = program_environment(platform);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The callers create their pipes with O_CLOEXEC, so the original descriptors close when the
    // program starts. The copies made by dup2 do not carry that flag and remain as its standard
    // streams.
    if (out_fd != -1) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    // Changes the directory of the child only; the test process stays where it is. The program
    // looks for "data" relative to this directory, which is how each test gives it its own files.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::string program = OMEK_EXECUTABLE;
    char* argv[] = {program.data(), nullptr};
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// Runs the program in `directory` with the environment of the tests, without any display,
// the window system chosen by `platform`.
Outcome run_program(const fs::path& directory, const std::string& platform) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    pid_t pid = 0;
    const int spawned = spawn_program(directory, platform, out[1], err[1], pid);
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    // The write ends held by this process are closed by now, so both reads finish once the program
    // has ended, or at once if it never started. They also close the read ends, which is why they
    // come before the check of `spawned`.
    outcome.out = read_all(out[0]);
    outcome.err = read_all(err[0]);
    if (spawned != 0) return outcome;
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay a zombie and
    // `status` would hold nothing useful.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit sets the status. A crash leaves -1 and so fails a test that expects 1.
    if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
    return outcome;
}

// Starts the program in `directory` without any display and stops it again after
// `seconds`; true when it was still running then, with nothing on its standard error.
bool keeps_running(const fs::path& directory, int seconds, std::string& err) {
    // The result says only whether the program was still running; the error text goes to `err` for
    // the caller to check. When the pipe or the start fails, `err` is left as it was.
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    pid_t pid = 0;
    const int spawned = spawn_program(directory, "offscreen", -1, pipe_fds[1], pid);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        return false;
    }
    bool running = true;
    int status = 0;
    // Polls every tenth of a second, so 2 seconds are 20 polls. With WNOHANG waitpid returns 0
    // while the child runs; any other result ends the loop early, and a child that has exited is
    // then already reaped.
    for (int i = 0; i < seconds * 10 && running; ++i) {
        ::usleep(100'000);
        running = ::waitpid(pid, &status, WNOHANG) == 0;
    }
    // The signal is sent only to a child that has not been reaped, so `pid` cannot meanwhile
    // belong to another process. SIGKILL cannot be ignored, so the wait that follows comes to an
    // end.
    if (running) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Comes after the program has ended, since the pipe reaches end of file only when the
    // program's copy of the write end is closed.
    err = read_all(pipe_fds[0]);
    return running;
}

bool is_one_error_line(const std::string& text) {
    // "Fehler: " and the line feed are 9 characters, so more than 9 demands some message. The
    // first line feed must also be the last character, which rules out a second line.
    return text.starts_with("Fehler: ") && text.size() > 9 && text.ends_with('\n') &&
           text.find('\n') == text.size() - 1;
}

TEST_F(WorkingDirectory, WithoutAWindowSystemTheProgramFailsAfterStoringTheExample) {
    // The "xcb" platform needs an X display and the environment names none, so creating the window
    // fails. The data directory is prepared before that, so the example is already stored when the
    // program exits.
    const Outcome outcome = run_program(root_, "xcb");
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_TRUE(is_one_error_line(outcome.err)) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(fs::is_directory(data_ / "protocols"));
    // Fatal on purpose: `json_files` would throw on a missing directory.
    ASSERT_TRUE(fs::is_directory(data_ / "programs"));
    EXPECT_EQ(json_files(data_ / "programs").size(), 1u);
}

// The same obstacle as in DataAsAFileFailsWithTheFileSystemError, now followed through `main`: the
// error becomes one line on standard error and exit status 1.
TEST_F(WorkingDirectory, DataAsAFileEndsTheProgramWithOneErrorLine) {
    write(data_, "not a directory");
    const Outcome outcome = run_program(root_, "offscreen");
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, std::string("Fehler: ") + std::strerror(ENOTDIR) + "\n");
    EXPECT_EQ(outcome.out, "");
}

TEST_F(WorkingDirectory, ADisplayTheWindowCannotShowStillStartsTheProgram) {
    const std::string settings = R"({"display": {"width_px": 100000, "height_px": 100000}})";
    write(data_ / "settings.json", settings);
    std::string err;
    EXPECT_TRUE(keeps_running(root_, 2, err));
    // An empty text shows that the replaced size is not reported as an error.
    EXPECT_EQ(err, "");
    std::ifstream file(data_ / "settings.json", std::ios::binary);
    // The default size is used for the window only. The file must keep its exact text, so the
    // start may not write the replacement back.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), settings);
}

// The two sides are judged together: if either lies outside the range, both are replaced by 1024 ×
// 800. The last case shows it, as its height of 600 would be acceptable but still becomes 800. Its
// width is the largest 32-bit unsigned value, which would turn into -1 if it were converted to a
// signed number before the comparison.
TEST(UsableDisplay, SidesFrom320To8192AreKept) {
    using omek_core::DisplaySettings;
    const struct {
        DisplaySettings display;
        DisplaySettings used;
    } cases[] = {
        {{800, 480}, {800, 480}},
        {{320, 320}, {320, 320}},
        {{8192, 8192}, {8192, 8192}},
        {{319, 800}, {1024, 800}},
        {{1024, 8193}, {1024, 800}},
        {{0, 0}, {1024, 800}},
        {{100000, 100000}, {1024, 800}},
        {{4294967295u, 600}, {1024, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(omek_ui::app::usable_display(c.display), c.used)
            << c.display.width_px << " × " << c.display.height_px;
    }
}

// --- the window ----------------------------------------------------------------------

class StartedWindow : public WorkingDirectory {
protected:
    // Start-up up to the event loop, as the program does it.
    void start() {
        // Qt needs its application object before the first window is created, so this comes first.
        omek_ui::testing::application();
        auto data = omek_ui::app::prepare_data(data_);
        // A fatal assertion in a helper leaves only the helper, and the test body carries on. That
        // is why the tests check `window_` for null after `start()`.
        ASSERT_TRUE(data.has_value());
        auto window = omek_ui::AppWindow::create();
        ASSERT_TRUE(window.has_value()) << window.error().message();
        window_ = *window;
        // Read before the settings are moved into the controller below. The corrected size goes
        // only to the window; the controller receives the settings as loaded, so the settings page
        // can still show "0 × 0 px".
        const auto display = omek_ui::app::usable_display(data->settings.display);
        omek_ui::app::apply_display_settings(window_->port(), display.width_px,
                                             display.height_px);
        controller_ = omek_ui::bridge::UiController::create(omek_ui::app::window_handle(*window_),
                                                            std::move(data->settings),
                                                            std::move(data->deploy_config));
        controller_->install();
    }
    void TearDown() override {
        // Releases the controller before the window whose handle it was given, and removes the
        // directory last, when the fixture holds neither of them any more.
        controller_.reset();
        window_.reset();
        WorkingDirectory::TearDown();
    }

    std::shared_ptr<omek_ui::AppWindow> window_;
    std::shared_ptr<omek_ui::bridge::UiController> controller_;
};

TEST_F(StartedWindow, OpensOnTheMainMenuAtTheDesignSize) {
    start();
    ASSERT_NE(window_, nullptr);
    const auto& metrics = window_->globals().metrics;
    EXPECT_EQ(metrics.design_width(), 1024.0f);
    EXPECT_EQ(metrics.design_height(), 800.0f);
    // The window is as large as the design, so nothing is scaled.
    EXPECT_EQ(metrics.scale(), 1.0f);
    EXPECT_EQ(window_->window()->width(), 1024);
    EXPECT_EQ(window_->window()->height(), 800);
    EXPECT_EQ(window_->globals().navigation.page(), AppPage::Menu);
    // The first push already filled the status bar.
    EXPECT_FALSE(window_->globals().system_status.time().isEmpty());
    EXPECT_FALSE(window_->globals().system_status.network().isEmpty());
    EXPECT_EQ(window_->globals().system_status.temperature(), QStringLiteral("20 °C"));
}

TEST_F(StartedWindow, DisplaySettingsSizeTheCanvasAndTheWindow) {
    write(data_ / "settings.json", R"({"display": {"width_px": 800, "height_px": 480}})");
    start();
    ASSERT_NE(window_, nullptr);
    const auto& metrics = window_->globals().metrics;
    EXPECT_EQ(metrics.design_width(), 800.0f);
    EXPECT_EQ(metrics.design_height(), 480.0f);
    EXPECT_EQ(metrics.scale(), 1.0f);
    EXPECT_EQ(window_->window()->width(), 800);
    EXPECT_EQ(window_->window()->height(), 480);
}

TEST_F(StartedWindow, AnEmptyDisplayOpensTheDefaultDesign) {
    // Zero is below the smallest accepted side of 320, so the window falls back to 1024 × 800.
    write(data_ / "settings.json", R"({"display": {"width_px": 0, "height_px": 0}})");
    start();
    ASSERT_NE(window_, nullptr);
    EXPECT_EQ(window_->globals().metrics.design_width(), 1024.0f);
    EXPECT_EQ(window_->globals().metrics.design_height(), 800.0f);
    EXPECT_EQ(window_->window()->width(), 1024);
    EXPECT_EQ(window_->window()->height(), 800);
    // The settings keep what the file says.
    EXPECT_EQ(window_->globals().settings_view.resolution(), QStringLiteral("0 × 0 px"));
}

TEST_F(StartedWindow, MenuAndBackButtonsReachTheController) {
    using omek_ui::testing::centre;
    using omek_ui::testing::find_item;
    using omek_ui::testing::tap;
    // Created before `start()` so that messages from the start are covered as well; the test ends
    // by requiring that there were none.
    omek_ui::testing::MessageLog log;
    start();
    ASSERT_NE(window_, nullptr);
    QQuickWindow* window = window_->window();
    // The items must be laid out before their centres can be computed and tapped.
    window->show();
    omek_ui::testing::settle(window);
    auto& navigation = window_->globals().navigation;

    // Puts an old message in place so that the check after the tap proves something: changing the
    // page has to clear it. The way back is tested likewise.
    navigation.set_status_message(QStringLiteral("alt"));
    QQuickItem* settings = find_item(window, u"settingsButton");
    ASSERT_NE(settings, nullptr);
    tap(window, centre(settings));
    EXPECT_EQ(navigation.page(), AppPage::Settings);
    EXPECT_EQ(window_->page_title(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(navigation.status_message(), QString());

    navigation.set_status_message(QStringLiteral("alt"));
    QQuickItem* back = find_item(window, u"backButton");
    ASSERT_NE(back, nullptr);
    tap(window, centre(back));
    EXPECT_EQ(navigation.page(), AppPage::Menu);
    EXPECT_EQ(navigation.status_message(), QString());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST_F(StartedWindow, OnScreenKeysTypeIntoTheFocusedTextInput) {
    start();
    ASSERT_NE(window_, nullptr);
    QQuickWindow* window = window_->window();
    window->show();
    omek_ui::testing::settle(window);

    // The input field comes from an engine of the test's own, so the test does not depend on any
    // page of the program that happens to contain one.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextInput { width: 300; height: 40; text: \"abc\" }",
                      QUrl());
    std::unique_ptr<QQuickItem> input(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(input, nullptr) << component.errorString().toStdString();
    // This sets only the visual parent. `input` still owns the item.
    input->setParentItem(window->contentItem());
    input->forceActiveFocus();
    // Places the cursor behind the "c", the starting point for the key sequence below.
    input->setProperty("cursorPosition", 3);
    omek_ui::testing::settle(window);
    // The on-screen keys act on the item with the active focus; without it the checks on the text
    // would say nothing about the keyboard.
    ASSERT_EQ(window->activeFocusItem(), input.get());

    auto& keyboard = window_->globals().keyboard;
    // Starting from "abc" with the cursor at 3: "left" moves it to 2, "backspace" removes the "b"
    // and leaves "ac" with the cursor at 1, "X" gives "aXc", "space" gives "aX c" with the cursor
    // at 3, "right" moves it to the end, and "delete" finds nothing behind it to remove.
    for (const char* key : {"left", "backspace", "X", "space", "right", "delete"}) {
        keyboard.pressed(QString::fromUtf8(key));
    }
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("aX c"));
    // The cursor is still at the end, so the letter is appended. It also covers a key outside
    // ASCII.
    keyboard.pressed(QStringLiteral("ä"));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("aX cä"));
    // Destroys the item while the window, its component and its engine all still exist, which also
    // takes it out of the window's content.
    input.reset();
}

}  // namespace
