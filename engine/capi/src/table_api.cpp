// The table half of the C interface: thin wrappers over engine/dbf.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capi/table.h"
#include "capi_error.h"
#include "dbf/create.h"
#include "dbf/cursor.h"
#include "dbf/table.h"

using pendrel::Status;
using namespace pendrel::dbf;
using pendrel::capi::Fail;
using pendrel::capi::Guard;

// One open table with its cursor, plus the state of a pending append. pd_table_open builds it and
// pd_table_close deletes it. While appending is true, reads and setters work on buffer instead of
// the cursor's record.
struct pd_table {
  std::unique_ptr<Table> table;
  std::unique_ptr<Cursor> cursor;
  // Public field numbers skip system fields. If schema index 2 is a system field, visible is {0,
  // 1, 3}, so field number 2 means schema index 3.
  std::vector<int> visible;     // field number -> schema index
  std::vector<uint8_t> buffer;  // the record being appended
  // Filled by the first append and reused, so later appends copy it instead of building a new
  // record.
  std::vector<uint8_t> blank;   // a blank record, copied in by append
  bool appending = false;
  // Owns the text GetText handed out, so that pointer stays valid until the next GetText on this
  // handle overwrites it.
  std::string text;             // what get_text last handed out
};

namespace {

// A NULL code-page name keeps the TextOptions default. The open flag can only switch OEM
// translation on, so with the flag set and oem_translate 0 the text is still translated.
TextOptions ToTextOptions(const pd_text_options* t, bool oem_flag) {
  TextOptions o;
  if (t) {
    o.oem_translate = t->oem_translate != 0;
    if (t->ansi_codepage) o.ansi_codepage = t->ansi_codepage;
    if (t->oem_codepage) o.oem_codepage = t->oem_codepage;
  }
  if (oem_flag) o.oem_translate = true;
  return o;
}

Status NeedTable(pd_table* t) {
  if (t == nullptr || !t->table) return Status::InvalidInput("no table handle");
  return Status::Ok();
}

// Schema index of visible field number `field`.
Status FieldAt(pd_table* t, int field, int* index) {
  PENDREL_RETURN_IF_ERROR(NeedTable(t));
  // The bound comes from visible, not the schema, so hidden system fields cannot be reached by
  // number.
  if (field < 0 || static_cast<size_t>(field) >= t->visible.size())
    return Status::InvalidInput(t->table->path() + ": no field number " + std::to_string(field) + " (the table has " +
                                std::to_string(t->visible.size()) + ")");
  *index = t->visible[static_cast<size_t>(field)];
  return Status::Ok();
}

Status FieldNamed(pd_table* t, const char* name, int* index) {
  // The rare path separates a missing handle, reported through NeedTable's text, from a missing
  // name.
  if (t == nullptr || !t->table || name == nullptr) [[unlikely]] {
    PENDREL_RETURN_IF_ERROR(NeedTable(t));
    return Status::InvalidInput("no field name");
  }
  const Schema& s = t->table->schema();
  int i = s.FindCString(name);
  // A name that matches a system field is reported as not found, the same as an unknown name.
  if (i < 0 || s.field(static_cast<size_t>(i)).system) [[unlikely]]
    return Status::NotFound(t->table->path() + ": field '" + std::string(name) + "' not found");
  *index = i;
  return Status::Ok();
}

// The bytes of the current record, or of the record being appended.
Status CurrentRecord(pd_table* t, const uint8_t** rec) {
  // While appending, reads see the buffer, so a value set before post can be read back.
  if (t->appending) {
    *rec = t->buffer.data();
    return Status::Ok();
  }
  // A cursor that is not on a record, or has eof and bof both set, has nothing to read.
  if (!t->cursor->on_record() || (t->cursor->eof() && t->cursor->bof()))
    return Status::InvalidInput(t->table->path() + ": no current record");
  PENDREL_ASSIGN_OR_RETURN(*rec, t->cursor->Current());
  return Status::Ok();
}

Status NeedAppend(pd_table* t) {
  if (!t->appending) return Status::InvalidInput(t->table->path() + ": a value can only be set after append");
  return Status::Ok();
}

// Decides for pd_table_get_null whether a field holds a value. A null never does. N and F do when
// either the exact or the double decoding succeeds, and D, T and L when their decoding succeeds,
// so a blank one has no value. Every other type, blank text included, counts as holding a value.
bool HasValue(const Schema& s, const Field& f, const uint8_t* rec) {
  if (IsNull(s, f, rec)) return false;
  Decimal d;
  double v;
  Date date;
  DateTime dt;
  bool b;
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat: return DecodeDecimal(f, rec, &d) || DecodeDouble(f, rec, &v);
    case FieldType::kDate: return DecodeDate(f, rec, &date);
    case FieldType::kDateTime: return DecodeDateTime(f, rec, &dt);
    case FieldType::kLogical: return DecodeLogical(f, rec, &b);
    default: return true;
  }
}

