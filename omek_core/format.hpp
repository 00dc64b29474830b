#pragma once

#include "omek_core/program.hpp"

#include <string>

// The texts in which every screen shows values of the firing core. Pure functions that
// never fail; the texts do not depend on the C locale.
namespace omek_core::format {

// A value that is not finite gives "—" (em dash). A value within 0.05 of its nearest whole
// number (halves away from zero) gives that whole number without point (200, -3; never
// a minus sign before zero: -0.04 gives "0"). Any other value gives exactly one digit after
// the point ".", rounded from the exact value with halves to the even digit (199.9, 0.1,
// 0.2 for 0.25, 12345.7); no grouping, no exponent.
std::string number(double value);

// number(value_c) + " °C", for example "200 °C".
std::string temperature(double value_c);

// The rate converted to the unit and written as number() + " " + unit text:
// Seconds: rate × (1/60), "°C/s"; Minutes: rate, "°C/min"; Hours: rate × 60, "°C/h".
std::string rate(TimeUnit unit, double rate_c_per_min);

// The duration converted to the unit and written as number() + " " + unit text:
// Seconds: minutes ÷ (1/60), "s"; Minutes: minutes, "min"; Hours: minutes ÷ 60, "h".
std::string duration(TimeUnit unit, double duration_min);

// An elapsed time as "m:ss" below one hour (0:00, 9:05, 59:59) and as "h:mm:ss" from one
// hour on (1:00:00, 25:01:01). The seconds are rounded to the nearest whole second (halves
// up); negative values and not-a-number count as 0, and times beyond the largest 64-bit
// count of seconds (also infinity) show that largest count.
std::string clock(double seconds);

}  // namespace omek_core::format
