/*
 * Walks the scenes for canvases, 3D text and button tints, sorts what it found and writes it as
 * triangles. BuildOverlay and BuildWorld differ in camera_: null means pixels on a screen of size
 * screen_, otherwise world coordinates for that camera, and Collect, AddCanvas and PixelsTall all
 * branch on it. Build runs the whole walk before drawing, so items_ and tints_ are complete when
 * DrawItem starts.
 */
#include "platform/render/ui_builder.h"

#include <algorithm>

#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/text_mesh.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/rect_transform.h"

namespace lp::render {

namespace {

constexpr float kUnseenTextPixels = 32.f;  // raster size for text behind the camera

// A box `size` large with `pivot` (0..1 of it) at the origin.
UiRect AroundPivot(Vector2 size, Vector2 pivot) {
    // A 200x100 box with pivot (0.25, 0.5) runs from (-50, -50) to (150, 50).
    return {-Vector2::Scale(pivot, size), Vector2::Scale(Vector2::one - pivot, size)};
}

Vector2 PivotOf(const GameObject& object) {
    const auto* box = object.GetComponent<RectTransform>();
    return box ? box->pivot : Vector2{0.5f, 0.5f};
}

// A world canvas's box: its RectTransform's, or one with that component's defaults.
UiRect WorldBox(const GameObject& object) {
    const auto* box = object.GetComponent<RectTransform>();
    return box ? AroundPivot(box->size, box->pivot) : AroundPivot({100.f, 100.f}, {0.5f, 0.5f});
}

template <class Visit>
void ForEachRoot(Visit&& visit) {
    // The persistent scene comes second, so at equal depth and sorting order its items are written
    // after the active scene's.
    SceneManager& scenes = CurrentScenes();
    for (const Scene* scene : {&scenes.activeScene(), &scenes.persistentScene()})
        for (const Transform* root : scene->roots)
            if (root->gameObject()->activeInHierarchy()) visit(*root->gameObject());
}

}  // namespace

UiBuilder::UiBuilder() = default;

// A negative size counts as 0. Clearing camera_ is what selects the overlay branches.
void UiBuilder::BuildOverlay(int width, int height, UiDrawList& out) {
    camera_ = nullptr;
    screen_ = {static_cast<float>(std::max(width, 0)), static_cast<float>(std::max(height, 0))};
    Build(out);
}

void UiBuilder::BuildWorld(const Camera& camera, UiDrawList& out) {
    camera_ = &camera;
    Build(out);
    // The pointer is dropped at once, as the camera is only borrowed for this call.
    camera_ = nullptr;
}

// The atlas may grow or empty itself while text is added, which moves the texture coordinates
// of glyphs already written: then the list is built once more, from glyphs now all in place.
void UiBuilder::Build(UiDrawList& out) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Height and reset count together tell whether the atlas moved anything during this
        // attempt.
        const int height = atlas_.height();
        const uint64_t resets = atlas_.resets();
        out.Clear();
        items_.clear();
        tints_.clear();
        // `out` is already cleared here, so without a runtime the caller gets an empty list rather
        // than the previous one.
        if (!HasRuntime()) return;
        ForEachRoot([this](const GameObject& root) { Collect(root, false); });
        if (camera_) {
            // The camera looks along negative z, so the sign is turned: view z -5 becomes depth 5
            // and sorts before depth 2. Each item has a single depth, taken at its frame's origin.
            const Matrix4x4 view = camera_->worldToCameraMatrix();
            for (Item& item : items_) item.depth = -view.MultiplyPoint3x4(item.frame.toOutput.GetPosition()).z;
        }
        // Farther first (all at one depth on the overlay), then by sorting order, then as found.
        std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            if (a.depth != b.depth) return a.depth > b.depth;
            // std::sort does not keep equal items in order; `sequence` is unique within the list
            // and settles every tie.
            return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.sequence < b.sequence;
        });
        UiMeshWriter writer(out);
        // Tints were gathered from the whole walk, so a button may tint a graphic that comes
        // before it in the hierarchy.
        for (const Item& item : items_) DrawItem(item, writer);
        if (atlas_.height() == height && atlas_.resets() == resets) return;
    }
}

// Finds the canvases to draw, the 3D text (for a world list) and the buttons' tints.
void UiBuilder::Collect(const GameObject& object, bool insideCanvas) {
    for (const Component* component : object.components()) {
        if (!component->enabled()) {
            // A disabled canvas keeps its tree from being drawn by any canvas.
            if (!insideCanvas && dynamic_cast<const Canvas*>(component)) insideCanvas = true;
            continue;
        }
        if (const auto* button = dynamic_cast<const Button*>(component)) {
            // Runs for overlay and world lists alike, since either may draw the graphic. A button
            // without a target adds nothing.
            if (const Graphic* target = button->tinted()) tints_.push_back({target, button->tint()});
        } else if (const auto* canvas = dynamic_cast<const Canvas*>(component); canvas && !insideCanvas) {
            AddCanvas(*canvas);
            insideCanvas = true;
        } else if (const auto* text = dynamic_cast<const TextMesh*>(component)) {
            if (camera_ && camera_->cullingMask.Contains(object.layer)) {
                Item item;
                item.textMesh = text;
                // Box units here are font-size units: characterSize 2 scales them by 0.02, so a
                // fontSize of 50 makes an em one scene unit.
                const float em = text->characterSize / 100.f;
                item.frame.toOutput = object.transform()->localToWorldMatrix() * Matrix4x4::Scale({em, em, em});
                item.sequence = static_cast<uint32_t>(items_.size());
                items_.push_back(item);
            }
        }
    }
    // An inactive child hides its whole subtree, canvases and 3D text included.
    for (const Transform* child : object.transform()->children())
        if (child->gameObject()->activeInHierarchy()) Collect(*child->gameObject(), insideCanvas);
}

