// How each kind of UI element turns into triangles (the walk that reaches them is in
// ui_builder.cpp).
#include <algorithm>
#include <cmath>

#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/render/text_mesh.h"
#include "platform/engine/services/time.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/raw_image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text.h"
#include "platform/render/ui_builder.h"

namespace lp::render {

namespace {

constexpr char32_t kPasswordBullet = 0x2022;
constexpr float kCaretWidth = 0.07f;  // ems
constexpr UiRect kWholeTexture{{0.f, 0.f}, {1.f, 1.f}};

// A child's frame inside its parent's: placed by its RectTransform, or filling the parent's
// box; then moved, turned and scaled about its pivot by its Transform.
UiFrame ChildFrame(const UiFrame& parent, const GameObject& child) {
    UiFrame frame;
    Vector2 at;
    if (const auto* box = child.GetComponent<RectTransform>()) {
        // The anchor picks a point of the parent's box, and the child's own box is laid out with
        // its pivot at zero. With a parent box of 200 by 100 from (0, 0), anchor (0.5, 0.5) and
        // anchoredPosition (10, 0), `at` is (110, 50); a 40 by 20 child with pivot (0.5, 0.5) gets
        // the box (-20, -10) to (20, 10).
        at = parent.box.min + Vector2::Scale(box->anchor, parent.box.size()) + box->anchoredPosition;
        frame.box = {-Vector2::Scale(box->pivot, box->size), Vector2::Scale(Vector2::one - box->pivot, box->size)};
    } else {
        frame.box = parent.box;
    }
    const Transform& pose = *child.transform();
    const Vector3 p = pose.localPosition;
    // The child's pose stands on the right, so it acts before the parent's matrix. Rotation and
    // scale act about zero, which is where a RectTransform's pivot was put.
    frame.toOutput = parent.toOutput * Matrix4x4::TRS({at.x + p.x, at.y + p.y, p.z}, pose.localRotation, pose.localScale);
    return frame;
}

// The largest box of the sprite's shape centred in `box`.
UiRect KeepAspect(const UiRect& box, Vector2 shape) {
    const Vector2 size = box.size();
    // Written as a negated test so that a NaN, like a zero or negative side, hands the box back
    // unchanged instead of reaching the divisions.
    if (!(shape.x > 0.f && shape.y > 0.f && size.x > 0.f && size.y > 0.f)) return box;
    // The tighter side decides: a 20 by 20 shape in a 100 by 50 box has ratios 5 and 2.5, so it is
    // drawn 50 by 50 with 25 units left free on either side.
    const float scale = std::min(size.x / shape.x, size.y / shape.y);
    const Vector2 fitted = shape * scale;
    const Vector2 min = box.min + (size - fitted) * 0.5f;
    return {min, min + fitted};
}

UiRect SpriteUv(const Sprite& sprite) {
    const Texture* texture = sprite.texture.get();
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return kWholeTexture;
    const auto w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    const Vector4& r = sprite.rect;
    // The rect is x, y, width and height in texels: x 64 and width 128 on a texture 256 wide give
    // u from 0.25 to 0.75.
    return {{r.x / w, r.y / h}, {(r.x + r.z) / w, (r.y + r.w) / h}};
}

}  // namespace

// Appends the object's own components first and then its children, depth first, so a child's
// triangles follow its parent's in the list. The object's own active state is not tested here,
// only each child's, and an inactive child takes its whole subtree with it.
void UiBuilder::DrawObject(const GameObject& object, const UiFrame& frame, UiMeshWriter& writer) {
    for (const Component* component : object.components()) {
        if (!component->enabled()) continue;
        if (const auto* image = dynamic_cast<const Image*>(component))
            DrawImage(*image, frame, writer);
        else if (const auto* raw = dynamic_cast<const RawImage*>(component))
            DrawRawImage(*raw, frame, writer);
        else if (const auto* text = dynamic_cast<const Text*>(component))
            DrawText(*text, frame, writer);
        else if (const auto* field = dynamic_cast<const InputField*>(component))
            DrawField(*field, frame, writer);
    }
    for (const Transform* child : object.transform()->children()) {
        const GameObject& next = *child->gameObject();
        if (next.activeInHierarchy()) DrawObject(next, ChildFrame(frame, next), writer);
    }
}

void UiBuilder::DrawImage(const Image& image, const UiFrame& frame, UiMeshWriter& writer) {
    const Sprite* sprite = image.sprite.get();
    UiRect box = frame.box;
    if (sprite && image.preserveAspect) box = KeepAspect(box, {sprite->rect.z, sprite->rect.w});
    const FillShape shape = image.type == ImageType::Filled
                                ? FillRegion(box, image.fillMethod, image.fillOrigin, image.fillClockwise, image.fillAmount())
                                : WholeBox(box);
    writer.SetTransform(frame.toOutput);
    // Texture coordinates are measured against the full box, not the filled part, so half a
    // horizontal fill shows half the picture rather than squeezing all of it in.
    writer.Fan(shape, box, sprite ? SpriteUv(*sprite) : kWholeTexture, ToColor32(ColourOf(image)),
               {sprite ? sprite->texture.get() : nullptr, false});
}

void UiBuilder::DrawRawImage(const RawImage& image, const UiFrame& frame, UiMeshWriter& writer) {
    const Vector4& r = image.uvRect;
    writer.SetTransform(frame.toOutput);
    writer.Quad(frame.box, {{r.x, r.y}, {r.x + r.z, r.y + r.w}}, ToColor32(ColourOf(image)), {image.texture.get(), false});
}

void UiBuilder::DrawText(const Text& text, const UiFrame& frame, UiMeshWriter& writer) {
    if (text.fontSize <= 0 || text.text.empty()) return;
    const TextStyle style{static_cast<float>(text.fontSize), text.alignment, true, 1.f};
    // `layout_` is one buffer shared by the text drawing here; EmitText draws whatever it holds,
    // so it has to be filled right before.
    LayOutText(text.text, frame.box.size(), style, atlas_, layout_);
    EmitText(frame.box.min, style.fontSize, ColourOf(text), frame, writer);
}

void UiBuilder::DrawField(const InputField& field, const UiFrame& frame, UiMeshWriter& writer) {
    if (field.fontSize <= 0) return;
    const bool empty = field.text.empty();
    codePoints_.clear();
    DecodeUtf8(empty ? field.placeholder : field.text, codePoints_);
    // A placeholder counts as no text: the caret then stays at index 0 although the layout holds
    // the placeholder's glyphs.
    const size_t length = empty ? 0 : codePoints_.size();
    // Done after decoding, so a two-byte character becomes one bullet and caret indices still
    // match the hidden text.
    if (!empty && field.isPassword) std::fill(codePoints_.begin(), codePoints_.end(), kPasswordBullet);

    const auto size = static_cast<float>(field.fontSize);
    const float padding = kFieldPadding * size;
    const Vector2 origin = frame.box.min + Vector2{padding, 0.f};
    const TextStyle style{size, TextAlignment::MiddleLeft, false, 1.f};
    LayOutText(codePoints_, {frame.box.size().x - 2.f * padding, frame.box.size().y}, style, atlas_, layout_);
    EmitText(origin, size, empty ? field.placeholderColor : field.textColor, frame, writer);

    const bool caretShown = std::fmod(CurrentTime().unscaledTime, kCaretBlinkPeriod) < 0.5 * kCaretBlinkPeriod;
    if (!field.isFocused || !field.interactable || !caretShown) return;
    // Clamped while still signed: a negative position cast to size_t first would become huge and
    // land at the end instead of the start.
    const size_t index = static_cast<size_t>(std::clamp<int64_t>(field.caretPosition, 0, static_cast<int64_t>(length)));
    const Vector2 at = origin + CaretPosition(layout_, index);
    const FontMetrics& font = atlas_.metrics();
    const float half = 0.5f * kCaretWidth * size;
    const UiRect caret{{at.x - half, at.y + font.descender * size}, {at.x + half, at.y + font.ascender * size}};
    writer.SetTransform(frame.toOutput);
    writer.Quad(caret, kWholeTexture, ToColor32(field.textColor), {});
}

void UiBuilder::DrawTextMesh(const TextMesh& text, const UiFrame& frame, UiMeshWriter& writer) {
    if (text.text.empty()) return;
    const auto size = static_cast<float>(text.fontSize > 0 ? text.fontSize : kTextMeshFontSize);
    LayOutText(text.text, {}, TextStyle{size, text.anchor, false, 1.f}, atlas_, layout_);
    EmitText({}, size, text.color, frame, writer);
}

void UiBuilder::EmitText(Vector2 origin, float fontSize, Color colour, const UiFrame& frame, UiMeshWriter& writer) {
    if (layout_.glyphs.empty() || !(colour.a > 0.f)) return;
    // One pixel size serves the whole text, taken from how tall the font comes out at the box's
    // centre after the transform.
    const int pixelSize = GlyphAtlas::PixelSizeFor(PixelsTall(frame.toOutput, (frame.box.min + frame.box.max) * 0.5f, fontSize));
    // At font size 20 and 40 atlas pixels a unit is 0.5, so a bitmap 30 pixels wide covers 15 box
    // units.
    const float unit = fontSize / static_cast<float>(pixelSize);  // box units per atlas pixel
    const Color32 colour32 = ToColor32(colour);
    writer.SetTransform(frame.toOutput);
    for (const PlacedGlyph& placed : layout_.glyphs) {
        const AtlasGlyph glyph = atlas_.Glyph(placed.codePoint, pixelSize);
        // A glyph without a bitmap, such as a space, needs no quad; its advance is already in the
        // placed positions.
        if (glyph.width == 0) continue;
        const Vector2 topLeft = origin + Vector2{placed.x + static_cast<float>(glyph.left) * unit,
                                                 placed.y + static_cast<float>(glyph.top) * unit};
        const Vector2 size{static_cast<float>(glyph.width) * unit, static_cast<float>(glyph.height) * unit};
        const auto w = static_cast<float>(atlas_.width()), h = static_cast<float>(atlas_.height());
        // The atlas's rows run downwards, so the quad's bottom takes the bitmap's last row.
        const UiRect uv{{static_cast<float>(glyph.x) / w, static_cast<float>(glyph.y + glyph.height) / h},
                        {static_cast<float>(glyph.x + glyph.width) / w, static_cast<float>(glyph.y) / h}};
        writer.Quad({{topLeft.x, topLeft.y - size.y}, {topLeft.x + size.x, topLeft.y}}, uv, colour32, {nullptr, true});
    }
}

}  // namespace lp::render
