/*
 * Turns scene JSON into staged game objects in two stages. Parsing checks just the outer shape of
 * the file and yields a SceneFile; InstantiateScene then walks its "objects" array with a
 * SceneBuilder, which recurses through children and applies component settings through the
 * registry's field table. One ReadContext is shared by the whole walk: it tracks the JSON path for
 * messages, holds the optional check and looks objects up by path. References are settled once the
 * walk is over, and an exception on the way discards what was staged.
 */
#include "platform/engine/scene_loader.h"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/engine/json_text.h"
#include "platform/engine/nearest_name.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

// Nothing below the top level is examined here, so a bad component shows up only in
// InstantiateScene. The object test has to come first, because the key lookups after it would
// raise the JSON library's own error on an array or a number instead of a LoadError.
SceneFile ParseSceneText(std::string_view text, std::string file) {
    SceneFile scene;
    scene.file = std::move(file);
    scene.json = ParseJsonText(text, scene.file);
    ReadContext ctx(scene.file, nullptr);
    if (!scene.json.is_object()) ctx.Fail("expected a scene object, got " + DescribeJson(scene.json));
    for (auto it = scene.json.begin(); it != scene.json.end(); ++it)
        if (it.key() != "name" && it.key() != "objects") {
            auto scope = ctx.Enter(it.key());
            ctx.Fail("unknown key \"" + it.key() + "\" (a scene has \"name\" and \"objects\")");
        }
    {
        // The inner block closes the "name" scope, so that later failures are located under
        // "objects" alone. Each key is tested with contains first, since indexing a missing key on
        // a non-const value would insert a null.
        auto scope = ctx.Enter("name");
        if (!scene.json.contains("name")) ctx.Fail("missing");
        Codec<std::string>::Read(scene.name, scene.json["name"], ctx);
    }
    auto scope = ctx.Enter("objects");
    if (!scene.json.contains("objects")) ctx.Fail("missing");
    if (!scene.json["objects"].is_array()) ctx.Fail("expected an array, got " + DescribeJson(scene.json["objects"]));
    return scene;
}

SceneFile ReadSceneFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(path.string(), "", "cannot open the file");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSceneText(text.str(), path.string());
}

namespace {

const std::vector<std::string>& ObjectKeys() {
    static const std::vector<std::string> keys{"name", "active", "tag", "layer", "transform", "components", "children"};
    return keys;
}

// Builds objects outside every scene and remembers each root it creates, including one whose
// reading was cut short, so that DiscardAll can free them.
class SceneBuilder {
public:
    SceneBuilder(Runtime& runtime, ReadContext& ctx) : runtime_(runtime), ctx_(ctx) {}

    // The object is created and parented, or listed as a root, before any key is read; an
    // exception in a later key therefore still leaves it reachable from roots_. nlohmann::json
    // keeps members sorted by key, so "children" are built before "components" and "name" whatever
    // the order in the file.
    GameObject* Object(const Json& j, Transform* parent) {
        if (!j.is_object()) ctx_.Fail("expected an object, got " + DescribeJson(j));
        GameObject* go = runtime_.CreateGameObject("", nullptr);
        if (parent)
            go->transform()->SetParent(parent, false);
        else
            roots_.push_back(go);  // a root frees its children with it
        if (LoadCheck* check = ctx_.check()) check->sources[go] = ctx_.Path();
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto scope = ctx_.Enter(it.key());
            // One attempt per key: in checking mode a bad "layer" does not keep "transform" from
            // being read.
            ctx_.Attempt([&] { ObjectKey(*go, it.key(), it.value()); });
        }
        if (!j.contains("name")) ctx_.Report("an object needs a \"name\"");
        return go;
    }

    void DiscardAll() {
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) runtime_.DiscardStaged(*it);
        roots_.clear();
    }

