// Binder and planner: resolves names and types against the catalog and builds the operator tree.
#pragma once

#include <string>
#include <vector>

#include "ast.h"
#include "operator.h"
#include "sql/engine.h"

namespace pendrel::sql {

// What the rows of a statement point into: the text arena and the mapped tables. Results keep it.
struct StatementResources {
  Arena arena;
  std::vector<std::shared_ptr<TableSource>> tables;
};

struct PlannedQuery {
  OperatorPtr root;
  std::vector<ColumnInfo> columns;
};

Result<PlannedQuery> PlanStatement(const AstQuery& q, Catalog& catalog, const Settings& settings,
                                   StatementResources* resources);

}  // namespace pendrel::sql
