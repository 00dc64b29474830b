/*
 * Lists what can be installed, switches a target to a chosen version and remembers the result.
 * Refreshing, listing commits and switching each ask the configuration whether the target is
 * served by the release listing or by git, and follow one path only. A commit from the listing
 * comes back in the switch request, whose hash is installed; then the new record is merged into
 * what installed() reads and written to the JSON file and the tag files. Reading prefers the JSON
 * file and uses a tag only for an empty slot. The manager caches no records, so the files carry
 * the state between calls.
 */
#include "omek_deploy/versions.hpp"

#include "omek_deploy/cdn.hpp"

#include "omek_base/file.hpp"
#include "omek_base/json_reader.hpp"
#include "omek_base/text.hpp"

#include <array>

namespace omek_deploy {

namespace {

namespace json = omek_base::json;
namespace fs = std::filesystem;

// Where the tag files lie when the data directory has no parent to hold them.
const char* const fallback_tag_directory = "/var/lib/omek";

// The position of a key is the `field` number that parse receives, so "app" must stay first. The
// flags are false because a missing slot is allowed and means none.
constexpr std::array<json::FieldKey, 2> slot_fields = {{{"app", false}, {"system", false}}};
// The order must match the cases in read_installed_version, and the names must match the keys in
// write_record: all five are required, so one renamed on one side only would make written files
// unreadable.
constexpr std::array<json::FieldKey, 5> record_fields = {{{"branch", true},
                                                          {"revision", true},
                                                          {"short_revision", true},
                                                          {"subject", true},
                                                          {"applied_at", true}}};

// Stores each value by the number of its key and gives the record only when the whole object was
// read, so a half-filled record never leaves.
std::expected<InstalledVersion, json::Error> read_installed_version(json::Reader& reader) {
    InstalledVersion record;
    auto done = json::read_object(
        reader, "struct InstalledVersion", record_fields,
        [&](std::size_t field) -> std::expected<void, json::Error> {
            switch (field) {
                case 0: return json::assign(record.branch, reader.read_string());
                case 1: return json::assign(record.revision, reader.read_string());
                case 2: return json::assign(record.short_revision, reader.read_string());
                case 3: return json::assign(record.subject, reader.read_string());
                // This takes number 4, "applied_at". A sixth key needs its own case, or its value
                // would be read as a time here.
                default: return json::assign(record.applied_at, reader.read_time());
            }
        });
    if (!done) return std::unexpected(std::move(done.error()));
    return record;
}

void write_record(json::Writer& out, const std::optional<InstalledVersion>& record) {
    // An empty slot is written as null instead of being left out, so both keys are in the file
    // even before the first switch of the other target.
    if (!record) {
        out.null();
        return;
    }
    out.begin_object();
    out.key("branch").string(record->branch);
    out.key("revision").string(record->revision);
    out.key("short_revision").string(record->short_revision);
    out.key("subject").string(record->subject);
    out.key("applied_at").time(record->applied_at);
    out.end_object();
}

// The parent of the data directory, found lexically from the path of "versions.json".
fs::path tag_directory(const fs::path& versions_path) {
    fs::path directory = versions_path;
    // Two steps: the first drops the file name, the second the data directory. "/versions.json"
    // becomes "/" after the first step and the second then gives the fallback; a bare
    // "versions.json" becomes empty and ends the same way.
    for (int step = 0; step < 2; ++step) {
        // The parent of a root is the root itself: it has no parent to give.
        if (directory.empty() || !directory.has_relative_path()) return fallback_tag_directory;
        directory = directory.parent_path();
    }
    return directory;
}

std::expected<void, DeployError> create_parent_directory(const fs::path& path) {
    // A bare file name has no parent component, so there is nothing to create and that counts as
    // success.
    if (!path.has_parent_path()) return {};
    auto created = omek_base::create_directory_with_parents(path.parent_path());
    if (!created) return std::unexpected(DeployError::Io{created.error()});
    return {};
}

// Tag files are a courtesy for tools outside the program; a failure to write one is
// not the switch's failure.
void write_version_tag(const fs::path& path, const std::optional<InstalledVersion>& record) {
    // An empty slot leaves a tag file that already exists as it is; it is neither emptied nor
    // removed.
    if (!record) return;
    if (!create_parent_directory(path)) return;
    // One line feed ends the text whatever white space the revision carried. read_version_tag
    // trims it again, so "abc123" is written as "abc123\n" and read back as "abc123".
    std::string text(omek_base::trim(record->revision));
    text += '\n';
    (void)omek_base::write_file_atomically(path, text);
}

}  // namespace

// A tag holds nothing but the revision, so the time is that of the call: two reads of the same tag
// can give records that do not compare equal.
InstalledVersion InstalledVersion::from_tag(std::string_view revision) {
    return InstalledVersion{
        .branch = "releases",
        .revision = std::string(revision),
        .short_revision = std::string(revision),
        .subject = std::string(revision),
        .applied_at = omek_base::now_utc(),
    };
}

std::string InstalledVersion::summary() const {
    // The second condition catches release archives recorded under another branch name: branch
    // "main" with subject "app-1.2.tar.gz" shows the short revision alone, while subject "Fix
    // clock" gives "main · abc1234 · Fix clock".
    if (branch == "releases" || subject.find(".tar.gz") != std::string::npos) {
        return short_revision;
    }
    return branch + " · " + short_revision + " · " + subject;
}

std::optional<std::string> read_version_tag(const fs::path& path) {
    const auto text = omek_base::read_text_file(path);
    if (!text) return std::nullopt;
    const std::string_view revision = omek_base::trim(*text);
    // A blank file counts as no tag, so installed() leaves the slot empty instead of showing a
    // record without a revision.
    if (revision.empty()) return std::nullopt;
    return std::string(revision);
}

}  // namespace omek_deploy

