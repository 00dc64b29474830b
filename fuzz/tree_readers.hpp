#pragma once

#include "omek_base/json.hpp"
#include "omek_core/program.hpp"
#include "omek_core/protocol.hpp"

#include <expected>
#include <string_view>

// Reference readers of the program and protocol documents that build the whole tree with
// json::parse first and read the records from it.
namespace omek_fuzz::tree_readers {

std::expected<omek_core::Program, omek_base::json::Error> read_program(std::string_view text);
std::expected<omek_core::ProtocolRun, omek_base::json::Error> read_protocol(std::string_view text);

}  // namespace omek_fuzz::tree_readers
