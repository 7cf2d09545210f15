// Scalar functions, casts, subquery evaluation and date text.
#pragma once

#include <string>
#include <string_view>

#include "expr.h"

namespace pendrel::sql {

void EvalFunction(const Expr& e, const Value* row, ExecContext& ctx, Value* out);
void EvalSubquery(const Expr& e, const Value* row, ExecContext& ctx, Value* out);

// Reads a date written under a format such as "dd/MM/yyyy", "m/d/yyyy" or "yyyy-mm-dd" (letters d, m, y
// in any case; one or two digits for d and m; two or four for y). yyyy-mm-dd is always accepted. When
// the text is not a valid date under the format but is one with day and month exchanged, that reading
// is taken. Returns false when neither works.
bool ParseDate(std::string_view text, std::string_view format, int64_t* day);

size_t Utf8Length(std::string_view s);

}  // namespace pendrel::sql
