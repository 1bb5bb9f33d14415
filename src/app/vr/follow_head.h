#pragma once
// FollowHead: keeps its object with another (the head): each frame it eases its world position
// and rotation towards followTransform's. It runs while enabled, and stops for good once
// smoothFollow is found off, until it is enabled again.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Transform;

class FollowHead : public Component {
public:
    Ref<Transform> followTransform;
    bool smoothFollow = true;
    float smoothPosition = 5.f;  // per second
    float smoothRotation = 5.f;  // per second

    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Follow();
    RoutineHandle follow_;
};

// FollowBody: turns its object with the camera's heading and roll, never its pitch, so what it
// carries stays level in front of the body.
class FollowBody : public Component {
public:
    float OffsetY = 0.f;  // degrees added to the camera's heading
    float OffsetZ = 0.f;  // degrees added to the camera's roll

    void Start() override;
    void Update() override;

private:
    Ref<Transform> mainCamera_;
};

}  // namespace lp
