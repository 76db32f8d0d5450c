#pragma once
// The spreadsheet source: a series' points from cell ranges of a worksheet, read from a
// .xlsx workbook, a .xls workbook, or the binary cell records our own exporter writes
// (TSeriesDataXLS); the kind is told by the file's first bytes, not its name.
#include "import/SeriesSourceFile.h"

#include <map>

namespace plo {

// One worksheet's cells by (row, column), both from 0; cells not in the map are empty.
struct TSheetCells {
  struct TCell {
    bool IsNumber = false;
    double Number = 0;
    QString Text;
  };
  std::map<std::pair<int, int>, TCell> Cells;
  const TCell* At(int row, int column) const;
};

// The worksheet named `sheet` (any case; empty: the first) of a workbook of any of the
// three kinds; ChartException naming `origin` when the bytes are none of them, damaged,
// or have no such sheet.
TSheetCells ReadWorksheet(const QByteArray& bytes, const QString& sheet, const QString& origin);
// Our own binary cell records (a sheet without a name).
TSheetCells ReadCellRecords(const QByteArray& bytes, const QString& origin);

// "B3" as (row 2, column 1); false when it is no cell reference ("$B$3" is accepted).
bool ParseCellName(const QString& name, int& row, int& column);
QString CellName(int row, int column);

// Reads the mandatory values from RangeFrom .. RangeTo (when RangeFrom is empty, from the
// mandatory value list's ValueSource, "A1:A10"), every other value list from its own
// ValueSource (X without one: the point indexes) and the labels from LabelsFrom ..
// LabelsTo. A range of one row or one column is read along its length, a larger one row
// by row. An empty cell makes a null value; a text cell where a number belongs is an error
// naming the cell.
class TPloSpreadsheetSource : public TPloSeriesSourceFile {
  PLO_CLASS(TPloSpreadsheetSource)
public:
  using TPloSeriesSourceFile::TPloSeriesSourceFile;
  QString WorkSheet;
  QString RangeFrom, RangeTo;
  QString LabelsFrom, LabelsTo;

private:
  void LoadFromBytes(const QByteArray& bytes) override;
  // The cells of a range, in reading order; ChartException for a reference that is no cell.
  std::vector<std::pair<int, int>> RangeCells(const QString& from, const QString& to) const;
};

}  // namespace plo