private:
    void ObjectKey(GameObject& go, const std::string& key, const Json& v) {
        if (key == "name") Codec<std::string>::Read(go.name, v, ctx_);
        else if (key == "tag") Codec<std::string>::Read(go.tag, v, ctx_);
        else if (key == "layer") {
            // Read into a local first, so that a value out of range, such as 32 or -1, never
            // reaches the object.
            int layer = 0;
            Codec<int>::Read(layer, v, ctx_);
            if (layer < 0 || layer > 31) ctx_.Fail("a layer is 0 to 31");
            go.layer = layer;
        } else if (key == "active") {
            bool active = true;
            Codec<bool>::Read(active, v, ctx_);
            go.SetActive(active);
        } else if (key == "transform") Settings(*go.transform(), v, /*isTransform=*/true);
        else if (key == "components") {
            if (!v.is_array()) ctx_.Fail("expected an array, got " + DescribeJson(v));
            for (size_t i = 0; i < v.size(); ++i) {
                auto item = ctx_.Enter(i);
                ctx_.Attempt([&] { AddComponentFrom(go, v[i]); });
            }
        } else if (key == "children") {
            if (!v.is_array()) ctx_.Fail("expected an array, got " + DescribeJson(v));
            for (size_t i = 0; i < v.size(); ++i) {
                auto item = ctx_.Enter(i);
                // The recursion runs through Object again with this transform as parent, so a
                // nested object follows the same rules as a root.
                ctx_.Attempt([&] { Object(v[i], go.transform()); });
            }
        } else {
            ctx_.Fail("unknown key \"" + key + "\" (an object has name, active, tag, layer, transform, components, children)",
                      NearestName(key, ObjectKeys()));
        }
    }

    // The type is settled before anything is added: an unknown name, the transform or an abstract
    // type leaves the object without a new component. The "type" scope is opened only around those
    // tests, so the path recorded for the component and its settings is the component's own.
    void AddComponentFrom(GameObject& go, const Json& j) {
        if (!j.is_object()) ctx_.Fail("expected a component object, got " + DescribeJson(j));
        if (!j.contains("type")) ctx_.Fail("a component needs a \"type\"");
        std::string typeName;
        {
            auto scope = ctx_.Enter("type");
            Codec<std::string>::Read(typeName, j["type"], ctx_);
        }
        const TypeInfo* type = Registry::Get().Find(typeName);
        {
            auto scope = ctx_.Enter("type");
            if (!type) ctx_.Fail("unknown component type \"" + typeName + "\"", Registry::Get().NearestTypeName(typeName));
            if (type->cppType == typeid(Transform)) ctx_.Fail("the transform is set by the object's \"transform\"");
            if (!type->create) ctx_.Fail(typeName + " cannot be created from content (it is abstract)");
        }
        lp::Component* component = go.AddComponent(*type);
        if (LoadCheck* check = ctx_.check()) check->sources[component] = ctx_.Path();
        Settings(*component, j, false);
    }

    // Matches each JSON key to a field of the target's registered type. A component's "type" key
    // was already used to create it and is skipped; a transform has no such exception. Unknown and
    // non-authored keys are reported one by one, and the loop goes on to the next.
    void Settings(lp::Object& target, const Json& j, bool isTransform) {
        if (!j.is_object()) ctx_.Fail("expected an object, got " + DescribeJson(j));
        const TypeInfo* type = isTransform ? Registry::Get().Find(typeid(Transform))
                                           : static_cast<lp::Component&>(target).typeInfo();
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!isTransform && it.key() == "type") continue;
            auto scope = ctx_.Enter(it.key());
            const FieldInfo* field = type->FindField(it.key());
            if (!field) {
                ctx_.Report(type->name + " has no setting \"" + it.key() + "\"", NearestName(it.key(), type->FieldNames(true)));
                continue;
            }
            if (!field->authored || !field->read) {
                ctx_.Report("\"" + it.key() + "\" is " + type->name + " state, not an authored setting");
                continue;
            }
            Setting(target, *field, it.value());
        }
    }

    // In checking mode a value that cannot be read leaves the setting as it was made.
    void Setting(lp::Object& target, const FieldInfo& field, const Json& value) {
        if (!ctx_.check()) return field.read(target, value, ctx_);
        // The value is saved as JSON before reading because a failed read may have changed part of
        // it, for instance the first items of a list. A field without a writer cannot be restored
        // and is left as the read left it.
        const Json made = field.write ? field.write(target) : Json();
        if (ctx_.Attempt([&] { field.read(target, value, ctx_); }) || !field.write) return;
        // A separate context with no check set, so that trouble while restoring is not recorded as
        // a second problem with the file.
        ReadContext again(ctx_.file(), ctx_.assetsOrNull());
        try {
            field.read(target, made, again);
        } catch (const LoadError&) {
        }
    }

    Runtime& runtime_;
    ReadContext& ctx_;
    std::vector<GameObject*> roots_;
};

