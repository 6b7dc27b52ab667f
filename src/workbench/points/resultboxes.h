#pragma once
// Result boxes of the point tab and the calculator after input that cannot
// be used: the results of the failed calculation are emptied, so that no
// earlier result stands beside the new input, and the message names the box
// and what it holds.
#include <QString>

#include <initializer_list>

class QLineEdit;

namespace orv {

// Empties the result boxes of a calculation that was not made.
void clearResults(std::initializer_list<QLineEdit*> results);

// "<box>: the box is empty" or "<box>: <why>", why saying what is wrong
// with the text it holds (for example "\"abc\" is no number").
QString badInputText(const QString& box, const QString& text, const QString& why);

} // namespace orv
