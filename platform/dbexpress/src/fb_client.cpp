/*
 * Wraps Firebird's ISC C API. An Attachment builds a parameter block from an AttachRequest and
 * attaches, then runs executed statements in an auto-committing transaction that it starts on
 * first use. A Transaction starts a read-only, read-committed transaction, and a Cursor prepares a
 * SELECT in it. The Cursor describes the columns into one aligned buffer and fetches rows, which
 * Read converts into slot values. Server errors become EDatabaseError through Check, and byte
 * buffers that held the password are zeroed once the attach attempt is made.
 */
#include "fb_client.h"

#include <cstring>
#include <limits>

#include "db/db_errors.h"

namespace fbclient {
namespace {

constexpr unsigned short kDialect = SQL_DIALECT_V6;

// Days from Firebird's day zero (1858-11-17) to TDateTime's (1899-12-30).
constexpr int kDateOffset = 15018;
// ISC_TIME counts ten-thousandths of a second, so a day has 864,000,000 units and 432,000,000
// (noon) becomes 0.5.
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

// Bytes per character of the character sets the server may give a text column in.
int BytesPerChar(short charset) {
  // Only the low byte of the subtype names the character set; the high byte can carry a collation.
  switch (charset & 0xff) {
    case 3: return 3;                   // UNICODE_FSS
    case 4: return 4;                   // UTF8
    case 5: case 6: case 44: case 56: case 57: return 2;  // SJIS_0208, EUCJ_0208, KSC_5601, BIG_5, GB_2312
    case 68: return 4;                  // GB18030
    default: return 1;
  }
}

QString DecodeText(const char* data, int length, short charset) {
  // OCTETS bytes map one to one onto Latin-1 characters, so no byte is lost. Every other set is
  // decoded as UTF-8.
  if ((charset & 0xff) == 1) return QString::fromLatin1(data, length);  // OCTETS
  return QString::fromUtf8(data, length);
}

void AppendItem(std::string& block, char tag, const std::string& value) {
  // A parameter block item stores its length in one byte, so a longer value is refused before
  // anything is appended.
  if (value.size() > 255) throw EDatabaseError(QStringLiteral("A connection parameter is too long"));
  block.push_back(tag);
  block.push_back(static_cast<char>(value.size()));
  block.append(value);
}

void Wipe(std::string& s) {
  // explicit_bzero is not removed by the optimizer, so the bytes are zeroed even though the string
  // is cleared right after.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

double ToDateTime(ISC_DATE date, ISC_TIME time) {
  // Date 15018 gives day 0. Date 15019 at noon gives 1.5, and date 15017 at noon gives -1 - 0.5 =
  // -1.5.
  const double day = static_cast<double>(date) - kDateOffset;
  const double fraction = static_cast<double>(time) / kTimeUnitsPerDay;
  // Before day zero the fraction of the day counts away from zero, as TDateTime has it.
  return day < 0 ? day - fraction : day + fraction;
}

}  // namespace

QString ErrorText(const ISC_STATUS* status) {
  QString text;
  const ISC_STATUS* vector = status;
  char line[1024];
  // fb_interpret advances `vector` past each message and returns 0 when none is left. The messages
  // are joined by newlines.
  while (fb_interpret(line, sizeof line, &vector) > 0) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QString::fromUtf8(line);
  }
  // When no message could be interpreted, the raw error code from status[1] is used instead.
  if (text.isEmpty()) text = QStringLiteral("Firebird error %1").arg(static_cast<qlonglong>(status[1]));
  return text;
}

void Check(const ISC_STATUS* status) {
  // A status vector holds an error when its first word is 1 and the code after it is nonzero.
  if (status[0] == 1 && status[1] != 0) throw EDatabaseError(ErrorText(status));
}

// Zeroes the password when the request is destroyed, whether the attach succeeded or threw.
AttachRequest::~AttachRequest() { Wipe(password); }

// ---- Attachment

Attachment::Attachment(AttachRequest& request) {
  // The block is a version byte followed by tag, one-byte length and value items. User, password
  // and character set are always added, even when empty.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  AppendItem(dpb, isc_dpb_user_name, request.user);
  AppendItem(dpb, isc_dpb_password, request.password);
  AppendItem(dpb, isc_dpb_lc_ctype, request.charset);
  std::string config;
  if (request.compressed) config += "WireCompression = true\n";
  if (request.encrypted) config += "WireCrypt = Required\n";
  // The configuration lines travel as one item, added only when compression or encryption is asked
  // for.
  if (!config.empty()) AppendItem(dpb, isc_dpb_config, config);

  ISC_STATUS_ARRAY status;
  // A name length of 0 makes the library read `target` up to its terminating zero.
  isc_attach_database(status, 0, request.target.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
  // The block holding the password is zeroed before Check can throw, so no copy survives a failed
  // attach.
  Wipe(dpb);
  Check(status);
}

Attachment::~Attachment() {
  ISC_STATUS_ARRAY status;
  // The statement transaction is committed first, because the database cannot be detached while it
  // is active. Status results are not checked here, since a destructor does not throw.
  if (autocommit_) isc_commit_transaction(status, &autocommit_);
  if (db_) isc_detach_database(status, &db_);
}

int Attachment::ExecuteCommitted(const QString& sql) {
  const QByteArray text = sql.toUtf8();
  ISC_STATUS_ARRAY status;
  // Started on the first executed statement and reused afterwards. isc_tpb_autocommit makes the
  // server commit after each statement.
  if (!autocommit_) {
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                        isc_tpb_wait,     isc_tpb_autocommit};
    isc_start_transaction(status, &autocommit_, 1, &db_, static_cast<unsigned short>(sizeof tpb), tpb);
    Check(status);
  }
  isc_stmt_handle stmt = 0;
  isc_dsql_allocate_statement(status, &db_, &stmt);
  Check(status);
  // Drops the statement on every way out of this method, including when Check throws after the
  // allocation.
  struct Free {
    isc_stmt_handle* stmt;
    ~Free() {
      ISC_STATUS_ARRAY s;
      isc_dsql_free_statement(s, stmt, DSQL_drop);
    }
  } free_stmt{&stmt};

  // No output descriptor is passed, since no result columns are read from an executed statement.
  isc_dsql_prepare(status, &autocommit_, &stmt, static_cast<unsigned short>(0), text.constData(), kDialect,
                   nullptr);
  Check(status);
  isc_dsql_execute(status, &autocommit_, &stmt, kDialect, nullptr);
  Check(status);

  // The rows changed, from the statement's record counts.
  const char items[] = {isc_info_sql_records};
  char info[64];
  isc_dsql_sql_info(status, &stmt, sizeof items, items, sizeof info, info);
  Check(status);
  long rows = 0;
  // The reply is the records tag, a two-byte length and then sub-items, each a tag, a two-byte
  // length and a value. The bounds checks stop at the end of the 64-byte buffer or at a length
  // that does not fit.
  if (info[0] == isc_info_sql_records) {
    const char* p = info + 3;
    const char* end = info + sizeof info;
    while (p < end && *p != isc_info_end) {
      const char item = *p++;
      if (p + 2 > end) break;
      const short len = static_cast<short>(isc_vax_integer(p, 2));
      p += 2;
      if (len < 0 || p + len > end) break;
      const long count = isc_vax_integer(p, len);
      // Select counts are not added, so an UPDATE of 3 rows returns 3, and a SELECT executed here
      // returns 0.
      if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
          item == isc_info_req_delete_count)
        rows += count;
      p += len;
    }
  }
  // Counts beyond int's range are clamped to its maximum.
  return rows > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(rows);
}

