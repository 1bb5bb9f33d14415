/*
 * Keeps a global list of the image targets that are awake, so that one can be found by name, and
 * moves a target to the pose the tracker reports. Awake adds a target and OnDestroy removes it.
 */
#include "platform/ar/image_target_behaviour.h"

#include <algorithm>
#include <vector>

#include "platform/engine/global.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"

namespace lp::ar {

namespace {
// Holds plain pointers and owns nothing; an entry is valid only until its OnDestroy has run.
struct LiveTargets {
    std::vector<ImageTargetBehaviour*> list;
};
}  // namespace

void ImageTargetBehaviour::Awake() { Global<LiveTargets>().list.push_back(this); }

void ImageTargetBehaviour::OnDestroy() { std::erase(Global<LiveTargets>().list, this); }

void ImageTargetBehaviour::OnTrackSuccess(const std::string&, const std::string&, const Matrix4x4& pose) {
    // Column 3 of the pose is the position, columns 2 and 1 the page's forward and up directions.
    // Column 0 is not needed, as those two already fix the rotation.
    const Vector4 forward = pose.GetColumn(2), up = pose.GetColumn(1), position = pose.GetColumn(3);
    transform()->SetPositionAndRotation({position.x, position.y, position.z},
                                        Quaternion::LookRotation({forward.x, forward.y, forward.z}, {up.x, up.y, up.z}));
}

ImageTargetBehaviour* ImageTargetBehaviour::Find(std::string_view name) {
    // Targets are searched in the order they woke, so with a duplicate name the earliest one wins.
    // One being destroyed can still be listed until OnDestroy, hence the extra check.
    for (ImageTargetBehaviour* target : Global<LiveTargets>().list)
        if (target->targetName == name && !target->isDestroying()) return target;
    return nullptr;
}

namespace {
[[maybe_unused]] const auto registration = Register<ImageTargetBehaviour>("ImageTargetBehaviour")
    .About("A printed page the tracker recognises, placed where the camera sees it")
    .Field("targetName", &ImageTargetBehaviour::targetName)
        .About("the page's name in its tracker data (a target of the .xml: its picture's file name without the extension)")
    .Field("dataFile", &ImageTargetBehaviour::dataFile)
        .About("the tracker data its target is in: tracker/NAME.xml, relative to the content folder")
    .Field("storageType", &ImageTargetBehaviour::storageType)
        .About("PackagedAsset: dataFile is in the content folder; AbsolutePath: dataFile is a path on the device");
}  // namespace
}  // namespace lp::ar
