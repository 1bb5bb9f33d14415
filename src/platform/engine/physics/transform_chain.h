#pragma once
// What the casts derive from the world placement of a transform (a collider's pose, its bounding
// sphere) is kept with a copy of the local values it came from. Transforms carry no change
// flags, so comparing with the copy is how the casts find out that something moved. The
// comparison is bit for bit: cheaper than float by float, and a value that only looks equal
// (-0 for 0) merely has the placement derived again.
#include <cstring>
#include <vector>

#include "platform/engine/math/math.h"
#include "platform/engine/transform.h"

namespace lp {

// One transform's local values.
struct LocalValues {
    Vector3 position;
    Quaternion rotation = Quaternion::identity;
    Vector3 scale = Vector3::one;

    static LocalValues Of(const Transform& t) { return {t.localPosition, t.localRotation, t.localScale}; }
    bool Match(const Transform& t) const {
        return Same(position, t.localPosition) && Same(rotation, t.localRotation) && Same(scale, t.localScale);
    }
    template <class T>
    static bool Same(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
};

// A transform and every one above it, with their local values.
class TransformChain {
public:
    // Copies the chain from `first` up to its root.
    void Take(const Transform* first);
    // The transforms above the first are still the copied ones, all with the same values. The
    // first must be alive; the walk reads each one above only once it is known to be the live
    // parent of the one below (a former ancestor may have gone).
    bool Holds() const;
    bool empty() const { return links_.empty(); }
    const Transform* first() const { return links_.empty() ? nullptr : links_.front().transform; }

private:
    struct Link {
        const Transform* transform;
        LocalValues values;
    };
    std::vector<Link> links_;
};

}  // namespace lp
