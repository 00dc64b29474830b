// Feeds arbitrary text to the JSON reader and to the record readers of the stored
// files, and checks what must hold for every text they accept: writing the record and
// reading it back gives the same record, and writing that again the same bytes.
#include "omek_base/json.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/protocol_file.hpp"
#include "omek_core/settings.hpp"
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

void check_json(std::string_view text) {
    auto value = omek_base::json::parse(text);
    if (!value) {
        require(value.error().position().line > 0, "a read error without position");
        return;
    }
    auto written = omek_base::json::write(*value);
    require(written.has_value(), "a parsed value could not be written");
    auto again = omek_base::json::parse(*written);
    require(again.has_value(), "the written text does not parse");
    require(omek_base::json::write(*again) == written, "writing is not stable");
}

void check_program(std::string_view text) {
    auto program = omek_core::program_file::read(text);
    if (!program) {
        require(program.error().position().line > 0, "a program error without position");
        return;
    }
    auto written = omek_core::program_file::write(*program);
    require(written.has_value(), "a read program could not be written");
    auto again = omek_core::program_file::read(*written);
    require(again.has_value(), "a written program does not read");
    require(*again == *program, "a program changed on its way through the file");
    require(omek_core::program_file::write(*again) == written, "program text is not stable");
}

void check_protocol(std::string_view text) {
    auto run = omek_core::protocol_file::read(text);
    if (!run) {
        require(run.error().position().line > 0, "a protocol error without position");
        return;
    }
    auto written = omek_core::protocol_file::write(*run);
    require(written.has_value(), "a read protocol could not be written");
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

void check_versions(std::string_view text) {
    auto versions = omek_deploy::versions::parse(text);
    if (!versions) {
        require(versions.error().position().line > 0, "a versions error without position");
        return;
    }
    auto written = omek_deploy::versions::write(*versions);
    require(written.has_value(), "read versions could not be written");
    auto again = omek_deploy::versions::parse(*written);
    require(again.has_value(), "written versions do not read");
    require(*again == *versions, "versions changed on their way through the file");
    require(omek_deploy::versions::write(*again) == written, "versions text is not stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_json(text);
    check_program(text);
    check_protocol(text);
    check_settings(text);
    check_versions(text);
    return 0;
}
