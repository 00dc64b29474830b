// Feeds arbitrary text to the JSON reader and to the record readers of the stored
// files, and checks what must hold for every text they accept: writing the record and
// reading it back gives the same record, and writing that again the same bytes, which are
// also the bytes of the tree-based reference writers. The program, protocol and versions
// readers read the text in one pass; for every text that is JSON they must agree, record
// for record and error for error, with readers that build the whole tree first, and no
// text that is not JSON may give a record. The same texts go through the credential mask
// of the deployment log: masking twice changes nothing, and no address in a masked text
// keeps any user information other than "***".
#include "fuzz/tree_readers.hpp"
#include "fuzz/tree_writers.hpp"
#include "omek_base/json.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/protocol_file.hpp"
#include "omek_core/settings.hpp"
#include "omek_deploy/command.hpp"
#include "omek_deploy/versions.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "record_fuzz: %s\n", what);
        std::abort();
    }
}

// Whether the text is one JSON document.
bool check_json(std::string_view text) {
    auto value = omek_base::json::parse(text);
    if (!value) {
        require(value.error().position().line > 0, "a read error without position");
        return false;
    }
    auto written = omek_base::json::write(*value);
    require(written.has_value(), "a parsed value could not be written");
    auto again = omek_base::json::parse(*written);
    require(again.has_value(), "the written text does not parse");
    require(omek_base::json::write(*again) == written, "writing is not stable");
    return true;
}

// The one-pass reader's result against the tree reader's, for a text that is JSON; a text
// that is not JSON must fail in both.
template <typename Record>
void compare_with_tree(const std::expected<Record, omek_base::json::Error>& read,
                       const std::expected<Record, omek_base::json::Error>& tree, bool is_json) {
    if (!is_json) {
        require(!read.has_value(), "a text that is not JSON gave a record");
        return;
    }
    require(read.has_value() == tree.has_value(), "accepted by one reader only");
    if (read) {
        require(*read == *tree, "the readers gave different records");
    } else {
        require(read.error() == tree.error(), "the readers gave different errors");
    }
}

void check_program(std::string_view text, bool is_json) {
    auto program = omek_core::program_file::read(text);
    compare_with_tree(program, omek_fuzz::tree_readers::read_program(text), is_json);
    if (!program) {
        require(program.error().position().line > 0, "a program error without position");
        return;
    }
    auto written = omek_core::program_file::write(*program);
    require(written.has_value(), "a read program could not be written");
    require(written == omek_fuzz::tree_writers::write_program(*program),
            "the writers gave different program texts");
    auto again = omek_core::program_file::read(*written);
    require(again.has_value(), "a written program does not read");
    require(*again == *program, "a program changed on its way through the file");
    require(omek_core::program_file::write(*again) == written, "program text is not stable");
}

void check_protocol(std::string_view text, bool is_json) {
    auto run = omek_core::protocol_file::read(text);
    compare_with_tree(run, omek_fuzz::tree_readers::read_protocol(text), is_json);
    if (!run) {
        require(run.error().position().line > 0, "a protocol error without position");
        return;
    }
    auto written = omek_core::protocol_file::write(*run);
    require(written.has_value(), "a read protocol could not be written");
    require(written == omek_fuzz::tree_writers::write_protocol(*run),
            "the writers gave different protocol texts");
    auto again = omek_core::protocol_file::read(*written);
    require(again.has_value(), "a written protocol does not read");
    require(*again == *run, "a protocol changed on its way through the file");
    require(omek_core::protocol_file::write(*again) == written, "protocol text is not stable");
}

// The settings have no reader apart from their file, so each text goes through one. Saving
// flushes to disk, which would slow the fuzzer down a hundredfold; it is done only for texts
// that gave something other than the defaults.
void check_settings(std::string_view text) {
    static const omek_test::TempDir dir;
    omek_test::write_file(dir / "settings.json", text);
    const auto settings = omek_core::AppSettings::load_or_default(dir.path());
    require(settings.data_root == dir.path(), "the data root is not the loaded directory");
    omek_core::AppSettings defaults;
    defaults.data_root = dir.path();
    if (settings == defaults) return;
    require(settings.save().has_value(), "loaded settings could not be saved");
    require(omek_core::AppSettings::load_or_default(dir.path()) == settings,
            "settings changed on their way through the file");
}

void check_versions(std::string_view text, bool is_json) {
    auto versions = omek_deploy::versions::parse(text);
    compare_with_tree(versions, omek_fuzz::tree_readers::read_versions(text), is_json);
    if (!versions) {
        require(versions.error().position().line > 0, "a versions error without position");
        return;
    }
    auto written = omek_deploy::versions::write(*versions);
    require(written.has_value(), "read versions could not be written");
    require(written == omek_fuzz::tree_writers::write_versions(*versions),
            "the writers gave different versions texts");
    auto again = omek_deploy::versions::parse(*written);
    require(again.has_value(), "written versions do not read");
    require(*again == *versions, "versions changed on their way through the file");
    require(omek_deploy::versions::write(*again) == written, "versions text is not stable");
}

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
}

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void check_mask(std::string_view text) {
    const std::string masked = omek_deploy::command::mask_credentials(text);
    require(omek_deploy::command::mask_credentials(masked) == masked, "masking is not idempotent");
    // Every "scheme://" of the masked text: what stands before the last "@" ahead of the
    // next white space is "***", or nothing.
    const std::string_view out(masked);
    for (std::size_t separator = out.find("://"); separator != std::string_view::npos;
         separator = out.find("://", separator + 1)) {
        if (separator == 0 || !is_scheme_char(out[separator - 1])) continue;
        const std::size_t start = separator + 3;
        std::size_t end = start;
        while (end < out.size() && !is_white_space(out[end])) ++end;
        const std::size_t at = out.substr(start, end - start).rfind('@');
        if (at == std::string_view::npos || at == 0) continue;
        require(out.substr(start, at) == "***", "user information left unmasked");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool is_json = check_json(text);
    check_program(text, is_json);
    check_protocol(text, is_json);
    check_settings(text);
    check_versions(text, is_json);
    check_mask(text);
    return 0;
}
