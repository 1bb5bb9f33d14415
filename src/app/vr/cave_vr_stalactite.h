#pragma once
// CaveVRStalactite: one stalactite of the cave. It starts invisible (its anchor's vertical
// scale 0) and grows to full length over 4 to 6 seconds, its sparkle and drips riding on the
// anchor's tip while it grows; the sparkle goes once it is grown.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace lp {

class GameObject;
class ParticleSystem;
class Transform;

class CaveVRStalactite : public Component {
public:
    Ref<GameObject> scaleAnchor;
    Ref<ParticleSystem> dripParticleSystem;
    Ref<Transform> twinkleEffect;
    Ref<Transform> particleSystemAnchor;

    void StartDrip();
    void GrowStalactite();

    void Awake() override;

private:
    void FollowAnchor();
};

}  // namespace lp
