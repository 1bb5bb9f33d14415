#pragma once
// UiSource: where the scene renderer gets the UI's triangles: the screen-space overlay after
// every camera, and the world-space canvases and 3D text each camera sees, in its transparent
// pass. UiSourceOf<Builder> adapts any builder with BuildOverlay, BuildWorld and atlas().
#include <cstdint>

#include "platform/render/ui_draw_list.h"

namespace lp {
class Camera;
}

namespace lp::render {

// The glyph atlas: one byte a pixel (coverage), top row first.
struct GlyphAtlasView {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    uint64_t generation = 0;  // moves whenever the pixels change
};

class UiSource {
public:
    virtual ~UiSource() = default;
    // Screen-space overlay canvases in pixels, origin at the bottom left.
    virtual void BuildOverlay(int width, int height, UiDrawList& out) = 0;
    // What `camera` sees of the world-space UI, in world coordinates.
    virtual void BuildWorld(const Camera& camera, UiDrawList& out) = 0;
    virtual GlyphAtlasView atlas() const = 0;
};

template <class Builder>
class UiSourceOf final : public UiSource {
public:
    void BuildOverlay(int width, int height, UiDrawList& out) override { builder_.BuildOverlay(width, height, out); }
    void BuildWorld(const Camera& camera, UiDrawList& out) override { builder_.BuildWorld(camera, out); }
    GlyphAtlasView atlas() const override {
        const auto& a = builder_.atlas();
        return {a.width(), a.height(), a.pixels().data(), a.generation()};
    }
    Builder& builder() { return builder_; }

private:
    Builder builder_;
};

}  // namespace lp::render
