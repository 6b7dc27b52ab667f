#pragma once
// The About dialog, and the maker's web pages and help file that the main
// window's Help menu and the dialog open.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The program's version numbers (major, minor, revision).
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 31;
constexpr int kVersionRevision = 0;

// The maker's home and support pages: the settings "HomePage" and
// "SupportPage" (group "Settings"); without "SupportPage" the support page
// is "support.html" on the home page's site. Empty when not set.
QString makerPageAddress(bool support);

// Opens the maker's home or support page through the opener; says so when
// no address is set.
void openMakerPage(QWidget* parent, bool support);

// Opens the help page through the opener; says so when it is missing.
void openHelpFile(QWidget* parent);

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel *picIcon, *lblTitle, *lblVersion, *lblDescription, *lblDisclaimer;
    QPushButton *cmdOK, *cmdSysInfo;

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void lblDisclaimer_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
