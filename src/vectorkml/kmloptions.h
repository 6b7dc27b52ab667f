#pragma once
// The vector style dialog "Vector 2 kml Settings": single symbol or classes
// of symbols, colours, scales, opacities, heights, Region and level of
// detail. Its controls are the style; style() takes a snapshot of them for
// the conversion. OK leaves "0" in the caller's wanttocancel and hides the
// dialog (its settings stay); Cancel and the close box leave "1" and mark
// the dialog for unloading (the caller deletes it, the next showing starts
// from the defaults).
//
// The Transform command of the main window, for a loaded vector file:
//     wanttocancel = "0";
//     if (!dlg) dlg = new kmlOptions(this, &wanttocancel);
//     dlg->setDataset(info);
//     dlg->exec();
//     if (wanttocancel == "0") {
//         VectorKmlJob job{info, crop of vector row 0, dlg->style(), {}, projname, Check3 ticked};
//         if (runVectorConversion(this, job).ok) statlab = "Processing is finished...";
//     }
//     if (dlg->unloadRequested()) { delete dlg; dlg = nullptr; }
#include "common/stylecontrols.h"
#include "intake/datasetinfo.h"
#include "vectorkml/vectorconvert.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableWidget;

// The main window's part of a vector conversion once the dialog returned
// with wanttocancel "0": runs the conversion, shows its failure or what it
// had to leave out, and returns the result (the caller then writes
// "Processing is finished..." into its status line when ok).
orv::VectorKmlResult runVectorConversion(QWidget* parent, const orv::VectorKmlJob& job);

class kmlOptions : public QDialog {
    Q_OBJECT
public:
    // wanttocancel: the main window's flag, written by OK and Cancel.
    explicit kmlOptions(QWidget* parent = nullptr, std::string* wanttocancel = nullptr);

    // The dataset whose fields and geometry each showing starts from.
    void setDataset(const orv::DatasetInfo& d) { dataset_ = d; }

    // While on (a run over the vector list), each showing keeps the geometry
    // type, class count and class grid the user set: the classes stay for
    // the whole run.
    void setKeepClasses(bool on) { keepClasses_ = on; }

    // Snapshot of the controls for the conversion.
    orv::VectorKmlStyle style() const;

    // True after Cancel or the close box: the caller unloads the dialog.
    bool unloadRequested() const { return unload_; }

    // The 84 icon file names of the pickers, in their order.
    static const std::vector<std::string>& List2();

    // Handlers (public so the main window and tests can run them).
    void Form_Activate();
    void Geometrytype_Click();
    void Option1_Click();
    void Check3_Click();
    void Option2_Click();
    void Check1_Click();
    void Command9_Click();   // "+"
    void Command3_Click();   // "And"
    void Command4_Click();   // "Or"
    void Command6_Click();   // "Clear"
    void Command15_Click();  // "Verify"
    void Command13_Click();  // "Add to Class"
    void Command39_Click();  // "OK"
    void Command37_Click();  // "Cancel"
    void Command36_Click();  // "Reset All"
    void Command29_Click();  // "Help"

    // Controls, named as the rest of the program knows them.
    QComboBox* Geometrytype;
    QRadioButton* Option1[2];
    QComboBox* Combo1;
    QComboBox* ImageCombo3;
    orv::ColourSwatch *Label14, *Label11, *Label30, *Label31; // icon, label, line, area colour
    QLabel *Label21, *Label15, *Label26;             // icon scale, label scale, line width
    QLabel *Label23, *Label17, *Label24, *Label37;   // opacities
    QScrollBar *VScroll1, *VScroll2, *VScroll6;      // scales
    QScrollBar *VScroll3, *VScroll4, *VScroll5, *VScroll8; // opacities
    QComboBox* Combo6;
    QCheckBox* Check3;
    QRadioButton* Option2[2];
    QComboBox* Combo8;
    QLineEdit* Text4;
    QComboBox* Combo9;
    QCheckBox* Check2;
    QCheckBox* Check1;
    QLabel *Label40, *Label35, *Label43, *Label41;
    QScrollBar *VScroll9, *VScroll7, *VScroll10, *VScroll11;
    QGroupBox* Frame4;
    QComboBox* Combo4;
    QComboBox* Combo2;
    QLineEdit* Text1;
    QPushButton *Command9, *Command3, *Command4, *Command6, *Command15;
    QPlainTextEdit* Text2;
    QComboBox* Combo3;
    QComboBox* Combo5;
    QComboBox* ImageCombo1;
    QPushButton* Command13;
    QTableWidget* MSFlexGrid1;
    QPushButton *Command39, *Command37, *Command29, *Command36;

    // Hidden state.
    std::string iconsel;                    // icon file picked in ImageCombo3
    int currow = 1;                         // grid row "Add to Class" fills next
    bool verified = false;
    std::vector<orv::StyleClass> classes;   // the rows filled, in order

    // The colour a colour label holds (red in the low byte).
    static std::uint32_t labelColour(const orv::ColourSwatch* l);
    static void setLabelColour(orv::ColourSwatch* l, std::uint32_t colour);

    // The displayed texts of the scroll bars.
    static QString scaleText(int value);    // (40 - value) / 10
    static QString lodText(int value);      // 10000 - value, "-1" for 0

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;                  // Cancel, Esc and the close box

private:
    void resetStyle();
    void appendOperator(const QString& op);
    void setClassGroupEnabled(bool on);
    void writeGridRow(int row, const orv::StyleClass& c, orv::GeomKind kind);

    QButtonGroup* modeGroup_ = nullptr;
    std::string* wanttocancel_;
    orv::DatasetInfo dataset_;
    bool unload_ = false;
    bool keepClasses_ = false;
    QString gridGeometry_;  // the geometry type the class grid was made for
};