Status NotNumeric(const Field& f) {
  return Status::InvalidInput("field " + f.name + " (type " + std::string(1, static_cast<char>(f.type)) +
                              ") holds no number");
}

// The scale starts at the field's decimals, so a null or blank N(8,2) gives unscaled 0 with scale
// 2. Text fields must parse as a number, and other types such as D or L are refused.
Status GetDecimal(pd_table* t, int index, int64_t* unscaled, int* scale) {
  const uint8_t* rec;
  PENDREL_RETURN_IF_ERROR(CurrentRecord(t, &rec));
  const Schema& s = t->table->schema();
  const Field& f = s.field(static_cast<size_t>(index));
  Decimal d;
  d.scale = static_cast<int>(f.decimals);
  switch (f.type) {
    case FieldType::kNumeric: case FieldType::kFloat: case FieldType::kInteger: case FieldType::kCurrency:
      if (IsNull(s, f, rec) || !DecodeDecimal(f, rec, &d)) d.unscaled = 0;
      break;
    case FieldType::kCharacter: case FieldType::kVarchar:
      if (!ParseDecimal(TextBytes(s, f, rec), &d)) return Status::InvalidInput("field " + f.name + " holds no number");
      break;
    default:
      return NotNumeric(f);
  }
  *unscaled = d.unscaled;
  *scale = d.scale;
  return Status::Ok();
}

// Numeric types decode directly, and a null leaves 0. Text is parsed and scaled: unscaled 1250
// with scale 2 gives 1250 / 100 = 12.5. A numeric type flagged memo is refused like a non-numeric
// type.
Status GetDouble(pd_table* t, int index, double* out) {
  const uint8_t* rec;
  PENDREL_RETURN_IF_ERROR(CurrentRecord(t, &rec));
  const Schema& s = t->table->schema();
  const Field& f = s.field(static_cast<size_t>(index));
  *out = 0;
  switch (f.type) {
    case FieldType::kNumeric: case FieldType::kFloat: case FieldType::kInteger: case FieldType::kCurrency:
    case FieldType::kDouble:
      if (f.memo) return NotNumeric(f);
      if (!IsNull(s, f, rec)) DecodeDouble(f, rec, out);
      return Status::Ok();
    case FieldType::kCharacter: case FieldType::kVarchar: {
      Decimal d;
      if (!ParseDecimal(TextBytes(s, f, rec), &d)) return Status::InvalidInput("field " + f.name + " holds no number");
      *out = static_cast<double>(d.unscaled) / std::pow(10.0, d.scale);
      return Status::Ok();
    }
    default:
      return NotNumeric(f);
  }
}

