#pragma once
// Angle texts: degrees, minutes and seconds separated by blanks, followed by
// a hemisphere letter ("35 30 00N", "122 15W"). Shared by every window that
// shows or reads geographic coordinates.
#include <optional>
#include <string>

namespace orv {

// Decimal degrees of an angle text. Accepts plain decimal degrees ("35.5"),
// "35 30 00E", "35 30 S" (a blank before the letter), a leading "-", and the
// letters W/w/S/s as a negative sign; anything after the first character
// that is not a digit, point or blank is ignored ("12abc" is 12); an empty
// text is 0. Returns nothing when a piece is not a number ("1.2.3", ".",
// "35 30 15 20").
std::optional<double> DmsToDecimal(const std::string& text);

// The whole text as one angle: a leading "-", then one to three pieces
// (degrees, minutes, seconds) of digits with at most one point, separated
// by blanks, then at most one hemisphere letter (N, S, E, W in either case,
// with or without a blank before it); blanks around the text are allowed.
// Anything else ("1,5", "3.25e1", "12abc", "N48", an empty text) is no
// angle: false, and v is left as it was.
bool readAngleText(const std::string& text, double& v);

// "35 30 00N", "0 30 14.4W": whole degrees, two-digit minutes, seconds with
// up to two decimals (rounded halves to even, 60 carried into the minutes).
std::string DecimalToDms(double degrees, bool isLatitude);

// "35 30N", "122 15W": whole degrees and minutes with up to five decimals
// (rounded halves to even, 60 carried into the degrees).
std::string DecimalToDm(double degrees, bool isLatitude);

} // namespace orv
