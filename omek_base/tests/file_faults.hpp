#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace omek_test {

// While it lives, no file of this process may grow beyond `bytes`: a write past it fails
// with EFBIG ("File too large"). Makes a save fail half-way also for root, whom permission
// bits do not stop.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = SIG_DFL;
};

// Runs `call` on a thread of its own and returns its result. When it has not returned
// within a few seconds (it waits in open(), read() or write() on one of `fifos`), the test
// fails, and the FIFOs are given a reader that stays and writers that come and go until
// the call returns: a waiting writer can go on, a waiting reader sees the end of the file.
// A regression thus fails the test instead of hanging the suite.
template <typename Call>
auto within_watchdog(const std::vector<std::filesystem::path>& fifos, Call call) {
    auto result = std::async(std::launch::async, std::move(call));
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the call blocked on a FIFO";
        std::vector<int> readers;
        for (const auto& fifo : fifos) {
            readers.push_back(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        }
        while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            for (const auto& fifo : fifos) {
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) ::close(writer);
            }
        }
        for (const int reader : readers) {
            if (reader >= 0) ::close(reader);
        }
    }
    return result.get();
}

}  // namespace omek_test
