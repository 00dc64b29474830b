#pragma once

#include "omek_base/file.hpp"
#include "omek_base/json.hpp"
#include "omek_base/uuid.hpp"
#include "omek_core/program.hpp"
#include "omek_core/protocol.hpp"
#include "omek_core/validation.hpp"

#include <expected>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// Programs and firing protocols stored as one JSON file per record, named by the record's
// id in canonical text followed by ".json", in the "programs" and "protocols" directories
// of the data root. A store is nothing but its directory: no cache, no index, no open
// files; every call goes to the file system. Stores are used from one thread at a time.
//
// Every save replaces the file atomically through "<id>.json.tmp" (which the listings
// skip): a controller loses power at any moment, and a torn file would lose a program or
// make the whole protocol list unreadable. A failed save leaves the previous file as it
// was.
namespace omek_core {

// Why a store operation failed.
class StorageError {
public:
    // The file system refused: "IO-Fehler: " and the system's text.
    struct Io {
        omek_base::IoError error;
    };
    // A file could not be parsed, or a text could not be written: "JSON-Fehler: " and the
    // JSON error's text.
    struct Json {
        omek_base::json::Error error;
    };
    // The program may not be saved: "Validierung fehlgeschlagen: " and its text.
    struct Validation {
        ValidationError error;
    };
    // No file for the id, in either store: "Programm nicht gefunden: " and the id.
    struct NotFound {
        omek_base::Uuid id;
    };

    using Variant = std::variant<Io, Json, Validation, NotFound>;

    template <typename Reason>
        requires std::is_constructible_v<Variant, Reason>
    StorageError(Reason reason) : variant_(std::move(reason)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    // The German display text with the inner error's text, for example
    // "Programm nicht gefunden: 6fa459ea-ee8a-4ca4-894e-db77e160355e".
    std::string message() const;

    // The variant's name and the inner value, for example "NotFound(6fa459ea-...)".
    std::string debug_string() const;
    friend std::ostream& operator<<(std::ostream& out, const StorageError& error);

private:
    Variant variant_;
};

}  // namespace omek_core

namespace omek_core::storage {

// `data_root` joined with "programs".
std::filesystem::path programs_dir(const std::filesystem::path& data_root);

// `data_root` joined with "protocols".
std::filesystem::path protocols_dir(const std::filesystem::path& data_root);

}  // namespace omek_core::storage

namespace omek_core {

// The program files of one directory.
struct ProgramStore {
    std::filesystem::path dir;

    // Every program in the directory (created with its parents when missing), sorted by
    // name: the names' full Unicode lower-case forms compared as UTF-8 bytes, equal ones
    // in the order in which the directory yields their files. Only files whose extension
    // is exactly "json" are read (not ".json" alone, "x.JSON" or "x.json.tmp"); a file that
    // cannot be read (also anything but a regular file: a directory, a FIFO, a link to a
    // device) or parsed is skipped. A record keeps the id its file holds, so a
    // copied file lists the program twice. Fails with Io when the directory cannot be
    // created, opened or read.
    std::expected<std::vector<Program>, StorageError> list() const;

    // The program in the file named by `id`: NotFound when there is no such file, Io when
    // it cannot be read, Json when it does not parse. Not validated.
    std::expected<Program, StorageError> load(const omek_base::Uuid& id) const;

    // Validates `program` (Validation, nothing written), creates the directory when
    // missing and replaces the file named by the program's id (Io, Json).
    std::expected<void, StorageError> save(const Program& program) const;

    // Removes the file named by `id`: NotFound when there is none, Io when it cannot be
    // removed.
    std::expected<void, StorageError> delete_program(const omek_base::Uuid& id) const;

    // Removes every entry of the directory whose name ends in ".json.tmp" and that is not
    // a directory: temporaries of saves that were killed before their rename. A link is
    // removed itself, never followed. Nothing else is touched; failures are ignored (a
    // leftover costs only its space). Meant for start-up, before any save can run.
    void remove_stale_temporaries() const;
};

// A file of a listing that could not be read or parsed, and why.
struct UnreadableFile {
    std::filesystem::path name;  // the file's name in its directory
    StorageError error;          // Io when it could not be read, Json when it did not parse
};

// What a protocol listing found: every readable protocol and the first file that was not.
struct ProtocolListing {
    std::vector<ProtocolRun> runs;  // newest started_at first
    std::optional<UnreadableFile> first_unreadable;
};

// The protocol files of one directory. Protocols are never deleted.
struct ProtocolStore {
    std::filesystem::path dir;

    // Every readable protocol in the directory (created with its parents when missing),
    // newest started_at first, equal ones in the order in which the directory yields their
    // files. Only files whose extension is exactly "json" are read. A file that cannot be
    // read (also anything but a regular file, "not a regular file") or parsed is left out
    // and left as it is; the first such file in directory order is named in
    // first_unreadable, so that one foreign file hides no protocol. Fails with Io only
    // when the directory cannot be created, opened or read.
    std::expected<ProtocolListing, StorageError> list() const;

    // The protocol in the file named by `id`: NotFound when there is no such file, Io when
    // it cannot be read, Json when it does not parse.
    std::expected<ProtocolRun, StorageError> load(const omek_base::Uuid& id) const;

    // Creates the directory when missing and replaces the file named by the run's id (Io;
    // Json for a temperature that is not finite, and nothing is written).
    std::expected<void, StorageError> save(const ProtocolRun& run) const;

    // As ProgramStore::remove_stale_temporaries(). A killed run's protocol is never saved
    // again, so without this its temporary would stay for good.
    void remove_stale_temporaries() const;
};

}  // namespace omek_core
