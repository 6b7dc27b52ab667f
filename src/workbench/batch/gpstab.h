#pragma once
// The GPS tab of the translator window: the queue of GPS files with their
// target format and log.
#include <QWidget>

class QComboBox;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace orv {

struct WorkbenchContext;

class GpsTab : public QWidget {
    Q_OBJECT
public:
    explicit GpsTab(WorkbenchContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame11 = nullptr;
    QListWidget* List16 = nullptr; // input paths
    QListWidget* List15 = nullptr; // output paths
    QComboBox* Combo2 = nullptr;   // target format
    QListWidget* List17 = nullptr; // hidden: GPx key of each catalogue row of Combo2
    QPushButton *Command18 = nullptr, *Command16 = nullptr, *Command15 = nullptr, *Command17 = nullptr;
    QPlainTextEdit* Text18 = nullptr; // log

private:
    WorkbenchContext& ctx_;
};

} // namespace orv
