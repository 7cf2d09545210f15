/*
 * Registers the data source, provider and client dataset classes with the class registry.
 */
#include "db/registration.h"

#include "db/datasource.h"
#include "db/dbclient.h"
#include "db/provider.h"
#include "rtl/registry.h"

void RegisterDataSetClasses() { RegisterClasses<TDataSource, TDataSetProvider, TClientDataSet>(); }
