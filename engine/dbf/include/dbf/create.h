// Creating and deleting tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "dbf/codepage.h"
#include "dbf/env.h"

namespace pendrel::dbf {

struct FieldDef {
  std::string name;  // a letter, then letters, digits or '_'; at most 10; stored in capitals
  char type = 'C';   // C N F D L M G P I B Y T V Q
  int width = 0;     // D L I B Y T and memos take their fixed width whatever is given here
  int decimals = 0;
  bool nullable = false;  // Visual FoxPro tables only
  bool binary = false;    // C/M: no code-page translation
};

enum class TableKind {
  kVisualFoxPro,  // version 0x30 (the default)
  kFoxPro2,       // 0x03, or 0xF5 with a memo field
};

struct CreateOptions {
  TableKind kind = TableKind::kVisualFoxPro;
  TextOptions text;  // decides the code-page mark written into the header
  Env* env = nullptr;
  uint32_t memo_block_size = 64;
};

// Checks one field definition: kInvalidInput for a name that does not begin with a letter (or is
// longer than 10 or holds other characters), an unknown or empty type, a width of 0 or less where
// the type needs one, or decimals that do not fit the width.
Status ValidateFieldDef(const FieldDef& def);

// Writes a new, empty table. `path` without an extension gets ".DBF". A memo file (.FPT) is
// written only when a memo field exists. Fails, writing nothing, when the fields are invalid
// (duplicates included) or a table of that name (in any letter case) or its memo file exists.
// *created receives the path of the table file.
Status CreateTable(const std::string& path, const std::vector<FieldDef>& fields, const CreateOptions& options = {},
                   std::string* created = nullptr);

// Deletes a table: its .DBF (found without regard to case, ".DBF" added when the path has no
// extension); only when that removal succeeded its .FPT and then its .CDX where they exist.
// A missing table is no error.
Status DeleteTable(const std::string& path, Env* env = nullptr);

}  // namespace pendrel::dbf
