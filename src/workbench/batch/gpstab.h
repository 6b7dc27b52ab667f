#pragma once
// The GPS tab of the translator window: the queue of GPS files with their
// target format, and its batch run.
#include "gpsjobs.h"

#include <QString>
#include <QWidget>

#include <vector>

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

    // Fills the target list (Combo2 with its keys in List17); empty text.
    void fillTargets(const std::vector<wb::GpsTarget>& targets);

    void Command18_Click(); // Add
    void Command16_Click(); // Remove the selected job
    void Command15_Click(); // Clear (also called when a vector job is added)
    void Command17_Click(); // Start the batch translation

    // The queue, one row per job (List16 and List15 show its paths).
    const std::vector<wb::GpsJob>& jobs() const { return jobs_; }

    QGroupBox* Frame11 = nullptr;
    QListWidget* List16 = nullptr; // input paths
    QListWidget* List15 = nullptr; // output paths
    QComboBox* Combo2 = nullptr;   // target format
    QListWidget* List17 = nullptr; // hidden: GPx key of each catalogue row of Combo2
    QPushButton *Command18 = nullptr, *Command16 = nullptr, *Command15 = nullptr, *Command17 = nullptr;
    QPlainTextEdit* Text18 = nullptr; // log

private:
    void log(const QString& line);

    WorkbenchContext& ctx_;
    std::vector<wb::GpsTarget> targets_;
    std::vector<wb::GpsJob> jobs_;
    int lastFilter_ = 40; // the open dialog starts on "GPX XML (*.gpx)"
    QString lastDir_;
};

} // namespace orv
