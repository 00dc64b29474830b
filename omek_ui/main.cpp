// The program's entry point. It takes no arguments and reads no environment variables of
// its own; all its files are under "data" in the working directory.

#include "omek_ui/app.hpp"

int main() {
    const auto result = omek_ui::app::run();
    if (result) return 0;
    omek_ui::app::report_failure(result.error());
    return 1;
}
