#include "omek_core/storage.hpp"

#include "omek_base/file.hpp"
#include "omek_base/text.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/protocol_file.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string_view>
#include <utility>

namespace omek_core {
namespace {

namespace fs = std::filesystem;
using omek_base::IoError;
using omek_base::Uuid;

std::unexpected<StorageError> io_error(IoError error) {
    return std::unexpected<StorageError>(StorageError::Io{std::move(error)});
}

std::unexpected<StorageError> last_io_error() {
    return io_error(IoError(std::error_code(errno, std::system_category())));
}

// The record's file: only ever built from the canonical text of a parsed id.
fs::path record_path(const fs::path& dir, const Uuid& id) {
    return dir / (id.to_string() + ".json");
}

bool has_metadata(const fs::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// True when the file name's extension is exactly "json": the part after the last dot,
// where a name whose only dot is its first character has no extension.
bool is_record_file_name(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return name.compare(dot + 1, std::string::npos, "json") == 0;
}

// The paths of the record files of `dir`, in the order in which the directory yields them,
// after creating the directory with its parents.
std::expected<std::vector<fs::path>, StorageError> record_files(const fs::path& dir) {
    if (auto created = omek_base::create_directory_with_parents(dir); !created) {
        return io_error(created.error());
    }
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) return io_error(IoError(error));
    std::vector<fs::path> paths;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (is_record_file_name(it->path().filename().native())) paths.push_back(it->path());
    }
    if (error) return io_error(IoError(error));
    return paths;
}

// Removes the entries of `dir` that a save killed between writing "<id>.json.tmp" and
// renaming it left behind. unlinkat without AT_REMOVEDIR removes a link itself and refuses
// directories, which no save makes and which are not this sweep's to remove.
void remove_temporaries(const fs::path& dir) {
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) return;
    // Collected first: whether readdir() yields entries removed meanwhile is unspecified.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (!name.ends_with(omek_base::kAtomicTemporarySuffix)) continue;
        const std::string_view record =
            name.substr(0, name.size() - omek_base::kAtomicTemporarySuffix.size());
        if (record.ends_with(".json")) names.emplace_back(name);
    }
    for (const std::string& name : names) (void)::unlinkat(::dirfd(stream), name.c_str(), 0);
    ::closedir(stream);
}

// Saves `text` as the file named by `id`, creating the directory first.
std::expected<void, StorageError> save_text(
    const fs::path& dir, const Uuid& id,
    const std::expected<std::string, omek_base::json::Error>& text) {
    if (auto created = omek_base::create_directory_with_parents(dir); !created) {
        return io_error(created.error());
    }
    if (!text) return std::unexpected(StorageError::Json{text.error()});
    if (auto written = omek_base::write_file_atomically(record_path(dir, id), *text); !written) {
        return io_error(written.error());
    }
    return {};
}

// Loads the record named by `id` with `read`, a format's reader.
template <typename Record, typename Read>
std::expected<Record, StorageError> load_record(const fs::path& dir, const Uuid& id, Read read) {
    const fs::path path = record_path(dir, id);
    if (!has_metadata(path)) return std::unexpected(StorageError::NotFound{id});
    auto text = omek_base::read_text_file(path);
    if (!text) return io_error(text.error());
    auto record = read(*text);
    if (!record) return std::unexpected(StorageError::Json{record.error()});
    return std::move(*record);
}

}  // namespace

std::string StorageError::message() const {
    if (const auto* io = std::get_if<Io>(&variant_)) return "IO-Fehler: " + io->error.message();
    if (const auto* json = std::get_if<Json>(&variant_)) {
        return "JSON-Fehler: " + json->error.message();
    }
    if (const auto* validation = std::get_if<Validation>(&variant_)) {
        return "Validierung fehlgeschlagen: " + validation->error.message();
    }
    return "Programm nicht gefunden: " + std::get<NotFound>(variant_).id.to_string();
}

