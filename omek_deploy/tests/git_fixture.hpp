#pragma once

#include "omek_base/process.hpp"
#include "omek_base/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace omek_test {

// Makes the git that this process starts read nothing of the machine's or the user's
// configuration: HOME is `home`, no system or global configuration, no prompts, and a fixed
// identity for commits.
inline void isolate_git(const std::filesystem::path& home) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_TERMINAL_PROMPT", "0", 1);
    ::setenv("GIT_AUTHOR_NAME", "Anna Töpfer", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "anna@example.invalid", 1);
    ::setenv("GIT_COMMITTER_NAME", "Anna Töpfer", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "anna@example.invalid", 1);
}

// Real git in a temporary directory, isolated as above with HOME there. A bare "origin.git"
// receives what the working repository "work" commits and pushes.
class GitRepositories : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        isolate_git(dir_.path());
        run_git({"init", "-q", "--bare", "-b", "main", origin().string()});
        run_git({"init", "-q", "-b", "main", work().string()});
        run_git({"-C", work().string(), "remote", "add", "origin", origin().string()});
    }

    // Runs git with `args`; the test fails when git does.
    std::string run_git(const std::vector<std::string>& args) {
        auto result = omek_base::run_process("git", args, std::nullopt);
        if (!result) {
            ADD_FAILURE() << "git: " << result.error().message();
            return {};
        }
        EXPECT_TRUE(result->succeeded()) << result->standard_error;
        return result->standard_output;
    }

    // A commit on the current branch of "work" with author and committer date `date`
    // (git's "2026-02-01T10:00:00+01:00" form), the message taken verbatim.
    std::string commit(const std::string& message, const std::string& date) {
        ::setenv("GIT_AUTHOR_DATE", date.c_str(), 1);
        ::setenv("GIT_COMMITTER_DATE", date.c_str(), 1);
        run_git({"-C", work().string(), "commit", "-q", "--allow-empty",
                 "--allow-empty-message", "--cleanup=verbatim", "-m", message});
        std::string hash = run_git({"-C", work().string(), "rev-parse", "HEAD"});
        if (!hash.empty()) hash.pop_back();
        return hash;
    }

    void checkout_new_branch(const std::string& name) {
        run_git({"-C", work().string(), "checkout", "-q", "-b", name});
    }
    void checkout(const std::string& name) {
        run_git({"-C", work().string(), "checkout", "-q", name});
    }
    void push_all() {
        run_git({"-C", work().string(), "push", "-q", "--prune", "origin",
                 "+refs/heads/*:refs/heads/*"});
    }

    std::string short_hash(const std::string& hash) {
        std::string text =
            run_git({"-C", work().string(), "rev-parse", "--short", hash});
        if (!text.empty()) text.pop_back();
        return text;
    }

    std::filesystem::path origin() const { return dir_ / "origin.git"; }
    std::filesystem::path work() const { return dir_ / "work"; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

}  // namespace omek_test
