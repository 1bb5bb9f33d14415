/*
 * Examines the scenes of a loaded book and reports what would fail or quietly do nothing in use:
 * names that lead nowhere, gaze items that cannot be chosen, meshes that do not load, pages
 * lacking a part they need, misplaced components and scenes named unlike their file. Each public
 * check walks the scenes on its own and adds its findings to the CheckReport, for the most part
 * through scene->At, which ties a finding to a component and a setting. What a setting names and
 * where a component belongs are read from the type registry, so those checks need no code for
 * single component classes. The checks keep no state between them and do not depend on each
 * other's order.
 */
#include "tools/book_checks.h"

#include <algorithm>
#include <map>

#include "app/ar/experience_control.h"
#include "app/ar/extended_trackable_event_handler.h"
#include "app/ar/page_experience.h"
#include "app/vr/gaze_interaction.h"
#include "app/vr/gaze_raycast.h"
#include "platform/engine/nearest_name.h"
#include "platform/engine/physics/collider.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_data.h"
#include "platform/media/audio_manager.h"
#include "platform/render/mesh_files.h"
#include "platform/timeline/playable_director.h"
#include "tools/checked_scene.h"

namespace lp::tools {

namespace {

// One name a scene uses: what it names, where it stands and, for a name inside a file the scene
// refers to (a timeline), where in that file.
struct NameUse {
    // Selects the list of names to search. CheckNames acts on Scene and AudioItem; a use of
    // another kind is collected but passes unchecked.
    NameOf kind = NameOf::Nothing;
    std::string name;
    // Not owned: points into the scene, which has to outlive the list of uses.
    const Component* component = nullptr;
    std::string setting;  // JSON path below the component
    std::string inFile;   // "timelines/intro.timeline.json at /tracks/2/clips/0/item: ", or ""
};

// Authored event lists are written as lists of calls {target, component, operation, arg}.
void CallsIn(const Json& value, const std::string& path, std::vector<std::pair<std::string, const Json*>>& out) {
    // Goes down through arrays only, adding each index to the path, so the second call of a field
    // "onDone" is found at "onDone/1". An object is either a call itself or left alone; lists
    // nested inside it are not searched. `out` receives pointers into `value`, which must
    // therefore outlive it.
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) CallsIn(value[i], path + "/" + std::to_string(i), out);
    } else if (value.is_object() && value.contains("operation") && value.contains("component") && value["component"].is_string() &&
               value["operation"].is_string()) {
        out.emplace_back(path, &value);
    }
}

// Finds names in two places: fields whose type information says that they hold names, and the
// arguments of calls in authored event lists. A component without type information contributes
// nothing.
void SettingUses(const Component& component, std::vector<NameUse>& uses) {
    const TypeInfo* type = component.typeInfo();
    if (!type) return;
    for (const FieldInfo* field : type->AllFields()) {
        if (!field->authored || !field->write) continue;
        // A fresh JSON copy of the field's present value. The pointers in `calls` below lead into
        // it, so it has to stay a named variable for the rest of this turn of the loop.
        const Json value = field->write(component);
        if (field->names != NameOf::Nothing) {
            // A field may hold one name or a list of them; the second entry of "sounds" is
            // recorded as "sounds/1". Entries that are not strings are passed over.
            if (value.is_string()) uses.push_back({field->names, value.get<std::string>(), &component, field->name, {}});
            else if (value.is_array())
                for (size_t i = 0; i < value.size(); ++i)
                    if (value[i].is_string())
                        uses.push_back({field->names, value[i].get<std::string>(), &component, field->name + "/" + std::to_string(i), {}});
        }
        std::vector<std::pair<std::string, const Json*>> calls;
        CallsIn(value, field->name, calls);
        for (const auto& [path, call] : calls) {
            const TypeInfo* callee = Registry::Get().Find((*call)["component"].get<std::string>());
            const Json arg = call->contains("arg") ? (*call)["arg"] : Json(nullptr);
            // The kind of the argument takes part in the choice of the operation, and a call
            // without "arg" is looked up with a null one. If the component or the operation is
            // unknown, no use is recorded and nothing is reported from here.
            const OperationInfo* op = callee ? callee->ResolveOperation((*call)["operation"].get<std::string>(), KindOfJson(arg)) : nullptr;
            if (op && op->argNames != NameOf::Nothing && arg.is_string())
                uses.push_back({op->argNames, arg.get<std::string>(), &component, path + "/arg", {}});
        }
    }
}

