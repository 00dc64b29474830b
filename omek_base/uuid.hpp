#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace omek_base {

// A 128-bit identifier. Stored records are named by the canonical text of one.
class Uuid {
public:
    // The nil UUID (all zero bits).
    constexpr Uuid() = default;
    explicit constexpr Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A random version-4 UUID from the operating system's random source.
    static Uuid new_v4();

    // Reads the hyphenated 8-4-4-4-12 form, 32 digits without hyphens, either of those
    // in braces, or "urn:uuid:" followed by the hyphenated form; hex digits in either
    // case. Anything else (also blanks around the text) gives nullopt.
    static std::optional<Uuid> parse(std::string_view text);

    // Canonical text: 36 characters, lower-case hex, hyphenated 8-4-4-4-12.
    std::string to_string() const;

    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    bool is_nil() const;

    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace omek_base
