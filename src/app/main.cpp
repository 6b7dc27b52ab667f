/*
 * Starts the Qt application, sets the process locale and settings identity before the main window
 * is built, then runs the event loop.
 */
#include "common/userlocale.h"
#include "frmMain.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orv::setUpProcessLocale();
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta Pro"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The catalogue data.dat is found beside the program (orv::Catalogue).
    frmMain w;
    w.show();
    return app.exec();
}