// Collects the names in the timeline that the director plays. They are pinned to the director's
// "playableAsset" setting, because the scene itself holds only the reference; the place inside the
// timeline travels along in `inFile`.
void TimelineUses(const PlayableDirector& director, std::vector<NameUse>& uses) {
    const TimelineAsset* timeline = director.playableAsset().get();
    if (!timeline) return;
    for (const TimelineTrack& track : timeline->tracks) {
        // The numbers come from the `source` members, not from the loops: track source 2 and clip
        // source 0 give "/tracks/2/clips/0/item: ".
        const std::string at = timeline->path + ": at /tracks/" + std::to_string(track.source) + "/clips/";
        for (const AudioClip& clip : track.audio)
            uses.push_back({NameOf::AudioItem, clip.item, &director, "playableAsset", at + std::to_string(clip.source) + "/item: "});
        // A signal counts only if its operation was resolved, takes a name as argument and was
        // given a string.
        for (const SignalClip& clip : track.signals)
            if (clip.operation && clip.operation->argNames != NameOf::Nothing && clip.arg.kind == ArgKind::String)
                uses.push_back({clip.operation->argNames, clip.arg.s, &director, "playableAsset",
                                at + std::to_string(clip.source) + "/arg: "});
    }
}

// The audio data of the scene's AudioManager (the first: a second removes itself).
const AudioData* SceneAudio(const std::vector<Component*>& components, bool* hasManager) {
    for (const Component* component : components)
        if (const auto* manager = dynamic_cast<const AudioManager*>(component)) {
            *hasManager = true;
            // Can be null for a manager without data. `hasManager` is what tells this from a scene
            // with no manager, where null is returned as well.
            return manager->audioData().get();
        }
    *hasManager = false;
    return nullptr;
}

}  // namespace

// For each scene, gathers all name uses first and then compares them with the names that exist.
// Scene names are valid across the whole book and are fetched once; audio items come from the
// scene's own manager and are collected anew for each scene.
void CheckNames(const CheckedBook& book, CheckReport& report) {
    const std::vector<std::string> sceneNames = book.SceneNames();
    for (const auto& scene : book.scenes()) {
        const std::vector<Component*> components = ComponentsOf(scene->roots);
        std::vector<NameUse> uses;
        for (const Component* component : components) {
            SettingUses(*component, uses);
            if (const auto* director = dynamic_cast<const PlayableDirector*>(component)) TimelineUses(*director, uses);
        }
        bool hasManager = false;
        const AudioData* audio = SceneAudio(components, &hasManager);
        // Stays empty when there is no audio data. If the scene does have a manager, every sound
        // named in it is then reported as missing from "the audio data".
        std::vector<std::string> itemNames;
        if (audio)
            for (const AudioItem& item : audio->items) itemNames.push_back(item.name);
        const std::string audioFile = audio ? audio->path : "the audio data";

        for (const NameUse& use : uses) {
            // Puts `inFile` in front of the message, so a problem inside a timeline tells its
            // place there; for the scene's own settings that part is empty.
            auto add = [&](Severity severity, const std::string& message, std::string suggestion = {}) {
                report.Add(scene->At(*use.component, use.setting, severity, use.inFile + message, std::move(suggestion)));
            };
            if (use.kind == NameOf::Scene) {
                // An empty scene name is an error, while an empty audio item name is skipped by
                // the condition of the branch below.
                if (use.name.empty()) add(Severity::Error, "names no scene");
                else if (std::find(sceneNames.begin(), sceneNames.end(), use.name) == sceneNames.end())
                    add(Severity::Error, "no scene \"" + use.name + "\" (scenes/" + use.name + ".json)", NearestName(use.name, sceneNames));
            } else if (use.kind == NameOf::AudioItem && !use.name.empty()) {
                // Without a manager there is no list to compare with, so the sound gets a warning
                // and its spelling is not judged.
                if (!hasManager) add(Severity::Warning, "the sound \"" + use.name + "\" plays nothing: this scene has no AudioManager");
                else if (std::find(itemNames.begin(), itemNames.end(), use.name) == itemNames.end())
                    add(Severity::Error, "no audio item \"" + use.name + "\" in " + audioFile, NearestName(use.name, itemNames));
            }
        }
    }
}

