#pragma once

#include "omek_base/file.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Running an external program to its end with its outputs captured, for the system
// services. The program is found by name through PATH and gets its arguments one by one:
// no shell ever sees them, so no blank, quote, "$" or "*" in an argument changes what runs.
namespace omek_base {

// The most bytes of standard output a run keeps: far above any listing or report the
// services read (a release listing of a thousand lines is some 100 KiB), far below what
// would crowd out the controller on the board.
inline constexpr std::size_t kStandardOutputLimit = std::size_t{4} << 20;

// The most bytes of standard error a run keeps, its last ones: the services show only
// the last few lines of it, and a program's diagnostics are far shorter.
inline constexpr std::size_t kStandardErrorLimit = std::size_t{1} << 20;

// How many bytes of each output a run captures.
struct ProcessLimits {
    std::size_t standard_output = kStandardOutputLimit;
    std::size_t standard_error = kStandardErrorLimit;
};

// How a finished child ended and what it wrote: the raw bytes, standard output from its
// start and standard error up to its end, each at most its limit.
struct ProcessResult {
    std::string standard_output;
    std::string standard_error;
    // Set when the child wrote more than the limit of standard output: the runner then
    // ended it (SIGKILL to its process group) and `standard_output` holds the first
    // `limit` bytes. `signal` then tells the signal, unless the child had exited already.
    bool output_too_large = false;
    // Exactly one of the two is set: the exit code of a child that exited, or the number
    // of the signal that ended it.
    std::optional<int> exit_code;
    std::optional<int> signal;

    // True when the child exited normally with code 0 and its output was kept whole: an
    // output cut at its limit is no result, however the child ended.
    bool succeeded() const { return exit_code == 0 && !output_too_large; }
};

// Starts `program` (a name searched in PATH, or a path containing "/") with argv[0] set to
// `program` and `args` as the further arguments, waits for it to end and returns its
// outputs. The child inherits the environment and the working directory; it has the
// descriptors 0 to 2 only, an empty signal mask and SIGPIPE at its default action. It
// starts a session of its own, so it has no controlling terminal: a program that would
// prompt there (git for a user name, sudo for a password) fails instead of waiting.
//
// Standard input is the null device when `input` is nullopt; otherwise a pipe that
// receives the bytes of `input` and is then closed (an empty input is an immediate end of
// file). A child that ends or closes its input before reading all of it is no failure:
// the rest is simply not written. Both outputs are read while the child runs, so no full
// pipe stalls either side. Standard output beyond `limits.standard_output` ends the child
// (see ProcessResult::output_too_large); of standard error only the last
// `limits.standard_error` bytes are kept. There is no time limit: a child that never ends
// blocks the caller for good.
//
// The runner copies `input` nowhere: a caller passing a secret wipes its own buffer. A run
// given `input` treats its outputs as secret too (a program may echo what it read): every
// buffer of the runner that held output is overwritten before it is freed, and the
// caller wipes the strings of the result.
// SIGPIPE is ignored in the whole calling process from the first call on, so that a
// child closing its input early ends only the feeding.
//
// Fails when `program` or an argument holds a NUL byte, which would cut it short (an
// IoError saying so, before anything starts), and when the child cannot be started
// (program not found or not executable, no pipes or processes left): an IoError with the
// system's error number.
std::expected<ProcessResult, IoError> run_process(std::string_view program,
                                                  std::span<const std::string> args,
                                                  std::optional<std::string_view> input,
                                                  const ProcessLimits& limits = {});

// Overwrites the bytes of `secret` (also its unused capacity) so that they do not linger
// in freed memory, then empties it: for the strings of a run given a secret input, and
// for a caller's own copies of the secret.
void wipe(std::string& secret);

}  // namespace omek_base
