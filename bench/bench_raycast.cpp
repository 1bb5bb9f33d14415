// Ray casts: 1,000 box and sphere colliders scattered in a volume, cast at from outside it.
// Baselines on the same rays: the colliders cast one by one (what Physics adds over its list)
// and plain world-space shapes tested by a bare loop (the floor for a brute-force cast).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/physics/collider.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/runtime.h"
#include "results_reporter.h"

namespace {

constexpr int kColliders = 1000;
constexpr int kRays = 4096;  // a power of two, cycled through
constexpr float kVolume = 100.f;  // colliders sit in [-50, 50]^3
// Rays start 120 from the centre and the volume's corners lie about 87 from it, so this limit is
// well beyond the farthest collider.
constexpr float kMaxDistance = 1000.f;

// A collider as a bare loop would store it: world centre, inverse rotation, extents.
struct PlainShape {
    // Decides which of the fields below count: halfSize for a box, radius for a sphere. No scale
    // is kept, so a scaled object would need it multiplied into these sizes.
    bool box = false;
    lp::Vector3 center;
    lp::Quaternion inverseRotation;
    lp::Vector3 halfSize;
    float radius = 0.f;
};

float AxisOf(const lp::Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Gives the distance along the ray to the shape's surface, and writes it only on a hit. The ray's
// direction must have length 1, as the sphere's equation leaves out its square.
bool CastPlain(const PlainShape& s, const lp::Ray& ray, float maxDistance, float& distance) {
    const lp::Vector3 o = ray.origin - s.center;
    if (!s.box) {
        const float b = lp::Vector3::Dot(o, ray.direction);
        const float c = o.sqrMagnitude() - s.radius * s.radius;
        // The hits solve t^2 + 2bt + c = 0, so t = -b ± sqrt(b^2 - c). From 5 units away, straight
        // at a sphere of radius 1, b = -5 and c = 24, the root is 1 and the near hit is at 4.
        const float disc = b * b - c;
        if (disc < 0.f) return false;
        const float root = std::sqrt(disc);
        // A negative near root means the ray starts inside the sphere or past it. The far root is
        // then the way out, or is negative too and rejected on the next line.
        const float t = (-b - root >= 0.f) ? -b - root : -b + root;
        if (t < 0.f || t > maxDistance) return false;
        distance = t;
        return true;
    }
    // Turns the ray into the box's frame, where the faces line up with the axes. Rotation keeps
    // lengths, so distances found there hold in the world as well.
    const lp::Vector3 lo = s.inverseRotation * o, ld = s.inverseRotation * ray.direction;
    // The part of the ray still inside every slab looked at so far. Starting from 0 and
    // maxDistance, a box behind the origin or beginning beyond the limit leaves it empty.
    float tEnter = 0.f, tExit = maxDistance;
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        const float oa = AxisOf(lo, axis), da = AxisOf(ld, axis), h = AxisOf(s.halfSize, axis);
        if (oa < -h || oa > h) inside = false;
        // A ray parallel to this pair of faces never crosses them: it misses if it runs outside
        // them, and otherwise they set no limit. This also avoids dividing by almost zero.
        if (std::fabs(da) < 1e-12f) {
            if (oa < -h || oa > h) return false;
            continue;
        }
        float t0 = (-h - oa) / da, t1 = (h - oa) / da;
        // A ray heading down the axis meets the upper face first, so the two are put in order.
        if (t0 > t1) std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    distance = inside ? tExit : tEnter;  // from inside, the hit is where the ray leaves
    return true;
}

// Builds each shape twice from the same random numbers, as an engine collider and as a PlainShape,
// at the same index in both lists. The fixed seed gives each run the same scene. dataPath must
// stay declared before runtime, whose initializer reads it.
struct RaycastScene {
    std::filesystem::path dataPath = std::filesystem::temp_directory_path() / "lumipage-bench-raycast";
    lp::Runtime runtime{lp::RuntimeOptions{{}, dataPath}};
    std::vector<lp::Collider*> colliders;
    std::vector<PlainShape> plain;
    std::vector<lp::Ray> rays;

    RaycastScene() {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> unit(0.f, 1.f);
        auto inVolume = [&] {
            return lp::Vector3{(unit(rng) - 0.5f) * kVolume, (unit(rng) - 0.5f) * kVolume, (unit(rng) - 0.5f) * kVolume};
        };
        for (int i = 0; i < kColliders; ++i) {
            lp::GameObject* go = runtime.CreateGameObject("Collider " + std::to_string(i));
            const lp::Vector3 position = inVolume();
            const lp::Quaternion rotation = lp::Quaternion::Euler(unit(rng) * 360.f, unit(rng) * 360.f, unit(rng) * 360.f);
            go->transform()->SetPositionAndRotation(position, rotation);
            PlainShape shape;
            shape.center = position;
            shape.inverseRotation = lp::Quaternion::Inverse(rotation);
            if (i % 2 == 0) {
                auto* box = go->AddComponent<lp::BoxCollider>();
                // Box edges run from 0.5 to 3 units, and so do the spheres' diameters below, which
                // keeps the two kinds alike in size.
                box->size = {0.5f + 2.5f * unit(rng), 0.5f + 2.5f * unit(rng), 0.5f + 2.5f * unit(rng)};
                shape.box = true;
                shape.halfSize = box->size * 0.5f;
                colliders.push_back(box);
            } else {
                auto* sphere = go->AddComponent<lp::SphereCollider>();
                sphere->radius = 0.25f + 1.25f * unit(rng);
                shape.radius = sphere->radius;
                colliders.push_back(sphere);
            }
            plain.push_back(shape);
        }
        // From a sphere around the volume towards a point inside it.
        for (int i = 0; i < kRays; ++i) {
            lp::Vector3 from{unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f};
            // Pushes the point out to 120 from the centre, beyond the volume's corners at about
            // 87, so rays start outside it.
            from = from.normalized() * (kVolume * 1.2f);
            rays.push_back({from, (inVolume() - from).normalized()});
        }
        // Runs one frame with the whole scene in place, before the timed loops.
        runtime.Step(1.0 / 60.0);
    }

    ~RaycastScene() {
        std::error_code ec;
        std::filesystem::remove_all(dataPath, ec);
    }
};

// Not owned: main sets it before the casts are checked or timed and clears it before the scene is
// destroyed.
RaycastScene* scene = nullptr;

void ReportRays(benchmark::State& state, int64_t hits) {
    // The floor of 1 keeps the division defined when there were no iterations.
    state.counters["hit_rate"] =
        static_cast<double>(hits) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_PhysicsRaycast(benchmark::State& state) {
    const lp::Physics& physics = lp::Physics::Get();
    const std::vector<lp::Ray>& rays = scene->rays;
    int64_t hits = 0;
    size_t i = 0;
    lp::RaycastHit hit;
    for (auto _ : state) {
        // The mask wraps the index without a division: 4095 stays, 4096 becomes 0. It works only
        // while kRays is a power of two.
        hits += physics.Raycast(rays[i++ & (kRays - 1)], hit, kMaxDistance, lp::Physics::kDefaultRaycastLayers);
        benchmark::DoNotOptimize(hit);
    }
    ReportRays(state, hits);
}

// Nearest hit by asking every collider in turn, with the same pruning distance.
void BM_ColliderLoop(benchmark::State& state) {
    const std::vector<lp::Collider*>& colliders = scene->colliders;
    const std::vector<lp::Ray>& rays = scene->rays;
    int64_t hits = 0;
    size_t i = 0;
    lp::RaycastHit hit, candidate;
    for (auto _ : state) {
        const lp::Ray& ray = rays[i++ & (kRays - 1)];
        float nearest = kMaxDistance;
        bool found = false;
        for (const lp::Collider* c : colliders)
            if (c->Raycast(ray, candidate, nearest)) {
                hit = candidate;
                // Shrinking the limit means a later collider counts only if it is no farther than
                // the best so far. candidate is separate so that hit holds accepted results only.
                nearest = candidate.distance;
                found = true;
            }
        hits += found;
        benchmark::DoNotOptimize(hit);
    }
    ReportRays(state, hits);
}

// Tracks just the nearest distance and fills in no RaycastHit, so it does less per hit than the
// other two casts.
void BM_PlainShapes(benchmark::State& state) {
    const std::vector<PlainShape>& shapes = scene->plain;
    const std::vector<lp::Ray>& rays = scene->rays;
    int64_t hits = 0;
    size_t i = 0;
    for (auto _ : state) {
        const lp::Ray& ray = rays[i++ & (kRays - 1)];
        float nearest = kMaxDistance, distance = 0.f;
        bool found = false;
        for (const PlainShape& s : shapes)
            if (CastPlain(s, ray, nearest, distance)) {
                nearest = distance;
                found = true;
            }
        hits += found;
        benchmark::DoNotOptimize(nearest);
    }
    ReportRays(state, hits);
}

BENCHMARK(BM_PhysicsRaycast);
BENCHMARK(BM_ColliderLoop);
BENCHMARK(BM_PlainShapes);

// The baselines only mean something if they find the same hits as Physics (float error grows
// with distance, so the tolerance does too).
int CountDisagreements() {
    int disagreements = 0;
    for (const lp::Ray& ray : scene->rays) {
        lp::RaycastHit hit;
        const bool physicsHit = lp::Physics::Get().Raycast(ray, hit, kMaxDistance);
        float nearest = kMaxDistance, distance = 0.f;
        bool plainHit = false;
        for (const PlainShape& s : scene->plain)
            if (CastPlain(s, ray, nearest, distance)) nearest = distance, plainHit = true;
        // A ray disagrees if just one side hits, or if both hit but their distances differ by more
        // than a thousandth: 0.1 at a distance of 100.
        if (physicsHit != plainHit || (physicsHit && std::fabs(hit.distance - nearest) > 1e-3f * nearest)) ++disagreements;
    }
    return disagreements;
}

// Each cast's cost side by side with Physics.
void PrintSummary(const lp::bench::ResultsReporter& results) {
    // Null when a benchmark filter left this one out; the comparison is then dropped from each
    // line.
    const auto* physics = results.Find("BM_PhysicsRaycast");
    std::printf("\nray cast against %d colliders:\n", kColliders);
    for (const std::string& name : results.names()) {
        // The benchmarks are registered without a unit, so times are in the library's default,
        // nanoseconds.
        const double ns = results.Find(name)->time;
        std::printf("  %-20s %9.0f ns/cast  %6.1f ns/collider", name.c_str(), ns, ns / kColliders);
        if (physics && name != "BM_PhysicsRaycast") std::printf("  (Physics takes %.2fx this)", physics->time / ns);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto owned = std::make_unique<RaycastScene>();
    scene = owned.get();
    // Compares the answers before anything is timed, so a mismatch shows above the results it
    // would put in doubt.
    std::printf("%d colliders known to Physics; plain-shape baseline disagrees on %d of %d rays\n",
                lp::Physics::Get().colliderCount(), CountDisagreements(), kRays);
    lp::bench::ResultsReporter results;
    benchmark::RunSpecifiedBenchmarks(&results);
    PrintSummary(results);
    scene = nullptr;
    owned.reset();
    benchmark::Shutdown();
    return 0;
}
