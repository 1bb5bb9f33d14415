#pragma once
// Starts a helper program without a shell: `program` is looked up on PATH and `argument` is
// passed as one argv entry, whatever it contains. The child is reaped in the background.
#include <string>

namespace lp {

// True if the program was started (not whether it later succeeded).
bool SpawnDetached(const std::string& program, const std::string& argument);

}  // namespace lp
