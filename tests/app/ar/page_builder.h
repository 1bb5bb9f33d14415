#pragma once
// Builds a page in code the way a loaded scene has it: the page object with its experience,
// items below it each with an outline as first child, all in place before anything wakes.
#include <string>

#include "app/vr/gaze_test_scene.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/runtime.h"

namespace lp::test {

class PageBuilder {
public:
    explicit PageBuilder(Runtime& runtime) : runtime_(runtime) {
        page = runtime.CreateGameObject("Page");
        page->SetActive(false);
    }

    GameObject* Object(const std::string& name, GameObject* parent) {
        GameObject* object = runtime_.CreateGameObject(name);
        object->transform()->SetParent((parent ? parent : page)->transform(), false);
        return object;
    }
    // An item with an outline and a surface of its own; `extra` more children after the outline.
    template <class T>
    T* Item(const std::string& name, int extra = 0, GameObject* parent = nullptr) {
        GameObject* object = Object(name, parent);
        Object(name + "Outline", object);
        for (int i = 0; i < extra; ++i) Object(name + "Part" + std::to_string(i), object);
        object->AddComponent<MeshRenderer>();
        return object->AddComponent<T>();
    }
    template <class T>
    T* Experience() { return page->AddComponent<T>(); }
    // Wakes the page; the next frame starts it.
    void Wake() {
        page->SetActive(true);
        runtime_.Step(GazeTestScene::kFrame);
    }

    GameObject* page = nullptr;

private:
    Runtime& runtime_;
};

inline bool OutlineShown(const InteractiveItem* item) { return item->Outline()->activeSelf(); }

}  // namespace lp::test
