// The SQL components over a Firebird server: connection, table dataset and query.
#pragma once

#include "dbexpress/sqlconnection.h"
#include "dbexpress/sqldataset.h"

// Registers TSQLConnection, TSQLDataSet and TSQLQuery with the class registry, so that stored form
// descriptions can create them. Calling it again does no harm.
void RegisterSqlExprClasses();
