// Tokens of the SQL text. Positions are 1-based line and column (in bytes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace pendrel::sql {

enum class Tok { kEnd, kIdent, kQuotedIdent, kNumber, kString, kSymbol };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // identifier (as written), number text, string contents, or the symbol
  int line = 1, col = 1;
};

struct LexLimits {
  size_t max_text = 16u << 20;      // bytes of SQL text
  size_t max_literal = 1u << 20;    // bytes of one string literal
  size_t max_number = 64;           // characters of one numeric literal
  size_t max_identifier = 128;      // characters of one identifier
};

// Splits the text into tokens; junk bytes, unterminated strings and oversized literals are errors that
// carry their line and column.
Result<std::vector<Token>> Lex(std::string_view text, const LexLimits& limits = {});

// "line 3, column 7: <message>"
Status SqlError(int line, int col, const std::string& message);

}  // namespace pendrel::sql
