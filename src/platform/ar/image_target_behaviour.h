#pragma once
// ImageTargetBehaviour: a printed page the tracker can recognise, placed in the scene. Content
// gives its target name (the key the tracker reports), its tracker data file and where that
// file lies (0: among the packaged assets, relative to them; 1: an absolute path).
#include <string>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"
#include "platform/engine/math/matrix4x4.h"

namespace lp::ar {

enum class StorageType { PackagedAsset = 0, AbsolutePath = 1 };

class ImageTargetBehaviour : public Component {
public:
    std::string targetName;
    std::string dataFile;
    StorageType storageType = StorageType::PackagedAsset;

    void Awake() override;
    void OnDestroy() override;

    virtual void TrackerDataFileChanged() {}
    virtual void OnTrackFail() {}
    virtual void OnTrackSuccess(const std::string& id, const std::string& name, const Matrix4x4& pose);

    // The live behaviour carrying `name`, or none.
    static ImageTargetBehaviour* Find(std::string_view name);
};

}  // namespace lp::ar

template <>
struct lp::EnumNames<lp::ar::StorageType> {
    static constexpr std::pair<std::string_view, lp::ar::StorageType> entries[] = {
        {"PackagedAsset", lp::ar::StorageType::PackagedAsset}, {"AbsolutePath", lp::ar::StorageType::AbsolutePath}};
};