// ---- Transaction

Transaction::Transaction(Attachment& attachment) {
  // Read-only, read-committed with record versions, waiting on lock conflicts rather than failing
  // at once.
  const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
  ISC_STATUS_ARRAY status;
  isc_start_transaction(status, &tr_, 1, attachment.handle(), static_cast<unsigned short>(sizeof tpb), tpb);
  Check(status);
}

Transaction::~Transaction() {
  if (tr_) {
    ISC_STATUS_ARRAY status;
    // Commit only ends the transaction, since a read-only transaction has written nothing.
    isc_commit_transaction(status, &tr_);
  }
}

double ScaledToDouble(int64_t unscaled, int scale) {
  // One division by an exact power of ten rounds once, so 100200 / 10^4 is the double nearest 10.02.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double v = static_cast<double>(unscaled);
  // Scales above 22 are divided down in steps of 1e22, so scale 30 divides by 1e22 and then 1e8. A
  // scale of 0 or below returns the value unscaled.
  for (; scale > 22; scale -= 22) v /= kPowers[22];
  return scale > 0 ? v / kPowers[scale] : v;
}

// ---- Cursor

Cursor::Cursor(Attachment& attachment, Transaction& transaction, const QString& sql) : tr_(transaction.handle()) {
  const QByteArray text = sql.toUtf8();
  ISC_STATUS_ARRAY status;
  isc_dsql_allocate_statement(status, attachment.handle(), &stmt_);
  Check(status);

  // Starts with room for one column. The prepare reports the real count in sqld, and Describe
  // grows the descriptor when more are needed.
  sqlda_storage_.assign(XSQLDA_LENGTH(1), 0);
  sqlda_ = reinterpret_cast<XSQLDA*>(sqlda_storage_.data());
  sqlda_->version = SQLDA_VERSION1;
  sqlda_->sqln = 1;
  isc_dsql_prepare(status, tr_, &stmt_, 0, text.constData(), kDialect, sqlda_);
  if (status[0] == 1 && status[1]) {
    // The text is taken before freeing the statement, because the free call overwrites `status`.
    const QString error = ErrorText(status);
    isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    throw EDatabaseError(error);
  }
  try {
    Describe();
    isc_dsql_execute(status, tr_, &stmt_, kDialect, nullptr);
    Check(status);
    open_ = true;
  } catch (...) {
    isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    throw;
  }
}

