#pragma once
// Author-facing checks: load every scene of a content folder without running it, and describe
// the types, settings and operations content can name.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace lp::tools {

// 0 when every scene loads, 2 when one does not (each problem printed).
int CheckContent(const std::filesystem::path& content, std::ostream& out);
// Every registered type, or one type's settings (with defaults), state and operations.
int ListTypes(const std::string& typeName, std::ostream& out);

}  // namespace lp::tools