std::string StorageError::debug_string() const {
    if (const auto* io = std::get_if<Io>(&variant_)) return "Io(" + io->error.message() + ")";
    if (const auto* json = std::get_if<Json>(&variant_)) {
        return "Json(" + json->error.message() + ")";
    }
    if (const auto* validation = std::get_if<Validation>(&variant_)) {
        return "Validation(" + validation->error.debug_string() + ")";
    }
    return "NotFound(" + std::get<NotFound>(variant_).id.to_string() + ")";
}

std::ostream& operator<<(std::ostream& out, const StorageError& error) {
    return out << error.debug_string();
}

}  // namespace omek_core

namespace omek_core::storage {

std::filesystem::path programs_dir(const std::filesystem::path& data_root) {
    return data_root / "programs";
}

std::filesystem::path protocols_dir(const std::filesystem::path& data_root) {
    return data_root / "protocols";
}

}  // namespace omek_core::storage

namespace omek_core {

std::expected<std::vector<Program>, StorageError> ProgramStore::list() const {
    auto paths = record_files(dir);
    if (!paths) return std::unexpected(paths.error());
    std::vector<std::pair<std::string, Program>> keyed;
    for (const fs::path& path : *paths) {
        auto text = omek_base::read_text_file(path);
        if (!text) continue;
        auto program = program_file::read(*text);
        if (!program) continue;
        std::string key = omek_base::to_lower(program->name);
        keyed.emplace_back(std::move(key), std::move(*program));
    }
    // std::string compares its characters as unsigned bytes, so this is the order of the
    // UTF-8 encodings: digits before letters, umlauts after z.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Program> programs;
    programs.reserve(keyed.size());
    for (auto& entry : keyed) programs.push_back(std::move(entry.second));
    return programs;
}

std::expected<Program, StorageError> ProgramStore::load(const Uuid& id) const {
    return load_record<Program>(dir, id, program_file::read);
}

std::expected<void, StorageError> ProgramStore::save(const Program& program) const {
    if (auto valid = validation::validate_program(program); !valid) {
        return std::unexpected(StorageError::Validation{valid.error()});
    }
    return save_text(dir, program.id, program_file::write(program));
}

std::expected<void, StorageError> ProgramStore::delete_program(const Uuid& id) const {
    const fs::path path = record_path(dir, id);
    if (!has_metadata(path)) return std::unexpected(StorageError::NotFound{id});
    if (::unlink(path.c_str()) != 0) return last_io_error();
    return {};
}

void ProgramStore::remove_stale_temporaries() const { remove_temporaries(dir); }

std::expected<ProtocolListing, StorageError> ProtocolStore::list() const {
    auto paths = record_files(dir);
    if (!paths) return std::unexpected(paths.error());
    ProtocolListing listing;
    const auto unreadable = [&listing](const fs::path& path, StorageError error) {
        if (!listing.first_unreadable) {
            listing.first_unreadable = UnreadableFile{path.filename(), std::move(error)};
        }
    };
    for (const fs::path& path : *paths) {
        auto text = omek_base::read_text_file(path);
        if (!text) {
            unreadable(path, StorageError::Io{text.error()});
            continue;
        }
        auto run = protocol_file::read(*text);
        if (!run) {
            unreadable(path, StorageError::Json{run.error()});
            continue;
        }
        listing.runs.push_back(std::move(*run));
    }
    std::stable_sort(listing.runs.begin(), listing.runs.end(),
                     [](const ProtocolRun& a, const ProtocolRun& b) {
                         return a.started_at > b.started_at;
                     });
    return listing;
}

std::expected<ProtocolRun, StorageError> ProtocolStore::load(const Uuid& id) const {
    return load_record<ProtocolRun>(dir, id, protocol_file::read);
}

std::expected<void, StorageError> ProtocolStore::save(const ProtocolRun& run) const {
    return save_text(dir, run.id, protocol_file::write(run));
}

void ProtocolStore::remove_stale_temporaries() const { remove_temporaries(dir); }

}  // namespace omek_core
