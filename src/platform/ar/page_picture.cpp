#include "platform/ar/page_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/ar/camera_background.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/transform.h"

namespace lp::ar {

namespace {

struct Point {
    double x, y;
};

// The perspective map of the unit square onto a quad (corners at (0,0), (1,0), (1,1), (0,1)).
struct SquareToQuad {
    double a, b, c, d, e, f, g, h;

    SquareToQuad(const Point (&q)[4]) {
        const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x, dx3 = q[0].x - q[1].x + q[2].x - q[3].x;
        const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y, dy3 = q[0].y - q[1].y + q[2].y - q[3].y;
        const double det = dx1 * dy2 - dx2 * dy1;
        g = det != 0 ? (dx3 * dy2 - dx2 * dy3) / det : 0;
        h = det != 0 ? (dx1 * dy3 - dx3 * dy1) / det : 0;
        a = q[1].x - q[0].x + g * q[1].x;
        b = q[3].x - q[0].x + h * q[3].x;
        c = q[0].x;
        d = q[1].y - q[0].y + g * q[1].y;
        e = q[3].y - q[0].y + h * q[3].y;
        f = q[0].y;
    }
    Point operator()(double u, double v) const {
        const double w = g * u + h * v + 1;
        return {(a * u + b * v + c) / w, (d * u + e * v + f) / w};
    }
};

Color32 Sample(const Texture& picture, Point at) {
    const int w = picture.width(), hgt = picture.height();
    const double x = std::clamp(at.x - 0.5, 0.0, w - 1.0), y = std::clamp(at.y - 0.5, 0.0, hgt - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, hgt - 1);
    const double fx = x - x0, fy = y - y0;
    const auto& p = picture.pixels();
    const Color32 &c00 = p[y0 * w + x0], &c10 = p[y0 * w + x1], &c01 = p[y1 * w + x0], &c11 = p[y1 * w + x1];
    const auto mix = [&](uint8_t Color32::*channel) {
        const double top = c00.*channel + (c10.*channel - c00.*channel) * fx;
        const double bottom = c01.*channel + (c11.*channel - c01.*channel) * fx;
        return static_cast<uint8_t>(std::lround(top + (bottom - top) * fy));
    };
    return {mix(&Color32::r), mix(&Color32::g), mix(&Color32::b), 255};
}

}  // namespace

void PagePicture::Awake() {
    const Vector3 scale = transform()->lossyScale();
    const float across = std::abs(scale.x), up = std::abs(scale.y);
    const int longSide = std::max(resolution, 1);
    const float aspect = up > 0 && across > 0 ? across / up : 1.f;
    const int width = aspect >= 1 ? longSide : std::max(1, static_cast<int>(std::lround(longSide * aspect)));
    const int height = aspect >= 1 ? std::max(1, static_cast<int>(std::lround(longSide / aspect))) : longSide;
    picture_ = Texture::Create(width, height);
    if (Renderer* surface = GetComponent<Renderer>()) surface->material()->mainTexture = picture_;
}

bool PagePicture::Capture() {
    Camera* camera = arCamera ? arCamera.get() : Camera::main();
    if (!camera || !picture_) return false;
    const auto* background = camera->GetComponent<CameraBackgroundBehaviour>();
    if (!background) return false;
    const Texture& frame = *background->texture();
    const int fw = frame.width(), fh = frame.height();
    if (fw <= 0 || fh <= 0 || frame.pixels().size() != static_cast<size_t>(fw) * static_cast<size_t>(fh)) return false;

    // Where the camera picture lies in the view: it covers it, its aspect kept, the overflow cut
    // off evenly (as the renderer draws it).
    const Vector4 view = camera->pixelRect();
    if (view.z <= 0 || view.w <= 0) return false;
    const double viewAspect = view.z / view.w;
    double sx0 = 0, sw = fw, sy0 = 0, sh = fh;
    if (static_cast<double>(fw) / fh > viewAspect) {
        sw = fh * viewAspect;
        sx0 = (fw - sw) / 2;
    } else {
        sh = fw / viewAspect;
        sy0 = (fh - sh) / 2;
    }
    // The quad's corners (its lower left first, counter-clockwise) in the camera picture.
    const Transform* self = transform();
    constexpr float kCorner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    Point quad[4];
    for (int i = 0; i < 4; ++i) {
        const Vector3 viewport = camera->WorldToViewportPoint(self->TransformPoint({kCorner[i][0], kCorner[i][1], 0.f}));
        if (!(viewport.z > 0)) return false;
        quad[i] = {sx0 + viewport.x * sw, sy0 + viewport.y * sh};
    }
    const SquareToQuad map(quad);
    const int width = picture_->width(), height = picture_->height();
    std::vector<Color32>& out = picture_->pixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = Sample(frame, map((x + 0.5) / width, (y + 0.5) / height));
    picture_->Apply();
    return true;
}

namespace {
[[maybe_unused]] const auto registration = Register<PagePicture>("PagePicture")
    .About("Shows the camera's picture of a printed area of the page, straightened, on its quad (for a colouring "
           "page's snapshot camera; keep it on a layer the AR camera does not draw)")
    .Field("resolution", &PagePicture::resolution)
        .About("pixels on the picture's long side")
    .Field("arCamera", &PagePicture::arCamera)
        .About("the camera whose picture it takes; none for the scene's main camera");
}  // namespace

}  // namespace lp::ar
