/*
 * Keeps GL objects in step with engine textures, in a map keyed by the texture's address. Both Get
 * forms go through EntryFor, which finds or renews the entry, and Prepare, which uploads only when
 * the entry is behind: LoadFile for content images, UploadPixels for run-time ones. Framebuffer
 * works on the same entries, so a render target and the texture sampled from it share one GL name.
 * Sweep counts passes and drops entries by owner or by age. These calls need the GL context
 * current.
 */
#include "platform/render/texture_cache.h"

#include <exception>

#include "platform/engine/asset_database.h"
#include "platform/engine/current.h"
#include "platform/engine/render/render_texture.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/services/log.h"
#include "platform/render/png.h"

namespace lp::render {

namespace {

// Acts on the bound texture. GL's default minifying filter expects mipmaps, and a texture with
// level 0 alone would be incomplete under it unless the top level is capped at 0.
void SetSingleLevel() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

}  // namespace

TextureCache::TextureCache() {
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    SetSingleLevel();
}

// Entry has no destructor that frees GL names, so each one must be released while the context
// still exists.
TextureCache::~TextureCache() {
    for (auto& [texture, entry] : entries_) Release(entry);
    glDeleteTextures(1, &white_);
}

// Resetting the entry also forgets its owner, file and failure, so the next Prepare starts from
// nothing.
void TextureCache::Release(Entry& entry) {
    if (entry.framebuffer) glDeleteFramebuffers(1, &entry.framebuffer);
    if (entry.depth) glDeleteRenderbuffers(1, &entry.depth);
    if (entry.texture) glDeleteTextures(1, &entry.texture);
    entry = Entry{};
}

// The reference stays valid when the map grows, but not once Sweep erases the entry.
TextureCache::Entry& TextureCache::EntryFor(const Texture* texture, const std::shared_ptr<Texture>* owner) {
    auto [it, added] = entries_.try_emplace(texture);
    Entry& entry = it->second;
    // A texture that went away and a new one at its address: start over.
    if (!added && ((entry.owned && entry.owner.expired()) || (texture->fromFile() && entry.file != texture->path)))
        Release(entry);
    // Set after Release, which would have put it back to 0 and made the entry look long unused.
    entry.lastSweep = sweeps_;
    // An entry first seen by address becomes owned here, and from then on Sweep judges it by its
    // owner instead of its age.
    if (owner && !entry.owned) {
        entry.owner = *owner;
        entry.owned = true;
    }
    return entry;
}

GLuint TextureCache::Get(const std::shared_ptr<Texture>& texture) {
    if (!texture) return 0;
    return Prepare(*texture, EntryFor(texture.get(), &texture));
}

GLuint TextureCache::Get(const Texture* texture) {
    if (!texture) return 0;
    return Prepare(*texture, EntryFor(texture, nullptr));
}

// Only looks: it neither creates an entry nor renews lastSweep, and answers false for a picture
// not yet loaded.
bool TextureCache::Translucent(const Texture* texture) const {
    const auto it = entries_.find(texture);
    return it != entries_.end() && it->second.translucent;
}

GLuint TextureCache::Prepare(const Texture& texture, Entry& entry) {
    if (texture.fromFile()) {
        if (!entry.uploaded && !entry.failed) LoadFile(texture, entry);
        // A failed file stays failed until its entry is released, so it is not read again on every
        // draw.
        return entry.failed ? 0 : entry.texture;
    }
    if (texture.width() <= 0 || texture.height() <= 0) return 0;
    // `uploaded` is tested as well because a new entry's revision of 0 could equal the texture's
    // own.
    if (!entry.uploaded || entry.revision != texture.revision()) UploadPixels(texture, entry);
    return entry.texture;
}

// Leaves the texture bound, which LoadFile relies on for its mipmaps. Null `pixels` reserves
// storage with undefined contents.
void TextureCache::Allocate(Entry& entry, int width, int height, const void* pixels) {
    if (!entry.texture) glGenTextures(1, &entry.texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    // The alignment is context-wide state. Left at 8, a 3-pixel row of 12 bytes would be read as
    // 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    SetSingleLevel();
    entry.width = width;
    entry.height = height;
}

void TextureCache::UploadPixels(const Texture& texture, Entry& entry) {
    const int width = texture.width(), height = texture.height();
    const auto& pixels = texture.pixels();
    const bool whole = pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!whole) {
        // Sized but never filled (a render texture no camera has drawn yet): storage only.
        if (!entry.texture || entry.width != width || entry.height != height) Allocate(entry, width, height, nullptr);
    } else if (entry.texture && entry.width == width && entry.height == height) {
        // Same size: the pixels are replaced in place, without new storage.
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ++uploads_;
    } else {
        Allocate(entry, width, height, pixels.data());
        ++uploads_;
    }
    // Recorded even when only storage was made, so nothing more happens until the revision moves.
    entry.revision = texture.revision();
    entry.uploaded = true;
}

void TextureCache::LoadFile(const Texture& texture, Entry& entry) {
    Image image;
    std::string why;
    bool ok = false;
    // A failed read becomes the warning's text instead of an exception in the middle of drawing.
    try {
        if (texture.path.empty()) why = "a content image without a file";
        else ok = DecodeImage(CurrentAssets().ReadText(texture.path), image, &why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!ok) {
        entry.failed = true;
        // Without the path, EntryFor would find a mismatch at the next draw, drop the entry and
        // try the file again.
        entry.file = texture.path;
        // insert reports true only for a path not yet in the set, so textures sharing a file give
        // one warning.
        if (warnedFiles_.insert(texture.path).second && HasRuntime())
            LogWarning("Cannot draw the picture \"" + texture.path + "\": " + why);
        return;
    }
    entry.file = texture.path;
    FlipRows(image.rgba.data(), image.width, image.height);  // textures run from the bottom row
    // Alpha is the fourth byte of each pixel; the first one below 255 settles the answer.
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] < 255) {
            entry.translucent = true;
            break;
        }
    Allocate(entry, image.width, image.height, image.rgba.data());
    // Allocate capped the levels at 0. The cap must be lifted before glGenerateMipmap, which makes
    // no level above it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    glGenerateMipmap(GL_TEXTURE_2D);
    entry.uploaded = true;
    ++uploads_;
}

