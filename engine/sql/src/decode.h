// Field decoding from raw DBF record bytes to values.
#pragma once

#include "codepage.h"
#include "sql/table_source.h"
#include "sql/value.h"

namespace pendrel::sql {

// Static type of a stored field.
SqlType FieldType(const FieldDesc& f);

// Decodes field f of record rec into out. Text loses its trailing blanks and is converted from `cp`.
// Text points into rec when it needs no conversion, else into arena.
void DecodeField(const FieldDesc& f, const uint8_t* rec, const CodePage& cp, Arena* arena, Value* out);

}  // namespace pendrel::sql
