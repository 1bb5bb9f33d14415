#pragma once
// TrailRenderer: a ribbon along the path its object has moved. While emitting, the object's
// position is recorded after each frame's LateUpdate (a new point once it has moved
// minVertexDistance from the last one); points more than `time` seconds old are dropped.
#include <cstddef>
#include <vector>

#include "platform/engine/math/vector3.h"
#include "platform/engine/render/renderer.h"

namespace lp {

class TrailRenderer : public Renderer {
public:
    float time = 5.f;  // seconds a point lives
    bool emitting = true;
    float minVertexDistance = 0.1f;
    float widthMultiplier = 1.f;

    // Erases every point.
    void Clear();
    int positionCount() const { return static_cast<int>(points_.size() - head_); }
    // Oldest first; index in [0, positionCount()).
    Vector3 GetPosition(int index) const { return points_[head_ + static_cast<size_t>(index)].position; }

    void LateUpdate() override;

private:
    struct Point {
        Vector3 position;
        double time;
    };
    // Oldest points leave from the front: a moving start index, compacted now and then, so
    // steady state never allocates.
    std::vector<Point> points_;
    size_t head_ = 0;
};

}  // namespace lp