namespace omek_deploy::versions {

std::expected<InstalledVersions, omek_base::json::Error> parse(std::string_view text) {
    json::Reader reader(text);
    reader.begin_document();
    InstalledVersions versions;
    auto done = json::read_object(
        reader, "struct InstalledVersions", slot_fields,
        [&](std::size_t field) -> std::expected<void, json::Error> {
            return json::assign_optional(reader, field == 0 ? versions.app : versions.system,
                                         [&] { return read_installed_version(reader); });
        });
    if (!done) return std::unexpected(std::move(done.error()));
    // Reading the object stops at its closing brace; without this check, text after it would go
    // unnoticed.
    if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
    return versions;
}

std::expected<std::string, omek_base::json::Error> write(const InstalledVersions& versions) {
    json::Writer out(1024);
    out.begin_object();
    out.key("app");
    write_record(out, versions.app);
    out.key("system");
    write_record(out, versions.system);
    out.end_object();
    // Faults met while writing are asked for only here, so the calls above need no checks of their
    // own.
    return out.finish();
}

}  // namespace omek_deploy::versions

namespace omek_deploy {

VersionManager::VersionManager(DeployConfig config_, const fs::path& data_dir)
    : config(std::move(config_)), versions_path(data_dir / "versions.json") {}

std::expected<std::vector<Branch>, DeployError> VersionManager::refresh_branches(
    VersionTarget target, const Progress& progress) const {
    if (config.uses_cdn_for(target)) {
        // The listing is read only to prove that it can be read; its releases are listed
        // as the commits of "releases".
        auto releases = CdnClient{config}.list_releases(target, progress);
        if (!releases) return std::unexpected(std::move(releases.error()));
        return std::vector<Branch>{Branch{"releases"}};
    }
    if (omek_base::is_blank(config.repository_url)) {
        return std::unexpected(DeployError::NotConfigured{});
    }
    const GitMirror mirror{config};
    // The fetch comes first so that the list holds what it brought in; when it fails, the call
    // ends instead of offering the branches of an older state.
    if (auto fetched = mirror.fetch(progress); !fetched) {
        return std::unexpected(std::move(fetched.error()));
    }
    return mirror.branches(progress);
}

std::expected<std::vector<Commit>, DeployError> VersionManager::commits(
    VersionTarget target, std::string_view branch, const Progress& progress) const {
    if (config.uses_cdn_for(target)) {
        if (branch != "releases") {
            return std::unexpected(DeployError::InvalidBranch{std::string(branch)});
        }
        auto releases = CdnClient{config}.list_releases(target, progress);
        if (!releases) return std::unexpected(std::move(releases.error()));
        std::vector<Commit> commits;
        commits.reserve(releases->size());
        // The hash set by as_commit is what switch_version later hands to the release install.
        for (const CdnRelease& release : *releases) commits.push_back(release.as_commit());
        return commits;
    }
    if (omek_base::is_blank(config.repository_url)) {
        return std::unexpected(DeployError::NotConfigured{});
    }
    return GitMirror{config}.commits(branch, progress);
}

std::expected<InstalledVersion, DeployError> VersionManager::switch_version(
    const SwitchRequest& request, const Progress& progress) const {
    const VersionTarget target = request.target;
    // Decided once, so that the restart at the end follows the same path as the installation.
    const bool from_listing = config.uses_cdn_for(target);
    if (from_listing) {
        // Installing comes before any record is touched: on failure the call returns here and the
        // files go on naming the former version.
        auto installed_release = CdnClient{config}.install(target, request.commit.hash, progress);
        if (!installed_release) return std::unexpected(std::move(installed_release.error()));
    } else {
        if (omek_base::is_blank(config.repository_url)) {
            return std::unexpected(DeployError::NotConfigured{});
        }
        auto activated = NixActivator{config}.switch_version(target, request.commit.hash, progress);
        if (!activated) return std::unexpected(std::move(activated.error()));
    }

    InstalledVersion record{
        .branch = request.branch,
        .revision = request.commit.hash,
        .short_revision = request.commit.short_hash,
        .subject = request.commit.subject,
        .applied_at = omek_base::now_utc(),
    };
    // Read again so that the other target's slot survives the rewrite. If that slot came from a
    // tag file, its record now enters "versions.json" with the time of this read.
    InstalledVersions versions = installed();
    (target == VersionTarget::App ? versions.app : versions.system) = record;

    if (auto created = create_parent_directory(versions_path); !created) {
        return std::unexpected(std::move(created.error()));
    }
    // The whole text is built before the file is touched, so a failure here leaves the old records
    // in place, although the new version is already installed.
    auto text = versions::write(versions);
    if (!text) return std::unexpected(DeployError::Json{text.error()});
    // Replaced atomically: the UI thread may read the records while this writes them, and
    // a power cut must not leave a torn file that hides both records.
    if (auto written = omek_base::write_file_atomically(versions_path, *text); !written) {
        return std::unexpected(DeployError::Io{written.error()});
    }
    write_version_tag(app_version_path(), versions.app);
    write_version_tag(system_version_path(), versions.system);

    // The restart ends this very program when it is the service: it must find the new
    // record when it starts again.
    if (!from_listing && target == VersionTarget::App) {
        // By now the files name the new version, so a failed restart is reported without undoing
        // the record.
        if (auto restarted = NixActivator{config}.restart_service(progress); !restarted) {
            return std::unexpected(std::move(restarted.error()));
        }
    }
    return record;
}

InstalledVersions VersionManager::installed() const {
    InstalledVersions versions;
    if (const auto text = omek_base::read_text_file(versions_path)) {
        // Parsing is all or nothing: one faulty record discards the other one too, and both slots
        // then depend on their tag files.
        if (auto parsed = versions::parse(*text)) versions = std::move(*parsed);
    }
    if (!versions.app) {
        if (auto revision = read_version_tag(app_version_path())) {
            versions.app = InstalledVersion::from_tag(*revision);
        }
    }
    // Each slot falls back on its own: with an app record and a null system in the JSON file, the
    // app keeps its record and only the system is taken from its tag.
    if (!versions.system) {
        if (auto revision = read_version_tag(system_version_path())) {
            versions.system = InstalledVersion::from_tag(*revision);
        }
    }
    return versions;
}

fs::path VersionManager::app_version_path() const {
    return tag_directory(versions_path) / "installed-app-version";
}

fs::path VersionManager::system_version_path() const {
    return tag_directory(versions_path) / "installed-system-version";
}

}  // namespace omek_deploy
