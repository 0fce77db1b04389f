// The glow pass: the rendered world copied into a texture, darkened so that
// only its bright parts stay, blurred on a small square texture and added
// back over the picture. Texture copies and immediate quads only.
#include <algorithm>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "graphics/GlApi.h"
#include "graphics/GlStateCache.h"
#include "graphics/GraphicsSystem.h"

namespace {

int32_t powerOfTwoAtLeast(int32_t value) {
    int32_t side = 1;
    while (side < value) side *= 2;
    return side;
}

const float kWhite[3] = {1.0f, 1.0f, 1.0f};

}  // namespace

int32_t GraphicsSystem::makeZeroTexture(int32_t width, int32_t height) {
    const std::vector<uint8_t> zeros(size_t(width) * size_t(height) * 4, 0);
    // Zeros read the same in either byte order; handed over as BGRA, a
    // software driver keeps the texture in the window's own order, so the
    // copies from the back buffer swap no channels.
    return uploadTexture(zeros.data(), width, height, GL_BGRA, 1);
}

float GraphicsSystem::bloomWeight(int32_t k, int32_t radius, float intensity) {
    if (radius <= 0) return 0.0f;
    return (1.0f - float(k * k) / float(radius * radius)) * intensity / float(2 * radius + 1);
}

void GraphicsSystem::forgetBloomTextures() {
    if (bloomScreenTexture_ >= 0) deleteTexture(bloomScreenTexture_);
    if (bloomTexture_ >= 0) deleteTexture(bloomTexture_);
    bloomScreenTexture_ = -1;
    bloomTexture_ = -1;
    bloomScreenWidth_ = bloomScreenHeight_ = bloomTextureSide_ = 0;
}

void GraphicsSystem::drawBloom() {
    const int32_t viewWidth = int32_t(viewport.width);
    const int32_t viewHeight = int32_t(viewport.height);
    if (viewWidth <= 0 || viewHeight <= 0) return;
    UserVar* sizeVar = r_bloomTextureSize.get();
    const int32_t wanted = sizeVar ? sizeVar->intValue : 256;
    if (bloomTexture_ >= 0 && bloomTextureSide_ != wanted) {
        deleteTexture(bloomTexture_);
        bloomTexture_ = -1;
    }
    // A viewport that outgrew the screen texture makes it again.
    if (bloomScreenTexture_ >= 0 && (viewWidth > bloomScreenWidth_ || viewHeight > bloomScreenHeight_)) {
        deleteTexture(bloomScreenTexture_);
        bloomScreenTexture_ = -1;
    }
    if (bloomScreenTexture_ < 0) {
        bloomScreenWidth_ = powerOfTwoAtLeast(viewWidth);
        bloomScreenHeight_ = powerOfTwoAtLeast(viewHeight);
        bloomScreenTexture_ = makeZeroTexture(bloomScreenWidth_, bloomScreenHeight_);
    }
    if (bloomTexture_ < 0) {
        // Held to 16..2048 first: a typed 10^9 would ask for a texture of
        // 2^62 bytes.
        const int32_t side = powerOfTwoAtLeast(std::clamp(wanted, 16, 2048));
        if (side != wanted && sizeVar) sizeVar->setText(formatString("%d", side));
        bloomTextureSide_ = side;
        bloomTexture_ = makeZeroTexture(side, side);
    }
    if (bloomScreenTexture_ < 0 || bloomTexture_ < 0) return;

    const int32_t side = bloomTextureSide_;
    const GLuint screen = GLuint(bloomScreenTexture_);
    const GLuint bloom = GLuint(bloomTexture_);
    const float screenS = float(viewWidth) / float(bloomScreenWidth_);
    const float screenT = float(viewHeight) / float(bloomScreenHeight_);
    resetStateFor2D();
    bindTexture(screen);
    gl.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, viewWidth, viewHeight);
    setViewport(0.0f, 0.0f, float(side), float(side), false);
    drawTextureQuad(GL_CLAMP, screen, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, 0.0f, 0.0f, screenS, screenT, GL_ONE,
                    GL_ZERO);
    // Each pass multiplies the picture by itself: only bright parts stay bright.
    const int32_t darkenPasses = std::max(0, r_bloomDarkenPasses.intValue());
    for (int32_t pass = 0; pass < darkenPasses; ++pass)
        drawTextureQuad(GL_CLAMP, screen, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, 0.0f, 0.0f, screenS, screenT,
                        GL_DST_COLOR, GL_ZERO);
    bindTexture(bloom);
    gl.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, side, side);

    const int32_t radius = r_bloomBlur.intValue();
    if (radius > 0) {
        const float distance = r_bloomBlurDistance.floatValue();
        const float intensity = r_bloomIntensity.floatValue();
        for (int32_t direction = 0; direction < 2; ++direction) {
            bool first = true;
            for (int32_t k = -radius; k <= radius; ++k) {
                const float weight = bloomWeight(k, radius, intensity);
                if (weight < 0.01f) continue;
                const float colour[3] = {weight, weight, weight};
                const GLenum source = GL_ONE;
                const GLenum destination = first ? GL_ZERO : GL_ONE;
                first = false;
                if (direction == 0) {
                    const float t = float(k) * distance / viewport.height;
                    drawTextureQuad(GL_CLAMP, bloom, -1.0f, -1.0f, 1.0f, 1.0f, colour, 1.0f, 0.0f, t, 1.0f, t + 1.0f,
                                    source, destination);
                } else {
                    const float t = float(k) * distance / viewport.width;
                    drawTextureQuad(GL_CLAMP, bloom, -1.0f, -1.0f, 1.0f, 1.0f, colour, 1.0f, t, 0.0f, t + 1.0f, 1.0f,
                                    source, destination);
                }
            }
            gl.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, side, side);
        }
    }
    // Only the s x s corner was drawn over; the rest of the picture is still
    // the copy's texels, so putting back that corner alone gives the same
    // picture for a fraction of a full-screen quad's pixels.
    const int32_t cornerWidth = std::min(side, viewWidth);
    const int32_t cornerHeight = std::min(side, viewHeight);
    if (cornerWidth != side || cornerHeight != side)
        setViewport(0.0f, 0.0f, float(cornerWidth), float(cornerHeight), false);
    drawTextureQuad(GL_CLAMP, screen, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, 0.0f, 0.0f,
                    float(cornerWidth) / float(bloomScreenWidth_), float(cornerHeight) / float(bloomScreenHeight_),
                    GL_ONE, GL_ZERO);
    setViewport(viewport.x, viewport.y, viewport.width, viewport.height, false);
    drawTextureQuad(GL_CLAMP, bloom, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, GL_ONE, GL_ONE);
}
