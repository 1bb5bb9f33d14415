/*
 * Draws a frame: the screen is cleared, the scene is gathered once, cameras are drawn in depth
 * order and the overlay UI goes on top. For each camera the Add methods turn scene items and world
 * UI into shared vertex, index and instance lists plus a list of draw ops, which Execute uploads
 * and draws in order. Those lists are reused, so each Begin must come after the previous Execute.
 * RenderNow takes the same path for one camera outside the frame. Everything here needs the GL
 * context to be current.
 */
#include "platform/render/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ar/camera_background.h"
#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/render/trail_renderer.h"
#include "platform/render/gl_program.h"
#include "platform/render/mesh_cache.h"
#include "platform/render/png.h"
#include "platform/render/scene_items.h"
#include "platform/render/texture_cache.h"
#include "platform/render/ui_builder.h"
#include "platform/render/ui_source.h"

namespace lp::render {

namespace {

constexpr std::string_view kAlphaProperty = "_Alpha";
constexpr int kSweepEveryFrames = 60;

// Finds `word` anywhere in `text`, whatever the case of `text`. Just that side is lowered, so
// `word` must be given in lower case. The cast matters because tolower is undefined for negative
// chars.
bool ContainsWord(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != text.end();
}

// The colour a material shows: its colour, faded by its "_Alpha" when it has one.
Color ShownColor(const Material& material) {
    Color c = material.color;
    // Multiplied, not replaced: a colour alpha of 0.8 with an "_Alpha" of 0.5 shows as 0.4.
    if (material.HasProperty(kAlphaProperty)) c.a *= material.GetFloat(kAlphaProperty);
    return c;
}

// A material is lit unless its shader name says otherwise.
bool Unlit(const Material& material) { return ContainsWord(material.shader, "unlit"); }

Color32 Pack(const Color& c) { return ToColor32(c); }

// How far in front of the camera a world point is.
float ViewDepth(const Matrix4x4& view, const Vector3& p) {
    const Vector4 row = view.GetRow(2);
    // The camera looks down its negative z, so a point at view z -5 has depth 5. Points behind the
    // camera come out negative.
    return -(row.x * p.x + row.y * p.y + row.z * p.z + row.w);
}

// The view's row `i` as a vector: camera right (0), up (1) in world space.
Vector3 ViewAxis(const Matrix4x4& view, int i) {
    const Vector4 row = view.GetRow(i);
    return Vector3{row.x, row.y, row.z}.normalized();
}

// One mesh object that passed this camera's culling. The pointers are borrowed from the mesh cache
// and the renderer (or `plain`) and are used just until the camera has been drawn; `item` indexes
// the scene items, where the world matrix is.
struct MeshInstance {
    const GpuMesh* mesh;
    const Material* material;
    GLuint texture;  // the material's; 0: each part's own
    bool mirrored;
    uint32_t item;
};

// A thing to draw in the camera's order: index into the mesh instances (Mesh) or the scene items.
struct Sorted {
    int order;
    float depth;
    uint32_t index;
    ItemKind kind;
};

// One or more things drawn with a single GL state. Ops run in list order, so that order is the
// painting order; AddMeshOp and ExtendFlat grow the last op rather than add one when nothing
// between the two differs.
struct DrawOp {
    enum class Kind : uint8_t { Meshes, Flat };
    Kind kind = Kind::Flat;
    // ExtendFlat leaves this as it is, so flat ops are blended and do not write depth.
    bool blended = true;
    bool clipSpace = false;  // flat triangles already in clip space (the camera picture)
    // Meshes
    const GpuMesh* mesh = nullptr;
    const Material* material = nullptr;
    bool lit = false;
    bool mirrored = false;
    // Both: the texture (0 for a mesh: each part's own), and the instances or indices drawn.
    GLuint texture = 0;
    FlatMode mode = FlatMode::Picture;
    uint32_t first = 0, count = 0;
};

struct CameraPass {
    Camera* camera;
    float depth;
    // Breaks ties between equal depths, as std::sort does not keep the order of equal elements.
    uint32_t seq;
};

// Copies the data to the start of the buffer, making new storage just when it has outgrown the
// old. Capacity at least doubles: from 1000 bytes, a need of 1200 gives 2000 and a need of 5000
// gives 5000. The buffer stays bound to `target`, and an element buffer attaches to whichever
// vertex array is bound at the time.
void Stream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

// All the GL objects and the working lists. It refers to its owner's stats and lighting rather
// than copying them, so a light changed on the SceneRenderer shows in the next draw.
struct SceneRenderer::Gpu {
    explicit Gpu(FrameStats& stats, const Lighting& lighting);
    ~Gpu();

    void Frame(int width, int height);
    void DrawCamera(Camera& camera, int width, int height, bool readBack);
    void DrawOverlay(int width, int height);

