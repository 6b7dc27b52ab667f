#pragma once
// The vector tab of the translator window: the queue of vector files with
// their target format, the crop options, the batch run and the log. The
// queue's rules live in vectorjobs.h and the run in vectorbatch.h; this
// class shows them.
//
// The vector and GPS queues exclude each other: after a row is really
// appended, Add calls the context's onVectorJobAdded (the window sets it to
// empty the GPS queue); the GPS tab's add empties this queue through
// Command9_Click (the window sets the context's onGpsJobAdded to it).
#include "vectorjobs.h"

#include <QWidget>

#include <functional>
#include <string>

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
    QComboBox* Combo1 = nullptr;  // target format (editable)
    QLabel* Label46 = nullptr;    // geometry of the vector last added
    QGroupBox* Frame9 = nullptr;  // crop options
    QCheckBox* Check3 = nullptr;  // "Crop Source Vector File"
    QLineEdit *Text13 = nullptr, *Text15 = nullptr, *Text14 = nullptr, *Text12 = nullptr; // W, N, E, S
    QPushButton *Command50 = nullptr, *Command49 = nullptr; // crop Update, Clear
    QLabel* Label63 = nullptr;    // crop message
    QLabel* vvalo = nullptr;      // hidden: current row as text
    QPushButton *Command7 = nullptr, *Command8 = nullptr, *Command9 = nullptr, *Command30 = nullptr,
                *Command10 = nullptr;
    QPlainTextEdit* Text17 = nullptr; // log

    // The queue the lists show, row for row.
    wb::VectorQueue queue;

    // Handlers.
    void Command7_Click();  // add
    void Command8_Click();  // remove the selected row
    void Command9_Click();  // clear (the GPS add calls it too)
    void Command30_Click(); // coordinate systems into the current row
    void Command10_Click(); // the batch run
    void Check3_Click();
    void Command49_Click(); // crop Clear
    void Command50_Click(); // crop Update
    void List1_Click(int row);
    void List2_Click(int row);

    // The area type of the vector style dialog, which the batch's KML
    // documents use; set by the program. Unset: "Filled", the dialog's
    // value when it was never opened.
    static std::function<std::string()>& areaTypeSource();
    // The converter's path; empty: Drovik beside the program.
    std::string drovikPath;

private:
    void connectHandlers();
    void selectRow(int row);
    void showCurrentRow();
    void setCheck3(bool on);
    void log(const QString& text);
    void fillPanel(const wb::VectorInspection& in);
    wb::VectorCropBoxes cropBoxes() const;

    WorkbenchContext& ctx_;
    int filterIndex_ = 0; // the open dialog's last filter position
};

} // namespace orv
