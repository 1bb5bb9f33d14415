#pragma once
// LoadCheck: what a load in checking mode (lumipage check) gathers. It records every problem
// instead of stopping at the first, and builds what it safely can: a bad value leaves its
// setting's default, an unknown type its component out, a broken reference its setting empty.
// Objects built so are for looking at, never for playing.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/load_error.h"

namespace lp {

class Object;

struct LoadCheck {
    std::vector<LoadError> problems;
    // Where each object and component came from: its JSON pointer in the scene file.
    std::unordered_map<const Object*, std::string> sources;
    // The other scene of the book that has an object at `path` (from its scene root), for a
    // reference that names none in its own; "" when none has. Optional.
    std::function<std::string(std::string_view path)> sceneWith;
};

}  // namespace lp
