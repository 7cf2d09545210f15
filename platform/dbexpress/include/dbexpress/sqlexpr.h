// The SQL components over a Firebird server: connection, table dataset and query.
#pragma once

#include "dbexpress/sqlconnection.h"
#include "dbexpress/sqldataset.h"
