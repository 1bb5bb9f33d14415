#pragma once
// Small helpers the shell's components share.
#include <vector>

namespace lp {

class GameObject;

class HelperMethods {
public:
    // A new list of `parent`'s direct children, in child order (empty without a parent).
    static std::vector<GameObject*> GetChildren(const GameObject* parent);
};

}  // namespace lp
