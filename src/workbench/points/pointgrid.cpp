/*
 * Fills and reads a table widget whose row 0 serves as the header, creating cell items on demand
 * so that a cell without an item counts as empty text. Loading a table or resetting the grid first
 * drops all rows and columns, then sizes it again, writes headers and alignment, and ends by
 * painting row 0. Text goes in through one bounds-checked setter and comes out through one getter,
 * which the snapshot and the header rename share. The mapping boxes are refilled along with the
 * columns, so their item order matches the grid's.
 */
#include "pointgrid.h"

#include "workbench/batch/tabparts.h"

#include <QComboBox>
#include <QTableWidget>

namespace orv {

namespace {

const Qt::Alignment kAlignLeft = Qt::AlignLeft | Qt::AlignVCenter;        // alignment code 1
const Qt::Alignment kAlignTopCentre = Qt::AlignHCenter | Qt::AlignTop;    // alignment code 3

// Rows and columns of the grid when the window opens.
constexpr int kOpenGridSize = 20;

// Needs a row and column inside the grid. The grid takes ownership of a new item, so callers must
// not delete it.
QTableWidgetItem* cell(QTableWidget* g, int row, int col) {
    QTableWidgetItem* it = g->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        g->setItem(row, col, it);
    }
    return it;
}

// Creates the missing items of the column, as alignment is stored per item; rows added later don't
// inherit it.
void setColumnAlignment(QTableWidget* g, int col, Qt::Alignment align) {
    for (int r = 0; r < g->rowCount(); ++r) cell(g, r, col)->setTextAlignment(align);
}

} // namespace

QString gridText(const QTableWidget* g, int row, int col) {
    const QTableWidgetItem* it = g->item(row, col);
    return it ? it->text() : QString();
}

// A position outside the grid is ignored, never grown into.
void setGridText(QTableWidget* g, int row, int col, const QString& text) {
    if (row < 0 || col < 0 || row >= g->rowCount() || col >= g->columnCount()) return;
    QTableWidgetItem* it = cell(g, row, col);
    it->setText(text);
    if (row == 0) it->setBackground(translatorBackground());
}

void clearGridCells(QTableWidget* g) {
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            if (QTableWidgetItem* it = g->item(r, c)) it->setText(QString());
}

void paintHeaderRow(QTableWidget* g) {
    if (g->rowCount() == 0) return;
    for (int c = 0; c < g->columnCount(); ++c) {
        QTableWidgetItem* it = cell(g, 0, c);
        it->setBackground(translatorBackground());
        // Only the editable flag is removed, so header cells can still be selected.
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    }
}

// Grows the grid to at least one row and four columns but never shrinks it.
void writeEmptyGridHeader(QTableWidget* g) {
    if (g->rowCount() < 1) g->setRowCount(1);
    if (g->columnCount() < 4) g->setColumnCount(4);
    for (int c = 0; c < 4; ++c) {
        setGridText(g, 0, c, QString::fromUtf8(kEmptyGridHeaders[c]));
        g->setColumnWidth(c, tw(2280));
        setColumnAlignment(g, c, kAlignTopCentre);
    }
    paintHeaderRow(g);
}

void resetGrid(QTableWidget* g) {
    // Dropping every row and column drops their widths and alignments too.
    g->setRowCount(0);
    g->setColumnCount(0);
    g->setRowCount(kOpenGridSize);
    g->setColumnCount(kOpenGridSize);
    writeEmptyGridHeader(g);
}

CellTable gridSnapshot(const QTableWidget* g) {
    CellTable t(g->rowCount(), std::vector<std::string>(g->columnCount()));
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c) t[r][c] = gridText(g, r, c).toStdString();
    return t;
}

void applyLoadedTable(QTableWidget* g, const LoadedTable& t, const MappingBoxes& boxes) {
    if (!t.hasColumns) return;
    const std::vector<std::string> headers = gridHeaders(t);
    const int n = static_cast<int>(t.headers.size());
    g->setRowCount(0);
    g->setColumnCount(0);
    // Three headers and ten records give 11 rows and 5 columns: 0 to 2 for input, 3 and 4 for
    // output.
    g->setRowCount(static_cast<int>(t.rows.size()) + 1);
    g->setColumnCount(n + 2);
    for (QComboBox* b : {boxes.inX, boxes.inY, boxes.outX, boxes.outY})
        if (b) b->clear();
    for (int c = 0; c < n + 2; ++c) {
        const QString h = QString::fromStdString(headers[c]);
        setGridText(g, 0, c, h);
        g->setColumnWidth(c, tw(1500));
        setColumnAlignment(g, c, kAlignLeft);
        if (c < n) {
            if (boxes.inX) boxes.inX->addItem(h);
            if (boxes.inY) boxes.inY->addItem(h);
        } else {
            if (boxes.outX) boxes.outX->addItem(h);
            if (boxes.outY) boxes.outY->addItem(h);
        }
    }
    // Fields beyond the header count are dropped, so a long record can't spill into the output
    // columns; a short one leaves its remaining cells empty.
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (size_t c = 0; c < t.rows[r].size() && static_cast<int>(c) < n; ++c)
            setGridText(g, static_cast<int>(r) + 1, static_cast<int>(c), QString::fromStdString(t.rows[r][c]));
    // Adding the first item to an empty combo box selects it, so the choice is cleared once the
    // lists are full.
    for (QComboBox* b : {boxes.inX, boxes.inY, boxes.outX, boxes.outY})
        if (b) b->setCurrentText(QString());
    paintHeaderRow(g);
}

void renameGridHeader(QTableWidget* g, int col, const QString& name, const MappingBoxes& boxes) {
    if (col < 0 || col >= g->columnCount() || g->rowCount() < 1) return;
    const QString old = gridText(g, 0, col);
    setGridText(g, 0, col, name);
    if (old == name) return;
    for (QComboBox* b : {boxes.inX, boxes.inY}) {
        if (!b) continue;
        // The input lists hold the headers in column order.
        if (col < b->count() && b->itemText(col) == old) b->setItemText(col, name);
        // An empty box means no column is chosen, so naming a column that had no header must not
        // select it.
        if (b->currentText() == old && !old.isEmpty()) b->setCurrentText(name);
    }
}

} // namespace orv
