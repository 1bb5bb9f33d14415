#pragma once
// `lumipage types`: what content can name, from the registry: every type, or one type's
// settings (what their values look like, their defaults, a line on each), state and operations.
#include <iosfwd>
#include <string>

namespace lp::tools {

// Every registered type; exit code 0.
int ListTypes(std::ostream& out);
// One type; 2 for a name that is no type (with the nearest that is).
int DescribeType(const std::string& typeName, std::ostream& out);
// The types and settings content can name that have no description yet; exit code 0.
int ListUndescribed(std::ostream& out);

}  // namespace lp::tools