Cursor::~Cursor() {
  if (stmt_) {
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &stmt_, DSQL_drop);
  }
}

void Cursor::Describe() {
  ISC_STATUS_ARRAY status;
  // A statement with no output columns, such as an INSERT, is refused here.
  if (sqlda_->sqld == 0) throw EDatabaseError(QStringLiteral("The statement returns no rows"));
  if (sqlda_->sqld > sqlda_->sqln) {
    const short n = sqlda_->sqld;
    sqlda_storage_.assign(XSQLDA_LENGTH(n), 0);
    sqlda_ = reinterpret_cast<XSQLDA*>(sqlda_storage_.data());
    sqlda_->version = SQLDA_VERSION1;
    sqlda_->sqln = n;
    // The larger descriptor is filled by describing the prepared statement again.
    isc_dsql_describe(status, &stmt_, kDialect, sqlda_);
    Check(status);
  }

  // One buffer for every value, each at an offset aligned for its type.
  const int n = sqlda_->sqld;
  std::vector<size_t> offsets(static_cast<size_t>(n));
  size_t size = 0;
  columns_.clear();
  for (int i = 0; i < n; ++i) {
    XSQLVAR& var = sqlda_->sqlvar[i];
    // The low bit of sqltype marks a nullable column. It is masked off to find the type, and a
    // clear bit means the column is required.
    const short type = var.sqltype & ~1;
    Column column;
    column.name = QString::fromUtf8(var.aliasname, var.aliasname_length);
    column.required = (var.sqltype & 1) == 0;
    size_t length = static_cast<size_t>(var.sqllen);
    size_t align = 8;
    switch (type) {
      case SQL_SHORT: case SQL_LONG: case SQL_INT64:
        // An integer with a negative scale is a decimal, and its precision follows the storage
        // width: an SQL_LONG with scale -2 becomes precision 9, scale 2.
        if (var.sqlscale < 0) {
          column.kind = ColumnKind::kDecimal;
          column.precision = type == SQL_SHORT ? 4 : type == SQL_LONG ? 9 : 18;
          column.scale = -var.sqlscale;
        } else {
          column.kind = type == SQL_SHORT ? ColumnKind::kSmallint
                        : type == SQL_LONG ? ColumnKind::kInteger : ColumnKind::kBigint;
        }
        break;
      case SQL_FLOAT: column.kind = ColumnKind::kFloat; break;
      case SQL_DOUBLE: case SQL_D_FLOAT: column.kind = ColumnKind::kDouble; break;
      case SQL_TEXT: case SQL_VARYING:
        column.kind = ColumnKind::kString;
        // The width in characters is the byte width over the bytes per character: 40 bytes in UTF8
        // give 10.
        column.size = var.sqllen / BytesPerChar(var.sqlsubtype);
        // A varying text is preceded by a two-byte length, which is why it needs 2-byte alignment.
        if (type == SQL_VARYING) length += 2;
        align = 2;
        break;
      case SQL_BOOLEAN: column.kind = ColumnKind::kBoolean; align = 1; break;
      case SQL_TYPE_DATE: column.kind = ColumnKind::kDate; break;
      case SQL_TYPE_TIME: column.kind = ColumnKind::kTime; break;
      case SQL_TIMESTAMP: column.kind = ColumnKind::kTimeStamp; break;
      default:
        throw EDatabaseError(QStringLiteral("Column %1 is of a kind that cannot be read (SQL type %2)")
                                 .arg(column.name)
                                 .arg(type));
    }
    // Rounds the offset up to the alignment: 13 with alignment 8 becomes 16.
    size = (size + align - 1) / align * align;
    offsets[static_cast<size_t>(i)] = size;
    size += length;
    columns_.push_back(column);
  }
  buffer_.assign(size + 8, 0);
  indicators_.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    // Each column points into buffer_ and at its own indicator, so every fetch writes straight
    // into them. Neither vector may be resized after this.
    sqlda_->sqlvar[i].sqldata = buffer_.data() + offsets[static_cast<size_t>(i)];
    sqlda_->sqlvar[i].sqlind = &indicators_[static_cast<size_t>(i)];
    sqlda_->sqlvar[i].sqltype |= 1;  // always hand an indicator, so NULL is told apart
  }
}

