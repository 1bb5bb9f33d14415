// Video on a surface: the player writes each new frame into its texture, the renderer uploads
// it once and draws it.
#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/media/video_clip.h"
#include "platform/media/video_player.h"
#include "screenshot.h"
#include "support/media_files.h"

namespace lp::render::test {
namespace {

class VideoTextureTest : public ScreenshotTest {
protected:
    // Returns when the player has shown its first frame or after 30 rendered frames, whichever
    // comes first. Callers must therefore check that frameTime() isn't negative before they rely
    // on a picture.
    VideoPlayer* PlayOnQuad() {
        lp::test::MakeClip(content.root() / "clips/test.mp4", 2.0, 64, 48, 10, false);
        AddCamera("Camera", {0, 0, -1.2f});
        // The quad is 4/3 as wide as it is high, like the 64 x 48 clip, so the picture isn't
        // stretched.
        GameObject* screen = AddObject("Screen", {0, 0, 0}, {}, {4.f / 3.f, 1.f, 1.f});
        auto* quad = screen->AddComponent<MeshRenderer>();
        quad->mesh = Mesh::Primitive(PrimitiveType::Quad);
        quad->SetSharedMaterial(Coloured(Color::white, "unlit"));
        auto* player = screen->AddComponent<VideoPlayer>();
        // Playback has to wait for the explicit Play() below, after the clip is set.
        player->playOnAwake = false;
        player->SetClip(runtime.assets().Load<VideoClip>("clips/test.mp4"));
        player->Play();
        for (int i = 0; i < 30 && player->frameTime() < 0; ++i) Frame();
        return player;
    }
};

TEST_F(VideoTextureTest, AQuadShowsTheVideosCurrentFrame) {
    VideoPlayer* player = PlayOnQuad();
    ASSERT_GE(player->frameTime(), 0) << "the clip never showed a frame";
    // Paused so that the next Frame() draws the same video frame that the test then reads from the
    // texture.
    player->Pause();
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "video_frame_on_quad"));
    // The middle of the picture is the middle of the frame.
    const Texture& frame = *player->texture();
    // The sample is 10 pixels right of the middle and 10 rows above it. The row offsets have
    // opposite signs because image rows count down and texture rows count up. In a 64 x 48 texture
    // this is column 42 of row 34, index 34 * 64 + 42 = 2218.
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 + 10, kHeight / 2 - 10),
                     frame.pixels()[static_cast<size_t>((frame.height() / 2 + 10) * frame.width() + frame.width() / 2 + 10)], 24));
}

TEST_F(VideoTextureTest, EachNewFrameIsUploadedOnce) {
    VideoPlayer* player = PlayOnQuad();
    ASSERT_GE(player->frameTime(), 0);
    int newFrames = 0, uploads = 0;
    // Twelve frames at 30 a second last 0.4 seconds, in which a clip of 10 frames a second changes
    // about 4 times. Asking for 3 allows for where in a video frame the loop starts.
    for (int i = 0; i < 12; ++i) {
        const double before = player->frameTime();
        Frame();
        newFrames += player->frameTime() != before;
        uploads += renderer->stats().textureUploads;
        EXPECT_LE(renderer->stats().textureUploads, 1);
    }
    EXPECT_GE(newFrames, 3) << "10 frames a second, drawn at 30";
    // Together with the limit of one upload a frame, equal totals mean that an unchanged picture
    // isn't sent again.
    EXPECT_EQ(uploads, newFrames);
}

}  // namespace
}  // namespace lp::render::test
