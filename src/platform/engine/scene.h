#pragma once
// A loaded scene: its name, the file it came from and its root objects in file order.
#include <string>
#include <vector>

namespace lp {

class Transform;

struct Scene {
    std::string name;
    std::string path;
    std::vector<Transform*> roots;
    bool persistent = false;  // the scene of objects that survive scene changes
};

}  // namespace lp
