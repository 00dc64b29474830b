#pragma once

#include "omek_base/json.hpp"
#include "omek_core/program.hpp"
#include "omek_core/protocol.hpp"
#include "omek_core/settings.hpp"
#include "omek_deploy/versions.hpp"

#include <expected>
#include <string>

// Reference writers of the stored documents that build the whole tree of json::Value first
// and write it with json::write, the way the files were written before their writers wrote
// the text straight away. The tests and the fuzz target compare both byte for byte. As
// json::write now goes through the same json::Writer, the comparison holds each file's
// layout (its keys, their order, which are left out); json_test pins the text itself.
namespace omek_fuzz::tree_writers {

std::expected<std::string, omek_base::json::Error> write_program(const omek_core::Program& program);
std::expected<std::string, omek_base::json::Error> write_protocol(
    const omek_core::ProtocolRun& run);
// The text that AppSettings::save writes (its speed must be finite).
std::expected<std::string, omek_base::json::Error> write_settings(
    const omek_core::AppSettings& settings);
std::expected<std::string, omek_base::json::Error> write_versions(
    const omek_deploy::InstalledVersions& versions);

}  // namespace omek_fuzz::tree_writers
