#pragma once
// CueProbe: a registered component for timeline tests — settings to animate, operations that
// note their calls in one shared list (so the order across objects shows), and operations that
// reach back into the scene while a director plays.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/runtime.h"

namespace lp::test {

inline std::vector<std::string>& CueNotes() {
    static std::vector<std::string> notes;
    return notes;
}

class CueProbe : public Component {
public:
    float level = 0.f;
    int count = 0;
    std::string label;
    Vector3 offset;

    void Note(const std::string& what) { CueNotes().push_back(name() + ":" + what); }
    void Mark() { Note("Mark"); }
    void Say(std::string text) { Note("Say " + text); }
    void Count(int n) { Note("Count " + std::to_string(n)); }
    void Level(float v) { Note("Level " + std::to_string(v)); }
    void Toggle(bool on) { Note(on ? "Toggle on" : "Toggle off"); }
    void Point(GameObject* at) { Note("Point " + (at ? at->Path() : std::string("none"))); }
    // Gone now, with every callback, while the caller is still running.
    void Remove(GameObject* object) {
        Note("Remove");
        if (object) Runtime::Current().DestroyImmediate(object);
    }
};

// Abstract: its fields can only be checked on a real component once bound.
class AbstractCueProbe : public Component {
public:
    virtual ~AbstractCueProbe() = default;
    virtual void Kind() = 0;
    float gain = 0.f;
    int steps = 0;
};

class ConcreteCueProbe : public AbstractCueProbe {
public:
    void Kind() override {}
};

}  // namespace lp::test