    // Building one camera's draw list.
    void Begin();
    // The AR camera's picture, copied straight into the viewport (a blit, not a shaded quad:
    // at the camera's own size it is a plain copy, the cheapest way to fill a screen).
    void DrawBackground(const Camera& camera, GLuint framebuffer, int x0, int y0, int x1, int y1);
    void AddMesh(const SceneItem& item, uint32_t index, const Matrix4x4& view);
    void AddSprite(const SceneItem& item);
    void AddParticles(const SceneItem& item, const Vector3& right, const Vector3& up);
    void AddTrail(const SceneItem& item, const Vector3& eye, const Vector3& right);
    void AddMeshOp(const MeshInstance& m, bool blended);
    void AddUi(const UiDrawList& list);
    void Quad(const UiVertex (&corners)[4], GLuint texture, FlatMode mode, bool clipSpace);
    void ExtendFlat(GLuint texture, FlatMode mode, bool clipSpace, uint32_t firstIndex, uint32_t count);
    GLuint Atlas();

    void Execute(const Matrix4x4& viewProjection, bool depthTested);
    void ReadBack(RenderTexture& target, GLuint framebuffer);

    FrameStats& stats;
    const Lighting& lighting;
    GlProgram meshProgram, flatProgram;
    GLuint backgroundRead = 0;  // reads the camera picture for its blit
    struct {
        GLint viewProjection, uvTransform, color, towardLight, lightColor, ambient, lit;
    } meshUniforms{};
    struct {
        GLint viewProjection, mode;
    } flatUniforms{};
    TextureCache textures;
    MeshCache meshes;
    SceneItems scene;
    GLuint flatVao = 0, flatVertices = 0, flatIndices = 0, instanceBuffer = 0;
    size_t flatVertexCapacity = 0, flatIndexCapacity = 0, instanceCapacity = 0;
    GLuint repeatSampler = 0, clampSampler = 0;
    GLuint atlasTexture = 0;
    uint64_t atlasGeneration = UINT64_MAX;
    // The size of the storage behind atlasTexture, which decides whether new pixels can go into it
    // or it must be made again.
    int atlasWidth = 0, atlasHeight = 0;
    std::unique_ptr<UiSource> ui;
    // Ops merge by material address, so objects without a material can still share a draw.
    Material plain;  // for renderers without a material
    int64_t frames = 0;

    // Reused every frame.
    std::vector<CameraPass> cameras;
    std::vector<MeshInstance> meshInstances;
    std::vector<Sorted> opaque, transparent;
    std::vector<Matrix4x4> instances;
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawOp> ops;
    UiDrawList uiList;
};

SceneRenderer::Gpu::Gpu(FrameStats& frameStats, const Lighting& light) : stats(frameStats), lighting(light) {
    std::string log;
    // Built before the raw ids below are made: a throw from a constructor skips the destructor,
    // which would otherwise have those ids to delete.
    if (!meshProgram.Build(kMeshShader, kDesktopPrefix, &log) || !flatProgram.Build(kFlatShader, kDesktopPrefix, &log))
        throw std::runtime_error("The renderer's shaders do not build: " + log);
    const GLuint mp = meshProgram.id(), fp = flatProgram.id();
    meshUniforms = {glGetUniformLocation(mp, "uViewProjection"), glGetUniformLocation(mp, "uUvTransform"),
                    glGetUniformLocation(mp, "uColor"),          glGetUniformLocation(mp, "uTowardLight"),
                    glGetUniformLocation(mp, "uLightColor"),     glGetUniformLocation(mp, "uAmbient"),
                    glGetUniformLocation(mp, "uLit")};
    flatUniforms = {glGetUniformLocation(fp, "uViewProjection"), glGetUniformLocation(fp, "uMode")};
    for (GLuint program : {mp, fp}) {
        glUseProgram(program);
        // Unit 0 is the one Execute makes active and binds its textures and samplers to.
        glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    }
    glUseProgram(0);

    glGenVertexArrays(1, &flatVao);
    glBindVertexArray(flatVao);
    glGenBuffers(1, &flatVertices);
    glGenBuffers(1, &flatIndices);
    glBindBuffer(GL_ARRAY_BUFFER, flatVertices);
    // The element buffer binding is part of the vertex array's state, so it is made while flatVao
    // is bound; binding flatVao later brings it back.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIndices);
    constexpr auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);
    glGenBuffers(1, &instanceBuffer);

