/*
 * Empties result boxes and builds the message for unusable input, where a box of blanks counts as
 * empty.
 */
#include "resultboxes.h"

#include <QLineEdit>

namespace orv {

void clearResults(std::initializer_list<QLineEdit*> results) {
    for (QLineEdit* e : results) e->clear();
}

QString badInputText(const QString& box, const QString& text, const QString& why) {
    return box + QStringLiteral(": ") + (text.trimmed().isEmpty() ? QStringLiteral("the box is empty") : why);
}

} // namespace orv
