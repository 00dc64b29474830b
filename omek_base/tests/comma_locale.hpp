#pragma once

#include <clocale>
#include <optional>
#include <string>

namespace omek_test {

// Switches the C locale to one whose decimal separator is a comma (German first, as on the
// operator's device) for the lifetime of the object, and back to "C" afterwards. `active()`
// is false when no such locale is installed on this machine.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_AT.UTF-8", "de_CH.UTF-8",
                                 "fr_FR.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::string(std::localeconv()->decimal_point) == ",") {
                name_ = name;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return name_.has_value(); }
    const std::string& name() const { return *name_; }

private:
    std::optional<std::string> name_;
};

}  // namespace omek_test
