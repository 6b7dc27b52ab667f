/*
 * Shows the program's title, version and description, and opens the maker's pages and the help
 * file, telling the user in a message box when there is nothing to open. The dialog builds its
 * widgets at fixed positions and then fills in the icon, title and version. A click on the
 * web-site label reaches the same page opener that other windows can call as a free function. Page
 * addresses are read from the settings at each call, so an edited settings file counts without a
 * restart.
 */
#include "frmAbout.h"
#include "frmMain.h"

#include "common/seams.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStyle>

#include <memory>

QString makerPageAddress(bool support) {
    std::unique_ptr<QSettings> st(newProgramSettings());
    const QString home = st->value(QStringLiteral("Settings/HomePage")).toString().trimmed();
    if (!support) return home;
    const QString page = st->value(QStringLiteral("Settings/SupportPage")).toString().trimmed();
    // An explicit support page wins. With no home page either, the empty string goes back, which
    // openMakerPage takes as "not set".
    if (!page.isEmpty() || home.isEmpty()) return page;
    // The slash is added just when the home page lacks one, so ".../orv" and ".../orv/" both give
    // ".../orv/support.html".
    return home.endsWith(QLatin1Char('/')) ? home + QStringLiteral("support.html")
                                           : home + QStringLiteral("/support.html");
}

void openMakerPage(QWidget* parent, bool support) {
    const QString address = makerPageAddress(support);
    if (address.isEmpty()) {
        // Opened again just to name the settings file in the message, so the user knows which file
        // to edit.
        std::unique_ptr<QSettings> st(newProgramSettings());
        orv::msgBox(parent, QStringLiteral("No address is set for the %1 page. Enter it as \"%2\" in the "
                                           "[Settings] group of %3.")
                                .arg(support ? QStringLiteral("support") : QStringLiteral("home"),
                                     support ? QStringLiteral("SupportPage") : QStringLiteral("HomePage"),
                                     QDir::toNativeSeparators(st->fileName())));
        return;
    }
    orv::openForUser(parent, address);
}

void openHelpFile(QWidget* parent) {
    const QString help = orv::helpPagePath();
    // isFile() is false for a folder of that name too, not just for a missing path.
    if (!QFileInfo(help).isFile()) {
        orv::msgBox(parent, QStringLiteral("The help file was not found: ") + help);
        return;
    }
    orv::openForUser(parent, help);
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Orvanta"));
    setFixedSize(420, 260);

    // Takes the member pointer by reference, so one call both creates the label and assigns the
    // member.
    auto label = [this](QLabel*& l, const char* name, const QString& text, int x, int y, int w, int h) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, h);
    };
    label(picIcon, "picIcon", QString(), 16, 16, 48, 48);
    label(lblTitle, "lblTitle", QStringLiteral("Application Title"), 80, 16, 320, 24);
    // Scales a copy of the label's own font, so the title follows the desktop font: 10 pt becomes
    // 14 pt.
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblTitle->setFont(big);
    label(lblVersion, "lblVersion", QStringLiteral("Version"), 80, 44, 320, 20);
    label(lblDescription, "lblDescription",
          QStringLiteral("ORV Pro integrates the rich world of GIS datasets and transfers your Geographic information "
                         "data into Google earth. ORV Pro can handle rich data types and access large volumes of "
                         "geographic data stored in files and databases, ORV can handle raster (imagery), Vector Map "
                         "data and GPS Tracks/ Waypoints"),
          80, 70, 320, 110);
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(lblDisclaimer, "lblDisclaimer",
          QStringLiteral("For more information, please visit the Orvanta web site (click here)."), 16, 190, 260, 40);
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the dialog watches the label's mouse events in eventFilter.
    lblDisclaimer->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(300, 186, 104, 28);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(300, 220, 104, 28);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    // Must come last: it writes into picIcon, lblTitle and lblVersion, which exist from here on.
    Form_Load();
}

void frmAbout::Form_Load() {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    picIcon->setPixmap(icon.pixmap(48, 48));
    lblTitle->setText(orv::programTitle());
    // With the constants of the header this reads "Version 2.31.0".
    lblVersion->setText(QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
}

void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() {
    // The system information program exists only on another platform.
    orv::msgBox(this, QStringLiteral("System Information Is Unavailable At This Time"));
}

void frmAbout::lblDisclaimer_Click() { openMakerPage(this, false); }

// A left-button release over the label counts as the click. Returning true ends the event there;
// everything else goes on to QDialog.
bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblDisclaimer && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblDisclaimer_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
