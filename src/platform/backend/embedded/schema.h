#pragma once
// The embedded store's tables, and the check on open that a file is one of ours and of a
// version this build reads. A file that is not is left exactly as it was.
#include <string>

#include "platform/backend/embedded/sqlite.h"

namespace lp::backend::embedded {

// Makes a new (empty) file a store, or checks an existing one, and sets the connection up
// (write-ahead log, full sync, waiting up to `busyTimeoutMs` for other writers). "" when ready;
// else the problem, naming the file.
std::string PrepareStore(Connection& connection, int busyTimeoutMs);

}  // namespace lp::backend::embedded
