#include "omek_deploy/git.hpp"

#include "omek_deploy/config.hpp"
#include "omek_deploy/tests/git_fixture.hpp"
#include "omek_deploy/tests/progress_recorder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace omek_deploy {

void PrintTo(const Commit& commit, std::ostream* out) {
    *out << "Commit{" << commit.hash << " | " << commit.short_hash << " | " << commit.author
         << " | " << commit.date << " | " << commit.subject << "}";
}

}  // namespace omek_deploy

namespace {

namespace fs = std::filesystem;
using omek_deploy::Branch;
using omek_deploy::Commit;
using omek_deploy::DeployConfig;
using omek_deploy::DeployError;
using omek_deploy::GitMirror;
using Lines = std::vector<std::string>;

using Recorder = omek_test::ProgressRecorder;

const std::string pretty = "--pretty=format:%H\x1f%h\x1f%an\x1f%ad\x1f%s";

std::vector<std::string> names(const std::vector<Branch>& branches) {
    std::vector<std::string> result;
    for (const Branch& branch : branches) result.push_back(branch.name);
    return result;
}

template <typename T>
bool is(const DeployError& error) {
    return std::holds_alternative<T>(error.variant());
}

class Mirror : public omek_test::GitRepositories {
protected:
    void SetUp() override {
        GitRepositories::SetUp();
        config_.repository_url = origin().string();
        config_.mirror_path = dir() / "state" / "deep" / "version-mirror";
    }

