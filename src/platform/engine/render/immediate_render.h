#pragma once
// ImmediateRender: draws one camera into its target texture at once, outside the frame's render
// phase, and reads the picture back into the texture's pixels. The player's renderer offers it
// while its window lives; without one (a headless scenario run) nothing can draw.
namespace lp {

class Camera;

class ImmediateRender {
public:
    virtual ~ImmediateRender() = default;
    // False when the camera has no target texture or nothing could be drawn.
    virtual bool RenderNow(Camera& camera) = 0;

    // The current runtime's, or null (no runtime, or no renderer).
    static ImmediateRender* Current();
    // The renderer offers itself, and withdraws (null) before it goes; a no-op without a runtime.
    static void Offer(ImmediateRender* renderer);
    static void Withdraw(ImmediateRender* renderer);
};

}  // namespace lp
