/*
 * Uploads RGBA pictures as OpenGL textures and deletes them again. The integer texture name
 * travels in the Texture's pointer-sized id: create widens it into the pointer and release narrows
 * it back, so the pointer is never dereferenced. Both calls need the OpenGL context current on the
 * calling thread.
 */
#include "app/ui/gl_textures.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <cstdint>

namespace tessaron {

Texture GlTextureRegistry::create(const std::string& name, const RgbaImage& img) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, without which
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(img.width), static_cast<GLsizei>(img.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    Texture t;
    t.id = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    t.width = img.width;
    t.height = img.height;
    t.name = name;
    return t;
}

void GlTextureRegistry::release(const Texture& texture) {
    if (!texture.id) return;
    const auto id = static_cast<GLuint>(reinterpret_cast<uintptr_t>(texture.id));
    glDeleteTextures(1, &id);
}

}  // namespace tessaron
