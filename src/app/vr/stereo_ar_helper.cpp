/*
 * Sets up an AR scene's cameras once, in Awake, from the process-wide display mode. The mode has
 * to be set before the scene loads, because a later change doesn't reach cameras that are already
 * set up.
 */
#include "app/vr/stereo_ar_helper.h"

#include "app/vr/xr_helper.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/render_texture.h"

namespace lp {

void StereoARHelper::Awake() {
    // Mixed mode counts as the bare screen here: with IsStereo and MixedMode both true, headset is
    // false and the rig goes off.
    const bool headset = XRHelper::IsStereo() && !XRHelper::MixedMode();
    if (headset) {
        if (Camera* camera = arCamera.get()) camera->targetTexture = arRenderTexture;
        if (GameObject* rig = stereoCameraRig.get()) rig->SetActive(true);
        return;
    }
    if (GameObject* rig = stereoCameraRig.get()) rig->SetActive(false);
}

namespace {
[[maybe_unused]] const auto registration = Register<StereoARHelper>("StereoARHelper")
    .About("The cameras of an AR scene: in headset mode the AR camera draws into a texture the stereo rig shows to "
           "both eyes (one in every AR scene)")
    .Field("arCamera", &StereoARHelper::arCamera)
        .About("the AR camera")
    .Field("arRenderTexture", &StereoARHelper::arRenderTexture)
        .About("the texture the AR camera draws into in headset mode")
    .Field("stereoCameraRig", &StereoARHelper::stereoCameraRig)
        .About("the stereo rig that shows the texture, active only in headset mode");
}  // namespace

}  // namespace lp