// Logicals read as 1 or 0. Text is parsed and its fraction is cut toward zero by integer division,
// so unscaled -1275 with scale 2 gives -1275 / 100 = -12.
Status GetInt(pd_table* t, int index, int64_t* out) {
  const uint8_t* rec;
  PENDREL_RETURN_IF_ERROR(CurrentRecord(t, &rec));
  const Schema& s = t->table->schema();
  const Field& f = s.field(static_cast<size_t>(index));
  *out = 0;
  switch (f.type) {
    case FieldType::kNumeric: case FieldType::kFloat: case FieldType::kInteger: case FieldType::kCurrency:
    case FieldType::kDouble:
      if (f.memo) return NotNumeric(f);
      if (!IsNull(s, f, rec)) DecodeInt64(f, rec, out);
      return Status::Ok();
    case FieldType::kLogical: {
      bool b = false;
      DecodeLogical(f, rec, &b);
      *out = b ? 1 : 0;
      return Status::Ok();
    }
    case FieldType::kCharacter: case FieldType::kVarchar: {
      pendrel::dbf::Decimal d;
      if (!ParseDecimal(TextBytes(s, f, rec), &d)) return Status::InvalidInput("field " + f.name + " holds no number");
      int64_t p = 1;
      for (int i = 0; i < d.scale; ++i) p *= 10;
      *out = d.unscaled / p;
      return Status::Ok();
    }
    default:
      return NotNumeric(f);
  }
}

Status GetText(pd_table* t, int index, const char** text, size_t* len) {
  const uint8_t* rec;
  PENDREL_RETURN_IF_ERROR(CurrentRecord(t, &rec));
  PENDREL_RETURN_IF_ERROR(t->table->AsText(rec, index, &t->text));
  *text = t->text.c_str();
  if (len) *len = t->text.size();
  return Status::Ok();
}

Status SetText(pd_table* t, int index, const char* text) {
  PENDREL_RETURN_IF_ERROR(NeedAppend(t));
  if (text == nullptr) return Status::InvalidInput("no text");
  return t->table->SetText(t->buffer.data(), index, text);
}

// Text fields receive the number's decimal digits, -42 becoming "-42", through SetText, so the
// field's width cut applies.
Status SetInt(pd_table* t, int index, int64_t v) {
  PENDREL_RETURN_IF_ERROR(NeedAppend(t));
  const Field& f = t->table->schema().field(static_cast<size_t>(index));
  if (f.type == FieldType::kCharacter || f.type == FieldType::kVarchar)
    return t->table->SetText(t->buffer.data(), index, std::to_string(v));
  return t->table->SetInt64(t->buffer.data(), index, v);
}

// Text fields receive %.15g text: 0.1 becomes "0.1" and 1e20 becomes "1e+20". Other types take the
// double directly.
Status SetDouble(pd_table* t, int index, double v) {
  PENDREL_RETURN_IF_ERROR(NeedAppend(t));
  const Field& f = t->table->schema().field(static_cast<size_t>(index));
  if (f.type == FieldType::kCharacter || f.type == FieldType::kVarchar) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return t->table->SetText(t->buffer.data(), index, buf);
  }
  return t->table->SetDouble(t->buffer.data(), index, v);
}

// The rule of the table components' field definitions: every field needs a length above 0, also
// where the type fixes the width that is stored.
Status CheckDef(const pd_field_def& field, FieldDef* out) {
  out->name = field.name ? field.name : "";
  out->type = field.type;
  out->width = field.width;
  out->decimals = field.decimals;
  out->nullable = (field.flags & PD_FIELD_NULLABLE) != 0;
  out->binary = (field.flags & PD_FIELD_BINARY) != 0;
  PENDREL_RETURN_IF_ERROR(ValidateFieldDef(*out));
  if (field.width <= 0) return Status::InvalidInput("field " + out->name + " has a length of 0 or less");
  return Status::Ok();
}

}  // namespace

