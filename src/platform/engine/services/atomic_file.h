#pragma once
// Replaces a file so that a crash at any point leaves either the old or the new contents:
// write `<file>.tmp` beside it, flush it to disk, rename it over the file, then flush the folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace lp {

// Creates the parent folder if missing. On failure returns false, fills `error` and leaves
// the existing file untouched.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string* error = nullptr);

// The scratch name used by WriteFileAtomically, for callers that want to clean up after a crash.
std::filesystem::path AtomicScratchPath(const std::filesystem::path& file);

}  // namespace lp
