/*
 * Shows one text prompt and hands back the trimmed answer, writing the caller's string only once
 * the answer is known to hold something.
 */
#include "layerprompt.h"

#include "common/seams.h"

namespace orv {

bool askLayerName(QWidget* parent, std::string& layer) {
    QString answer = QStringLiteral("Layer Name");
    if (!Dialogs::instance().inputText(parent, QStringLiteral("ESRI Personal GeoDatabase "),
                                       QStringLiteral("Please Enter the Layer Name you want to open!"), answer))
        return false;
    answer = answer.trimmed();
    if (answer.isEmpty()) return false;
    layer = answer.toStdString();
    return true;
}

} // namespace orv
