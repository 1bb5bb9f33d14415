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

// The perspective map of the unit square onto a quad (corners at (0,0), (1,0), (1,1), (0,1)):
// (u, v) goes to ((a u + b v + c) / (g u + h v + 1), (d u + e v + f) / (g u + h v + 1)).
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
};

// Bilinear, in 8-bit fixed point: the picture at (x, y), pixel centres at the halves.
Color32 Sample(const Color32* pixels, int w, int h, float x, float y) {
    x = std::clamp(x - 0.5f, 0.f, static_cast<float>(w - 1));
    y = std::clamp(y - 0.5f, 0.f, static_cast<float>(h - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const int fx = static_cast<int>((x - static_cast<float>(x0)) * 256.f), fy = static_cast<int>((y - static_cast<float>(y0)) * 256.f);
    const Color32 &c00 = pixels[y0 * w + x0], &c10 = pixels[y0 * w + x1], &c01 = pixels[y1 * w + x0], &c11 = pixels[y1 * w + x1];
    const auto mix = [fx, fy](int a, int b, int c, int d) {
        const int top = a * 256 + (b - a) * fx, bottom = c * 256 + (d - c) * fx;
        return static_cast<uint8_t>((top * 256 + (bottom - top) * fy + 32768) >> 16);
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b), 255};
}

// Whether an enabled camera draws `layer` this frame.
bool DrawnThisFrame(int layer) {
    for (const Camera* camera : Camera::allCameras())
        if (camera->isActiveAndEnabled() && camera->cullingMask.Contains(layer)) return true;
    return false;
}

}  // namespace

void PagePicture::LateUpdate() {
    const int layer = gameObject()->layer;
    if (DrawnThisFrame(layer)) Capture();
}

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
    Color32* out = picture_->pixels().data();
    const Color32* in = frame.pixels().data();
    // Along a row the map's numerators and denominator each change by a constant step.
    const double du = 1.0 / width;
    for (int y = 0; y < height; ++y) {
        const double v = (y + 0.5) / height, u0 = 0.5 * du;
        double nx = map.a * u0 + map.b * v + map.c, ny = map.d * u0 + map.e * v + map.f, w = map.g * u0 + map.h * v + 1;
        const double stepX = map.a * du, stepY = map.d * du, stepW = map.g * du;
        for (int x = 0; x < width; ++x, nx += stepX, ny += stepY, w += stepW)
            *out++ = Sample(in, fw, fh, static_cast<float>(nx / w), static_cast<float>(ny / w));
    }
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