GLuint TextureCache::Framebuffer(const std::shared_ptr<RenderTexture>& target) {
    if (!target || target->width() <= 0 || target->height() <= 0) return 0;
    // EntryFor wants a pointer to a shared_ptr<Texture>, so the converted pointer needs a variable
    // of its own.
    const std::shared_ptr<Texture> asTexture = target;
    Entry& entry = EntryFor(target.get(), &asTexture);
    const int width = target->width(), height = target->height();
    // The depth buffer must match the colour texture's size, so a resize discards it with the
    // framebuffer, and both are built again below.
    if (!entry.texture || entry.width != width || entry.height != height) {
        Allocate(entry, width, height, nullptr);
        if (entry.framebuffer) glDeleteFramebuffers(1, &entry.framebuffer);
        if (entry.depth) glDeleteRenderbuffers(1, &entry.depth);
        entry.framebuffer = entry.depth = 0;
    }
    // What the camera draws is the picture now, not the pixels it had.
    entry.revision = target->revision();
    entry.uploaded = true;
    // An existing framebuffer is returned unbound, whereas building one leaves it bound, so
    // callers cannot count on the binding.
    if (entry.framebuffer) return entry.framebuffer;
    glGenRenderbuffers(1, &entry.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, entry.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &entry.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, entry.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &entry.framebuffer);
        entry.framebuffer = 0;
        return 0;
    }
    return entry.framebuffer;
}

// If reading back moved the revision from 7 to 8, the entry goes to 8 too and Prepare finds
// nothing to do. A texture without an entry is ignored.
void TextureCache::MarkReadBack(const Texture& texture) {
    const auto it = entries_.find(&texture);
    if (it != entries_.end()) it->second.revision = texture.revision();
}

int TextureCache::TakeUploadCount() {
    const int n = uploads_;
    uploads_ = 0;
    return n;
}

void TextureCache::Sweep() {
    ++sweeps_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& entry = it->second;
        // An entry last used at sweep 5 survives sweeps 6 and 7 and goes at 8. Adding 2 on the
        // left avoids the unsigned wrap that subtracting would cause in the first sweeps.
        if (entry.owned ? entry.owner.expired() : entry.lastSweep + 2 < sweeps_) {
            Release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace lp::render
