#pragma once

#include "omek_deploy/command.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace omek_test {

// Keeps every progress line a deployment step reports, in order.
struct ProgressRecorder {
    std::vector<std::string> lines;
    omek_deploy::Progress callback() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

}  // namespace omek_test
