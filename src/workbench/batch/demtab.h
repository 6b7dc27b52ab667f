#pragma once
// The DEM tab of the translator window: one elevation raster turned into
// contours, with its options and log.
#include "intake/inputstate.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orv {

struct WorkbenchContext;

class DemTab : public QWidget {
    Q_OBJECT
public:
    explicit DemTab(WorkbenchContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame12 = nullptr;
    QLineEdit* Text16 = nullptr; // input DEM
    QLineEdit* Text21 = nullptr; // result path
    QComboBox* Combo12 = nullptr; // contour target format
    QGroupBox* Frame14 = nullptr; // " Contour Translation Options "
    QLineEdit* Text25 = nullptr; // elevation attribute name
    QLineEdit* Text23 = nullptr; // interval between contours
    QLineEdit* Text22 = nullptr; // no-data pixel value
    QLineEdit* Text24 = nullptr; // offset
    QCheckBox* Check4 = nullptr; // "Export to 3D Vector"
    QCheckBox* Check5 = nullptr; // "Ignore No data Value"
    QPushButton *Command28 = nullptr, *Command27 = nullptr;
    QPlainTextEdit* Text20 = nullptr; // log

    // Select the DEM: checks, file dialog, description, proposed result.
    void Command28_Click();
    // Convert the DEM to contours.
    void Command27_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void log(const QString& line);

    WorkbenchContext& ctx_;
    int filterIndex_ = 0; // the open dialog keeps the filter of its last use
    InputState opened_;   // the selected DEM as it was read
};

} // namespace orv
