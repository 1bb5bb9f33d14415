/*
 * Checks the runtime type registry against a SpecialProbe component on a real game object: types
 * looked up by name, inheritance, the choice of overload by argument kind, refusal messages, and
 * fields written to and read from JSON. The fixture builds a fresh runtime, object and probe for
 * each test. Calls go through InvokeByName, which returns whether the call fitted and can fill an
 * error string; their effects are then read from the probe's own members.
 */
#include "platform/engine/registry.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "support/probe.h"

namespace lp {
namespace {

using test::Probe;
using test::SpecialProbe;

class RegistryTest : public ::testing::Test {
protected:
    // Declaration order matters: the object is made by the runtime and the probe by the object, in
    // these initialisers.
    Runtime runtime;
    GameObject* go = runtime.CreateGameObject("Thing");
    SpecialProbe* probe = go->AddComponent<SpecialProbe>();
    const TypeInfo& type = *Registry::Get().Find("SpecialProbe");
};

TEST_F(RegistryTest, BaseTypesFindFieldsOperationsAndInstances) {
    const TypeInfo& base = *Registry::Get().Find("Probe");
    EXPECT_TRUE(type.IsA(base));
    EXPECT_TRUE(type.IsA(*Registry::Get().Find("Component")));
    EXPECT_FALSE(base.IsA(type));
    EXPECT_EQ(go->GetComponent(base), probe);  // "the nearest Probe of any kind"
    ASSERT_NE(type.FindField("count"), nullptr);
    ASSERT_NE(type.FindField("enabled"), nullptr);  // from Component
    // Addresses are compared, so TypeOf must give the very entry that Find returned.
    EXPECT_EQ(Registry::Get().TypeOf(*probe), &type);
}

TEST_F(RegistryTest, OverloadsAreChosenByArgumentKind) {
    struct Case {
        const char* operation;
        Arg arg;
        const char* lastCall;
    };
    const Case cases[] = {
        {"SetTarget", Arg::Int(4), "SetTarget(int 4)"},
        {"SetTarget", Arg::String("page"), "SetTarget(string page)"},
        {"Reset", Arg::None(), "Reset()"},
        {"Show", Arg::Bool(true), "Show(true)"},
        {"Attach", Arg::ObjectRef(go), "Attach(Thing)"},
        {"Attach", Arg::ObjectRef(probe), "Attach(Thing)"},  // a component stands for its object
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(InvokeByName(*probe, type, c.operation, c.arg, &error)) << error;
        EXPECT_EQ(probe->lastCall, c.lastCall);
    }
    // No error string is passed here, so that argument is optional.
    ASSERT_TRUE(InvokeByName(*probe, type, "SetSpeed", Arg::Int(3)));  // int fits float
    EXPECT_FLOAT_EQ(probe->speed, 3.f);
}

TEST_F(RegistryTest, CallsThatDoNotFitAreRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(InvokeByName(*probe, type, "Explode", Arg::None(), &error));
    EXPECT_EQ(error, "SpecialProbe has no operation \"Explode\"");
    // The same string is used again, so a refusal must replace the old text, not add to it.
    EXPECT_FALSE(InvokeByName(*probe, type, "Show", Arg::String("yes"), &error));
    EXPECT_EQ(error, "SpecialProbe.Show does not take string");
}

TEST_F(RegistryTest, SettingsAndStateReadBackAsJson) {
    probe->introPlayed = true;
    probe->other = go;
    EXPECT_EQ(type.FindField("IntroPlayed")->write(*probe), Json(true));
    EXPECT_FALSE(type.FindField("IntroPlayed")->authored);
    EXPECT_EQ(type.FindField("mood")->write(*probe), Json("Calm"));
    EXPECT_EQ(type.FindField("other")->write(*probe), (Json{{"ref", "Thing"}}));
    EXPECT_EQ(type.FindField("notes")->write(*probe), Json(nullptr));
    ReadContext ctx("inline", nullptr);
    // Three numbers are enough for a colour; alpha then becomes 1.
    type.FindField("tint")->read(*probe, Json::array({0.5, 0.5, 0.5}), ctx);
    EXPECT_EQ(probe->tint, (Color{0.5f, 0.5f, 0.5f, 1.f}));
}

}  // namespace
}  // namespace lp
