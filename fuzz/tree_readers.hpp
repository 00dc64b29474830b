#pragma once

#include "omek_base/json.hpp"
#include "omek_core/program.hpp"
#include "omek_core/protocol.hpp"
#include "omek_deploy/versions.hpp"

#include <expected>
#include <string_view>

// Reference readers of the program, protocol and versions documents that build the whole
// tree with json::parse first and read the records from it.
namespace omek_fuzz::tree_readers {

std::expected<omek_core::Program, omek_base::json::Error> read_program(std::string_view text);
std::expected<omek_core::ProtocolRun, omek_base::json::Error> read_protocol(std::string_view text);
std::expected<omek_deploy::InstalledVersions, omek_base::json::Error> read_versions(
    std::string_view text);

}  // namespace omek_fuzz::tree_readers
