// The program's entry point. It takes no arguments and reads no environment variables of
// its own; all its files are under "data" in the working directory.

#include "omek_ui/app.hpp"

#include <exception>

int main() {
    try {
        const auto result = omek_ui::app::run();
        if (result) return 0;
        omek_ui::app::report_failure(result.error());
    } catch (const std::exception& error) {
        // Nothing below is meant to throw; should something all the same (out of memory),
        // the operator still gets the one error line instead of an abort.
        omek_ui::app::report_failure(omek_ui::app::StartupError{error.what()});
    } catch (...) {
        omek_ui::app::report_failure(omek_ui::app::StartupError{"Unbekannter Fehler"});
    }
    return 1;
}
