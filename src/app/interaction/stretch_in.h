#pragma once
// StretchIn: an object that stretches up out of the page. Flat and half its height lower before
// its first frame; ScaleIn() grows it back over timeToScaleIn seconds on the shared scheduler,
// so a stop-all there leaves it part-grown.
#include "platform/engine/component.h"

namespace lp {

class StretchIn : public Component {
public:
    float timeToScaleIn = 1.f;
    float scalingFactor = 0.f;  // the y scale it had before its first frame

    void Start() override;
    void ScaleIn();
};

}  // namespace lp
