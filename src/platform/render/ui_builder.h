#pragma once
// UiBuilder: the scene's UI and 3D text as triangles, for the renderer to draw in one pass.
//   - Graphics draw only under an enabled Canvas: each canvas draws its active objects depth
//     first in hierarchy order, an object's enabled components in their order (so an input
//     field's background Image before its text). Raycast targets and masks play no part.
//   - An element's box comes from its RectTransform inside its parent's box; an element
//     without one fills its parent's box. Its Transform then moves, turns and scales it about
//     its pivot (a title growing in is a tweened scale).
//   - Overlay canvases, and camera canvases whose camera is gone, cover the screen in pixels.
//     A world canvas's box sits around its transform's origin at its pivot; a camera canvas
//     stands planeDistance in front of its camera, one canvas unit per pixel there.
//   - Colour is the graphic's colour times the tint of the enabled Button that targets it.
//   - Text wraps in its box and overflows it downwards rather than lose lines. An input field
//     shows its text (bullets for a password) or its placeholder on one line, and while
//     focused a caret that shows for the first half of every kCaretBlinkPeriod.
//   - 3D text (TextMesh) lies in its object's xy plane; an em is characterSize x fontSize
//     hundredths of a scene unit (fontSize 0: kTextMeshFontSize), as sprites are 100 pixels
//     per unit.
// Everything it keeps between builds (the atlas, scratch lists) is reused, so building the
// same scene again allocates nothing.
#include <cstdint>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/text_layout.h"
#include "platform/render/ui_draw_list.h"
#include "platform/render/ui_fill.h"
#include "platform/render/ui_mesh_writer.h"

namespace lp {
class Camera;
class Canvas;
class GameObject;
class Graphic;
class Image;
class InputField;
class RawImage;
class Text;
class TextMesh;
}  // namespace lp

namespace lp::render {

// An element's box in its own units, around its pivot, and where those units go.
struct UiFrame {
    Matrix4x4 toOutput = Matrix4x4::identity;
    UiRect box;
};

class UiBuilder {
public:
    static constexpr double kCaretBlinkPeriod = 1.0;  // seconds
    static constexpr int kTextMeshFontSize = 13;
    static constexpr float kFieldPadding = 0.3f;  // ems between an input field's edge and its text

    UiBuilder();
    // Screen-space overlay canvases (in canvas sorting order, then hierarchy order), in pixels with the origin at the bottom left, for a screen of this size.
    void BuildOverlay(int width, int height, UiDrawList& out);
    // World-space canvases and TextMesh (3D text) seen by this camera (its culling mask), in world coordinates, back to front.
    void BuildWorld(const Camera& camera, UiDrawList& out);
    const GlyphAtlas& atlas() const { return atlas_; }

private:
    // A canvas or a 3D text, with what orders it among the others.
    struct Item {
        const Canvas* canvas = nullptr;
        const TextMesh* textMesh = nullptr;
        UiFrame frame;
        float depth = 0.f;
        int sortingOrder = 0;
        uint32_t sequence = 0;
    };
    struct Tint {
        const Graphic* graphic;
        Color colour;
    };

    void Build(UiDrawList& out);
    void Collect(const GameObject& object, bool insideCanvas);
    void AddCanvas(const Canvas& canvas);
    void DrawItem(const Item& item, UiMeshWriter& writer);
    void DrawObject(const GameObject& object, const UiFrame& frame, UiMeshWriter& writer);
    void DrawImage(const Image& image, const UiFrame& frame, UiMeshWriter& writer);
    void DrawRawImage(const RawImage& image, const UiFrame& frame, UiMeshWriter& writer);
    void DrawText(const Text& text, const UiFrame& frame, UiMeshWriter& writer);
    void DrawField(const InputField& field, const UiFrame& frame, UiMeshWriter& writer);
    void DrawTextMesh(const TextMesh& text, const UiFrame& frame, UiMeshWriter& writer);
    // The laid-out text at `origin` of the frame's box units.
    void EmitText(Vector2 origin, float fontSize, Color colour, const UiFrame& frame, UiMeshWriter& writer);
    // How many output pixels `height` box units at `at` cover on the screen.
    float PixelsTall(const Matrix4x4& toOutput, Vector2 at, float height) const;
    Color ColourOf(const Graphic& graphic) const;

    GlyphAtlas atlas_;
    TextLayout layout_;
    std::vector<char32_t> codePoints_;
    std::vector<Item> items_;
    std::vector<Tint> tints_;
    const Camera* camera_ = nullptr;  // while building a world list
    Vector2 screen_;                  // while building an overlay list
};

}  // namespace lp::render
