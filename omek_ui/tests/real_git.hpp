#pragma once

// The real git (and curl) for the tests of the versions page: found on the inherited PATH
// before a stand-in directory replaces it, isolated from the machine's configuration, and
// driven on a small repository of the software.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "omek_base/process.hpp"
#include "omek_deploy/tests/git_fixture.hpp"

namespace omek_ui::testing {

// The first executable `name` on the inherited PATH.
inline std::filesystem::path find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t end = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, end)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return {};
}

// Runs git with `args`; its output without the final line feed. The test fails when git
// does.
inline std::string git(const std::vector<std::string>& args) {
    auto result = omek_base::run_process("git", args, std::nullopt);
    if (!result) {
        ADD_FAILURE() << "git: " << result.error().message();
        return {};
    }
    EXPECT_TRUE(result->succeeded()) << result->standard_error;
    std::string out = result->standard_output;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// An empty commit `message` on the current branch of the repository `work`, with author
// and committer date `date` (git's "2026-02-01T10:00:00+01:00" form); its hash.
inline std::string commit(const std::filesystem::path& work, const std::string& message,
                          const std::string& date) {
    ::setenv("GIT_AUTHOR_DATE", date.c_str(), 1);
    ::setenv("GIT_COMMITTER_DATE", date.c_str(), 1);
    git({"-C", work.string(), "commit", "-q", "--allow-empty", "-m", message});
    return git({"-C", work.string(), "rev-parse", "HEAD"});
}

}  // namespace omek_ui::testing
