#pragma once

#include "omek_base/file.hpp"

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Running an external program to its end with its outputs captured, for the system
// services. The program is found by name through PATH and gets its arguments one by one:
// no shell ever sees them, so no blank, quote, "$" or "*" in an argument changes what runs.
namespace omek_base {

// How a finished child ended and what it wrote. Both outputs are the raw bytes, in full.
struct ProcessResult {
    std::string standard_output;
    std::string standard_error;
    // Exactly one of the two is set: the exit code of a child that exited, or the number
    // of the signal that ended it.
    std::optional<int> exit_code;
    std::optional<int> signal;

    // True when the child exited normally with code 0.
    bool succeeded() const { return exit_code == 0; }
};

// Starts `program` (a name searched in PATH, or a path containing "/") with argv[0] set to
// `program` and `args` as the further arguments, waits for it to end and returns its
// outputs. The child inherits the environment and the working directory; it has the
// descriptors 0 to 2 only, an empty signal mask and SIGPIPE at its default action.
//
// Standard input is the null device when `input` is nullopt; otherwise a pipe that
// receives the bytes of `input` and is then closed (an empty input is an immediate end of
// file). A child that ends or closes its input before reading all of it is no failure:
// the rest is simply not written. Both outputs are read while the child runs, so no full
// pipe stalls either side. There is no time limit: a child that never ends blocks the
// caller for good.
//
// The runner copies `input` nowhere: a caller passing a secret wipes its own buffer.
// SIGPIPE is ignored in the whole calling process from the first call on, so that a
// child closing its input early ends only the feeding.
//
// Fails only when the child cannot be started (program not found or not executable, no
// pipes or processes left): an IoError with the system's error number.
std::expected<ProcessResult, IoError> run_process(std::string_view program,
                                                  std::span<const std::string> args,
                                                  std::optional<std::string_view> input);

}  // namespace omek_base