    glGenSamplers(1, &repeatSampler);
    glGenSamplers(1, &clampSampler);
    // A bound sampler overrides the texture's own wrap and filter settings, so one texture can
    // repeat on a mesh and clamp on a sprite.
    for (GLuint sampler : {repeatSampler, clampSampler}) {
        const GLint wrap = sampler == repeatSampler ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

SceneRenderer::Gpu::~Gpu() {
    glDeleteVertexArrays(1, &flatVao);
    const GLuint buffers[] = {flatVertices, flatIndices, instanceBuffer};
    glDeleteBuffers(3, buffers);
    glDeleteSamplers(1, &repeatSampler);
    glDeleteSamplers(1, &clampSampler);
    // This texture and the framebuffer below are made on first use, so they may still be 0.
    if (atlasTexture) glDeleteTextures(1, &atlasTexture);
    if (backgroundRead) glDeleteFramebuffers(1, &backgroundRead);
}

// ---- the frame ------------------------------------------------------------------------------

void SceneRenderer::Gpu::Frame(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The scissor test and the depth mask both limit glClear. Either one left over from earlier
    // drawing would leave part of the old picture or depth in place.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Without a runtime the frame is plain black.
    if (!HasRuntime()) return;

    // Gathered once and shared by the cameras; each applies its own culling mask to it.
    scene.Gather();
    cameras.clear();
    uint32_t seq = 0;
    // Takes enabled cameras, while requested() holds disabled ones, so no camera gets two passes
    // in a frame.
    for (Camera* camera : Camera::allCameras())
        if (!camera->isDestroying() && camera->gameObject()->scene() && camera->isActiveAndEnabled())
            cameras.push_back({camera, camera->depth, seq++});
    for (Camera* camera : scene.requested()) cameras.push_back({camera, camera->depth, seq++});
    // Lower depth first, so a camera at depth 1 paints over one at 0 where their rectangles
    // overlap.
    std::sort(cameras.begin(), cameras.end(),
              [](const CameraPass& a, const CameraPass& b) { return a.depth != b.depth ? a.depth < b.depth : a.seq < b.seq; });
    for (const CameraPass& pass : cameras) {
        // TakeRenderRequests stands on the left so that it runs for each camera, with a target
        // texture or without; reading back needs both.
        const bool readBack = pass.camera->TakeRenderRequests() > 0 && pass.camera->targetTexture;
        DrawCamera(*pass.camera, width, height, readBack);
    }
    // After the cameras, because it goes straight onto the screen over what they drew.
    DrawOverlay(width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    if (++frames % kSweepEveryFrames == 0) {
        textures.Sweep();
        meshes.Sweep();
    }
}

// Draws one camera into its target texture, or into the screen when it has none; `width` and
// `height` are used just for the screen. It clears its rectangle, copies in the camera picture,
// builds the op list, executes it and, if asked, reads the pixels back. It returns early, with
// nothing drawn, when the target has no framebuffer or the rectangle is empty.
void SceneRenderer::Gpu::DrawCamera(Camera& camera, int width, int height, bool readBack) {
    GLuint framebuffer = 0;
    int targetWidth = width, targetHeight = height;
    if (camera.targetTexture) {
        framebuffer = textures.Framebuffer(camera.targetTexture);
        if (!framebuffer) return;
        targetWidth = camera.targetTexture->width();
        targetHeight = camera.targetTexture->height();
    }
    const Vector4& r = camera.rect;
    // Rounds edges rather than sizes, so neighbouring cameras meet exactly. On a target 101 wide,
    // a left half ends at int(50.5 + 0.5) = 51 and the right half starts at 51. Clamping keeps the
    // rectangle inside the target.
    const auto edge = [](float at, int size) { return static_cast<int>(Mathf::Clamp01(at) * static_cast<float>(size) + 0.5f); };
    const int x0 = edge(r.x, targetWidth), x1 = edge(r.x + r.z, targetWidth);
    const int y0 = edge(r.y, targetHeight), y1 = edge(r.y + r.w, targetHeight);
    // Also keeps a zero height out of the aspect division in DrawBackground.
    if (x1 <= x0 || y1 <= y0) return;

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(x0, y0, x1 - x0, y1 - y0);
    // The viewport does not limit glClear but the scissor does; without it this clear would wipe
    // what other cameras drew beside this one.
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);
    const Color& bg = camera.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ++stats.cameras;

    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 viewProjection = camera.projectionMatrix() * view;
    const Vector3 eye = view.inverse().GetPosition();
    const Vector3 right = ViewAxis(view, 0), up = ViewAxis(view, 1);

    Begin();
    // Drawn at once rather than as an op. The blit touches colour alone, so depth stays clear and
    // the scene's ops, run later, cover the picture.
    DrawBackground(camera, framebuffer, x0, y0, x1, y1);
    const std::vector<SceneItem>& items = scene.items();
    for (uint32_t i = 0; i < items.size(); ++i) {
        const SceneItem& item = items[i];
        if (!camera.cullingMask.Contains(item.layer)) continue;
        if (item.kind == ItemKind::Mesh) {
            AddMesh(item, i, view);
            continue;
        }
        const auto* renderer = dynamic_cast<const Renderer*>(item.component);  // particle systems have no order
        // Here the index is that of the scene item; AddMesh stores an index into meshInstances
        // instead. The switch below picks the list by kind.
        transparent.push_back({renderer ? renderer->sortingOrder : 0, ViewDepth(view, item.world.GetPosition()), i, item.kind});
    }

    // Opaque meshes grouped by what they share, so each group is one instanced draw.
    std::sort(opaque.begin(), opaque.end(), [this](const Sorted& a, const Sorted& b) {
        // Compares the same fields that AddMeshOp tests before merging, so instances that can
        // share a draw end up side by side; a field added to one belongs in the other. Comparing
        // addresses gives groups and no meaningful order, which is enough because the depth buffer
        // sorts out opaque overlap.
        const MeshInstance &x = meshInstances[a.index], &y = meshInstances[b.index];
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        if (x.material != y.material) return x.material < y.material;
        if (x.texture != y.texture) return x.texture < y.texture;
        if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
        return a.index < b.index;
    });
    // Opaque first: they write depth, so the blended things drawn later are hidden where they lie
    // behind.
    for (const Sorted& s : opaque) AddMeshOp(meshInstances[s.index], false);
    // The rest by sorting order, then far to near; runs of the same kind and look merge.
    std::sort(transparent.begin(), transparent.end(), [](const Sorted& a, const Sorted& b) {
        if (a.order != b.order) return a.order < b.order;
        // Something at depth 8 is drawn before something at depth 3, so the nearer one blends over
        // the farther.
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.index < b.index;
    });
    for (const Sorted& s : transparent) {
        switch (s.kind) {
            case ItemKind::Mesh: AddMeshOp(meshInstances[s.index], true); break;
            case ItemKind::Sprite: AddSprite(items[s.index]); break;
            case ItemKind::Particles: AddParticles(items[s.index], right, up); break;
            case ItemKind::Trail: AddTrail(items[s.index], eye, right); break;
        }
    }
    // World UI comes after the sorted items and is depth tested, so opaque meshes in front of it
    // still hide it.
    if (ui) {
        uiList.Clear();
        ui->BuildWorld(camera, uiList);
        AddUi(uiList);
    }
    Execute(viewProjection, true);
    if (readBack) ReadBack(*camera.targetTexture, framebuffer);
}

void SceneRenderer::Gpu::DrawOverlay(int width, int height) {
    if (!ui) return;
    // Drops the last camera's lists, which have been drawn by now.
    Begin();
    uiList.Clear();
    ui->BuildOverlay(width, height, uiList);
    AddUi(uiList);
    if (ops.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    // Pixels from the bottom left; the overlay draws over everything, in list order.
    const Matrix4x4 pixels = Matrix4x4::Ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1000.f, 1000.f);
    // Without the depth test, what the cameras left in the depth buffer cannot hide the overlay.
    Execute(pixels, false);
}

// ---- building a camera's draw list -----------------------------------------------------------

void SceneRenderer::Gpu::Begin() {
    // clear() keeps the capacity. Emptying the lists together matters, as ops hold offsets into
    // the instances and indices.
    meshInstances.clear();
    opaque.clear();
    transparent.clear();
    instances.clear();
    vertices.clear();
    indices.clear();
    ops.clear();
}

void SceneRenderer::Gpu::DrawBackground(const Camera& camera, GLuint framebuffer, int x0, int y0, int x1, int y1) {
    const auto* background = camera.GetComponent<ar::CameraBackgroundBehaviour>();
    if (!background || !background->isActiveAndEnabled()) return;
    const std::shared_ptr<Texture>& picture = background->texture();
    const GLuint texture = textures.Get(picture);
    if (!texture) return;
    // Cover: the picture fills the view, its aspect kept, the overflow cut off evenly.
    const float w = static_cast<float>(picture->width()), h = static_cast<float>(picture->height());
    const float viewportAspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    float sx0 = 0.f, sx1 = w, sy0 = 0.f, sy1 = h;
    // A 1600 x 1200 picture in a square view is too wide: 1200 of its columns are shown, from 200
    // to 1400. A 1200 x 1600 picture takes the other branch and loses 200 rows at the top and at
    // the bottom.
    if (w / h > viewportAspect) {
        const float shown = h * viewportAspect;
        sx0 = (w - shown) * 0.5f;
        sx1 = sx0 + shown;
    } else {
        const float shown = w / viewportAspect;
        sy0 = (h - shown) * 0.5f;
        sy1 = sy0 + shown;
    }
    if (!backgroundRead) glGenFramebuffers(1, &backgroundRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backgroundRead);
    // Attached anew each time, because the framebuffer is shared by cameras whose pictures may
    // differ.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    const auto at = [](float v) { return static_cast<GLint>(std::lround(v)); };
    // When no scaling is needed each pixel maps to one pixel, and nearest copies it exactly;
    // otherwise linear smooths the scaling.
    const bool sameSize = at(sx1) - at(sx0) == x1 - x0 && at(sy1) - at(sy0) == y1 - y0;
    glBlitFramebuffer(at(sx0), at(sy0), at(sx1), at(sy1), x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    // The read side still points at the picture's framebuffer; this sets both sides back to the
    // camera's target.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    ++stats.drawCalls;
}

void SceneRenderer::Gpu::AddMesh(const SceneItem& item, uint32_t index, const Matrix4x4& view) {
    const auto& renderer = static_cast<const MeshRenderer&>(*item.component);
    const GpuMesh* mesh = meshes.Get(renderer.mesh);
    if (!mesh) return;
    // The address stays the same between objects without a material, which lets them merge.
    const Material* material = renderer.sharedMaterial() ? renderer.sharedMaterial().get() : &plain;
    GLuint texture = 0;
    if (material->mainTexture) {
        texture = textures.Get(material->mainTexture);
        if (!texture) return;  // a picture that cannot be shown: the object draws nothing
    }
    // Any one of the three makes the object blend: a faded colour, a shader name containing
    // "transparent", or a texture the cache finds translucent.
    const bool transparentLook = ShownColor(*material).a < 1.f || ContainsWord(material->shader, "transparent") ||
                                 (material->mainTexture && textures.Translucent(material->mainTexture.get()));
    const Matrix4x4& world = item.world;
    // A negative determinant means an odd number of flipped axes, which turns the triangles'
    // winding. Scale (-1, 1, 1) gives -1 and is mirrored; (-1, -1, 1) gives 1 and is just a half
    // turn.
    const bool mirrored = world.determinant() < 0.f;
    const auto at = static_cast<uint32_t>(meshInstances.size());
    meshInstances.push_back({mesh, material, texture, mirrored, index});
    if (!transparentLook) {
        opaque.push_back({renderer.sortingOrder, 0.f, at, ItemKind::Mesh});
        return;
    }
    // The whole mesh is sorted by its origin's depth, not by its triangles.
    transparent.push_back({renderer.sortingOrder, ViewDepth(view, world.GetPosition()), at, ItemKind::Mesh});
}

// Appends the object's matrix and either grows the last op or starts one. Looking just at the last
// op keeps the painting order, which matters for blended meshes: two alike with a sprite sorted
// between them stay separate draws.
void SceneRenderer::Gpu::AddMeshOp(const MeshInstance& m, bool blended) {
    const SceneItem& item = scene.items()[m.item];
    if (!ops.empty()) {
        DrawOp& last = ops.back();
        // The last test checks that the op's matrices end where the new one goes, because an
        // instanced draw reads one unbroken range.
        if (last.kind == DrawOp::Kind::Meshes && last.blended == blended && last.mesh == m.mesh && last.material == m.material &&
            last.texture == m.texture && last.mirrored == m.mirrored && last.first + last.count == instances.size()) {
            instances.push_back(item.world);
            ++last.count;
            return;
        }
    }
    DrawOp op;
    op.kind = DrawOp::Kind::Meshes;
    op.blended = blended;
    op.mesh = m.mesh;
    op.material = m.material;
    // Follows from the material alone, so the merge test above need not compare it.
    op.lit = !Unlit(*m.material);
    op.mirrored = m.mirrored;
    op.texture = m.texture;
    op.first = static_cast<uint32_t>(instances.size());
    op.count = 1;
    instances.push_back(item.world);
    ops.push_back(op);
}

// Records indices the caller has already appended. With a last op covering indices 0 to 5, a quad
// of the same look starting at 6 makes it one op of 12. A mesh op in between, another texture or a
// gap in the indices starts a new op.
void SceneRenderer::Gpu::ExtendFlat(GLuint texture, FlatMode mode, bool clipSpace, uint32_t firstIndex, uint32_t count) {
    if (!ops.empty()) {
        DrawOp& last = ops.back();
        if (last.kind == DrawOp::Kind::Flat && last.texture == texture && last.mode == mode && last.clipSpace == clipSpace &&
            last.first + last.count == firstIndex) {
            last.count += count;
            return;
        }
    }
    DrawOp op;
    op.kind = DrawOp::Kind::Flat;
    op.clipSpace = clipSpace;
    op.texture = texture;
    op.mode = mode;
    op.first = firstIndex;
    op.count = count;
    ops.push_back(op);
}

// Corners must go round the quad in order, since it is split along the line from corner 0 to
// corner 2. With 8 vertices already listed, the indices are 8, 9, 10 and 8, 10, 11. The direction
// is free, as flat ops are drawn without culling.
void SceneRenderer::Gpu::Quad(const UiVertex (&corners)[4], GLuint texture, FlatMode mode, bool clipSpace) {
    const auto base = static_cast<uint32_t>(vertices.size());
    const auto first = static_cast<uint32_t>(indices.size());
    vertices.insert(vertices.end(), std::begin(corners), std::end(corners));
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    ExtendFlat(texture, mode, clipSpace, first, 6);
}

// Places the sprite's rectangle in world space on the CPU. The vertices then need just the
// camera's matrix, so sprites with different transforms but one texture can share a draw.
void SceneRenderer::Gpu::AddSprite(const SceneItem& item) {
    const auto& renderer = static_cast<const SpriteRenderer&>(*item.component);
    const Sprite* sprite = renderer.sprite.get();
    if (!sprite || !sprite->texture) return;
    const GLuint texture = textures.Get(sprite->texture);
    const float textureWidth = static_cast<float>(sprite->texture->width());
    const float textureHeight = static_cast<float>(sprite->texture->height());
    const Vector2 size = sprite->size();
    if (!texture || textureWidth <= 0.f || textureHeight <= 0.f || size.x <= 0.f || size.y <= 0.f) return;
    const Vector4& rect = sprite->rect;
    // Edges inside the atlas stop half a texel short, so filtering never reaches a neighbour.
    const auto inset = [](float edge, float extent, float towards) { return edge > 0.f && edge < extent ? edge + towards * 0.5f : edge; };
    // For a rectangle from 64 to 96 in a texture 256 wide, u runs from 64.5/256 to 95.5/256. Edges
    // at 0 or 256 have no neighbour and stay where they are.
    float u0 = inset(rect.x, textureWidth, 1.f) / textureWidth, u1 = inset(rect.x + rect.z, textureWidth, -1.f) / textureWidth;
    float v0 = inset(rect.y, textureHeight, 1.f) / textureHeight, v1 = inset(rect.y + rect.w, textureHeight, -1.f) / textureHeight;
    // Flipping swaps the texture coordinates and leaves the corners alone, so the sprite turns
    // within its outline and the pivot does not move.
    if (renderer.flipX) std::swap(u0, u1);
    if (renderer.flipY) std::swap(v0, v1);
    Color tint = renderer.color;
    // A material lends a sprite its colour and fade; the picture is the sprite's own.
    if (const Material* material = renderer.sharedMaterial().get()) tint *= ShownColor(*material);
    const Color32 c = Pack(tint);
    // The pivot is a fraction of the size: 0.5 on a width of 2 puts the sprite from -1 to 1, and 0
    // puts its left edge on the object's origin.
    const float x0 = -sprite->pivot.x * size.x, y0 = -sprite->pivot.y * size.y;
    const float x1 = x0 + size.x, y1 = y0 + size.y;
    auto corner = [&](float x, float y, float u, float v) {
        const Vector3 p = item.world.MultiplyPoint3x4({x, y, 0.f});
        return UiVertex{p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a};
    };
    const UiVertex corners[4] = {corner(x0, y0, u0, v0), corner(x1, y0, u1, v0), corner(x1, y1, u1, v1), corner(x0, y1, u0, v1)};
    Quad(corners, texture, FlatMode::Picture, false);
}

// Makes one camera-facing square per particle from the camera's right and up axes. Particle
// positions are used as world positions; the item's matrix serves just to sort the system as a
// whole, and inside it the particles keep their list order.
void SceneRenderer::Gpu::AddParticles(const SceneItem& item, const Vector3& right, const Vector3& up) {
    const auto& system = static_cast<const ParticleSystem&>(*item.component);
    const float half = system.startSize * 0.5f;
    // Written as a negated test so that a NaN size is refused too.
    if (system.particleCount() == 0 || !(half > 0.f)) return;
    const Vector3 across = right * half, upward = up * half;
    const auto first = static_cast<uint32_t>(indices.size());
    for (const ParticleSystem::Particle& p : system.particles()) {
        Color tint = system.startColor;
        // Fades to nothing over the lifetime: age 0.5 of 2 leaves 0.75 of the alpha. The test
        // above avoids dividing by a zero lifetime.
        if (system.startLifetime > 0.f) tint.a *= Mathf::Clamp01(1.f - p.age / system.startLifetime);
        const Color32 c = Pack(tint);
        const auto base = static_cast<uint32_t>(vertices.size());
        auto corner = [&](const Vector3& at, float u, float v) { return UiVertex{at.x, at.y, at.z, u, v, c.r, c.g, c.b, c.a}; };
        vertices.push_back(corner(p.position - across - upward, 0.f, 0.f));
        vertices.push_back(corner(p.position + across - upward, 1.f, 0.f));
        vertices.push_back(corner(p.position + across + upward, 1.f, 1.f));
        vertices.push_back(corner(p.position - across + upward, 0.f, 1.f));
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Recorded once for the whole system, since its indices form one run.
    ExtendFlat(textures.white(), FlatMode::Dot, false, first, static_cast<uint32_t>(indices.size()) - first);
}

// Builds a ribbon with two vertices per path point, one on each side, and two triangles between
// neighbouring points. The points are used as world positions.
void SceneRenderer::Gpu::AddTrail(const SceneItem& item, const Vector3& eye, const Vector3& right) {
    const auto& trail = static_cast<const TrailRenderer&>(*item.component);
    const int count = trail.positionCount();
    if (count < 2) return;
    const Material* material = trail.sharedMaterial() ? trail.sharedMaterial().get() : &plain;
    GLuint texture = textures.white();
    if (material->mainTexture && !(texture = textures.Get(material->mainTexture))) return;
    const Color tint = ShownColor(*material);
    const float half = trail.widthMultiplier * 0.5f;
    const auto firstVertex = static_cast<uint32_t>(vertices.size());
    const auto firstIndex = static_cast<uint32_t>(indices.size());
    for (int i = 0; i < count; ++i) {
        const Vector3 p = trail.GetPosition(i);
        // The last point has no next one and takes the direction of the segment before it; having
        // at least two points makes i - 1 valid there.
        const Vector3 along = i + 1 < count ? trail.GetPosition(i + 1) - p : p - trail.GetPosition(i - 1);
        // Across the path and square to the line of sight: the ribbon faces the camera.
        Vector3 side = Vector3::Cross(along, eye - p);
        // The cross product vanishes when two points coincide or the path runs straight at the
        // eye. With no direction to normalise, the camera's right axis stands in.
        side = side.sqrMagnitude() > 1e-12f ? side.normalized() * half : right * half;
        // With five points t is 0, 0.25, 0.5, 0.75 and 1. It fades the oldest end to nothing and
        // doubles as the u coordinate along the ribbon.
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);  // oldest 0, newest 1
        Color shade = tint;
        shade.a *= t;
        const Color32 c = Pack(shade);
        const Vector3 a = p - side, b = p + side;
        vertices.push_back({a.x, a.y, a.z, t, 0.f, c.r, c.g, c.b, c.a});
        vertices.push_back({b.x, b.y, b.z, t, 1.f, c.r, c.g, c.b, c.a});
        if (i == 0) continue;
        // The first vertex of this point's pair. For i = 1 and firstVertex 0, k is 2 and the
        // triangles are 0, 2, 3 and 0, 3, 1.
        const uint32_t k = firstVertex + static_cast<uint32_t>(i) * 2;
        indices.insert(indices.end(), {k - 2, k, k + 1, k - 2, k + 1, k - 1});
    }
    ExtendFlat(texture, FlatMode::Picture, false, firstIndex, static_cast<uint32_t>(indices.size()) - firstIndex);
}

// Returns the glyph atlas as a texture, uploading it just when its generation has changed since
// the last upload. White stands in while the atlas has no pixels.
GLuint SceneRenderer::Gpu::Atlas() {
    const GlyphAtlasView atlas = ui->atlas();
    if (!atlas.pixels || atlas.width <= 0 || atlas.height <= 0) return textures.white();
    if (atlas.generation == atlasGeneration && atlasTexture) return atlasTexture;
    if (!atlasTexture) glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    // The atlas has one byte per pixel and packed rows. At the default alignment of 4, GL would
    // take a row of 510 bytes as 512 and the picture would slant. It is set back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows as the atlas keeps them: v runs down from its top row.
    if (atlas.width == atlasWidth && atlas.height == atlasHeight) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlas.width, atlas.height, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels);
        // There is just one level, while clampSampler filters across mipmaps. Without these limits
        // the texture would count as incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        atlasWidth = atlas.width;
        atlasHeight = atlas.height;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    atlasGeneration = atlas.generation;
    ++stats.textureUploads;
    return atlasTexture;
}

// Appends a UI list whole and records one op per command, or fewer where neighbours merge. `ui`
// must be set when a command draws glyphs, as Atlas() asks it for them.
void SceneRenderer::Gpu::AddUi(const UiDrawList& list) {
    if (list.commands.empty()) return;
    const auto base = static_cast<uint32_t>(vertices.size());
    const auto firstIndex = static_cast<uint32_t>(indices.size());
    vertices.insert(vertices.end(), list.vertices.begin(), list.vertices.end());
    // The list counts from its own first vertex: with 40 vertices already here, its index 3
    // becomes 43.
    for (uint32_t index : list.indices) indices.push_back(base + index);
    for (const UiDrawCommand& command : list.commands) {
        GLuint texture = textures.white();
        // A command whose texture cannot be had is skipped. Its indices are uploaded but not
        // drawn, and the gap they leave stops the ops on either side from merging.
        if (command.glyphs) texture = Atlas();
        else if (command.texture && !(texture = textures.Get(command.texture))) continue;
        ExtendFlat(texture, command.glyphs ? FlatMode::Glyphs : FlatMode::Picture, false, firstIndex + command.firstIndex,
                   command.indexCount);
    }
}

// ---- drawing --------------------------------------------------------------------------------

void SceneRenderer::Gpu::Execute(const Matrix4x4& viewProjection, bool depthTested) {
    if (ops.empty()) return;
    // Bound before the uploads, because binding the element buffer changes the bound vertex array;
    // with a mesh's array bound, that mesh would lose its own indices.
    glBindVertexArray(flatVao);
    Stream(GL_ARRAY_BUFFER, flatVertices, flatVertexCapacity, vertices.data(), vertices.size() * sizeof(UiVertex));
    Stream(GL_ELEMENT_ARRAY_BUFFER, flatIndices, flatIndexCapacity, indices.data(), indices.size() * sizeof(uint32_t));
    Stream(GL_ARRAY_BUFFER, instanceBuffer, instanceCapacity, instances.data(), instances.size() * sizeof(Matrix4x4));

    glUseProgram(meshProgram.id());
    glUniformMatrix4fv(meshUniforms.viewProjection, 1, GL_FALSE, viewProjection.m);
    // The light's direction is the way it shines; the shader gets the opposite, from the surface
    // towards the light.
    const Vector3 toward = -lighting.direction.normalized();
    glUniform3f(meshUniforms.towardLight, toward.x, toward.y, toward.z);
    glUniform3f(meshUniforms.lightColor, lighting.color.r, lighting.color.g, lighting.color.b);
    glUniform3f(meshUniforms.ambient, lighting.ambient.r, lighting.ambient.g, lighting.ambient.b);
    glUseProgram(flatProgram.id());
    glUniformMatrix4fv(flatUniforms.viewProjection, 1, GL_FALSE, viewProjection.m);
    bool flatInClipSpace = false;

    // Alpha gets its own factors so that coverage adds up in a target texture: 0.5 over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75. With the colour factors it would come out at 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    // Follows the program in use, so switching costs a call just where mesh and flat ops
    // alternate.
    GLuint program = flatProgram.id();
    for (const DrawOp& op : ops) {
        if (op.blended) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        // Blended things test depth but do not write it, so they cannot cut holes in one another
        // where they overlap.
        glDepthMask(op.blended ? GL_FALSE : GL_TRUE);
        if (op.kind == DrawOp::Kind::Meshes) {
            if (program != meshProgram.id()) glUseProgram(program = meshProgram.id());
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
            // Front faces wind clockwise in the engine's left-handed space; a mirroring matrix turns them.
            glFrontFace(op.mirrored ? GL_CCW : GL_CW);
            glBindSampler(0, repeatSampler);
            glBindVertexArray(op.mesh->vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // The matrix reaches the shader as four columns, and the op's first instance is chosen
            // by byte offset: instance 3, column 2 starts at 3 * 64 + 2 * 16 = 224.
            // glVertexAttribPointer records the array buffer bound at that moment, so the bind
            // above must come first.
            for (GLuint column = 0; column < 4; ++column)
                glVertexAttribPointer(MeshCache::kModel + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                      reinterpret_cast<void*>(op.first * sizeof(Matrix4x4) + column * 4 * sizeof(float)));
            const Material& material = *op.material;
            glUniform4f(meshUniforms.uvTransform, material.mainTextureScale.x, material.mainTextureScale.y,
                        material.mainTextureOffset.x, material.mainTextureOffset.y);
            glUniform1f(meshUniforms.lit, op.lit ? 1.f : 0.f);
            const Color shown = ShownColor(material);
            for (const MeshPart& part : op.mesh->parts) {
                GLuint texture = op.texture;
                // The material's texture wins over the parts' own. A part's picture that cannot be
                // had falls back to white, whereas AddMesh drops the whole object when the
                // material's cannot.
                if (!texture) texture = part.baseTexture ? textures.Get(part.baseTexture) : textures.white();
                if (!texture) texture = textures.white();
                glBindTexture(GL_TEXTURE_2D, texture);
                const Color c = shown * part.baseColor;
                glUniform4f(meshUniforms.color, c.r, c.g, c.b, c.a);
                glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
                                        reinterpret_cast<void*>(static_cast<size_t>(part.firstIndex) * sizeof(uint32_t)),
                                        static_cast<GLsizei>(op.count));
                ++stats.drawCalls;
                // Counts the instances too: a cube's 36 indices drawn 10 times are 12 * 10 = 120
                // triangles.
                stats.triangles += static_cast<int>(part.indexCount / 3 * op.count);
            }
        } else {
            if (program != flatProgram.id()) glUseProgram(program = flatProgram.id());
            if (op.clipSpace != flatInClipSpace) {
                glUniformMatrix4fv(flatUniforms.viewProjection, 1, GL_FALSE,
                                   op.clipSpace ? Matrix4x4::identity.m : viewProjection.m);
                flatInClipSpace = op.clipSpace;
            }
            if (op.clipSpace || !depthTested) glDisable(GL_DEPTH_TEST);
            else glEnable(GL_DEPTH_TEST);
            // Sprites and ribbons are seen from both sides, and a flipped scale may turn their
            // winding.
            glDisable(GL_CULL_FACE);
            glBindSampler(0, clampSampler);
            glBindVertexArray(flatVao);
            glBindTexture(GL_TEXTURE_2D, op.texture);
            glUniform1i(flatUniforms.mode, static_cast<int>(op.mode));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(op.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<size_t>(op.first) * sizeof(uint32_t)));
            ++stats.drawCalls;
            stats.triangles += static_cast<int>(op.count / 3);
        }
    }
    glBindVertexArray(0);
    // A sampler left bound would go on overriding the settings of whatever texture is used on unit
    // 0 next. The depth mask below goes back on so that the next clear reaches the depth buffer.
    glBindSampler(0, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Copies the drawn target into the texture's CPU pixels. glReadPixels into memory waits for the
// GPU to finish drawing, so this is done just for requested renders.
void SceneRenderer::Gpu::ReadBack(RenderTexture& target, GLuint framebuffer) {
    const int width = target.width(), height = target.height();
    // glReadPixels writes width * height pixels without knowing the room there is, so the array
    // must have that size first.
    if (target.pixels().size() != static_cast<size_t>(width) * static_cast<size_t>(height)) target.Resize(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Both run from the bottom row: the texture's pixels are the framebuffer's as they are.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, target.pixels().data());
    target.Apply();
    textures.MarkReadBack(target);
}

// ---- SceneRenderer --------------------------------------------------------------------------

SceneRenderer::SceneRenderer() : gpu_(std::make_unique<Gpu>(stats_, lighting_)) {
    SetUiSource(std::make_unique<UiSourceOf<UiBuilder>>());
    if (HasRuntime()) Offer(this);
}
SceneRenderer::~SceneRenderer() {
    // Takes the renderer back from the runtime before it is gone.
    if (HasRuntime()) Withdraw(this);
}

void SceneRenderer::RenderFrame(int width, int height) {
    if (HasRuntime()) Offer(this);  // the runtime may be newer than the renderer
    // Assigned in place, because Gpu writes through a reference to this same object.
    stats_ = FrameStats{};
    gpu_->Frame(width, height);
    // Added to, not set: Atlas() has already counted its own uploads here, and the texture cache
    // keeps a separate count.
    stats_.textureUploads += gpu_->textures.TakeUploadCount();
}

void SceneRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL returns the bottom row first; the flip gives rows from the top, the order EncodePng and
    // WritePng take.
    FlipRows(rgba.data(), width, height);
}

// Draws one camera into its target texture at once and reads it back. It refills the same scene
// and draw lists that Frame uses, so it must not be called while a frame is being drawn.
bool SceneRenderer::RenderNow(Camera& camera) {
    if (!HasRuntime() || !camera.targetTexture) return false;
    const uint64_t before = camera.targetTexture->revision();
    gpu_->scene.Gather();
    gpu_->DrawCamera(camera, camera.targetTexture->width(), camera.targetTexture->height(), true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // DrawCamera may return before ReadBack, when there is no framebuffer or the rectangle is
    // empty; comparing revisions tells the caller whether new pixels arrived.
    return camera.targetTexture->revision() != before;
}

const FrameStats& SceneRenderer::stats() const { return stats_; }

// Blocks until the GPU has completed all the work issued so far.
void SceneRenderer::Finish() const { glFinish(); }

// The old source is destroyed here. A null one turns the UI off, as both places that build it test
// for it first.
void SceneRenderer::SetUiSource(std::unique_ptr<UiSource> source) { gpu_->ui = std::move(source); }

}  // namespace lp::render
