#pragma once
// The point tab of the translator window: one point or a whole point table
// translated between two coordinate systems, the table's column mapping,
// its export options and the tab's log.
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace orv {

struct WorkbenchContext;

class PointTab : public QWidget {
    Q_OBJECT
public:
    explicit PointTab(WorkbenchContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr; // source point
    QLineEdit *InX = nullptr, *InY = nullptr;
    QGroupBox* Frame4 = nullptr; // target point
    QLineEdit *OutX = nullptr, *OutY = nullptr;
    QRadioButton *Option1_0 = nullptr, *Option1_1 = nullptr, *Option1_2 = nullptr; // DMS.ss, DM.mm, DD.dd
    QTableWidget* MSFlexGrid1 = nullptr; // the point table; row 0 is its header row
    QGroupBox* Frame13 = nullptr;        // " Column Mapping "
    QCheckBox* Check6 = nullptr;
    QComboBox *Combo14 = nullptr, *Combo15 = nullptr, *Combo16 = nullptr, *Combo17 = nullptr;
    QComboBox* Combo13 = nullptr; // input file separator
    QComboBox* Combo18 = nullptr; // output format
    QGroupBox* Frame16 = nullptr; // "Output HTML Page Format "
    QLineEdit* Text26_0 = nullptr;                        // page title
    QComboBox *Combo20_0 = nullptr, *Combo21 = nullptr;   // title and header fonts
    QComboBox *Combo20_3 = nullptr, *Combo20_2 = nullptr; // title and header font sizes
    QComboBox* Combo20_5 = nullptr;                       // table border
    // batchfile[0] (hidden) holds the loaded table's path; [1]..[6] hold the
    // export colours as their background.
    std::array<QLabel*, 7> batchfile{};
    QLabel* Label117o = nullptr;  // hidden: target path of the table export
    QGroupBox* Frame17 = nullptr; // "XML Browser"
    QPushButton *Command33 = nullptr, *Command4 = nullptr, *Command32 = nullptr, *Command31 = nullptr;
    QPlainTextEdit* Text19 = nullptr; // log

    // The colour a batchfile label holds.
    static QColor labelColour(const QLabel* l);

private:
    WorkbenchContext& ctx_;
};

} // namespace orv