extern "C" {

PD_API int pd_field_check(const pd_field_def* field) {
  return Guard([&]() -> Status {
    if (field == nullptr) return Status::InvalidInput("no field definition");
    FieldDef d;
    // The FieldDef is filled only to run the checks and is then dropped.
    return CheckDef(*field, &d);
  });
}

PD_API int pd_table_create(const char* path, int table_type, const pd_field_def* fields, int field_count,
                           const pd_text_options* text) {
  return Guard([&]() -> Status {
    if (path == nullptr) return Status::InvalidInput("no table path");
    if (table_type != PD_TABLE_VFP && table_type != PD_TABLE_FOXPRO)
      return Status::InvalidInput("unknown table type " + std::to_string(table_type));
    if (field_count <= 0 || fields == nullptr) return Status::InvalidInput("a table needs at least one field");
    std::vector<FieldDef> defs;
    // The first invalid field stops the loop with its error, before CreateTable can make any file.
    for (int i = 0; i < field_count; ++i) {
      FieldDef d;
      PENDREL_RETURN_IF_ERROR(CheckDef(fields[i], &d));
      defs.push_back(std::move(d));
    }
    CreateOptions o;
    // Other values were refused above, so this picks between the two known kinds.
    o.kind = table_type == PD_TABLE_FOXPRO ? TableKind::kFoxPro2 : TableKind::kVisualFoxPro;
    // Creation has no open flag, so OEM translation comes only from text->oem_translate.
    o.text = ToTextOptions(text, false);
    return CreateTable(path, defs, o);
  });
}

PD_API int pd_table_delete(const char* path) {
  return Guard([&]() -> Status {
    if (path == nullptr) return Status::InvalidInput("no table path");
    return DeleteTable(path);
  });
}

PD_API int pd_table_open(const char* path, unsigned flags, const pd_text_options* text, pd_table** out) {
  return Guard([&]() -> Status {
    // out is cleared first, so every failure below leaves it nullptr.
    if (out == nullptr) return Status::InvalidInput("no place for the handle");
    *out = nullptr;
    if (path == nullptr) return Status::InvalidInput("no table path");
    OpenOptions o;
    o.writable = (flags & PD_OPEN_READONLY) == 0;
    o.text = ToTextOptions(text, (flags & PD_OPEN_OEM_TRANSLATE) != 0);
    PENDREL_ASSIGN_OR_RETURN(auto table, Table::Open(path, o));
    // The unique_ptr frees the half-built handle on any failure, including a failing First. Only
    // the release hands it to the caller, to be freed with pd_table_close.
    auto h = std::make_unique<pd_table>();
    h->table = std::move(table);
    // The cursor keeps the raw table pointer. table is declared before cursor in pd_table, so the
    // cursor is destroyed first.
    h->cursor = std::make_unique<Cursor>(h->table.get());
    h->cursor->set_show_deleted((flags & PD_OPEN_SHOW_DELETED) != 0);
    const Schema& s = h->table->schema();
    for (size_t i = 0; i < s.size(); ++i)
      if (!s.field(i).system) h->visible.push_back(static_cast<int>(i));
    // Lands on the first visible record under the show-deleted setting made just above.
    PENDREL_RETURN_IF_ERROR(h->cursor->First());
    *out = h.release();
    return Status::Ok();
  });
}

PD_API void pd_table_close(pd_table* table) {
  // Catching here keeps an exception from a destructor from crossing into C. A pending append is
  // dropped with the buffer and never written.
  try {
    delete table;
  } catch (...) {
  }
}

PD_API int pd_table_set_show_deleted(pd_table* t, int show) {
  return Guard([&]() -> Status {
    PENDREL_RETURN_IF_ERROR(NeedTable(t));
    t->cursor->set_show_deleted(show != 0);
    return Status::Ok();
  });
}

// No Guard: a NULL handle gives -1 without touching the thread's last error.
PD_API int pd_table_field_count(pd_table* t) { return t ? static_cast<int>(t->visible.size()) : -1; }

PD_API int pd_table_field_index(pd_table* t, const char* name) {
  int result = -1;
  // Guard records NotFound or clears the error. result stays -1 on failure; otherwise it becomes
  // the field number whose visible entry equals the schema index.
  Guard([&]() -> Status {
    int index;
    PENDREL_RETURN_IF_ERROR(FieldNamed(t, name, &index));
    for (size_t i = 0; i < t->visible.size(); ++i)
      if (t->visible[i] == index) result = static_cast<int>(i);
    return Status::Ok();
  });
  return result;
}

PD_API int pd_table_field_info(pd_table* t, int field, pd_field_info* out) {
  return Guard([&]() -> Status {
    int index;
    PENDREL_RETURN_IF_ERROR(FieldAt(t, field, &index));
    if (out == nullptr) return Status::InvalidInput("no place for the field info");
    const Field& f = t->table->schema().field(static_cast<size_t>(index));
    out->name = f.name.c_str();
    out->type = static_cast<char>(f.type);
    out->width = static_cast<int>(f.width);
    out->decimals = static_cast<int>(f.decimals);
    out->nullable = f.nullable ? 1 : 0;
    return Status::Ok();
  });
}

PD_API int64_t pd_table_record_count(pd_table* t) { return t && t->table ? t->table->record_count() : -1; }

// Every move ends a pending append and drops its values, as pd_table_cancel does.
#define PD_MOVE(fn, call)                          \
  PD_API int fn(pd_table* t) {                     \
    return Guard([&]() -> Status {                 \
      PENDREL_RETURN_IF_ERROR(NeedTable(t));       \
      t->appending = false;                        \
      return t->cursor->call();                    \
    });                                            \
  }
PD_MOVE(pd_table_first, First)
PD_MOVE(pd_table_last, Last)
PD_MOVE(pd_table_next, Next)
PD_MOVE(pd_table_prior, Prior)
#undef PD_MOVE

PD_API int pd_table_goto(pd_table* t, int64_t recno) {
  return Guard([&]() -> Status {
    PENDREL_RETURN_IF_ERROR(NeedTable(t));
    // The cursor takes a 32-bit unsigned number, so 0 and anything above its largest value are
    // refused before the cast could wrap.
    if (recno <= 0 || recno > 0xFFFFFFFFll) return Status::InvalidInput("no record " + std::to_string(recno));
    t->appending = false;
    return t->cursor->Goto(static_cast<uint32_t>(recno));
  });
}

PD_API int pd_table_eof(pd_table* t) { return t && t->cursor ? (t->cursor->eof() ? 1 : 0) : 1; }
PD_API int pd_table_bof(pd_table* t) { return t && t->cursor ? (t->cursor->bof() ? 1 : 0) : 1; }
PD_API int64_t pd_table_recno(pd_table* t) {
  // 0 while appending, since the buffer has no record number yet.
  return t && t->cursor && !t->appending ? t->cursor->recno() : 0;
}

PD_API int pd_table_deleted(pd_table* t) {
  // On failure, such as a NULL handle, result stays 0 while Guard records the error. During an
  // append or off a record the answer is 0 with no error.
  int result = 0;
  Guard([&]() -> Status {
    PENDREL_RETURN_IF_ERROR(NeedTable(t));
    if (t->appending || !t->cursor->on_record()) return Status::Ok();
    PENDREL_ASSIGN_OR_RETURN(const uint8_t* rec, t->cursor->Current());
    result = Table::IsDeleted(rec) ? 1 : 0;
    return Status::Ok();
  });
  return result;
}

PD_API int pd_table_get_text(pd_table* t, int field, const char** text, size_t* len) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldAt(t, field, &i));
    if (text == nullptr) return Status::InvalidInput("no place for the text");
    return GetText(t, i, text, len);
  });
}
PD_API int pd_table_get_int(pd_table* t, int field, int64_t* value) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldAt(t, field, &i));
    if (value == nullptr) return Status::InvalidInput("no place for the value");
    return GetInt(t, i, value);
  });
}
PD_API int pd_table_get_double(pd_table* t, int field, double* value) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldAt(t, field, &i));
    if (value == nullptr) return Status::InvalidInput("no place for the value");
    return GetDouble(t, i, value);
  });
}
PD_API int pd_table_get_decimal(pd_table* t, int field, int64_t* unscaled, int* scale) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldAt(t, field, &i));
    if (unscaled == nullptr || scale == nullptr) return Status::InvalidInput("no place for the value");
    return GetDecimal(t, i, unscaled, scale);
  });
}
// This also reads from the append buffer, so a value cleared with pd_table_set_null shows here
// before post.
PD_API int pd_table_get_null(pd_table* t, int field, int* is_null) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldAt(t, field, &i));
    if (is_null == nullptr) return Status::InvalidInput("no place for the answer");
    const uint8_t* rec;
    PENDREL_RETURN_IF_ERROR(CurrentRecord(t, &rec));
    const Schema& s = t->table->schema();
    *is_null = HasValue(s, s.field(static_cast<size_t>(i)), rec) ? 0 : 1;
    return Status::Ok();
  });
}