// Adds an item only if the canvas belongs to the list being built; otherwise it returns early.
// Collect marks the subtree as inside a canvas either way, so a nested canvas does not step in for
// it.
void UiBuilder::AddCanvas(const Canvas& canvas) {
    const GameObject& object = *canvas.gameObject();
    const Camera* own = canvas.renderMode == RenderMode::ScreenSpaceCamera ? canvas.worldCamera.get() : nullptr;
    const bool overlay = canvas.renderMode == RenderMode::ScreenSpaceOverlay ||
                         (canvas.renderMode == RenderMode::ScreenSpaceCamera && !own);
    Item item;
    item.canvas = &canvas;
    item.sortingOrder = canvas.sortingOrder;
    item.sequence = static_cast<uint32_t>(items_.size());
    if (!camera_) {
        if (!overlay) return;
        // The box is centred on the pivot and then moved so its lower-left corner lands on (0, 0):
        // for 800x600 and pivot 0.5 it runs from -400 to 400 across and is shifted by 400.
        const Vector2 pivot = PivotOf(object);
        item.frame.box = AroundPivot(screen_, pivot);
        const Vector2 at = Vector2::Scale(pivot, screen_);
        item.frame.toOutput = Matrix4x4::Translate({at.x, at.y, 0.f});
    } else if (canvas.renderMode == RenderMode::WorldSpace) {
        if (!camera_->cullingMask.Contains(object.layer)) return;
        item.frame.box = WorldBox(object);
        item.frame.toOutput = object.transform()->localToWorldMatrix();
    } else if (own == camera_) {
        // One canvas unit per pixel at planeDistance: the view there is 2d/P11 tall (2/P11
        // for an orthographic camera, whose P33 is 1).
        const Vector4 pixels = own->pixelRect();
        const Matrix4x4 projection = own->projectionMatrix();
        const float d = canvas.planeDistance;
        // With P11 = 2 and a distance of 10 the view is 2 * 10 / 2 = 10 units tall; over 500
        // pixels one canvas unit is 0.02.
        const float viewHeight = projection(3, 3) == 1.f ? 2.f / projection(1, 1) : 2.f * d / projection(1, 1);
        // A viewport without height gives scale 0 instead of a division by zero.
        const float unit = pixels.w > 0.f ? viewHeight / pixels.w : 0.f;
        item.frame.box = AroundPivot({pixels.z, pixels.w}, PivotOf(object));
        // Read from the right: scale pixels to world units, push the plane out in front along
        // negative z, then go from camera to world space.
        item.frame.toOutput = own->cameraToWorldMatrix() * Matrix4x4::Translate({0.f, 0.f, -d}) *
                              Matrix4x4::Scale({unit, unit, unit});
    } else {
        return;
    }
    items_.push_back(item);
}

// Collect and AddCanvas each set just one of the two pointers, so an item without textMesh has a
// canvas.
void UiBuilder::DrawItem(const Item& item, UiMeshWriter& writer) {
    if (item.textMesh)
        DrawTextMesh(*item.textMesh, item.frame, writer);
    else
        DrawObject(*item.canvas->gameObject(), item.frame, writer);
}

// Sends both ends of a vertical stretch through the matrix and measures between them, so scale and
// rotation are counted: 14 units under a scale of 2 are 28 pixels on an overlay. In a world list
// the ends are projected to the screen first.
float UiBuilder::PixelsTall(const Matrix4x4& toOutput, Vector2 at, float height) const {
    const Vector3 low = toOutput.MultiplyPoint3x4({at.x, at.y, 0.f});
    const Vector3 high = toOutput.MultiplyPoint3x4({at.x, at.y + height, 0.f});
    if (!camera_) return Vector3::Distance(low, high);
    const Vector3 a = camera_->WorldToScreenPoint(low);
    const Vector3 b = camera_->WorldToScreenPoint(high);
    // A point at or behind the camera has no usable projection. Written as !(z > 0) so that NaN
    // takes the fallback too.
    if (!(a.z > 0.f) || !(b.z > 0.f)) return kUnseenTextPixels;
    return Vector2::Distance({a.x, a.y}, {b.x, b.y});
}

// Searches the list without stopping at a match, so two buttons aimed at the same graphic multiply
// their tints.
Color UiBuilder::ColourOf(const Graphic& graphic) const {
    Color colour = graphic.color;
    for (const Tint& tint : tints_)
        if (tint.graphic == &graphic) colour *= tint.colour;
    return colour;
}

}  // namespace lp::render
