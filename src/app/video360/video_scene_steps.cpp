/*
 * Both helpers look the button up at each call and do nothing when there is none, so a scene
 * without one can still call them.
 */
#include "app/video360/video_scene_steps.h"

#include <utility>

#include "app/vr/vr_back_button.h"
#include "platform/engine/game_object.h"

namespace lp {

void ShowBackButton(Action backAction) {
    if (VrBackButton* button = VrBackButton::instance()) button->ShowVRBackButton(std::move(backAction));
}

void HideBackButton() {
    if (VrBackButton* button = VrBackButton::instance()) button->gameObject()->SetActive(false);
}

}  // namespace lp