PD_API int pd_table_get_text_by_name(pd_table* t, const char* name, const char** text, size_t* len) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldNamed(t, name, &i));
    if (text == nullptr) return Status::InvalidInput("no place for the text");
    return GetText(t, i, text, len);
  });
}
PD_API int pd_table_get_int_by_name(pd_table* t, const char* name, int64_t* value) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldNamed(t, name, &i));
    if (value == nullptr) return Status::InvalidInput("no place for the value");
    return GetInt(t, i, value);
  });
}
PD_API int pd_table_get_double_by_name(pd_table* t, const char* name, double* value) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldNamed(t, name, &i));
    if (value == nullptr) return Status::InvalidInput("no place for the value");
    return GetDouble(t, i, value);
  });
}
PD_API int pd_table_get_decimal_by_name(pd_table* t, const char* name, int64_t* unscaled, int* scale) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldNamed(t, name, &i));
    if (unscaled == nullptr || scale == nullptr) return Status::InvalidInput("no place for the value");
    return GetDecimal(t, i, unscaled, scale);
  });
}

PD_API int pd_table_append(pd_table* t) {
  return Guard([&]() -> Status {
    PENDREL_RETURN_IF_ERROR(NeedTable(t));
    // Read-only handles are refused before any buffer is touched.
    if (!t->table->writable()) return Status::InvalidInput(t->table->path() + ": the table is open read-only");
    if (t->blank.empty()) t->blank = t->table->NewRecord();
    // Copying the blank record discards whatever an earlier unposted append had set.
    t->buffer = t->blank;
    t->appending = true;
    return Status::Ok();
  });
}

