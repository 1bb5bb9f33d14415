#pragma once
// Random ids from the kernel's generator: write ids, and a remote store's document ids.
#include <cstddef>
#include <string>

namespace lp::backend {

// `length` characters of [A-Za-z0-9], uniformly drawn. Safe on any thread.
std::string RandomAlphanumeric(size_t length);

}  // namespace lp::backend
