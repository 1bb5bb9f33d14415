#include "tools/content_check.h"

#include <algorithm>
#include <memory>
#include <ostream>

#include "platform/engine/load_error.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/scene_loader.h"
#include "platform/render/mesh_files.h"

namespace lp::tools {

namespace {

// Mesh files load by their header; the renderer reads them whole when first drawn, so the check
// reads them as it will: a damaged one would draw nothing.
std::string DamagedMeshes(const std::vector<GameObject*>& roots) {
    std::string problems;
    for (GameObject* root : roots)
        for (const MeshRenderer* renderer : root->GetComponentsInChildren<MeshRenderer>(true)) {
            const std::shared_ptr<Mesh>& mesh = renderer->mesh;
            if (!mesh || mesh->primitive != PrimitiveType::None) continue;
            render::MeshData data;
            std::string why;
            if (!render::LoadMeshFile(*mesh, data, &why))
                problems += (problems.empty() ? "" : "; ") + std::string("mesh \"") + mesh->path + "\" cannot be drawn: " + why;
        }
    return problems;
}

}  // namespace

int CheckContent(const std::filesystem::path& content, std::ostream& out) {
    const auto scenes = content / "scenes";
    if (!std::filesystem::is_directory(scenes)) {
        out << content.string() << ": no scenes folder\n";
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(scenes))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    Runtime runtime(RuntimeOptions{content, std::filesystem::temp_directory_path() / "lumipage-check", 0, false, true});
    int bad = 0;
    for (const auto& file : files) {
        try {
            const SceneFile scene = ReadSceneFile(file);
            const auto roots = InstantiateScene(runtime, scene, runtime.assets());
            const std::string damaged = DamagedMeshes(roots);
            for (GameObject* root : roots) runtime.DiscardStaged(root);
            if (!damaged.empty()) throw LoadError(file.string(), "", damaged);
            out << "ok      " << file.filename().string() << " (" << roots.size() << " root objects)\n";
        } catch (const LoadError& e) {
            ++bad;
            out << "FAILED  " << e.what() << "\n";
        }
    }
    out << files.size() - static_cast<size_t>(bad) << " of " << files.size() << " scenes load\n";
    return bad ? 2 : 0;
}

namespace {
// Builds a throwaway object to read a type's defaults from its initialisers.
Json DefaultsOf(const TypeInfo& type) {
    Json out = Json::object();
    if (!type.create) return out;
    Runtime runtime;
    GameObject* holder = runtime.CreateGameObject("defaults", nullptr);
    Component* c = holder->AddComponent(type);
    for (const FieldInfo* f : type.AllFields())
        if (f->authored) out[f->name] = f->write(*c);
    runtime.DiscardStaged(holder);
    return out;
}
}  // namespace

int ListTypes(const std::string& typeName, std::ostream& out) {
    if (typeName.empty()) {
        auto types = Registry::Get().Types();
        std::sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->name < b->name; });
        for (const TypeInfo* t : types)
            out << t->name << (t->base ? " : " + t->base->name : "") << (t->create || t->cppType == typeid(GameObject) ? "" : " (abstract)")
                << "\n";
        return 0;
    }
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type) {
        out << "unknown type \"" << typeName << "\"\n";
        return 2;
    }
    out << type->name << (type->base ? " : " + type->base->name : "") << "\n";
    const Json defaults = DefaultsOf(*type);
    for (const FieldInfo* f : type->AllFields()) {
        out << (f->authored ? "  setting " : "  state   ") << f->name;
        if (defaults.contains(f->name)) out << " = " << defaults[f->name].dump();
        out << "\n";
    }
    for (const TypeInfo* t = type; t; t = t->base)
        for (const auto& op : t->operations) out << "  op      " << op.name << "(" << (op.arg == ArgKind::None ? "" : ArgKindName(op.arg)) << ")\n";
    return 0;
}

}  // namespace lp::tools
