/*
 * Lets a test go from objects to readable geometry in three steps: make a canvas and elements,
 * call Overlay(), then read `list` through Quads(), Area() or InkUnder(). The fixture owns the
 * runtime, the builder and the list, so repeated builds in one test share the same glyph atlas and
 * storage. The readers see the last build and know nothing of later changes to the scene.
 * Positions are in screen pixels from the lower left corner.
 */
#pragma once
// What the UI builder tests share: a runtime with a 200 x 100 screen, helpers that make UI
// objects, and readings of the draw list a build produced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/render/ui_builder.h"
#include "support/temp_content.h"

namespace lp::test {

using render::GlyphAtlas;
using render::UiBuilder;
using render::UiDrawCommand;
using render::UiDrawList;
using render::UiRect;
using render::UiVertex;

// Passing {} gives the defaults: 100 x 100, centred, which on this screen is (50, 0) to (150,
// 100). Anchor is a fraction of the parent's box and pivot a fraction of this one.
struct Box {
    Vector2 size{100.f, 100.f};
    Vector2 anchor{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position;
};

// A centred box of this size.
inline Box Sized(float width, float height) {
    Box box;
    box.size = {width, height};
    return box;
}

// One quad (two triangles) of a draw list: the box its points span, and its texture's.
struct DrawnQuad {
    UiRect at;
    UiRect uv;
    Color32 colour;
    // Like `colour`, taken from the last vertex read, so it speaks for the quad only if its
    // vertices agree.
    float z = 0.f;
};

class UiScene : public ::testing::Test {
protected:
    UiScene() : runtime(RuntimeOptions{content.root(), content.data()}) {
        // The expected boxes in the tests are worked out for this size, and Overlay() passes the
        // same numbers to the builder. Change them together.
        runtime.screen().width = 200;
        runtime.screen().height = 100;
    }

    // Returns the object and not the Canvas, since that is what Make() and Add() take as a parent.
    GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0,
                           RenderMode mode = RenderMode::ScreenSpaceOverlay) {
        GameObject* object = runtime.CreateGameObject(name);
        auto* canvas = object->AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        canvas->renderMode = mode;
        return object;
    }
    // An object under `parent` with no box of its own: it fills its parent's.
    GameObject* Make(const std::string& name, GameObject* parent) {
        GameObject* object = runtime.CreateGameObject(name);
        object->transform()->SetParent(parent->transform(), false);
        return object;
    }
    GameObject* Make(const std::string& name, GameObject* parent, const Box& box) {
        GameObject* object = Make(name, parent);
        auto* rect = object->AddComponent<RectTransform>();
        rect->size = box.size;
        rect->anchor = box.anchor;
        rect->pivot = box.pivot;
        rect->anchoredPosition = box.position;
        return object;
    }
    // Returns the component for setting its fields. For an element that fills its parent, use the
    // Make() without a box and add the component by hand.
    template <class T>
    T* Add(const std::string& name, GameObject* parent, const Box& box) {
        return Make(name, parent, box)->AddComponent<T>();
    }

    // Refills the one shared list, so the returned reference and earlier readings of `list` change
    // with the next call. Copies returned by Quads() stay as they were.
    const UiDrawList& Overlay() {
        builder.BuildOverlay(200, 100, list);
        return list;
    }

