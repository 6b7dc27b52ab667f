#pragma once
// The vector tab of the translator window: the queue of vector files with
// their target format, crop options and log.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace orv {

struct WorkbenchContext;

class VectorTab : public QWidget {
    Q_OBJECT
public:
    explicit VectorTab(WorkbenchContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame5 = nullptr;
    QListWidget* List1 = nullptr; // input paths
    QListWidget* List2 = nullptr; // output paths
    QComboBox* Combo1 = nullptr;  // target format
    QLabel* Label46 = nullptr;    // geometry of the vector last added
    QGroupBox* Frame9 = nullptr;  // crop options
    QCheckBox* Check3 = nullptr;  // "Crop Source Vector File"
    QLineEdit *Text13 = nullptr, *Text15 = nullptr, *Text14 = nullptr, *Text12 = nullptr;
    QLabel* vvalo = nullptr;      // hidden: current row
    QPushButton *Command7 = nullptr, *Command8 = nullptr, *Command9 = nullptr, *Command30 = nullptr,
                *Command10 = nullptr;
    QPlainTextEdit* Text17 = nullptr; // log

private:
    WorkbenchContext& ctx_;
};

} // namespace orv
