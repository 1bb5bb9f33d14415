#pragma once
// The click steps the VR-launch items share before they hand over what the VR scene needs.
#include <string>

namespace lp {

class InteractiveItem;
class PageExperience;
class VRLaunchExperience;

// Turns the page off (every experience on the page experience's object), hides the AR back
// button, deactivates the item and gives the page experience the item's scene. Returns the
// page experience as a launcher, or none when it is not one.
VRLaunchExperience* BeginVRLaunch(InteractiveItem& item, PageExperience* pageExperience, const std::string& vrScene);

}  // namespace lp
