#pragma once
// VideoConverter: decoded pictures to RGBA (libswscale), scaled to the output size and written
// bottom row first, the order textures keep their pixels in.
#include <cstdint>

#include "platform/engine/math/color.h"

struct AVFrame;
struct SwsContext;

namespace lp {

class VideoConverter {
public:
    VideoConverter() = default;
    ~VideoConverter() { Reset(); }
    VideoConverter(const VideoConverter&) = delete;
    VideoConverter& operator=(const VideoConverter&) = delete;

    // `pixels` holds width * height entries. False when the picture cannot be converted.
    bool Convert(const AVFrame& frame, int width, int height, Color32* pixels);
    void Reset();

private:
    SwsContext* context_ = nullptr;
    int colorspace_ = -1;
    int range_ = -1;
};

}  // namespace lp
