#pragma once
// What the video scenes do with the VR back button: show it with their back action, and hide
// it by deactivating its whole object.
#include "platform/engine/event.h"

namespace lp {

void ShowBackButton(Action backAction);
void HideBackButton();

}  // namespace lp
