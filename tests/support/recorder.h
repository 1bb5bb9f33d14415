#pragma once
// Recorder: a component that writes every lifecycle call it receives, tagged with its object's
// name, into one shared list, so a test can read the order a real frame produced.
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

namespace lp::test {

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class Recorder : public Component {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus(true)" : "Focus(false)"); }

    void Note(const std::string& what) { Calls().push_back(name() + "." + what); }
};

}  // namespace lp::test
