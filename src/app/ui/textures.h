#pragma once
// Textures registered with the GUI toolkit, named by their content (a thumbnail by its photo path,
// a loupe preview by "preview::" + path). The window uses OpenGL textures; the headless test
// harness records the names instead.
#include <cstdint>
#include <string>

#include "common/image.h"

namespace tessaron {

struct Texture {
    void* id = nullptr;  // the toolkit's ImTextureID
    uint32_t width = 0;
    uint32_t height = 0;
    std::string name;
    explicit operator bool() const { return id != nullptr; }
};

class TextureRegistry {
public:
    virtual ~TextureRegistry() = default;
    // Uploads premultiplied RGBA pixels as a texture named `name`.
    virtual Texture create(const std::string& name, const RgbaImage& premultiplied) = 0;
    virtual void release(const Texture& texture) = 0;
};

}  // namespace tessaron