bool Cursor::Fetch() {
  if (!open_) return false;
  ISC_STATUS_ARRAY status;
  const ISC_STATUS rc = isc_dsql_fetch(status, &stmt_, kDialect, sqlda_);
  // 100 signals that no rows are left. The cursor is closed but the statement stays allocated
  // until the destructor drops it, and later calls return false without contacting the server.
  if (rc == 100) {
    open_ = false;
    isc_dsql_free_statement(status, &stmt_, DSQL_close);
    return false;
  }
  Check(status);
  return true;
}

void Cursor::Read(int index, TFieldSlot& slot) const {
  const XSQLVAR& var = sqlda_->sqlvar[index];
  // A negative indicator means the value is NULL.
  if (indicators_[static_cast<size_t>(index)] < 0) {
    slot.Clear();
    return;
  }
  const char* data = var.sqldata;
  const Column& column = columns_[static_cast<size_t>(index)];
  const short type = var.sqltype & ~1;
  // memcpy reads a value of the argument's type without relying on the buffer's alignment or type.
  auto read = [data](auto value) {
    std::memcpy(&value, data, sizeof value);
    return value;
  };
  switch (column.kind) {
    case ColumnKind::kSmallint: slot.SetInt(read(int16_t{})); return;
    case ColumnKind::kInteger: slot.SetInt(read(int32_t{})); return;
    case ColumnKind::kBigint: slot.SetInt(read(int64_t{})); return;
    case ColumnKind::kFloat: slot.SetFloat(read(float{})); return;
    case ColumnKind::kDouble: slot.SetFloat(read(double{})); return;
    case ColumnKind::kDecimal: {
      const int64_t unscaled =
          type == SQL_SHORT ? read(int16_t{}) : type == SQL_LONG ? read(int32_t{}) : read(int64_t{});
      slot.SetFloat(ScaledToDouble(unscaled, column.scale));
      return;
    }
    case ColumnKind::kString: {
      if (type == SQL_VARYING) {
        const int16_t length = read(int16_t{});
        // The stored length is clamped to between 0 and the column's byte width before decoding.
        slot.SetText(DecodeText(data + 2, length < 0 ? 0 : std::min<int>(length, var.sqllen), var.sqlsubtype));
        return;
      }
      // A fixed-width text comes padded with blanks to its width in bytes; keep its characters only.
      QString text = DecodeText(data, var.sqllen, var.sqlsubtype);
      // A CHAR(3) in UTF8 holding "ab" arrives as "ab" plus 10 blanks, decodes to 12 characters
      // and is cut to "ab ".
      if (text.size() > column.size) text.truncate(column.size);
      slot.SetText(text);
      return;
    }
    // Any nonzero byte reads as 1.
    case ColumnKind::kBoolean: slot.SetInt(*data != 0 ? 1 : 0); return;
    case ColumnKind::kDate: slot.SetFloat(ToDateTime(read(ISC_DATE{}), 0)); return;
    // A time has no day part, so it is only the fraction of the day.
    case ColumnKind::kTime: slot.SetFloat(static_cast<double>(read(ISC_TIME{})) / kTimeUnitsPerDay); return;
    case ColumnKind::kTimeStamp: {
      const ISC_TIMESTAMP ts = read(ISC_TIMESTAMP{});
      slot.SetFloat(ToDateTime(ts.timestamp_date, ts.timestamp_time));
      return;
    }
  }
  // Reached only for a kind outside the cases above, which leaves the slot null.
  slot.Clear();
}

}  // namespace fbclient