// Looks at each gaze item for three obstacles: another item ahead of it on the same object, no
// collider to hit, and no GazeRaycast in the scene.
void CheckGazeItems(const CheckedBook& book, CheckReport& report) {
    for (const auto& scene : book.scenes()) {
        const std::vector<Component*> components = ComponentsOf(scene->roots);
        const bool hasRaycast = std::any_of(components.begin(), components.end(),
                                            [](const Component* c) { return dynamic_cast<const GazeRaycast*>(c) != nullptr; });
        // Remembers the first gaze item met on each object, so the result rests on ComponentsOf
        // giving an object's components in their own order.
        std::map<const GameObject*, const Component*> firstOnObject;
        bool toldNoRaycast = false;
        for (const Component* component : components) {
            if (!dynamic_cast<const IGazeInteraction*>(component)) continue;
            const std::string kind = component->typeInfo() ? component->typeInfo()->name : "a gaze item";
            const GameObject* object = component->gameObject();
            // emplace leaves an existing entry alone. For a second item on the object `isFirst` is
            // false and `first` leads to the earlier one, whose type the message names.
            const auto [first, isFirst] = firstOnObject.emplace(object, component);
            if (!isFirst) {
                const std::string firstKind = first->second->typeInfo() ? first->second->typeInfo()->name : "another";
                report.Add(scene->At(*component, "", Severity::Warning,
                                     kind + " is never chosen: the gaze chooses the first item of an object, its " + firstKind));
                // The object's first item has already been tested for a collider and a raycast, so
                // a later one is not reported for those again.
                continue;
            }
            if (!object->GetComponent<Collider>())
                report.Add(scene->At(*component, "", Severity::Error,
                                     kind + " cannot be chosen: its object has no collider for the gaze to hit (add a BoxCollider)"));
            // Concerns the scene as a whole, so it is told once, at the first item to get this
            // far, however many follow.
            if (!hasRaycast && !toldNoRaycast) {
                report.Add(scene->At(*component, "", Severity::Warning,
                                     "nothing chooses " + kind + " and the other gaze items of this scene: it has no GazeRaycast"));
                toldNoRaycast = true;
            }
        }
    }
}

void CheckMeshes(const CheckedBook& book, CheckReport& report) {
    for (const auto& scene : book.scenes())
        for (const Component* component : ComponentsOf(scene->roots)) {
            const auto* renderer = dynamic_cast<const MeshRenderer*>(component);
            const Mesh* mesh = renderer ? renderer->mesh.get() : nullptr;
            // Built-in shapes have no mesh file to load, so only meshes without a primitive type
            // are tried.
            if (!mesh || mesh->primitive != PrimitiveType::None) continue;
            // Filled by the loader and then dropped: the mesh is loaded only to learn whether that
            // works and, if not, why.
            render::MeshData data;
            std::string why;
            if (!render::LoadMeshFile(*mesh, data, &why))
                report.Add(scene->At(*component, "mesh", Severity::Error, "mesh \"" + mesh->path + "\" cannot be drawn: " + why));
        }
}

// Makes two separate tests of each ExperienceControl: whether a trackable handler sits on its
// object or below, and, if it has no director, whether an experience on the same object waits for
// an intro. One page can fail both.
void CheckPageControls(const CheckedBook& book, CheckReport& report) {
    for (const auto& scene : book.scenes())
        for (const Component* component : ComponentsOf(scene->roots)) {
            const auto* control = dynamic_cast<const ExperienceControl*>(component);
            if (!control) continue;
            if (!control->gameObject()->GetComponentInChildren<ExtendedTrackableEventHandler>(true))
                report.Add(scene->At(*control, "", Severity::Warning,
                                     "this page is never found: no ExtendedTrackableEventHandler on its object or below"));
            // May be null, hence the test before `contains`. The JSON is consulted because a
            // director that was named but not found leaves the loaded reference unset.
            const nlohmann::json* authored = scene->JsonOf(*control);
            // A director named but not found is the loader's problem, reported already.
            if (control->playableDirector.set() || (authored && authored->contains("playableDirector"))) continue;
            for (const PageExperience* experience : control->gameObject()->GetComponents<PageExperience>())
                if (experience->enableOnIntroComplete)
                    report.Add(scene->At(*experience, "enableOnIntroComplete", Severity::Warning,
                                         "waits for an intro its page does not have (the ExperienceControl has no "
                                         "playableDirector): it never turns on by itself"));
        }
}

