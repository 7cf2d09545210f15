#include "dbexpress/sqlexpr.h"
#include "rtl/registry.h"

void RegisterSqlExprClasses() { RegisterClasses<TSQLConnection, TSQLDataSet, TSQLQuery>(); }

namespace {
// Also at start-up, for programs that link this file through another of its symbols.
const bool registered = (RegisterSqlExprClasses(), true);
}  // namespace