PD_API int pd_table_post(pd_table* t) {
  return Guard([&]() -> Status {
    PENDREL_RETURN_IF_ERROR(NeedTable(t));
    if (!t->appending) return Status::InvalidInput(t->table->path() + ": post without append");
    // Goto uses index + 1 because record numbers start at 1, so slot 41 becomes record 42.
    // appending is cleared before Goto, so if Goto fails the record is still written and the
    // append is over.
    uint32_t index = 0;
    PENDREL_RETURN_IF_ERROR(t->table->Append(t->buffer.data(), &index));
    t->appending = false;
    return t->cursor->Goto(index + 1);
  });
}

PD_API int pd_table_cancel(pd_table* t) {
  return Guard([&]() -> Status {
    PENDREL_RETURN_IF_ERROR(NeedTable(t));
    // Only the flag is cleared. buffer keeps its bytes until the next append copies the blank
    // record over them.
    t->appending = false;
    return Status::Ok();
  });
}

// The field is looked up before impl checks for an append, so an unknown field is reported ahead
// of a missing append. pd_table_set_null keeps the same order.
#define PD_SETTER(fn, lookup, key_t, value_t, impl)        \
  PD_API int fn(pd_table* t, key_t key, value_t value) {   \
    return Guard([&]() -> Status {                         \
      int i;                                               \
      PENDREL_RETURN_IF_ERROR(lookup(t, key, &i));         \
      return impl(t, i, value);                            \
    });                                                    \
  }
PD_SETTER(pd_table_set_text, FieldAt, int, const char*, SetText)
PD_SETTER(pd_table_set_int, FieldAt, int, int64_t, SetInt)
PD_SETTER(pd_table_set_double, FieldAt, int, double, SetDouble)
PD_SETTER(pd_table_set_text_by_name, FieldNamed, const char*, const char*, SetText)
PD_SETTER(pd_table_set_int_by_name, FieldNamed, const char*, int64_t, SetInt)
PD_SETTER(pd_table_set_double_by_name, FieldNamed, const char*, double, SetDouble)
#undef PD_SETTER

PD_API int pd_table_set_null(pd_table* t, int field) {
  return Guard([&]() -> Status {
    int i;
    PENDREL_RETURN_IF_ERROR(FieldAt(t, field, &i));
    PENDREL_RETURN_IF_ERROR(NeedAppend(t));
    return t->table->SetNull(t->buffer.data(), i);
  });
}

}  // extern "C"
