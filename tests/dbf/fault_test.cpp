// Failing writes during a post, through the Env seam: the table never claims a record it lacks.
#include <gtest/gtest.h>

#include "dbf/create.h"
#include "dbf/table.h"

namespace pendrel::dbf {
namespace {

// Passes everything to a base Env, but the writes of the DBF file fail from the n-th on (counted
// from 1 since the plan was armed): either refused outright or cut after `short_bytes` bytes.
class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env* base) : base_(base) {}
  void FailWrite(int nth, size_t short_bytes = 0) {
    countdown_ = nth;
    short_bytes_ = short_bytes;
  }

  Result<std::unique_ptr<File>> Open(const std::string& p, OpenMode m) override {
    PENDREL_ASSIGN_OR_RETURN(auto f, base_->Open(p, m));
    if (p.size() < 4 || p.substr(p.size() - 4) != ".DBF") return f;
    return std::unique_ptr<File>(new Faulty(std::move(f), this));
  }
  bool Exists(const std::string& p) override { return base_->Exists(p); }
  Status Remove(const std::string& p) override { return base_->Remove(p); }
  Result<std::vector<std::string>> List(const std::string& d) override { return base_->List(d); }

 private:
  class Faulty : public File {
   public:
    Faulty(std::unique_ptr<File> f, FaultEnv* env) : f_(std::move(f)), env_(env) {}
    Status ReadAt(uint64_t o, void* b, size_t n, size_t* got) override { return f_->ReadAt(o, b, n, got); }
    Status WriteAt(uint64_t o, const void* b, size_t n) override {
      if (env_->countdown_ > 0 && --env_->countdown_ == 0) {
        if (env_->short_bytes_ > 0) (void)f_->WriteAt(o, b, env_->short_bytes_ < n ? env_->short_bytes_ : n);
        return Status::Io("write: No space left on device");
      }
      return f_->WriteAt(o, b, n);
    }
    Result<uint64_t> Size() override { return f_->Size(); }
    Status Truncate(uint64_t s) override { return f_->Truncate(s); }
    Status Sync() override { return f_->Sync(); }
    Status Lock(uint64_t o, uint64_t l, bool x) override { return f_->Lock(o, l, x); }
    Result<bool> TryLock(uint64_t o, uint64_t l, bool x) override { return f_->TryLock(o, l, x); }
    Status Unlock(uint64_t o, uint64_t l) override { return f_->Unlock(o, l); }

   private:
    std::unique_ptr<File> f_;
    FaultEnv* env_;
  };

  Env* base_;
  int countdown_ = 0;
  size_t short_bytes_ = 0;
};

TEST(Faults, AFailedPostLeavesTheCountOnTheRecordsThatAreThere) {
  struct Case {
    const char* what;
    int nth;            // 1: the record write, 2: the count write
    size_t short_bytes;
  } cases[] = {{"record refused", 1, 0}, {"record cut short", 1, 7}, {"count refused", 2, 0}, {"count cut short", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto mem = NewMemEnv();
    FaultEnv env(mem.get());
    CreateOptions co;
    co.env = &env;
    ASSERT_TRUE(CreateTable("t", {{"N", 'N', 8}}, co).ok());
    OpenOptions o;
    o.writable = true;
    o.env = &env;
    auto t = Table::Open("t", o);
    ASSERT_TRUE(t.ok());
    for (int i = 1; i <= 2; ++i) {
      auto rec = (*t)->NewRecord();
      ASSERT_TRUE((*t)->SetInt64(rec.data(), 0, i).ok());
      ASSERT_TRUE((*t)->Append(rec.data()).ok());
    }
    env.FailWrite(c.nth, c.short_bytes);
    auto rec = (*t)->NewRecord();
    ASSERT_TRUE((*t)->SetInt64(rec.data(), 0, 3).ok());
    Status st = (*t)->Append(rec.data());
    EXPECT_EQ(st.code(), Code::kIo);
    EXPECT_EQ((*t)->record_count(), 2u);

    // Whatever reached the file, the table opens and holds the two posted records, and the next
    // post goes into the third slot.
    auto r = Table::Open("t", OpenOptions{false, {}, &env});
    ASSERT_TRUE(r.ok()) << r.status().ToString();
    EXPECT_EQ((*r)->record_count(), 2u);
    ASSERT_TRUE((*t)->Append(rec.data()).ok());
    r = Table::Open("t", OpenOptions{false, {}, &env});
    ASSERT_TRUE(r.ok()) << r.status().ToString();
    ASSERT_EQ((*r)->record_count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      int64_t v = 0;
      ASSERT_TRUE(DecodeInt64((*r)->schema().field(0), *(*r)->Record(i), &v));
      EXPECT_EQ(v, i + 1);
    }
  }
}

}  // namespace
}  // namespace pendrel::dbf
