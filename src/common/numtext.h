#pragma once
// Number text conventions of the whole program: numbers written into files
// and command lines never depend on the user's locale.
#include <string>

namespace orv {

// General format with at most 15 significant digits, "." as decimal point,
// trailing zeros dropped, upper-case exponent ("1E-05"); no leading blank.
std::string fmtG15(double v);

// The digits of fmtG15 written out without an exponent ("0.00000898315284119521"
// for 8.98315284119521E-06), as readDecimalText reads them back.
std::string fmtPlain15(double v);

// Fixed notation with the given number of decimals, C locale ("0.000000").
std::string fmtFixed(double v, int decimals);

// The decimal number at the start of a text after leading blanks (sign,
// digits, fraction, exponent); 0 when the text does not start with one.
double VbVal(const std::string& text);

// A whole text that is one finite decimal number (C locale, blanks around
// and a leading "+" allowed); false for anything else, the empty text too.
bool readPlainNumber(const std::string& text, double& v);

// A whole text that is one plain decimal number as a person types it: an
// optional leading "-", digits with at most one "." and at least one digit
// ("1.5", "-1.5", ".5", "2."), blanks around it allowed. A comma, an
// exponent, a "+" or anything else after the number refuses the text.
bool readDecimalText(const std::string& text, double& v);

// Rounds halves to even, as the old VB Round did.
double VbRound(double v, int decimals = 0);

// Trims blanks, tabs, CR and LF at both ends.
std::string trim(const std::string& s);

// Letter case in ASCII only, whatever the locale (a Turkish "I" is still
// "i"); other bytes, UTF-8 included, stay as they are.
char asciiLower(char c);
char asciiUpper(char c);
bool isAsciiLetter(char c);
// A blank, tab, line feed, vertical tab, form feed or carriage return.
bool isAsciiSpace(char c);
std::string toLower(std::string s);
std::string toUpper(std::string s);

// Case-insensitive ASCII comparison.
bool iequals(const std::string& a, const std::string& b);

} // namespace orv
