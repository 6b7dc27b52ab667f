// "Start Translation" of the point tab: the single point in InX/InY, or,
// once a table is loaded, every row of the point grid.
#include "pointtab.h"
#include "pointgrid.h"
#include "resultboxes.h"

#include "common/seams.h"
#include "workbench/batch/wbcontext.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace orv {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Number of the report for input that is no number (the old type mismatch).
constexpr int kUnreadableInput = 13;

// Export and Load stay off while a run works on the grid.
class ButtonsOff {
public:
    ButtonsOff(QPushButton* a, QPushButton* b) : a_(a), b_(b) {
        a_->setEnabled(false);
        b_->setEnabled(false);
    }
    // Runs on each way out of a run, early returns included. It enables both buttons outright
    // instead of restoring an earlier state.
    ~ButtonsOff() {
        a_->setEnabled(true);
        b_->setEnabled(true);
    }

private:
    QPushButton *a_, *b_;
};

} // namespace

// Picks the job by batchfile[0]: an empty path means the single point, anything else the whole
// grid. The definitions of both systems are copied first, so the run keeps the pair it started
// with.
void PointTab::Command32_Click() {
    // processEvents below can deliver another click while this run is still on the stack; the flag
    // makes that inner call return at once.
    if (running_) return;
    const CrsSelection sel = ctx_.selection();
    const std::string src = sel.source.proj4, dst = sel.target.proj4;
    if (src.empty() || dst.empty()) {
        msgBox(this, QString::fromLatin1(kNoSystemsMessage));
        return;
    }
    running_ = true;
    // Clears the flag through its reference on every exit. Being declared before ButtonsOff, it is
    // destroyed after it: the buttons come back first, then a new run is allowed.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{running_};
    ButtonsOff off(Command31, Command33);
    QApplication::processEvents();
    if (batchfile[0]->text().isEmpty()) {
        PointTranslator t(src, dst);
        if (!t.ok()) {
            appendLog(q(t.error()));
            msgBox(this, q(t.error()));
            return;
        }
        translateSinglePoint(t);
    } else {
        translateTable(src, dst);
    }
}

// Expects a translator that has already passed its ok() check; the caller reports a failed one.
void PointTab::translateSinglePoint(const PointTranslator& t) {
    status(QString());
    QApplication::processEvents();
    const PointOutput o = t.translateText(s(InX->text()), s(InY->text()), notation());
    if (!o.ok) {
        // No earlier result stays beside input that gave none.
        clearResults({OutX, OutY});
        // Zero means that neither box is to blame and the translation itself failed; 1 blames InX
        // and any other value InY.
        if (o.badInput != 0) {
            const bool x = o.badInput == 1;
            reportError(kUnreadableInput, badInputText(x ? QStringLiteral("Source Point, Longitude X")
                                                         : QStringLiteral("Source Point, Latitude Y"),
                                                       (x ? InX : InY)->text(), q(o.error)));
        } else {
            // All three texts go into one arg call, so a "%2" typed into a box is shown as it is
            // and not filled in.
            msgBox(this, QStringLiteral("%1\nLongitude X: %2\nLatitude Y: %3")
                             .arg(QString::fromLatin1(kTransformErrorMessage), InX->text(), InY->text()));
        }
        return;
    }
    OutX->setText(q(o.outX));
    OutY->setText(q(o.outY));
}

void PointTab::translateTable(const std::string& srcDef, const std::string& dstDef) {
    PointTableRequest req;
    req.srcDef = srcDef;
    req.dstDef = dstDef;
    // The run works on a copy of the cells, so the grid stays untouched until the result is known
    // to be good.
    req.cells = gridSnapshot(MSFlexGrid1);
    // The order is fixed: input X, input Y, output X, output Y.
    req.mapping = {s(Combo14->currentText()), s(Combo15->currentText()), s(Combo16->currentText()),
                   s(Combo17->currentText())};
    req.notation = notation();
    PointTableResult r = translatePointTable(req);
    if (!r.ok) {
        // A refused mapping changes nothing; a refused system goes to the log too.
        if (r.message != kSettingsMissingMessage && r.message != kNoSystemsMessage) appendLog(q(r.message));
        msgBox(this, q(r.message));
        return;
    }
    status(QString::fromLatin1(kTableStartedText));
    QApplication::processEvents();
    const ResolvedColumns& c = r.columns;
    // Same order as kRunHeaders, since the loop pairs the two by index.
    const int cols[4] = {c.inX, c.inY, c.outX, c.outY};
    for (int i = 0; i < 4; ++i)
        renameGridHeader(MSFlexGrid1, cols[i], QString::fromLatin1(kRunHeaders[i]), mappingBoxes());
    for (const RowOutcome& row : r.rows) {
        // A skipped row keeps its cells, and the point boxes do not show it.
        if (row.state == RowState::Skipped) continue;
        InX->setText(q(row.inX));
        InY->setText(q(row.inY));
        setGridText(MSFlexGrid1, row.row, c.outX, q(row.outX));
        setGridText(MSFlexGrid1, row.row, c.outY, q(row.outY));
        if (row.state == RowState::Translated) {
            OutX->setText(q(row.outX));
            OutY->setText(q(row.outY));
        }
    }
    // The results show whole.
    for (int col : {c.outX, c.outY}) MSFlexGrid1->resizeColumnToContents(col);
    for (const std::string& line : r.log) appendLog(q(line));
    // With every row skipped both counts are zero, and the summary goes to the box and the status
    // line but not to the log.
    if (r.failed > 0 || r.translated > 0) appendLog(q(r.message));
    msgBox(this, q(r.message));
    status(q(r.message));
    QApplication::processEvents();
}

} // namespace orv