    DeployConfig config_;
};

TEST_F(Mirror, FirstFetchClonesWithTheCleanedAddressThenFetchesWithPruning) {
    const std::string first = commit("Erste Fassung", "2026-02-01T10:00:00+01:00");
    checkout_new_branch("feature/glaze");
    commit("Glasur", "2026-02-03T09:30:00+01:00");
    checkout("main");
    push_all();

    config_.repository_url = "  git+git+" + origin().string() + "//  ";
    const GitMirror mirror{config_};
    Recorder clone;
    ASSERT_TRUE(mirror.fetch(clone.callback()).has_value());
    const std::string mirror_text = config_.mirror_path.string();
    EXPECT_EQ(clone.lines, (Lines{"Spiegel-Klon wird angelegt …",
                                  "$ git clone --mirror -- " + origin().string() + " " +
                                      mirror_text}));

    Recorder listing;
    const auto branches = mirror.branches(listing.callback());
    ASSERT_TRUE(branches.has_value()) << branches.error();
    EXPECT_EQ(names(*branches), (std::vector<std::string>{"feature/glaze", "main"}));
    EXPECT_EQ(listing.lines,
              (Lines{"$ git --git-dir " + mirror_text +
                     " for-each-ref --sort=-committerdate --format=%(refname:short) refs/heads"}));

    // The branch goes away upstream and main gets a newer commit.
    run_git({"-C", work().string(), "branch", "-q", "-D", "feature/glaze"});
    const std::string second = commit("Zweite Fassung", "2026-02-05T18:45:00+01:00");
    push_all();

    Recorder update;
    ASSERT_TRUE(mirror.fetch(update.callback()).has_value());
    EXPECT_EQ(update.lines, (Lines{"$ git --git-dir " + mirror_text +
                                   " fetch --prune origin +refs/heads/*:refs/heads/*"}));
    const auto pruned = mirror.branches({});
    ASSERT_TRUE(pruned.has_value());
    EXPECT_EQ(names(*pruned), (std::vector<std::string>{"main"}));

    const auto commits = mirror.commits("main", {});
    ASSERT_TRUE(commits.has_value()) << commits.error();
    ASSERT_EQ(commits->size(), 2u);
    EXPECT_EQ((*commits)[0], (Commit{second, short_hash(second), "Anna Töpfer",
                                     "05.02.2026 18:45", "Zweite Fassung"}));
    EXPECT_EQ((*commits)[1].hash, first);
    EXPECT_EQ((*commits)[1].date, "01.02.2026 10:00");
}

TEST_F(Mirror, CommitLimitZeroListsOneAndTwentyFiveListsUpToTwentyFive) {
    for (int day = 1; day <= 27; ++day) {
        const std::string date =
            "2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T12:00:00Z";
        commit("Brand " + std::to_string(day), date);
    }
    push_all();
    ASSERT_TRUE(GitMirror{config_}.fetch({}).has_value());

    struct Case {
        std::uint64_t limit;
        std::string argument;
        std::size_t listed;
    };
    for (const Case& c : {Case{0, "--max-count=1", 1}, Case{25, "--max-count=25", 25},
                          Case{100, "--max-count=100", 27}}) {
        config_.commit_limit = c.limit;
        Recorder progress;
        const auto commits = GitMirror{config_}.commits("main", progress.callback());
        ASSERT_TRUE(commits.has_value()) << commits.error();
        EXPECT_EQ(commits->size(), c.listed) << c.limit;
        EXPECT_EQ(commits->front().subject, "Brand 27");
        EXPECT_EQ(progress.lines,
                  (Lines{"$ git --git-dir " + config_.mirror_path.string() + " log " + c.argument +
                         " --date=format:%d.%m.%Y %H:%M " + pretty + " main --"}));
    }
}

TEST_F(Mirror, OddSubjectsStayAsTheyAreAndAnEmptyLastSubjectSurvives) {
    commit("", "2026-04-01T08:00:00Z");
    commit("  Glasur \xE2\x9C\x93  ", "2026-04-02T08:00:00Z");
    push_all();
    ASSERT_TRUE(GitMirror{config_}.fetch({}).has_value());
    const auto commits = GitMirror{config_}.commits("main", {});
    ASSERT_TRUE(commits.has_value()) << commits.error();
    ASSERT_EQ(commits->size(), 2u);
    // git itself drops the blanks at the end of a subject; those in front are ours to keep.
    EXPECT_EQ((*commits)[0].subject, "  Glasur \xE2\x9C\x93");
    EXPECT_EQ((*commits)[1].subject, "");
    EXPECT_FALSE((*commits)[1].hash.empty());
}

TEST_F(Mirror, ASubjectHoldingTheSeparatorFailsTheWholeListing) {
    commit("gut", "2026-04-01T08:00:00Z");
    commit("a\x1f" "b", "2026-04-02T08:00:00Z");
    push_all();
    ASSERT_TRUE(GitMirror{config_}.fetch({}).has_value());
    const auto commits = GitMirror{config_}.commits("main", {});
    ASSERT_FALSE(commits.has_value());
    EXPECT_EQ(commits.error().message(), "Unerwartete Ausgabe von git log");
}

TEST_F(Mirror, RefusedBranchNamesRunNothing) {
    using namespace std::string_literals;
    for (const std::string& name : {""s, "-x"s, "--all"s, "-"s, "main\0--all"s, "\0"s}) {
        Recorder progress;
        const auto commits = GitMirror{config_}.commits(name, progress.callback());
        ASSERT_FALSE(commits.has_value()) << name;
        EXPECT_EQ(commits.error().message(), "Ungültiger Branch-Name: " + name);
        EXPECT_TRUE(progress.lines.empty()) << name;
    }
}

TEST_F(Mirror, ANameBeginningWithABlankReachesGitUnchanged) {
    commit("eins", "2026-04-01T08:00:00Z");
    push_all();
    ASSERT_TRUE(GitMirror{config_}.fetch({}).has_value());
    Recorder progress;
    const auto commits = GitMirror{config_}.commits(" main", progress.callback());
    ASSERT_EQ(progress.lines.size(), 1u);
    EXPECT_TRUE(progress.lines[0].ends_with(pretty + "  main --")) << progress.lines[0];
    ASSERT_FALSE(commits.has_value());
    EXPECT_TRUE(is<DeployError::Failed>(commits.error())) << commits.error();
}

TEST_F(Mirror, AnAddressShapedLikeAnOptionStaysAnAddress) {
    const fs::path marker = dir() / "ran";
    config_.repository_url = "--upload-pack=touch " + marker.string() + ";";
    Recorder progress;
    const auto fetched = GitMirror{config_}.fetch(progress.callback());
    ASSERT_FALSE(fetched.has_value());
    const auto* failure = std::get_if<DeployError::Failed>(&fetched.error().variant());
    ASSERT_NE(failure, nullptr) << fetched.error();
    EXPECT_EQ(failure->program, "git");
    EXPECT_FALSE(fs::exists(marker));
    ASSERT_EQ(progress.lines.size(), 2u);
    EXPECT_EQ(progress.lines[1], "$ git clone --mirror -- " + config_.repository_url + " " +
                                     config_.mirror_path.string());
}

TEST_F(Mirror, AFileWhereTheParentShouldBeIsAnIoError) {
    omek_test::write_file(dir() / "state", "not a directory");
    Recorder progress;
    const auto fetched = GitMirror{config_}.fetch(progress.callback());
    ASSERT_FALSE(fetched.has_value());
    EXPECT_TRUE(is<DeployError::Io>(fetched.error())) << fetched.error();
    EXPECT_TRUE(fetched.error().message().starts_with("IO-Fehler: ")) << fetched.error();
    EXPECT_TRUE(progress.lines.empty());
}

TEST_F(Mirror, AFailingFetchOfAnExistingMirrorIsTheResult) {
    commit("eins", "2026-04-01T08:00:00Z");
    push_all();
    ASSERT_TRUE(GitMirror{config_}.fetch({}).has_value());
    fs::rename(origin(), dir() / "moved.git");  // the mirror's origin is gone
    Recorder progress;
    const auto fetched = GitMirror{config_}.fetch(progress.callback());
    ASSERT_FALSE(fetched.has_value());
    const auto* failure = std::get_if<DeployError::Failed>(&fetched.error().variant());
    ASSERT_NE(failure, nullptr) << fetched.error();
    EXPECT_EQ(failure->program, "git");
    EXPECT_FALSE(failure->detail.empty());
    ASSERT_EQ(progress.lines.size(), 1u);
    EXPECT_TRUE(progress.lines[0].ends_with(" fetch --prune origin +refs/heads/*:refs/heads/*"))
        << progress.lines[0];
}

TEST_F(Mirror, ADirectoryWithoutHeadIsClonedAgain) {
    commit("eins", "2026-04-01T08:00:00Z");
    push_all();
    fs::create_directories(config_.mirror_path);
    Recorder progress;
    ASSERT_TRUE(GitMirror{config_}.fetch(progress.callback()).has_value());
    ASSERT_FALSE(progress.lines.empty());
    EXPECT_EQ(progress.lines[0], "Spiegel-Klon wird angelegt …");
    EXPECT_TRUE(fs::is_regular_file(config_.mirror_path / "HEAD"));
}

TEST_F(Mirror, CredentialsInTheAddressAreMaskedInTheLog) {
    config_.repository_url = "http://anna:s3cret@127.0.0.1:9/omek.git";
    Recorder progress;
    const auto fetched = GitMirror{config_}.fetch(progress.callback());
    ASSERT_FALSE(fetched.has_value());
    ASSERT_EQ(progress.lines.size(), 2u);
    EXPECT_EQ(progress.lines[1], "$ git clone --mirror -- http://***@127.0.0.1:9/omek.git " +
                                     config_.mirror_path.string());
    EXPECT_EQ(fetched.error().message().find("s3cret"), std::string::npos) << fetched.error();
}

TEST(GitMirrorFetch, NothingConfiguredRunsNothing) {
    DeployConfig config;
    config.repository_url = "   ";
    Recorder progress;
    const auto fetched = GitMirror{config}.fetch(progress.callback());
    ASSERT_FALSE(fetched.has_value());
    EXPECT_TRUE(is<DeployError::NotConfigured>(fetched.error()));
    EXPECT_TRUE(progress.lines.empty());
}

TEST(GitParseCommit, FiveFieldsUntrimmed) {
    struct Case {
        const char* name;
        std::string_view line;
        std::optional<Commit> commit;
    };
    const Case cases[] = {
        {"plain", "abc123\x1f" "abc\x1f" "Anna\x1f" "01.02.2026 10:00\x1f" "Glasur",
         Commit{"abc123", "abc", "Anna", "01.02.2026 10:00", "Glasur"}},
        {"blanks kept", " h \x1f s\x1f a \x1f d\x1f s ", Commit{" h ", " s", " a ", " d", " s "}},
        {"empty subject", "h\x1fs\x1f" "a\x1f" "d\x1f", Commit{"h", "s", "a", "d", ""}},
        {"all empty", "\x1f\x1f\x1f\x1f", Commit{}},
        {"three separators", "h\x1fs\x1f" "a\x1f" "d", std::nullopt},
        {"five separators", "h\x1fs\x1f" "a\x1f" "d\x1fx\x1fy", std::nullopt},
        {"no separator", "just text", std::nullopt},
        {"empty line", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = omek_deploy::git::parse_commit(c.line);
        if (c.commit) {
            ASSERT_TRUE(parsed.has_value()) << c.name;
            EXPECT_EQ(*parsed, *c.commit) << c.name;
        } else {
            ASSERT_FALSE(parsed.has_value()) << c.name;
            EXPECT_EQ(parsed.error().message(), "Unerwartete Ausgabe von git log") << c.name;
        }
    }
}

TEST(GitParseCommits, EmptyOutputIsNoCommitAndOneBadLineFailsAll) {
    const auto none = omek_deploy::git::parse_commits("");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    const auto two = omek_deploy::git::parse_commits("a\x1f" "b\x1f" "c\x1f" "d\x1f" "e\n"
                                                     "f\x1fg\x1fh\x1fi\x1f");
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->size(), 2u);
    EXPECT_FALSE(omek_deploy::git::parse_commits("a\x1f" "b\x1f" "c\x1f" "d\x1f" "e\nbad").has_value());
}

TEST(GitParseBranches, TrimsAndSkipsBlankLines) {
    EXPECT_EQ(names(omek_deploy::git::parse_branches("  main \n\n \t\nfeature/x\r\n\xC2\xA0" "dev")),
              (std::vector<std::string>{"main", "feature/x", "dev"}));
    EXPECT_TRUE(omek_deploy::git::parse_branches("").empty());
}

}  // namespace
