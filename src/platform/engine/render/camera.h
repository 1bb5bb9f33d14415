#pragma once
// Camera: a view of the scene into the screen (or a render texture), through its viewport
// rect. Conventions: the camera looks along its object's +z; camera space looks down -z and
// projections are OpenGL style (clip depth -1..1). Screen points are pixels from the bottom
// left of the screen (or target texture), with z the distance in front of the camera;
// viewport points run 0..1 across the camera's rect.
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math/math.h"
#include "platform/engine/physics/layer_mask.h"
#include "platform/engine/physics/ray.h"
#include "platform/engine/render/render_texture.h"

namespace lp {

struct CameraList;

class Camera : public Component {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    Vector4 rect{0.f, 0.f, 1.f, 1.f};  // viewport x, y, width, height, 0..1 of the target
    std::shared_ptr<RenderTexture> targetTexture;
    float depth = 0.f;  // cameras draw in increasing depth
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view's height, in scene units
    Color backgroundColor = Color::black;
    LayerMask cullingMask;

    // The first of allCameras() tagged "MainCamera" that is in a loaded scene and not being
    // destroyed; none when there is none.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    // The viewport in target pixels: x, y, width, height (rect clipped to the target).
    Vector4 pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().z); }
    int pixelHeight() const { return static_cast<int>(pixelRect().w); }
    // Width over height of the viewport, unless set; 1 for an empty viewport.
    float aspect() const;
    void SetAspect(float aspect) { aspectOverride_ = aspect; }
    void ResetAspect() { aspectOverride_.reset(); }

    // From the settings above unless set (stereo rigs set their own).
    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m) { projectionOverride_ = m; }
    void ResetProjectionMatrix() { projectionOverride_.reset(); }
    // World to camera space (scale of the camera's object ignored, z flipped).
    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m) { viewOverride_ = m; }
    void ResetWorldToCameraMatrix() { viewOverride_.reset(); }
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    // Rays start on the near plane.
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;

    // Asks the renderer for one extra frame of this camera (e.g. into its target texture).
    void Render() { ++renderRequests_; }
    int pendingRenderRequests() const { return renderRequests_; }
    // For the renderer: the requests made since the last call.
    int TakeRenderRequests() {
        const int n = renderRequests_;
        renderRequests_ = 0;
        return n;
    }

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

private:
    friend struct CameraList;
    // The camera-space point seen at a viewport point, viewport.z in front of the camera.
    Vector3 ViewportToCameraSpace(const Vector3& viewport) const;

    std::optional<float> aspectOverride_;
    std::optional<Matrix4x4> projectionOverride_;
    std::optional<Matrix4x4> viewOverride_;
    int renderRequests_ = 0;
    CameraList* list_ = nullptr;  // while enabled
};

}  // namespace lp
