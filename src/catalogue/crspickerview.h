#pragma once
// The widget side of the coordinate-system pickers: the controls both twins
// share, the filter run over them, and the translator's twin picker.
#include "catalogue/crspicker.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {

// The controls of one picker.
struct PickerControls {
    QComboBox* Combo6 = nullptr;   // group
    QComboBox* Combo7 = nullptr;   // geographic systems (must hold text)
    QComboBox* Combo9 = nullptr;   // geographic system of "Transverse Mercator"
    QLabel* Label51 = nullptr;     // caption of Combo9
    QListWidget* List5 = nullptr;  // names
    QListWidget* List6 = nullptr;  // codes, hidden
    QLabel* Label49 = nullptr;     // "(N found)"
};

// Replaces the listed rows and the count.
void showCrsRows(const PickerControls& c, const CrsRows& rows);

// Fills the group list and the two geographic-system lists and lists every
// system; false (and a message naming the catalogue) when it cannot be read.
bool loadCrsPicker(const PickerControls& c, QWidget* parent);

// The filter: hides Combo9 and its caption, then, while Combo6 and Combo7
// hold text, lists the rows of the group (showing Combo9 for "Transverse
// Mercator"). A catalogue that cannot be read is reported and leaves the
// lists as they were.
void runCrsFilter(const PickerControls& c, QWidget* parent);

// The picker of the translator window: a pick takes the code; Select sets
// it as source or target of the selection, "C" clears a side.
class CrsTwinPicker : public QWidget {
    Q_OBJECT
public:
    // loadLists false leaves the lists empty for the owner to fill
    // (loadCrsPicker) once it knows the catalogue can be read.
    explicit CrsTwinPicker(QWidget* parent = nullptr, bool loadLists = true);

    const CrsSelection& selection() const { return selection_; }
    PickerControls controls() const;

    void filterproj_Click();
    void List5_Click();
    void Command2_Click(); // select as source
    void Command3_Click(); // select as target
    void Command5_Click(); // clear source
    void Command6_Click(); // clear target

    QComboBox *Combo6 = nullptr, *Combo7 = nullptr, *Combo9 = nullptr;
    QLabel* Label51 = nullptr;
    QListWidget *List5 = nullptr, *List6 = nullptr;
    QLabel* Label49 = nullptr;
    QLineEdit* Text2 = nullptr; // picked code
    QPushButton *Command2 = nullptr, *Command3 = nullptr, *Command5 = nullptr, *Command6 = nullptr;
    QPushButton* filterproj = nullptr;
    // The names of the chosen source and target systems, as shown.
    QLabel *Label2 = nullptr, *Label4 = nullptr;
    // Hidden state: the codes and definitions of the source and the target.
    QLineEdit *Text4 = nullptr, *Text1 = nullptr, *Text5 = nullptr, *Text3 = nullptr;

signals:
    void selectionChanged();

private:
    void selectSide(CrsSide& side, QPushButton* button);
    void showSelection();
    CrsSelection selection_;
};

} // namespace orv