// Only an object whose single key is "asset" with a string value counts as a reference. {"asset":
// "a.png", "x": 1} is walked like any other object and adds nothing. Duplicates are judged on the
// normalised path, so two spellings of one path give one entry.
void CollectAssets(const Json& j, std::vector<std::string>& out, std::set<std::string>& seen) {
    if (j.is_object()) {
        if (j.size() == 1 && j.contains("asset") && j["asset"].is_string()) {
            const std::string path = AssetDatabase::Normalise(j["asset"].get<std::string>());
            if (seen.insert(path).second) out.push_back(path);
            return;
        }
        for (const auto& item : j.items()) CollectAssets(item.value(), out, seen);
    } else if (j.is_array()) {
        for (const auto& item : j) CollectAssets(item, out, seen);
    }
}

}  // namespace

namespace {
// Lists a parent before its children, as "Root", "Root/Child" and so on, in the form the object
// finder accepts.
void CollectPaths(const Transform& at, const std::string& path, std::vector<std::string>& out) {
    out.push_back(path);
    for (int i = 0; i < at.childCount(); ++i) {
        const Transform* child = at.GetChild(i);
        CollectPaths(*child, path + "/" + child->name(), out);
    }
}
}  // namespace

std::vector<GameObject*> InstantiateScene(Runtime& runtime, const SceneFile& scene, AssetDatabase& assets, LoadCheck* check) {
    ReadContext ctx(scene.file, &assets);
    ctx.SetCheck(check);
    SceneBuilder builder(runtime, ctx);
    std::vector<GameObject*> roots;
    // For "/Canvas/Panel/Title" the leading slash is dropped, "Canvas" picks the root and
    // "Panel/Title" is searched below it. When several roots share a name, the search moves on
    // until one of them has the rest of the path. The lambda holds roots by reference, so it sees
    // only the roots finished so far.
    ctx.SetObjectFinder([&roots](std::string_view path) -> GameObject* {
        if (path.starts_with('/')) path.remove_prefix(1);
        const size_t cut = path.find('/');
        const std::string_view rootName = path.substr(0, cut);
        for (GameObject* root : roots)
            if (root->name == rootName) {
                if (cut == std::string_view::npos) return root;
                Transform* t = root->transform()->Find(path.substr(cut + 1));
                if (t) return t->gameObject();
            }
        return nullptr;
    });
    ctx.SetObjectLister([&roots] {
        std::vector<std::string> paths;
        for (const GameObject* root : roots) CollectPaths(*root->transform(), root->name, paths);
        return paths;
    });
    try {
        const Json& objects = scene.json.at("objects");
        auto scope = ctx.Enter("objects");
        for (size_t i = 0; i < objects.size(); ++i) {
            auto item = ctx.Enter(i);
            ctx.Attempt([&] { roots.push_back(builder.Object(objects[i], nullptr)); });
        }
        // Runs after the loop, when the finder can see every root, so a reference may point to an
        // object further down the file. It stays inside the try because a failure here must
        // discard the objects too.
        ctx.RunFixups();
    } catch (...) {
        // The builder's list is used rather than roots, which lacks the root that was being built
        // when the exception came.
        builder.DiscardAll();
        throw;
    }
    return roots;
}

std::vector<std::string> AssetPathsOf(const Json& json) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    CollectAssets(json, out, seen);
    return out;
}

}  // namespace lp
