/*
 * Checks that a Result holds either a value, including a move-only one, or a Status. It also
 * checks that PENDREL_ASSIGN_OR_RETURN passes an inner error up with its code and message
 * unchanged.
 */
#include "common/status.h"

#include <gtest/gtest.h>

#include <memory>

namespace pendrel {
namespace {

Result<int> Half(int n) {
  if (n % 2 != 0) return Status::InvalidInput("odd number " + std::to_string(n));
  return n / 2;
}

// Each macro either assigns the value or returns the error at once, so the second Half never runs
// after the first one fails.
Status Quarter(int n, int* out) {
  PENDREL_ASSIGN_OR_RETURN(int h, Half(n));
  PENDREL_ASSIGN_OR_RETURN(*out, Half(h));
  return Status::Ok();
}

TEST(Status, CarriesCodeAndMessageUpUnchanged) {
  int out = 0;
  EXPECT_TRUE(Quarter(8, &out).ok());
  EXPECT_EQ(out, 2);

  Status st = Quarter(6, &out);  // 6 -> 3 -> odd
  EXPECT_EQ(st.code(), Code::kInvalidInput);
  EXPECT_EQ(st.ToString(), "invalid input: odd number 3");
}

TEST(Result, HoldsMoveOnlyValues) {
  Result<std::unique_ptr<int>> r(std::make_unique<int>(7));
  ASSERT_TRUE(r.ok());
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);

  Result<std::unique_ptr<int>> bad(Status::Corruption("t.dbf: offset 32"));
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.status().ToString(), "corruption: t.dbf: offset 32");
}

}  // namespace
}  // namespace pendrel
