// Field decoding from raw DBF record bytes to values.
#pragma once

#include "dbf/codepage.h"
#include "dbf/values.h"
#include "sql/table_source.h"
#include "sql/value.h"

namespace pendrel::sql {

// Static type of a stored field.
SqlType FieldType(const FieldDesc& f);

// Decodes field f of record rec (of a table with that schema) into out. Text loses its trailing
// blanks and is converted from `cp`; it points into rec when it needs no conversion, else into
// arena. Memo fields are not read here (see TableSource::ReadMemo): they decode as NULL.
void DecodeField(const dbf::Schema& schema, const FieldDesc& f, const uint8_t* rec, const dbf::Utf8Table& cp,
                 Arena* arena, Value* out);

}  // namespace pendrel::sql
