/*
 * The cursor side of the engine link. At Open, EngineTableCursor maps each engine column to a
 * dataset field kind. It then serves record numbers by moving the engine, reads typed values into
 * field slots and appends records through the engine's record buffer. position_ and visible_count_
 * cache where the engine stands and how many records are visible, so a forward scan costs one
 * engine move per record, and records are walked for counting only while deleted ones are hidden.
 * Dates cross as digit text converted to and from TDateTime days, and text is encoded to UTF-8
 * into a reused buffer.
 */
#include <QDate>
#include <QString>
#include <algorithm>
#include <cmath>

#include "apollo/engine_link.h"
#include "db/db_errors.h"

namespace pendrel::packs {

namespace {

// TDateTime day 0.
const QDate& DayZero() {
  // TDateTime values count days from this date, so converting to and from dates always goes
  // through it.
  static const QDate d(1899, 12, 30);
  return d;
}

// Reads n ASCII digits as a number, or -1 when any byte is not a digit; for example, "0315" gives
// 315.
int Digits(const char* p, int n) {
  int v = 0;
  for (int k = 0; k < n; ++k) {
    if (p[k] < '0' || p[k] > '9') return -1;
    v = v * 10 + (p[k] - '0');
  }
  return v;
}

// "YYYYMMDD" or "YYYYMMDDhhmmss" as a TDateTime; false for anything else.
bool ParseStamp(const char* p, size_t n, double* out) {
  if (n != 8 && n != 14) return false;
  // A non-digit part becomes -1, which QDate rejects, so bad characters in the date part end at
  // isValid.
  const QDate d(Digits(p, 4), Digits(p + 4, 2), Digits(p + 6, 2));
  if (!d.isValid()) return false;
  double v = static_cast<double>(DayZero().daysTo(d));
  if (n == 14) {
    const int h = Digits(p + 8, 2), m = Digits(p + 10, 2), s = Digits(p + 12, 2);
    if (h < 0 || m < 0 || s < 0) return false;
    // The time adds a fraction of a day; for example, "123000" adds (12*3600 + 30*60)/86400 =
    // 45000/86400, about 0.5208.
    v += (h * 3600 + m * 60 + s) / 86400.0;
  }
  *out = v;
  return true;
}

// Writes the UTF-8 form of `text`, NUL-terminated, into `out`, which only ever grows: after the
// first records nothing is allocated. Returns the start of the text.
const char* EncodeUtf8(const QString& text, std::string& out) {
  const QChar* p = text.constData();
  const qsizetype n = text.size();
  // No UTF-16 unit needs more than three bytes (a surrogate pair needs four for two units), plus
  // one for the NUL. Doubling keeps growth to a few resizes.
  const size_t need = static_cast<size_t>(n) * 3 + 1;
  if (out.size() < need) out.resize(std::max(need, out.size() * 2));
  char* d = out.data();
  for (qsizetype k = 0; k < n; ++k) {
    char32_t u = p[k].unicode();
    if (u < 0x80) {
      *d++ = static_cast<char>(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n && p[k + 1].unicode() >= 0xDC00 &&
        p[k + 1].unicode() <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (p[k + 1].unicode() - 0xDC00);
      ++k;  // two UTF-16 units make four bytes, within the room of six
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;  // a lone surrogate
    }
    // Each branch writes the leading bytes; the last continuation byte, shared by all multi-byte
    // forms, follows after it.
    if (u < 0x800) {
      *d++ = static_cast<char>(0xC0 | (u >> 6));
    } else if (u < 0x10000) {
      *d++ = static_cast<char>(0xE0 | (u >> 12));
      *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    } else {
      *d++ = static_cast<char>(0xF0 | (u >> 18));
      *d++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    *d++ = static_cast<char>(0x80 | (u & 0x3F));
  }
  *d = '\0';
  return out.data();
}

// Width and decimals decide the kind of N/F numbers: N 9,0 gives ftInteger (9 digits fit 32 bits),
// N 12,0 gives ftLargeint (up to 18 fit 64 bits), and N 10,2 gives ftFloat.
TFieldType KindOf(char type, int width, int decimals) {
  switch (type) {
    case 'N':
    case 'F':
      if (decimals == 0 && width <= 9) return ftInteger;
      if (decimals == 0 && width <= 18) return ftLargeint;
      return ftFloat;
    case 'I':
      return ftInteger;
    case 'B':
    case 'Y':
      return ftFloat;
    case 'D':
      return ftDate;
    case 'T':
      return ftDateTime;
    case 'L':
      return ftBoolean;
    case 'M':
    case 'G':
    case 'P':
      return ftMemo;
    default:  // C, V, Q
      return ftString;
  }
}

}  // namespace

// api_ points into the engine that settings_ names, which must be loaded and outlive this cursor.
EngineTableCursor::EngineTableCursor(TableOpenSettings settings) : settings_(std::move(settings)) {
  api_ = &settings_.engine->api;
}

// Closes a table still open when Close was not called.
EngineTableCursor::~EngineTableCursor() {
  if (table_) api_->pd_table_close(table_);
}

void EngineTableCursor::Fail(const QString& what) const {
  RaiseEngineFailure(what, api_->pd_last_error(), settings_.raise, settings_.component);
}

void EngineTableCursor::Check(int rc, const char* what) const {
  // Builds messages such as "Cannot read" followed by the table's display path.
  if (rc != PD_OK) Fail(QStringLiteral("%1 %2").arg(QString::fromLatin1(what), settings_.display_path));
}

void EngineTableCursor::Open(TFieldDefs& defs) {
  pd_table* table = nullptr;
  // The first attempt uses the flags as given; the retry below runs only when the engine refuses
  // with PD_ERR_NOT_SUPPORTED and reading only was not already asked for.
  int rc = api_->pd_table_open(settings_.path.c_str(), settings_.flags, nullptr, &table);
  if (rc == PD_ERR_NOT_SUPPORTED && !(settings_.flags & PD_OPEN_READONLY)) {
    // A table whose index the engine cannot keep up to date opens for reading only: reading works
    // as it does everywhere, and an append is refused with a clear error.
    rc = api_->pd_table_open(settings_.path.c_str(), settings_.flags | PD_OPEN_READONLY, nullptr, &table);
    // Set only when the retry succeeds; a failed retry's code goes on to the Fail below.
    read_only_ = rc == PD_OK;
  }
  if (rc != PD_OK) Fail(QStringLiteral("Cannot open table %1").arg(settings_.display_path));
  table_ = table;
  const int n = api_->pd_table_field_count(table_);
  columns_.clear();
  columns_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    pd_field_info info{};
    // Closes the table and clears table_ before raising, so Close or the destructor will not close
    // it twice.
    if (api_->pd_table_field_info(table_, i, &info) != PD_OK) {
      api_->pd_table_close(table_);
      table_ = nullptr;
      Fail(QStringLiteral("Cannot read the fields of %1").arg(settings_.display_path));
    }
    Column c;
    c.type = info.type;
    c.width = info.width;
    c.decimals = info.decimals;
    c.kind = KindOf(info.type, info.width, info.decimals);
    columns_.push_back(c);
    TFieldDef def;
    def.Name = QString::fromUtf8(info.name);
    def.DataType = c.kind;
    // Only text fields carry a Size, the width TEngineStringField cuts to.
    if (c.kind == ftString) def.Size = info.width;
    defs.push_back(def);
  }
  // The engine stands on the first visible record after the open.
  position_ = api_->pd_table_eof(table_) ? -1 : 0;
  // An empty table's visible count is known at once, with no walk.
  if (position_ < 0) visible_count_ = 0;
}

void EngineTableCursor::Close() {
  if (table_) api_->pd_table_close(table_);
  table_ = nullptr;
  position_ = -1;
  visible_count_ = -1;
}

// Leaves the engine at the end; position_ is set to -1, so the next Seek positions from scratch.
int EngineTableCursor::CountVisible() {
  int count = 0;
  Check(api_->pd_table_first(table_), "Cannot read");
  while (!api_->pd_table_eof(table_)) {
    ++count;
    Check(api_->pd_table_next(table_), "Cannot read");
  }
  position_ = -1;
  return count;
}

// While deleted records show, every physical record is visible, so the engine's count answers,
// capped at INT32_MAX. Otherwise the count is walked once and cached until Close.
int EngineTableCursor::RecordCount() {
  if (ShowsDeleted()) {
    const int64_t n = api_->pd_table_record_count(table_);
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
  }
  if (visible_count_ < 0) visible_count_ = CountVisible();
  return visible_count_;
}

// Returns false for numbers below 0 or past the last visible record. The same record costs
// nothing, and the next record costs one engine move.
bool EngineTableCursor::Seek(int recno) {
  if (recno < 0) return false;
  if (recno == position_) return true;
  if (position_ >= 0 && recno == position_ + 1) {
    // The scan's step: one move of the engine.
    Check(api_->pd_table_next(table_), "Cannot read");
    if (api_->pd_table_eof(table_)) {
      // The engine stays on the last record, which is where we were.
      visible_count_ = position_ + 1;
      return false;
    }
    position_ = recno;
    return true;
  }
  if (ShowsDeleted()) {
    // Engine record numbers count from 1, so Seek(0) goes to engine record 1.
    if (recno >= api_->pd_table_record_count(table_)) return false;
    Check(api_->pd_table_goto(table_, static_cast<int64_t>(recno) + 1), "Cannot read");
    position_ = recno;
    return true;
  }
  // Deleted records hidden: walk from the first visible record, or on from here.
  if (visible_count_ >= 0 && recno >= visible_count_) return false;
  int at = 0;
  // A target ahead is walked from the current record; anything else restarts from the first, as
  // the walk only moves forward.
  if (position_ >= 0 && recno > position_) {
    at = position_;
  } else {
    Check(api_->pd_table_first(table_), "Cannot read");
    if (api_->pd_table_eof(table_)) {
      position_ = -1;
      visible_count_ = 0;
      return false;
    }
  }
  while (at < recno) {
    Check(api_->pd_table_next(table_), "Cannot read");
    if (api_->pd_table_eof(table_)) {
      visible_count_ = at + 1;
      // Back to where the cursor stood before the call.
      if (position_ >= 0 && position_ < at) {
        const int keep = position_;
        position_ = -1;
        Seek(keep);
      } else {
        position_ = at;
      }
      return false;
    }
    ++at;
  }
  position_ = at;
  return true;
}

void EngineTableCursor::ReadField(int index, TFieldSlot& slot) {
  // `index` must be below the column count read at Open; columns_ is indexed unchecked.
  const Column& c = columns_[static_cast<size_t>(index)];
  int is_null = 0;
  switch (c.kind) {
    case ftInteger:
    case ftLargeint: {
      int64_t v = 0;
      Check(api_->pd_table_get_int(table_, index, &v), "Cannot read");
      // A blank number reads as 0: only then is it worth asking.
      if (v == 0) Check(api_->pd_table_get_null(table_, index, &is_null), "Cannot read");
      if (is_null) {
        slot.null = true;
      } else {
        slot.SetInt(v);
      }
      return;
    }
    case ftFloat: {
      double v = 0;
      Check(api_->pd_table_get_double(table_, index, &v), "Cannot read");
      // As with whole numbers, only a 0.0 is asked about; a real 0.0 stays a value.
      if (v == 0) Check(api_->pd_table_get_null(table_, index, &is_null), "Cannot read");
      if (is_null) {
        slot.null = true;
      } else {
        slot.SetFloat(v);
      }
      return;
    }
    default:
      break;
  }
  const char* text = nullptr;
  size_t len = 0;
  Check(api_->pd_table_get_text(table_, index, &text, &len), "Cannot read");
  switch (c.kind) {
    case ftDate:
    case ftDateTime: {
      double v = 0;
      // Text that is empty or not 8 or 14 digits reads as null, not as an error.
      if (len == 0 || !ParseStamp(text, len, &v)) {
        slot.null = true;
      } else {
        slot.SetFloat(v);
      }
      return;
    }
    case ftBoolean:
      if (len == 0) {
        slot.null = true;
      } else {
        // Only 'T' reads as true; any other non-empty text reads as false.
        slot.SetInt(text[0] == 'T' ? 1 : 0);
      }
      return;
    default:
      // Text: an empty value is null, but the slot keeps its storage for the next record.
      if (len == 0) {
        slot.null = true;
        slot.s.truncate(0);
      } else {
        AssignUtf8(slot.s, text, len);
        slot.null = false;
      }
      return;
  }
}

// Writes into the record buffer of the pending append. On a refusal, the append is cancelled
// before raising, so no half-written record is posted.
void EngineTableCursor::WriteField(int index, const TFieldSlot& slot) {
  const Column& c = columns_[static_cast<size_t>(index)];
  int rc = PD_OK;
  switch (c.kind) {
    case ftInteger:
    case ftLargeint:
      rc = api_->pd_table_set_int(table_, index, slot.i);
      break;
    case ftFloat:
      rc = api_->pd_table_set_double(table_, index, slot.d);
      break;
    case ftBoolean:
      rc = api_->pd_table_set_text(table_, index, slot.i ? "T" : "F");
      break;
    case ftDate:
    case ftDateTime: {
      // Only the whole day is written; for example, 45000.75 writes day 45000, and a T field loses
      // its time of day.
      const QDate d = DayZero().addDays(static_cast<qint64>(std::floor(slot.d)));
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
      rc = api_->pd_table_set_text(table_, index, buf);
      break;
    }
    default:
      // text_ is reused for every field and record, so encoding allocates nothing once it is large
      // enough.
      rc = api_->pd_table_set_text(table_, index, EncodeUtf8(slot.s, text_));
      break;
  }
  if (rc != PD_OK) {
    api_->pd_table_cancel(table_);
    Fail(QStringLiteral("Cannot write the field %1 of %2")
             .arg(QString::number(index + 1), settings_.display_path));
  }
}

// Returns the new record's visible number and leaves the cursor standing on it.
int EngineTableCursor::Append(const TRecordBuffer& record) {
  // Refused before the engine is touched, so nothing is left to cancel.
  if (read_only_)
    settings_.raise(
        QStringLiteral("Cannot append to %1: the table has an index file that cannot be kept up to "
                       "date, so it is open for reading only")
            .arg(settings_.display_path),
        settings_.component);
  Check(api_->pd_table_append(table_), "Cannot append to");
  const int n = record.Count();
  for (int i = 0; i < n; ++i) {
    if (!record.Assigned(i)) continue;
    const TFieldSlot& slot = record.Slot(i);
    if (slot.null) continue;  // a new record starts blank
    WriteField(i, slot);
  }
  if (api_->pd_table_post(table_) != PD_OK) {
    api_->pd_table_cancel(table_);
    Fail(QStringLiteral("Cannot write a record to %1").arg(settings_.display_path));
  }
  // The engine now stands on the new record, the last one.
  int index;
  if (ShowsDeleted()) {
    // Engine record numbers count from 1, so record 5 is visible record 4.
    index = static_cast<int>(api_->pd_table_recno(table_) - 1);
  } else {
    if (visible_count_ < 0) {
      const int64_t recno = api_->pd_table_recno(table_);
      // The walk moves the engine off the new record, so its number is saved and restored. For
      // example, 3 old records count 4, visible_count_ becomes 3, index is 3 and the count becomes
      // 4.
      visible_count_ = CountVisible() - 1;  // counted with the new record; added back below
      Check(api_->pd_table_goto(table_, recno), "Cannot read");
    }
    index = visible_count_++;
  }
  position_ = index;
  return index;
}

void TEngineStringField::SetAsString(const QString& value) {
  // A text that fits, or a field with no size, takes the base behaviour. With Size 10, a
  // 25-character text keeps its first 10, and the same text on the next record matches last_cut_
  // and is not copied again.
  if (Size() <= 0 || value.size() <= Size()) return TStringField::SetAsString(value);
  const QStringView cut = QStringView(value).left(Size());
  if (cut != QStringView(last_cut_)) last_cut_ = cut.toString();
  Write().SetText(last_cut_);
  Changed();
}

std::unique_ptr<TField> CreateEngineField(TDataSet* dataset, int index, const TFieldDef& def) {
  // Only text fields get the cutting field; every other kind is left to the dataset.
  if (def.DataType == ftString) return std::make_unique<TEngineStringField>(dataset, index, def);
  return nullptr;
}

}  // namespace pendrel::packs