namespace {

// Gives the nearest `within` going from the type up through its bases: a type's own entry hides
// that of its base, and a type with none inherits it. Null means that the component is not tied to
// a place.
const TypeInfo* WorksWithin(const TypeInfo& type) {
    for (const TypeInfo* t = &type; t; t = t->base)
        if (t->within) return t->within;
    return nullptr;
}

// Starts at the object itself and climbs to the root; children and siblings are not searched. A
// component of a type derived from `wanted` counts as well.
bool HasWithinReach(const GameObject& object, const TypeInfo& wanted) {
    for (const Transform* at = object.transform(); at; at = at->parent())
        for (const Component* component : at->gameObject()->components())
            if (component->typeInfo() && component->typeInfo()->IsA(wanted)) return true;
    return false;
}

// Goes by the first letter alone and knows capital vowels only: "AudioExperience" gets "an",
// "PageExperience" gets "a". The name must not be empty, since front() needs a character.
std::string WithArticle(const std::string& name) {
    return (std::string("AEIOU").find(name.front()) == std::string::npos ? "a " : "an ") + name;
}

// "an AudioExperience", "a PageExperience of any kind": what content can make of it.
std::string KindsOf(const TypeInfo& wanted) {
    std::vector<std::string> kinds;
    // Types that cannot be created are left out, as content could not add them to follow the
    // advice.
    for (const TypeInfo* type : Registry::Get().Types())
        if (type->create && type->IsA(wanted)) kinds.push_back(WithArticle(type->name));
    // One or two kinds are listed by name, as in "an A or a B". From three on, the text falls back
    // to the wanted type "of any kind"; with none, that type is named alone.
    if (kinds.empty() || kinds.size() > 2) return WithArticle(wanted.name) + (kinds.empty() ? "" : " of any kind");
    return kinds.size() == 1 ? kinds[0] : kinds[0] + " or " + kinds[1];
}

}  // namespace

void CheckPlaces(const CheckedBook& book, CheckReport& report) {
    // Null if no such type is registered; the second test below is then skipped for every
    // component.
    const TypeInfo* pageExperience = Registry::Get().Find("PageExperience");
    for (const auto& scene : book.scenes())
        for (const Component* component : ComponentsOf(scene->roots)) {
            const TypeInfo* type = component->typeInfo();
            if (!type) continue;
            // Satisfied by the component's own object or one above it, whereas the
            // ExperienceControl in the next test has to be on the very same object. The tests are
            // independent, so one component can be reported by both.
            if (const TypeInfo* within = WorksWithin(*type); within && !HasWithinReach(*component->gameObject(), *within))
                report.Add(scene->At(*component, "", Severity::Error,
                                     type->name + " does nothing here: it works within " + KindsOf(*within) +
                                         ", on its object or one above it"));
            if (pageExperience && type->IsA(*pageExperience) && !component->gameObject()->GetComponent<ExperienceControl>())
                report.Add(scene->At(*component, "", Severity::Warning,
                                     type->name + " is never turned on: a page's experiences sit on the object of its "
                                                  "ExperienceControl"));
        }
}

void CheckSceneNames(const CheckedBook& book, CheckReport& report) {
    for (const auto& scene : book.scenes()) {
        // A scene without a name of its own, or with one that is not a string, has nothing to
        // contradict the file name and is passed over.
        if (!scene->json.is_object() || !scene->json.contains("name") || !scene->json["name"].is_string()) continue;
        const std::string inside = scene->json["name"].get<std::string>();
        // A scene loaded as "intro" whose JSON says "start" is reported. The finding is built by
        // hand rather than through scene->At, since it concerns the scene file and no component.
        if (inside != scene->name)
            report.Add({Severity::Warning, scene->name, scene->file, "", "/name",
                        "the scene calls itself \"" + inside + "\" but is loaded by its file's name, \"" + scene->name +
                            "\": rename one of them",
                        {}});
    }
}

}  // namespace lp::tools
