#pragma once
// TextureCache: the GL texture behind each engine Texture. A content image is decoded and
// uploaded once, the first time it is drawn; a run-time texture (a video frame, the camera
// picture, a photo) is uploaded again whenever its revision moves, into the same storage when
// its size is unchanged. A render texture a camera draws into gets a framebuffer with depth
// around the same GL texture, so whatever shows it shows the camera's picture.
// A picture that cannot be read warns once, naming its file; it then draws nothing.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace lp {
class RenderTexture;
class Texture;
}  // namespace lp

namespace lp::render {

class TextureCache {
public:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture ready to sample, or 0 when there is nothing to show (an unreadable file, an
    // empty run-time texture).
    GLuint Get(const std::shared_ptr<Texture>& texture);
    // For callers that see the texture only by address (the UI's draw lists): the same, but
    // the cache cannot tell when such a texture is gone until it sees it by a shared pointer.
    GLuint Get(const Texture* texture);
    // Some of the picture's pixels are see-through (content images only; known once drawn).
    bool Translucent(const Texture* texture) const;

    // A framebuffer drawing into `target`'s texture, with a depth buffer of its size; 0 when
    // it cannot be made.
    GLuint Framebuffer(const std::shared_ptr<RenderTexture>& target);
    // The target's pixels were just read back from its framebuffer and applied: nothing to
    // upload for that revision.
    void MarkReadBack(const Texture& texture);

    // 1x1 white, for surfaces without a texture.
    GLuint white() const { return white_; }
    // Uploads since the last call.
    int TakeUploadCount();
    // Lets go of the textures whose engine texture is gone, and of those only seen by address
    // that have not been drawn since the sweep before last.
    void Sweep();

private:
    struct Entry {
        std::weak_ptr<const Texture> owner;  // set once seen by a shared pointer
        bool owned = false;
        std::string file;  // a content image's path, to tell a new texture at an old address
        uint64_t lastSweep = 0;
        GLuint texture = 0;
        GLuint framebuffer = 0;
        GLuint depth = 0;
        int width = 0, height = 0;
        uint64_t revision = 0;
        bool uploaded = false;
        bool failed = false;
        bool translucent = false;
    };
    Entry& EntryFor(const Texture* texture, const std::shared_ptr<Texture>* owner);
    GLuint Prepare(const Texture& texture, Entry& entry);
    void LoadFile(const Texture& texture, Entry& entry);
    void UploadPixels(const Texture& texture, Entry& entry);
    void Allocate(Entry& entry, int width, int height, const void* pixels);
    static void Release(Entry& entry);

    std::unordered_map<const Texture*, Entry> entries_;
    std::unordered_set<std::string> warnedFiles_;
    GLuint white_ = 0;
    int uploads_ = 0;
    uint64_t sweeps_ = 0;
};

}  // namespace lp::render
