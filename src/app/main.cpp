#include "frmMain.h"

#include "catalogue/catalogue.h"

#include <QApplication>
#include <QSettings>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta Pro"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The catalogue lies beside the program unless ORV_CATALOGUE names another.
    const char* env = std::getenv("ORV_CATALOGUE");
    if (!env || !*env)
        orv::Catalogue::setDefaultPath((QCoreApplication::applicationDirPath() + QStringLiteral("/data.dat")).toStdString());
    frmMain w;
    w.show();
    return app.exec();
}
