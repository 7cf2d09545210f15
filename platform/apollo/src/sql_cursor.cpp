/*
 * Presents the result of one SQL statement from a loaded engine as a read-only record cursor. Open
 * runs the statement, keeps the result handle, and turns each column into a field definition whose
 * type is remembered in kinds_. Seek fetches rows in blocks of kBlock into values_, and ReadField
 * converts one value of the current row into a field slot. Open must come first, ReadField needs a
 * successful Seek, and Close or the destructor releases the result. Every failure goes through
 * Fail, which raises and does not return.
 */
#include <QDate>
#include <algorithm>

#include "apollo/engine_link.h"
#include "db/db_errors.h"

namespace pendrel::packs {

namespace {

// Repeated multiplication; zero or negative n gives 1.
double Power10(int n) {
  double v = 1;
  for (int k = 0; k < n; ++k) v *= 10;
  return v;
}

}  // namespace

EngineSqlCursor::EngineSqlCursor(SqlOpenSettings settings) : settings_(std::move(settings)) {
  // api_ points into the settings_ member, so it is taken after settings_ has been moved in;
  // settings_.engine must have been loaded.
  api_ = &settings_.engine->sql;
}

EngineSqlCursor::~EngineSqlCursor() {
  if (result_) api_->pd_sql_close(result_);
}

void EngineSqlCursor::Fail(const QString& what) const {
  RaiseEngineFailure(what, api_->pd_last_error(), settings_.raise, settings_.component);
}

void EngineSqlCursor::Open(TFieldDefs& defs) {
  pd_sql_result* result = nullptr;
  if (api_->pd_sql_execute(settings_.session, settings_.sql.c_str(), &result) != PD_OK)
    Fail(QStringLiteral("Cannot run the statement"));
  result_ = result;
  int count = 0;
  int64_t rows = 0;
  if (api_->pd_sql_column_count(result_, &count) != PD_OK || api_->pd_sql_row_count(result_, &rows) != PD_OK)
    Fail(QStringLiteral("Cannot read the result"));
  columns_ = count;
  // Rows past INT32_MAX are clamped away and cannot be reached by Seek.
  row_count_ = rows > INT32_MAX ? INT32_MAX : static_cast<int>(rows);
  kinds_.clear();
  for (int i = 0; i < count; ++i) {
    pd_sql_column c{};
    if (api_->pd_sql_column_info(result_, i, &c) != PD_OK) Fail(QStringLiteral("Cannot read the result"));
    TFieldDef def;
    def.Name = QString::fromUtf8(c.name);
    switch (c.type) {
      // Whole numbers up to 9 digits wide map to ftInteger and up to 18 to ftLargeint. Width 12
      // with no decimals gives ftLargeint, and any decimals give ftFloat.
      case 'N':
        def.DataType = c.decimals == 0 && c.width <= 9    ? ftInteger
                       : c.decimals == 0 && c.width <= 18 ? ftLargeint
                                                          : ftFloat;
        break;
      case 'F':
        def.DataType = ftFloat;
        break;
      case 'D':
        def.DataType = ftDate;
        break;
      case 'L':
        def.DataType = ftBoolean;
        break;
      default:
        def.DataType = ftString;
        // Other column types become strings of the column width, with a negative width read as 0.
        def.Size = c.width > 0 ? c.width : 0;
        break;
    }
    kinds_.push_back(def.DataType);
    defs.push_back(def);
  }
  // An empty block makes the first Seek fetch.
  block_start_ = 0;
  block_rows_ = 0;
  current_ = -1;
}

void EngineSqlCursor::Close() {
  if (result_) api_->pd_sql_close(result_);
  result_ = nullptr;
}

bool EngineSqlCursor::Seek(int recno) {
  if (recno < 0 || recno >= row_count_) return false;
  if (recno < block_start_ || recno >= block_start_ + block_rows_) {
    // Moving backwards fetches the block that ends at the row, forwards the one that starts there.
    const int64_t start = recno < block_start_ ? std::max<int64_t>(0, recno - kBlock + 1) : recno;
    // The buffer holds kBlock rows of at least one value each, even for a result with no columns.
    values_.resize(static_cast<size_t>(kBlock) * static_cast<size_t>(std::max(columns_, 1)));
    int fetched = 0;
    if (api_->pd_sql_fetch(result_, start, kBlock, values_.data(), &fetched) != PD_OK)
      Fail(QStringLiteral("Cannot read the result"));
    block_start_ = start;
    block_rows_ = fetched;
    // The engine may return fewer rows than asked near the end of the result; a row beyond them is
    // reported as missing.
    if (recno >= block_start_ + block_rows_) return false;
  }
  current_ = recno;
  return true;
}

void EngineSqlCursor::ReadField(int index, TFieldSlot& slot) {
  // Values are stored row by row. With 5 columns, row 12 of a block starting at 10, column 3 sits
  // at (12 - 10) * 5 + 3 = 13.
  const pd_sql_value& v =
      values_[static_cast<size_t>(current_ - block_start_) * static_cast<size_t>(columns_) +
              static_cast<size_t>(index)];
  const TFieldType kind = kinds_[static_cast<size_t>(index)];
  switch (v.type) {
    case PD_SQL_TEXT:
      // Text for a string field goes straight into slot.s through the fast path; other kinds parse
      // it with SetText.
      if (kind == ftString) {
        AssignUtf8(slot.s, v.text, v.text_len);
        slot.null = false;
      } else {
        slot.SetText(QString::fromUtf8(v.text, static_cast<qsizetype>(v.text_len)));
      }
      return;
    case PD_SQL_NUMERIC:
      if (kind == ftInteger || kind == ftLargeint) {
        // number holds the value with scale decimal digits. 12345 with scale 2 gives 123 for an
        // integer field, since division truncates toward zero, and 123.45 for a float field.
        int64_t n = v.number;
        for (int k = 0; k < v.scale; ++k) n /= 10;
        slot.SetInt(n);
      } else {
        slot.SetFloat(static_cast<double>(v.number) / Power10(v.scale));
      }
      return;
    case PD_SQL_DOUBLE:
      if (kind == ftInteger || kind == ftLargeint)
        slot.SetInt(static_cast<int64_t>(v.dbl));
      else
        slot.SetFloat(v.dbl);
      return;
    case PD_SQL_DATE: {
      const QDate d(v.year, v.month, v.day);
      if (!d.isValid()) {
        slot.null = true;
        return;
      }
      // Dates become days since 1899-12-30, so 1900-01-01 gives 2.0.
      slot.SetFloat(static_cast<double>(QDate(1899, 12, 30).daysTo(d)));
      return;
    }
    case PD_SQL_LOGICAL:
      slot.SetInt(v.number ? 1 : 0);
      return;
    default:
      slot.null = true;
      return;
  }
}

int EngineSqlCursor::Append(const TRecordBuffer& record) {
  (void)record;
  // The cursor is read-only. raise is not expected to return, and the throw covers the case where
  // it does.
  settings_.raise(QStringLiteral("Cannot modify a read-only dataset"), settings_.component);
  throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

}  // namespace pendrel::packs
