// Several processes on one table: a writer killed at a random moment, and appenders side by side.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "dbf/create.h"
#include "dbf/table.h"
#include "test_util.h"

namespace pendrel::dbf {
namespace {

using testing::TempDir;

// Appends records numbered from `first`, `count` of them (0: forever); after each post returns,
// writes the number of records posted so far to `report_fd`. Runs in a child; never returns.
[[noreturn]] void AppendInChild(const std::string& path, int64_t first, int64_t count, int report_fd) {
  OpenOptions o;
  o.writable = true;
  auto t = Table::Open(path, o);
  if (!t.ok()) _exit(2);
  auto rec = (*t)->NewRecord();
  for (int64_t i = 0; count == 0 || i < count; ++i) {
    if (!(*t)->SetInt64(rec.data(), 0, first + i).ok() || !(*t)->SetText(rec.data(), 1, std::string(30, 'a' + i % 26)).ok())
      _exit(3);
    if (!(*t)->Append(rec.data()).ok()) _exit(4);
    int64_t posted = i + 1;
    if (report_fd >= 0 && ::write(report_fd, &posted, sizeof posted) != sizeof posted) _exit(5);
  }
  _exit(0);
}

void CreateNumbered(const std::string& path) {
  ASSERT_TRUE(CreateTable(path, {{"ID", 'N', 10}, {"PAD", 'C', 30}}).ok());
}

TEST(Processes, AKilledWriterLeavesEveryPostedRecord) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    const std::string path = dir / "kill.dbf";
    CreateNumbered(path);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      AppendInChild(path, 1, 0, fds[1]);
    }
    ::close(fds[1]);
    // Let it run for a random while, reading its reports, then kill it mid-stride.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20 + rng() % 180);
    int64_t posted = 0, value;
    while (std::chrono::steady_clock::now() < until && ::read(fds[0], &value, sizeof value) == sizeof value) posted = value;
    ::kill(pid, SIGKILL);
    while (::read(fds[0], &value, sizeof value) == sizeof value) posted = value;  // reports already sent
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    ASSERT_GT(posted, 0);

    auto t = testing::MustOpen(path);
    ASSERT_TRUE(t);
    ASSERT_GE(static_cast<int64_t>(t->record_count()), posted);
    EXPECT_LE(static_cast<int64_t>(t->record_count()), posted + 1);  // at most the post in flight
    for (uint32_t i = 0; i < t->record_count(); ++i) {
      int64_t id = 0;
      auto rec = t->Record(i);
      ASSERT_TRUE(rec.ok()) << rec.status().ToString();
      ASSERT_TRUE(DecodeInt64(t->schema().field(0), *rec, &id)) << i;
      ASSERT_EQ(id, i + 1);
    }
  }
}

TEST(Processes, AppendersSideBySideNeverShareASlot) {
  TempDir dir;
  const std::string path = dir / "shared.dbf";
  CreateNumbered(path);
  constexpr int kWriters = 3, kEach = 400;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) AppendInChild(path, (w + 1) * 100000, kEach, -1);
    pids.push_back(pid);
  }
  // Meanwhile a reader keeps up: whatever count it sees is backed by records.
  auto reader = testing::MustOpen(path);
  ASSERT_TRUE(reader);
  for (int k = 0; k < 50; ++k) {
    ASSERT_TRUE(reader->Refresh().ok());
    if (reader->record_count() > 0) {
      ASSERT_TRUE(reader->Record(reader->record_count() - 1).ok());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  auto t = testing::MustOpen(path);
  ASSERT_EQ(t->record_count(), static_cast<uint32_t>(kWriters * kEach));
  std::set<int64_t> ids;
  for (uint32_t i = 0; i < t->record_count(); ++i) {
    int64_t id = 0;
    ASSERT_TRUE(DecodeInt64(t->schema().field(0), *t->Record(i), &id));
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kWriters * kEach));
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(ids.count((w + 1) * 100000), 1u);
    EXPECT_EQ(ids.count((w + 1) * 100000 + kEach - 1), 1u);
  }
}

}  // namespace
}  // namespace pendrel::dbf
