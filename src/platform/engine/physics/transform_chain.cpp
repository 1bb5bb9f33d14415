/*
 * Copies a transform's line of ancestors with their local values, and later tells whether links
 * and values are unchanged.
 */
#include "platform/engine/physics/transform_chain.h"

namespace lp {

void TransformChain::Take(const Transform* first) {
    links_.clear();
    for (const Transform* t = first; t; t = t->parent()) links_.push_back({t, LocalValues::Of(*t)});
}

bool TransformChain::Holds() const {
    const size_t depth = links_.size();
    for (size_t i = 0; i < depth; ++i) {
        const Transform* t = links_[i].transform;
        const Transform* above = i + 1 < depth ? links_[i + 1].transform : nullptr;
        if (t->parent() != above || !links_[i].values.Match(*t)) return false;
    }
    // An empty chain never holds, which makes its user take one first.
    return depth > 0;
}

}  // namespace lp
