#pragma once
// BlackMaskBehaviour: a black quad just beyond the main camera's near plane, sized to cover
// its view, that darkens the scene by mFadeFactor (its material's "_Alpha"). It is drawn only
// part way through a fade: fully clear and fully black both leave it off.
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace lp {

class Camera;

class BlackMaskBehaviour : public Component {
public:
    static constexpr std::string_view kNoCameraError =
        "Left eye (Primary) camera not set; please verify your camera rig setup.";
    static constexpr std::string_view kAlphaProperty = "_Alpha";

    Ref<Camera> cam;

    float fadeFactor() const { return fadeFactor_; }
    // Clamped to 0..1; NaN gives 0.
    void SetFadeFactor(float factor);

    void Start() override;
    void Update() override;

private:
    float fadeFactor_ = 0.f;
};

}  // namespace lp