    // The quads of one command, or of the whole list.
    std::vector<DrawnQuad> Quads(int command = -1) const {
        std::vector<DrawnQuad> quads;
        uint32_t first = 0, count = static_cast<uint32_t>(list.indices.size());
        // A command that does not exist throws from at() rather than reading out of range.
        if (command >= 0) {
            first = list.commands.at(static_cast<size_t>(command)).firstIndex;
            count = list.commands.at(static_cast<size_t>(command)).indexCount;
        }
        // Relies on six indices in a row being one quad, which holds for plain images and glyphs
        // but not for a radial fill. Eighteen indices give three quads, and a remainder below six
        // is dropped.
        for (uint32_t i = first; i + 6 <= first + count; i += 6) {
            // Both boxes start inside out, so the first vertex replaces each corner.
            DrawnQuad quad{{{1e9f, 1e9f}, {-1e9f, -1e9f}}, {{1e9f, 1e9f}, {-1e9f, -1e9f}}, {}, 0.f};
            for (uint32_t k = i; k < i + 6; ++k) {
                const UiVertex& v = list.vertices.at(list.indices[k]);
                quad.at.min = Vector2::Min(quad.at.min, {v.x, v.y});
                quad.at.max = Vector2::Max(quad.at.max, {v.x, v.y});
                quad.uv.min = Vector2::Min(quad.uv.min, {v.u, v.v});
                quad.uv.max = Vector2::Max(quad.uv.max, {v.u, v.v});
                quad.colour = {v.r, v.g, v.b, v.a};
                quad.z = v.z;
            }
            quads.push_back(quad);
        }
        return quads;
    }

    // The area the triangles of a command cover in x, y (each counted once if none overlap).
    float Area(int command) const {
        const UiDrawCommand& c = list.commands.at(static_cast<size_t>(command));
        float area = 0.f;
        for (uint32_t i = c.firstIndex; i + 3 <= c.firstIndex + c.indexCount; i += 3) {
            const UiVertex& a = list.vertices[list.indices[i]];
            const UiVertex& b = list.vertices[list.indices[i + 1]];
            const UiVertex& d = list.vertices[list.indices[i + 2]];
            // Half the cross product of two edges. The absolute value makes the winding
            // irrelevant.
            area += std::fabs(Vector2::Cross({b.x - a.x, b.y - a.y}, {d.x - a.x, d.y - a.y})) * 0.5f;
        }
        return area;
    }

    // The atlas's coverage under a glyph quad's texture rectangle.
    long InkUnder(const DrawnQuad& quad) const {
        const GlyphAtlas& atlas = builder.atlas();
        long ink = 0;
        // Texture fractions times the atlas's present size give pixel edges. Rounding matters
        // because a float just below a whole number would otherwise lose a row or column.
        const int x0 = static_cast<int>(std::lround(quad.uv.min.x * static_cast<float>(atlas.width())));
        const int x1 = static_cast<int>(std::lround(quad.uv.max.x * static_cast<float>(atlas.width())));
        const int y0 = static_cast<int>(std::lround(quad.uv.min.y * static_cast<float>(atlas.height())));
        const int y1 = static_cast<int>(std::lround(quad.uv.max.y * static_cast<float>(atlas.height())));
        // Clamped to the page, so a rectangle that is off it adds nothing instead of reading
        // outside the pixels.
        for (int y = std::max(y0, 0); y < std::min(y1, atlas.height()); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, atlas.width()); ++x)
                ink += atlas.pixels()[static_cast<size_t>(y * atlas.width() + x)];
        return ink;
    }

    // Must be declared before `runtime`: members are constructed in this order, and the runtime's
    // options read the content's paths. It is also destroyed after the runtime.
    lp::test::TempContent content;
    Runtime runtime;
    UiBuilder builder;
    UiDrawList list;
};

// Compares each edge by itself. A NaN coordinate fails its comparison, so such a box is near
// nothing.
inline bool Near(const UiRect& a, const UiRect& b, float tolerance = 1e-3f) {
    return std::fabs(a.min.x - b.min.x) <= tolerance && std::fabs(a.min.y - b.min.y) <= tolerance &&
           std::fabs(a.max.x - b.max.x) <= tolerance && std::fabs(a.max.y - b.max.y) <= tolerance;
}

}  // namespace lp::test

namespace lp::render {
// Stands in UiRect's own namespace so that argument-dependent lookup finds it when a test streams
// a box into a failure message.
inline std::ostream& operator<<(std::ostream& os, const UiRect& r) {
    return os << "(" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y << ")";
}
}  // namespace lp::render
