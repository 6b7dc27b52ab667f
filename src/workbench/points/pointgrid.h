#pragma once
// The point grid MSFlexGrid1: a QTableWidget whose row 0 holds the column
// headers as ordinary cells (the one fixed row, in the window's colour) and
// whose every cell holds text.
#include "pointtable.h"
#include "pointtranslate.h"

#include <QString>

class QComboBox;
class QTableWidget;

namespace orv {

QString gridText(const QTableWidget* g, int row, int col);
void setGridText(QTableWidget* g, int row, int col, const QString& text);

// Empties every cell; the row and column counts stay.
void clearGridCells(QTableWidget* g);

// The header row of the empty grid: the four default headers in columns 0
// to 3, 2280 twips wide, centred at the top. Other columns keep theirs.
void writeEmptyGridHeader(QTableWidget* g);

// The grid as the window opens it: 20 rows and 20 columns of empty cells in
// their first width and alignment, with the empty grid's header.
void resetGrid(QTableWidget* g);

// The grid's cells as text, row 0 being the headers.
CellTable gridSnapshot(const QTableWidget* g);

// The combo boxes that map columns to coordinates (Combo14..Combo17).
struct MappingBoxes {
    QComboBox *inX = nullptr, *inY = nullptr, *outX = nullptr, *outY = nullptr;
};

// Lays a loaded table out in place of the whole grid: N input columns and
// two output columns, 1500 twips wide and left aligned, the headers in row
// 0, one row per record, nothing else; the mapping lists get the headers
// (their texts are left empty). A table without columns leaves the grid as
// it is.
void applyLoadedTable(QTableWidget* g, const LoadedTable& t, const MappingBoxes& boxes);

// Gives column col the header name and lets the mapping lists follow: a
// list item or box text that named the old header now names the new one.
void renameGridHeader(QTableWidget* g, int col, const QString& name, const MappingBoxes& boxes);

// Keeps row 0 in the window's colour after counts change.
void paintHeaderRow(QTableWidget* g);

} // namespace orv
