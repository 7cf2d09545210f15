// Sample DBF directories shaped like the speed test's tables, and a small FoxPro DBF writer.
//
// Values travel as text in one neutral form so the same rows can be written to DBF files and loaded
// into another database for comparison: text as UTF-8; numbers as plain decimals ("-12.50"); dates as
// "yyyy-mm-dd" ("" is the blank date); logicals "T"/"F"; std::nullopt is NULL (nullable fields only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace pendrel::gendata {

struct FieldSpec {
  std::string name;
  char type = 'C';  // C N F D L I B Y
  int width = 10;
  int decimals = 0;
  bool nullable = false;
};

using Cell = std::optional<std::string>;

struct TableData {
  std::string name;  // file name without ".dbf"
  std::vector<FieldSpec> fields;
  std::vector<std::vector<Cell>> rows;
  std::vector<bool> deleted;  // same length as rows
  int code_page = 850;        // written as the table's code-page mark; text is encoded to it
};

// Writes dir/<name>.dbf as a Visual FoxPro table. Fails on a value the field cannot hold.
Status WriteDbf(const TableData& table, const std::string& dir);

// The sample tables for a scale factor and seed: sinf, sipronfs, item, tipomov, ecfmovim, sdadecf,
// siproecf, SINCM, CLIENTES and MOVIM. The same arguments always give the same rows. Scale 1 holds
// about 20000 invoices and 60000 receipts with about three items each.
std::vector<TableData> GenerateSample(double scale, uint64_t seed);

// GenerateSample, then WriteDbf of every table into dir (created when missing).
Status WriteSample(const std::string& dir, double scale, uint64_t seed);

}  // namespace pendrel::gendata
