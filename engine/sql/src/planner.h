// Binder and planner: resolves names and types against the catalog and builds the operator tree.
#pragma once

#include <string>
#include <vector>

#include "ast.h"
#include "operator.h"
#include "sql/engine.h"

namespace pendrel::sql {

struct PlannedQuery {
  OperatorPtr root;
  std::vector<ColumnInfo> columns;
};

Result<PlannedQuery> PlanStatement(const AstQuery& q, Catalog& catalog, const Settings& settings);

}  // namespace pendrel::sql
