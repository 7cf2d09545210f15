// Recursive-descent parser. Nesting depth and tree height are bounded here, so deeply nested or very
// long expressions give an error instead of exhausting the stack in later phases.
#pragma once

#include <string_view>

#include "ast.h"
#include "common/status.h"

namespace pendrel::sql {

struct ParseLimits {
  int max_nesting = 200;   // parentheses, subqueries, CASE and function calls inside one another
  int max_height = 1000;   // height of any expression tree (long operator chains)
};

Result<AstStatement> Parse(std::string_view text, const ParseLimits& limits = {});

}  // namespace pendrel::sql
