#include "platform/media/ffmpeg/video_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace lp {

void VideoConverter::Reset() {
    sws_freeContext(context_);
    context_ = nullptr;
    colorspace_ = range_ = -1;
}

bool VideoConverter::Convert(const AVFrame& frame, int width, int height, Color32* pixels) {
    if (frame.width <= 0 || frame.height <= 0 || width <= 0 || height <= 0) return false;
    const int scaled = frame.width != width || frame.height != height;
    SwsContext* context = sws_getCachedContext(context_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                               width, height, AV_PIX_FMT_RGBA, scaled ? SWS_BILINEAR : SWS_POINT,
                                               nullptr, nullptr, nullptr);
    if (!context) return false;
    if (context != context_) colorspace_ = range_ = -1;  // a new context starts from its defaults
    context_ = context;
    // The stream says how its colours are coded; the picture is full-range RGB.
    const int range = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (frame.colorspace != colorspace_ || range != range_) {
        colorspace_ = frame.colorspace;
        range_ = range;
        sws_setColorspaceDetails(context_, sws_getCoefficients(colorspace_), range, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 0, 1 << 16, 1 << 16);
    }
    // A negative stride from the last row turns the picture upside down on the way.
    const int stride = width * 4;
    uint8_t* destination[4] = {reinterpret_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(height - 1) * stride, nullptr,
                               nullptr, nullptr};
    const int strides[4] = {-stride, 0, 0, 0};
    return sws_scale(context_, frame.data, frame.linesize, 0, frame.height, destination, strides) > 0;
}

}  // namespace lp
