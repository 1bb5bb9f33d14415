#pragma once
// A small gaze scene for tests: a camera carrying the gaze ray, a reticle with its visual and
// dwell ring (one second to fill), and box targets placed in front of the camera. Frames are a
// quarter second, so the ring fills in exactly four steps.
#include <string>
#include <vector>

#include "app/vr/gaze_interaction.h"
#include "app/vr/gaze_raycast.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/physics/collider.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/image.h"

namespace lp::test {

// A gaze target that writes "frame:name.Call" for every call it receives into a shared list.
class RecordingTarget : public Component, public IGazeInteraction {
public:
    std::vector<std::string>* log = nullptr;
    bool triggered = false;

    bool IsTriggered() const override { return triggered; }
    void SetIsTriggered(bool value) override { triggered = value; }
    void Hovering() override { Note("Hovering"); }
    void EndHovering() override { Note("EndHovering"); }
    void Clicked() override { Note("Clicked"); }

private:
    void Note(const char* call) {
        if (log) log->push_back(std::to_string(Runtime::Current().frame()) + ":" + name() + "." + call);
    }
};

class GazeTestScene {
public:
    static constexpr double kFrame = 0.25;
    static constexpr float kFillSeconds = 1.f;

    explicit GazeTestScene(Runtime& runtime) : runtime_(runtime) {
        GameObject* root = runtime.CreateGameObject("GazeReticle");
        root->SetActive(false);  // authored before its Awake, as a loaded scene would be
        visual = runtime.CreateGameObject("Visual");
        visual->transform()->SetParent(root->transform());
        GameObject* ring = runtime.CreateGameObject("Ring");
        ring->transform()->SetParent(visual->transform());
        indicator = ring->AddComponent<Image>();
        indicator->type = ImageType::Filled;
        indicator->SetFillAmount(0.f);
        reticle = root->AddComponent<GazeReticle>();
        reticle->reticle = visual;
        reticle->selectionIndicator = indicator;
        reticle->timeToComplete = kFillSeconds;
        reticle->isOn = true;
        root->SetActive(true);

        camera = runtime.CreateGameObject("Camera");
        raycast = camera->AddComponent<GazeRaycast>();
        raycast->cameraTransform = camera->transform();
        raycast->reticle = reticle;
        raycast->dist = 50.f;
    }

    // A unit box at `position` (in front of the camera: positive z), optionally under `parent`.
    GameObject* Box(const std::string& name, const Vector3& position, GameObject* parent = nullptr) {
        GameObject* box = runtime_.CreateGameObject(name);
        if (parent) box->transform()->SetParent(parent->transform(), false);
        box->transform()->localPosition = position;
        box->AddComponent<BoxCollider>();
        return box;
    }
    template <class T = RecordingTarget>
    T* Target(const std::string& name, const Vector3& position, GameObject* parent = nullptr) {
        return Box(name, position, parent)->AddComponent<T>();
    }

    void LookAt(const Component* target) { LookAt(target->gameObject()); }
    void LookAt(const GameObject* target) { camera->transform()->LookAt(target->transform()->position()); }
    // Behind the camera: nothing is there.
    void LookAway() { camera->transform()->SetRotation(Quaternion::Euler({0.f, 180.f, 0.f})); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runtime_.Step(kFrame);
    }
    template <class T>
    void Gaze(const T* target, int frames) {
        LookAt(target);
        Step(frames);
    }
    void GazeAway(int frames) {
        LookAway();
        Step(frames);
    }

    bool reticleShown() const { return visual->activeSelf(); }

    GameObject* camera = nullptr;
    GazeRaycast* raycast = nullptr;
    GazeReticle* reticle = nullptr;
    GameObject* visual = nullptr;
    Image* indicator = nullptr;

private:
    Runtime& runtime_;
};

}  // namespace lp::test
