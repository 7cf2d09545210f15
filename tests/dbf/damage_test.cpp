// Damaged tables: every defect is a corruption error naming the file and the offset or record,
// never a crash, a hang or a huge allocation (the sanitizers watch the last two).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "dbf/create.h"
#include "dbf/format.h"
#include "dbf/table.h"

namespace pendrel::dbf {
namespace {

// Writes the low 16 bits of v least significant byte first at off, as the DBF header stores its
// lengths: 0x0140 becomes bytes 0x40, 0x01. b must already hold off + 2 bytes.
void Put16(std::string& b, size_t off, uint32_t v) {
  b[off] = static_cast<char>(v);
  b[off + 1] = static_cast<char>(v >> 8);
}
// 32-bit form of Put16, byte 0 least significant, used for the record count at offset 4 and for
// memo pointers inside a record.
void Put32(std::string& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>(v >> (8 * i));
}

// A valid Visual FoxPro table with a memo: d/t.DBF (fields C(10), N(5,0), M) with 3 records.
struct Healthy {
  // Each Healthy owns its own in-memory Env; tests only copy the finished bytes out, so every case
  // can damage its own copy.
  std::unique_ptr<Env> env = NewMemEnv();
  std::string dbf, fpt;
  Healthy() {
    CreateOptions c;
    c.env = env.get();
    EXPECT_TRUE(CreateTable("d/t", {{"NAME", 'C', 10}, {"NUM", 'N', 5}, {"NOTE", 'M'}}, c).ok());
    OpenOptions o;
    o.writable = true;
    o.env = env.get();
    auto t = Table::Open("d/t", o);
    EXPECT_TRUE(t.ok()) << t.status().ToString();
    for (int i = 0; i < 3; ++i) {
      auto rec = (*t)->NewRecord();
      EXPECT_TRUE((*t)->SetText(rec.data(), 0, "name" + std::to_string(i)).ok());
      EXPECT_TRUE((*t)->SetInt64(rec.data(), 1, i).ok());
      EXPECT_TRUE((*t)->SetText(rec.data(), 2, "memo " + std::to_string(i)).ok());
      EXPECT_TRUE((*t)->Append(rec.data()).ok());
    }
    // The created files become plain byte strings that each case copies, damages and loads into a
    // fresh Env.
    dbf = MemEnvGet(env.get(), "d/t.DBF");
    fpt = MemEnvGet(env.get(), "d/t.FPT");
  }
};

// Field descriptors follow the 32-byte table header, 32 bytes each: NAME at 32, NUM at 64, NOTE at
// 96, matching the offsets the cases expect in messages.
constexpr size_t kFirstField = 32;

// Opens the damaged files and reads every record and memo; returns the first failure.
Status OpenAndReadAll(Env* env) {
  // Opens without writing, so a damaged file is only read, never repaired.
  auto t = Table::Open("d/t", OpenOptions{false, {}, env});
  if (!t.ok()) return t.status();
  std::string text;
  // Open alone can succeed on some defects, so every record is fetched and every field, memo
  // included, is turned to text. The first failing status is returned; Ok means nothing was found.
  for (uint32_t i = 0; i < (*t)->record_count(); ++i) {
    auto rec = (*t)->Record(i);
    if (!rec.ok()) return rec.status();
    for (size_t f = 0; f < (*t)->schema().size(); ++f) PENDREL_RETURN_IF_ERROR((*t)->AsText(*rec, static_cast<int>(f), &text));
  }
  return Status::Ok();
}

TEST(Damage, EveryDefectIsACorruptionThatSaysWhere) {
  Healthy h;
  // Both lengths come from the healthy header, little-endian at 8 and 10. hlen + 1 + 10 + 5 in the
  // memo-pointer case skips the delete flag, NAME and NUM to reach record 0's memo pointer, and
  // reclen + 3 gives a record length that disagrees with the fields.
  const size_t hlen = static_cast<uint8_t>(h.dbf[8]) | static_cast<uint8_t>(h.dbf[9]) << 8;
  const size_t reclen = static_cast<uint8_t>(h.dbf[10]) | static_cast<uint8_t>(h.dbf[11]) << 8;
  struct Case {
    const char* defect;
    std::function<void(std::string& dbf, std::string& fpt)> damage;
    const char* where;  // text the message must hold beside the file name
  } cases[] = {
      {"count larger than the file holds", [](std::string& b, std::string&) { Put32(b, 4, 4); }, "offset 4"},
      {"count far beyond the file", [](std::string& b, std::string&) { Put32(b, 4, 0xFFFFFFFF); }, "offset 4"},
      {"header length beyond the file", [](std::string& b, std::string&) { Put16(b, 8, 0xFFFF); }, "offset 8"},
      {"header length too small", [](std::string& b, std::string&) { Put16(b, 8, 40); }, "offset 8"},
      {"record length differs from the fields", [=](std::string& b, std::string&) { Put16(b, 10, static_cast<uint32_t>(reclen + 3)); },
       "offset 10"},
      {"record length zero", [](std::string& b, std::string&) { Put16(b, 10, 0); }, "offset 10"},
      {"field runs past the record", [](std::string& b, std::string&) { b[kFirstField + kFdWidth] = static_cast<char>(250); },
       "offset 32"},
      {"field of width 0", [](std::string& b, std::string&) { b[kFirstField + 32 + kFdWidth] = 0; }, "offset 64"},
      {"memo field of odd width", [](std::string& b, std::string&) { b[kFirstField + 64 + kFdWidth] = 7; }, "offset 96"},
      {"descriptors run past the header",
       [=](std::string& b, std::string&) {
         // 3 * 32 past the first descriptor is the byte after the three real descriptors.
         b[kFirstField + 3 * 32] = 'X';  // the terminator is gone: the next "descriptor" runs over
         // The header now ends at 148, but a descriptor read at 128 needs bytes up to 160, so it
         // crosses the declared end.
         Put16(b, 8, static_cast<uint32_t>(kFirstField + 3 * 32 + 20));
       },
       "runs past the header"},
      {"memo pointer beyond the memo file", [=](std::string& b, std::string&) { Put32(b, hlen + 1 + 10 + 5, 100000); },
       "memo block 100000"},
      {"memo length beyond the memo file", [](std::string&, std::string& m) { Put32(m, 8 * 64 + 4, 0x7FFFFFFF); }, "memo block 8"},
      {"memo block size 0", [](std::string&, std::string& m) { Put16(m, 6, 0); }, "offset 6"},
      {"file shorter than a header", [](std::string& b, std::string&) { b.resize(20); }, "too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defect);
    // Every case starts from fresh copies of the healthy bytes in a new Env, so no defect carries
    // into the next case.
    std::string dbf = h.dbf, fpt = h.fpt;
    c.damage(dbf, fpt);
    auto env = NewMemEnv();
    MemEnvPut(env.get(), "d/t.DBF", dbf);
    MemEnvPut(env.get(), "d/t.FPT", fpt);
    Status st = OpenAndReadAll(env.get());
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.code(), Code::kCorruption) << st.ToString();
    // The expected file follows the case wording. "memo pointer beyond the memo file" names
    // d/t.FPT even though the pointer sits in the DBF. "memo field of odd width" is a descriptor
    // defect, so it expects d/t.DBF. Renaming a case can change which file is checked.
    const bool memo = std::string(c.defect).find("memo") != std::string::npos &&
                      std::string(c.defect).find("field") == std::string::npos;
    EXPECT_NE(st.message().find(memo ? "d/t.FPT" : "d/t.DBF"), std::string::npos) << st.message();
    EXPECT_NE(st.message().find(c.where), std::string::npos) << st.message();
  }
}

TEST(Damage, UnknownVersionsAndTypesAreNotSupported) {
  Healthy h;
  // A version byte of 0x04 and a type '@' in the first descriptor give kNotSupported rather than
  // kCorruption.
  for (auto damage : std::vector<std::function<void(std::string&)>>{
           [](std::string& b) { b[0] = 0x04; }, [](std::string& b) { b[kFirstField + kFdType] = '@'; }}) {
    std::string dbf = h.dbf;
    damage(dbf);
    auto env = NewMemEnv();
    MemEnvPut(env.get(), "d/t.DBF", dbf);
    MemEnvPut(env.get(), "d/t.FPT", h.fpt);
    Status st = OpenAndReadAll(env.get());
    EXPECT_EQ(st.code(), Code::kNotSupported) << st.ToString();
  }
}

TEST(Damage, AFileLongerThanItsHeaderSaysReadsTheCountedRecords) {
  Healthy h;
  std::string dbf = h.dbf;
  dbf.pop_back();                      // the end marker
  dbf += std::string(30, 'z');         // most of a record that an interrupted append left
  auto env = NewMemEnv();
  MemEnvPut(env.get(), "d/t.DBF", dbf);
  MemEnvPut(env.get(), "d/t.FPT", h.fpt);
  // The 30 stray bytes after the counted records do not make the read fail; only the header count
  // decides how many records exist.
  ASSERT_TRUE(OpenAndReadAll(env.get()).ok());
  auto t = Table::Open("d/t", OpenOptions{true, {}, env.get()});
  ASSERT_TRUE(t.ok());
  EXPECT_EQ((*t)->record_count(), 3u);
  // The next append takes the slot the count says is free.
  auto rec = (*t)->NewRecord();
  ASSERT_TRUE((*t)->SetText(rec.data(), 0, "four").ok());
  // Record 3 goes into the slot right after the three counted records, over the stray bytes.
  ASSERT_TRUE((*t)->Append(rec.data()).ok());
  // Reopening reads record 3 back from the file bytes rather than from the writable handle.
  t = Table::Open("d/t", OpenOptions{false, {}, env.get()});
  std::string text;
  (*t)->Text(*(*t)->Record(3), 0, &text);
  EXPECT_EQ(text, "four");
}

TEST(Damage, AStaleMemoHeaderNeverLetsANewMemoOverwriteOldOnes) {
  Healthy h;
  struct Case {
    uint32_t next_free;
    bool ok;
  } cases[] = {{8, true}, {0, true}, {1u << 30, false}};  // inside the data, zero, far beyond the end
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_free);
    std::string fpt = h.fpt;
    // The memo file's first four bytes hold the next free block number, most significant byte
    // first, unlike the DBF's little-endian fields.
    for (int i = 0; i < 4; ++i) fpt[i] = static_cast<char>(c.next_free >> (8 * (3 - i)));  // big-endian
    auto env = NewMemEnv();
    MemEnvPut(env.get(), "d/t.DBF", h.dbf);
    MemEnvPut(env.get(), "d/t.FPT", fpt);
    auto t = Table::Open("d/t", OpenOptions{true, {}, env.get()});
    ASSERT_TRUE(t.ok());
    auto rec = (*t)->NewRecord();
    // The memo is written when the field is set, so the error for a next-free value far past the
    // end shows up here, before Append.
    Status st = (*t)->SetText(rec.data(), 2, "a new memo");
    if (!c.ok) {
      EXPECT_EQ(st.code(), Code::kCorruption) << st.ToString();
      EXPECT_NE(st.message().find("d/t.FPT"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(st.ok()) << st.ToString();
    ASSERT_TRUE((*t)->Append(rec.data()).ok());
    std::string memo;
    // With next_free 8 or 0, the three existing memos must still read back unchanged after the new
    // one is stored.
    for (uint32_t i = 0; i < 3; ++i) {
      ASSERT_TRUE((*t)->Memo(*(*t)->Record(i), 2, &memo).ok());
      EXPECT_EQ(memo, "memo " + std::to_string(i));
    }
    ASSERT_TRUE((*t)->Memo(*(*t)->Record(3), 2, &memo).ok());
    EXPECT_EQ(memo, "a new memo");
  }
}

TEST(Damage, AMissingMemoFileIsReportedAtOpen) {
  Healthy h;
  auto env = NewMemEnv();
  MemEnvPut(env.get(), "d/t.DBF", h.dbf);
  // Only the DBF is stored, but its NOTE field needs d/t.FPT.
  Status st = OpenAndReadAll(env.get());
  EXPECT_EQ(st.code(), Code::kNotFound);
  EXPECT_NE(st.message().find("memo file is missing"), std::string::npos) << st.message();
}

}  // namespace
}  // namespace pendrel::dbf
