/*
 * Turns SQL text into a token vector that ends in one kEnd token, recording a 1-based line and
 * byte column for each token and each error. Whitespace and both comment styles are skipped;
 * identifiers, numbers, string literals, quoted identifiers and symbols each have a branch, with
 * LexLimits sizes checked as they are read. The first problem stops lexing and returns a SqlError
 * at its position.
 */
#include "lexer.h"

namespace pendrel::sql {

Status SqlError(int line, int col, const std::string& message) {
  return Status::InvalidInput("line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                              message);
}

namespace {
// Bytes at or above 0x80 count as identifier characters, so UTF-8 names lex as identifiers without
// being decoded; $ may appear only after the first character.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }
}  // namespace

Result<std::vector<Token>> Lex(std::string_view s, const LexLimits& lim) {
  if (s.size() > lim.max_text)
    return SqlError(1, 1, "SQL text of " + std::to_string(s.size()) + " bytes is too long");
  std::vector<Token> out;
  int line = 1;
  size_t line_start = 0;
  size_t i = 0;
  // Columns count bytes from the last newline: after a newline and two spaces, the next token is
  // at column 3.
  auto col = [&](size_t pos) { return static_cast<int>(pos - line_start) + 1; };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      ++line;
      ++i;
      line_start = i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    // Comments: -- to the end of the line, /* ... */
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // An unterminated block comment is reported at its opening, and newlines inside it still
      // advance the line count.
      int l0 = line, c0 = col(i);
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') {
          ++line;
          line_start = i + 1;
        }
        ++i;
      }
      if (i + 1 >= s.size()) return SqlError(l0, c0, "unterminated comment");
      i += 2;
      continue;
    }
    Token t;
    t.line = line;
    t.col = col(i);
    if (IsIdentStart(c)) {
      size_t b = i;
      while (i < s.size() && IsIdentChar(static_cast<unsigned char>(s[i]))) ++i;
      if (i - b > lim.max_identifier) return SqlError(t.line, t.col, "identifier too long");
      t.kind = Tok::kIdent;
      t.text.assign(s.substr(b, i - b));
    } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t b = i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      }
      // An exponent is taken only when a digit follows the e and optional sign, so 1e lexes as the
      // number 1 followed by the identifier e.
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      if (i - b > lim.max_number) return SqlError(t.line, t.col, "numeric literal too long");
      t.kind = Tok::kNumber;
      t.text.assign(s.substr(b, i - b));
    } else if (c == '\'') {
      ++i;
      t.kind = Tok::kString;
      for (;;) {
        if (i >= s.size()) return SqlError(t.line, t.col, "unterminated string literal");
        if (s[i] == '\'') {
          // A doubled quote inside a string is one quote character; the size limit is checked
          // after each byte is added.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            t.text.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // Unlike the other errors, this one is placed at the NUL byte rather than at the token
        // start.
        if (s[i] == '\0') return SqlError(line, col(i), "NUL byte in string literal");
        if (s[i] == '\n') {
          ++line;
          line_start = i + 1;
        }
        t.text.push_back(s[i]);
        ++i;
        if (t.text.size() > lim.max_literal) return SqlError(t.line, t.col, "string literal too long");
      }
    } else if (c == '"' || c == '[' || c == '`') {
      // Closed by the same character, or ] for [; quoted identifiers cannot be empty, span lines
      // or contain escapes.
      char close = c == '[' ? ']' : static_cast<char>(c);
      size_t b = ++i;
      while (i < s.size() && s[i] != close && s[i] != '\n' && s[i] != '\0') ++i;
      if (i >= s.size() || s[i] != close) return SqlError(t.line, t.col, "unterminated quoted identifier");
      if (i - b > lim.max_identifier || i == b) return SqlError(t.line, t.col, "bad quoted identifier");
      t.kind = Tok::kQuotedIdent;
      t.text.assign(s.substr(b, i - b));
      ++i;
    } else {
      // Two-character symbols are matched before single ones, so <= is not split; != and == are
      // rewritten to <> and = so the parser sees one spelling.
      static const char* kTwo[] = {"<>", "<=", ">=", "!=", "||", "=="};
      t.kind = Tok::kSymbol;
      for (const char* two : kTwo) {
        if (i + 1 < s.size() && s[i] == two[0] && s[i + 1] == two[1]) {
          t.text = two;
          break;
        }
      }
      if (!t.text.empty()) {
        i += 2;
        if (t.text == "!=") t.text = "<>";
        if (t.text == "==") t.text = "=";
      } else if (std::string_view("(),.;*+-/%=<>").find(static_cast<char>(c)) != std::string_view::npos) {
        t.text.assign(1, static_cast<char>(c));
        ++i;
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", c);
        return SqlError(t.line, t.col, std::string("unexpected character ") + buf);
      }
    }
    out.push_back(std::move(t));
  }
  // The kEnd token closes the vector even for empty text and carries the final position for
  // end-of-input errors.
  Token end;
  end.line = line;
  end.col = col(i);
  out.push_back(end);
  return out;
}

}  // namespace pendrel::sql
