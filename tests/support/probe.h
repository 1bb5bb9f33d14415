/*
 * Holds public members with known defaults, so a test can tell a loaded value from an untouched
 * one. The operations mostly leave a text in lastCall, often with the argument, which shows which
 * overload ran and what it received. Finish instead sets introPlayed, logs and then raises onDone.
 */
#pragma once
// Probe: a registered component with one setting of every kind content can hold and a few
// operations (with overloads), for loader and registry tests.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/authored_event.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"

namespace lp::test {

enum class Mood { Calm, Busy };

class Probe : public Component {
public:
    int count = 3;
    float speed = 1.5f;
    std::string label = "none";
    bool flag = false;
    Mood mood = Mood::Calm;
    Vector3 offset;
    Color tint = Color::white;
    std::vector<int> numbers;
    Ref<GameObject> other;
    std::vector<Ref<GameObject>> others;
    Ref<Probe> peer;
    Ref<Transform> anchor;
    std::shared_ptr<TextAsset> notes;
    AuthoredEvent onDone;
    bool introPlayed = false;  // state
    std::string lastCall;
    bool sawSecondInAwake = false;

    void Awake() override;
    void Reset() { lastCall = "Reset()"; }
    void SetTarget(int n) { lastCall = "SetTarget(int " + std::to_string(n) + ")"; }
    // Logs as well as recording, so the string overload can also be recognised in the log;
    // SetTarget(5) leaves "SetTarget(int 5)" and no log line.
    void SetTarget(std::string s) {
        lastCall = "SetTarget(string " + s + ")";
        LogInfo("Target " + s);
    }
    void SetSpeed(float v) { speed = v; lastCall = "SetSpeed"; }
    void Show(bool on) { lastCall = on ? "Show(true)" : "Show(false)"; }
    // A null object is accepted and recorded as "Attach(null)".
    void Attach(GameObject* go) { lastCall = "Attach(" + (go ? go->name : std::string("null")) + ")"; }
    // introPlayed is set before onDone is invoked, so listeners already see the finished state.
    void Finish() {
        introPlayed = true;
        LogInfo("Finished " + name());
        onDone.Invoke();
    }
};

class SpecialProbe : public Probe {};

}  // namespace lp::test

template <>
struct lp::EnumNames<lp::test::Mood> {
    static constexpr std::array entries{std::pair{"Calm", lp::test::Mood::Calm}, std::pair{"Busy", lp::test::Mood::Busy}};
};
