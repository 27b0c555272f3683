#pragma once
#include "app/ui/textures.h"

namespace tessaron {

// Textures in the window's OpenGL context (linear filtering, clamped edges).
class GlTextureRegistry : public TextureRegistry {
public:
    Texture create(const std::string& name, const RgbaImage& premultiplied) override;
    void release(const Texture& texture) override;
};

}  // namespace tessaron
