#pragma once
// The twelve conversions of the calculator's units panel. Angle texts are
// split at their separators (blanks, colons, degree, minute and second
// marks); a sign applies to the whole angle. Numbers are read with "."
// always; the user's locale is accepted as well where a text does not read
// with ".".
#include <optional>
#include <string>

namespace orv::UNIT_CONVERTER {

// Reads a number: "." as decimal point, or the user's locale's form.
std::optional<double> parseNumber(const std::string& text);

// Degrees-minutes-seconds text ("45 30 15.5", "45:30:15.5", "-12 30") to
// decimal degrees; nullopt when the text holds no number.
std::optional<double> parseDms(const std::string& text);

// Decimal degrees as "d m s" with the sign on the whole value ("-0 30 0").
std::string formatDms(double decimalDegrees);

// Plain number text: up to 15 significant digits, "." as decimal point.
std::string plain(double v);

struct Result {
    bool ok = false;
    std::string text;   // what the result box shows
    std::string error;  // message when not ok
};

// Conversion by its row index 0..11 of the units panel.
Result convert(int index, const std::string& input);

} // namespace orv::UNIT_CONVERTER
