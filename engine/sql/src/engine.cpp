/*
 * Connects the parser, the planner and the operator tree. A Connection opens a catalog over a
 * directory. Execute parses and plans a statement, opens the root operator and drains it into a
 * ResultSet that keeps the statement's resources alive. EXPLAIN returns the plan text, one line
 * per row, without running the plan. Fetch copies a window of rows out, and ErrorPosition reads a
 * line and column back from an error message.
 */
#include "sql/engine.h"

#include <ctime>

#include "parser.h"
#include "ops/ops.h"
#include "planner.h"

namespace pendrel::sql {

int64_t ResultSet::Fetch(int64_t first, int64_t n, std::vector<Row>* out) const {
  out->clear();
  // A negative start, an empty window or a start past the end returns 0 with out cleared.
  // Otherwise end is clamped: first 8 and n 5 on 10 rows copies rows 8 and 9 and returns 2.
  if (first < 0 || n <= 0 || first >= row_count()) return 0;
  int64_t end = std::min(row_count(), first + n);
  for (int64_t i = first; i < end; ++i) {
    RowView r = row(i);
    out->emplace_back(r.begin(), r.end());
  }
  return end - first;
}

Result<std::unique_ptr<Connection>> Connection::Open(const std::string& directory, const Settings& settings) {
  PENDREL_ASSIGN_OR_RETURN(auto cat, OpenDirectoryCatalog(directory));
  return Open(std::move(cat), settings);
}

Result<std::unique_ptr<Connection>> Connection::Open(std::unique_ptr<Catalog> catalog, const Settings& settings) {
  return std::unique_ptr<Connection>(new Connection(std::move(catalog), settings));
}

namespace {

// The clock is read once per statement, so every row sees the same today and now.
void StampClock(ExecContext* ctx) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  ctx->today = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  ctx->now = buf;
}

}  // namespace

Result<std::string> Connection::Explain(std::string_view sql) {
  PENDREL_ASSIGN_OR_RETURN(auto st, Parse(sql));
  // The resources here are freed on return; only the plan's text is kept.
  StatementResources res;
  PENDREL_ASSIGN_OR_RETURN(auto plan, PlanStatement(*st.query, *catalog_, settings_, &res));
  return ExplainTree(*plan.root);
}

Result<std::unique_ptr<ResultSet>> Connection::Execute(std::string_view sql) {
  // Clears any cancel left from an earlier statement so that it cannot stop this one.
  cancel_.store(false);
  PENDREL_ASSIGN_OR_RETURN(auto st, Parse(sql));
  auto res = std::make_shared<StatementResources>();
  PENDREL_ASSIGN_OR_RETURN(auto plan, PlanStatement(*st.query, *catalog_, settings_, res.get()));
  auto rs = std::unique_ptr<ResultSet>(new ResultSet());
  // The result set shares the resources, so arena text and sorted rows it points into stay valid
  // after Execute returns.
  rs->keep_ = res;
  if (st.explain) {
    ColumnInfo c;
    c.name = "PLAN";
    c.type = {Kind::kText, 80, 0};
    c.width = 80;
    rs->columns_.push_back(c);
    rs->width_ = 1;
    std::string tree = ExplainTree(*plan.root);
    size_t b = 0;
    // Each line of the plan becomes one row; a trailing newline adds no empty row, because the
    // loop stops once b reaches the end.
    while (b < tree.size()) {
      size_t e = tree.find('\n', b);
      if (e == std::string::npos) e = tree.size();
      rs->values_.push_back(Value::Text(res->arena.Copy(std::string_view(tree).substr(b, e - b))));
      ++rs->rows_;
      b = e + 1;
    }
    return rs;
  }
  ExecContext ctx;
  ctx.cancel = &cancel_;
  ctx.arena = &res->arena;
  StampClock(&ctx);
  PENDREL_RETURN_IF_ERROR(plan.root->Open(ctx));
  const size_t w = static_cast<size_t>(plan.root->width);
  rs->width_ = w;
  if (auto* sort = dynamic_cast<SortOp*>(plan.root.get())) {
    // A sorted result keeps the sort's rows where they are and reads them through the sorted order.
    sort->TakeSorted(&rs->sorted_rows_, &rs->sorted_);
    rs->rows_ = static_cast<int64_t>(rs->sorted_.size());
    // The status is checked after the rows are taken, so a failed sort still returns its error.
    if (!ctx.ok()) return ctx.status;
    rs->columns_ = std::move(plan.columns);
    return rs;
  }
  Row r(w);
  while (plan.root->Next(ctx, r)) {
    rs->values_.insert(rs->values_.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(w));
    ++rs->rows_;
    // The row is reset so a column the operator leaves unset does not keep the previous row's
    // value.
    r.assign(w, Value());
  }
  if (!ctx.ok()) return ctx.status;
  // A cancel is reported even when no operator failed on it.
  if (cancel_.load()) return Status::Internal("statement cancelled");
  rs->columns_ = std::move(plan.columns);
  return rs;
}

bool ErrorPosition(const Status& status, int* line, int* col) {
  int l = 0, c = 0;
  // Only messages that begin "line L, column C:" match; any other message returns false and leaves
  // line and col untouched.
  if (std::sscanf(status.message().c_str(), "line %d, column %d:", &l, &c) != 2) return false;
  *line = l;
  *col = c;
  return true;
}

}  // namespace pendrel::sql
