#pragma once
// Texture: a picture the renderer draws. From a content image (PNG or JPEG: only the size is
// read here, the renderer decodes the pixels) or made at run time with a size, whose pixels
// their producer (a video frame, a camera feed) fills and then marks changed with Apply().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/math/color.h"

namespace lp {

class AssetDatabase;

class Texture : public Asset {
public:
    static constexpr const char* kFileKind = "picture (PNG or JPEG)";  // for `lumipage types`
    Texture() = default;
    Texture(int width, int height) { Resize(width, height); }

    int width() const { return width_; }
    int height() const { return height_; }
    // A content image's pixels stay in its file; a run-time texture holds width x height
    // pixels, row by row from the bottom.
    bool fromFile() const { return fromFile_; }
    std::vector<Color32>& pixels() { return pixels_; }
    const std::vector<Color32>& pixels() const { return pixels_; }
    // Counts Apply() calls, so the renderer uploads a changed texture once.
    uint64_t revision() const { return revision_; }

    // Negative sizes count as 0. The pixels become transparent black.
    void Resize(int width, int height);
    void Apply() { ++revision_; }

    // Images load by their header; a ".json" file is a render texture (the same object as
    // loading it as a RenderTexture, so a camera and a raw image can share it).
    static std::shared_ptr<Texture> LoadAsset(AssetDatabase& db, const std::string& path);
    static std::shared_ptr<Texture> Create(int width, int height) { return std::make_shared<Texture>(width, height); }

protected:
    void SetSize(int width, int height);

private:
    int width_ = 0;
    int height_ = 0;
    bool fromFile_ = false;
    uint64_t revision_ = 0;
    std::vector<Color32> pixels_;
};

}  // namespace lp
