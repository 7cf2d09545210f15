// The data-set model: datasets, fields, data sources and links.
#pragma once

#include "db/cursor.h"
#include "db/dataset.h"
#include "db/datasource.h"
#include "db/db_errors.h"
#include "db/field.h"
#include "db/field_types.h"
#include "db/fields.h"
#include "db/memory_table.h"
