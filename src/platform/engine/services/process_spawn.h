#pragma once
// Starts a helper program without a shell: `program` is looked up on PATH and `argument` is
// passed as one argv entry, whatever it contains. The child is reaped in the background.
#include <optional>
#include <string>
#include <vector>

namespace lp {

// True if the program was started (not whether it later succeeded).
bool SpawnDetached(const std::string& program, const std::string& argument);

// Runs `program` (looked up on PATH, no shell) with `arguments` and waits for it: what it wrote
// to its standard output (at most `maxBytes`), or nullopt when it could not start or did not
// exit with 0. Its standard error is dropped.
std::optional<std::string> ReadProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                                             size_t maxBytes = 64 * 1024);

}  // namespace lp
