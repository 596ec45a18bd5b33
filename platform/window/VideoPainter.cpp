/*
 * Draws video pictures, held as three planes, by converting them to RGB in a fragment shader.
 * PaintTextures serves the players that render into a texture and skips those whose target already
 * shows the current frame; PaintOnCamera serves those shown on one camera, fitted into the
 * viewport with black bars. Both build the shader on first need and end in Draw, which sets the GL
 * state, picks the colour conversion of the frame and counts what was drawn. All of it needs the
 * GL context to be current.
 */
#include "platform/window/VideoPainter.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/window/GlResources.h"

#include <algorithm>
#include <cmath>

namespace {
// A quad from gl_VertexID, no vertex buffer. The planes hold the top row first, so
// v runs from 0 at the top of the picture.
const char* VertexSource = R"(#version 330 core
uniform vec4 uRect; // left, bottom, right, top in device coordinates
out vec2 vUv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vUv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(mix(uRect.xy, uRect.zw, corner), 0.0, 1.0);
}
)";

// rgb = matrix * (yuv - offset); the matrix folds in the range expansion.
const char* FragmentSource = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uY;
uniform sampler2D uU;
uniform sampler2D uV;
uniform mat3 uMatrix;
uniform vec3 uOffset;
out vec4 fragColor;
void main() {
    vec3 yuv = vec3(texture(uY, vUv).r, texture(uU, vUv).r, texture(uV, vUv).r) - uOffset;
    fragColor = vec4(clamp(uMatrix * yuv, 0.0, 1.0), 1.0);
}
)";

struct Conversion {
    float matrix[9]; // column-major
    float offset[3];
};

// Kr and Kb of the two matrices; limited range scales luma by 255/219 and chroma by
// 255/224 around their offsets of 16 and 128.
Conversion ConversionFor(VideoColorMatrix matrix, bool fullRange) {
    const float kr = matrix == VideoColorMatrix::Bt709 ? 0.2126f : 0.299f;
    const float kb = matrix == VideoColorMatrix::Bt709 ? 0.0722f : 0.114f;
    const float kg = 1.0f - kr - kb;
    // Limited-range white shows the scaling: luma 235 less the offset 16 leaves 219 / 255, and
    // times 255 / 219 that is 1.
    const float ys = fullRange ? 1.0f : 255.0f / 219.0f;
    const float cs = fullRange ? 1.0f : 255.0f / 224.0f;
    const float rv = 2.0f * (1.0f - kr) * cs;
    const float bu = 2.0f * (1.0f - kb) * cs;
    // Green has no difference signal of its own; it follows from luma being kr * R + kg * G + kb *
    // B. For full-range Bt709, bu is 1.8556 and rv 1.5748, which gives gu about -0.187 and gv
    // about -0.468.
    const float gu = -bu * kb / kg;
    const float gv = -rv * kr / kg;
    // Each group of three is one column, the share of one plane in red, green and blue: luma adds
    // equally to all, U leaves red alone and V leaves blue alone.
    Conversion c{{ys, ys, ys, 0.0f, gu, bu, rv, gv, 0.0f},
                 {fullRange ? 0.0f : 16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f}};
    return c;
}
} // namespace

bool VideoPainter::EnsureProgram() {
    if (program.Id()) return true;
    // A failed build is remembered, so the error is logged once and not every frame. Release
    // clears the mark, and the next paint tries again.
    if (buildFailed) return false;
    std::string error;
    if (!program.Build(VertexSource, FragmentSource, error)) {
        Log::Error("Window: the video shader does not build: " + error);
        buildFailed = true;
        return false;
    }
    uRect = program.Uniform("uRect");
    uPlanes[0] = program.Uniform("uY");
    uPlanes[1] = program.Uniform("uU");
    uPlanes[2] = program.Uniform("uV");
    uMatrix = program.Uniform("uMatrix");
    uOffset = program.Uniform("uOffset");
    glGenVertexArrays(1, &vertexArray);
    return true;
}

void VideoPainter::Release() {
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    vertexArray = 0;
    program.Release();
    buildFailed = false;
}

void VideoPainter::PaintTextures(Scene& scene, GlResources& resources) {
    for (VideoPlayer* player : scene.FindAll<VideoPlayer>()) {
        if (!player->IsEnabled() || player->renderMode != VideoRenderMode::RenderTexture || !player->targetTexture)
            continue;
        // A texture keeps its picture: drawn again only for a new one (or a new target),
        // and not at all while nobody sees it.
        if (!player->IsSeen()) continue;
        const RenderTexture& target = *player->targetTexture;
        GLuint framebuffer = resources.Framebuffer(target);
        // EnsureProgram stands last, so the shader is not built before there is a picture and a
        // framebuffer to draw to.
        if (!framebuffer || !player->Picture() || !EnsureProgram()) continue;
        Painted& painted = paintedInto[player];
        // All three must match: a new frame, another framebuffer or a changed target version each
        // mean the texture no longer holds this picture.
        if (painted.frame == player->currentFrame.get() && painted.framebuffer == framebuffer &&
            painted.version == target.Version())
            continue;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, target.Width(), target.Height());
        // Noted only when Draw succeeded, so a picture whose planes were not ready is tried again
        // on the next call. The corners -1 to 1 fill the whole target, whatever the picture's
        // shape.
        if (Draw(*player, resources, -1, -1, 1, 1))
            painted = {player->currentFrame.get(), framebuffer, target.Version()};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draw places its quad in device coordinates, so the GL viewport must already be set to this same
// rectangle.
bool VideoPainter::PaintOnCamera(Scene& scene, Camera& camera, GlResources& resources, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    bool painted = false;
    for (VideoPlayer* player : scene.FindAll<VideoPlayer>()) {
        if (!player->IsEnabled() || player->renderMode != VideoRenderMode::CameraNearPlane ||
            player->targetCamera.Get() != &camera || !player->Picture() || !EnsureProgram())
            continue;
        float picture = float(player->Picture()->Width()) / float(std::max(1, player->Picture()->Height()));
        float view = float(w) / float(h);
        // Shrinks the one side that would otherwise be stretched. A 16:9 picture (1.778) in a 4:3
        // view (1.333) keeps sx = 1 and gets sy = 0.75; a narrower picture keeps its full height
        // instead.
        float sx = picture > view ? 1.0f : picture / view;
        float sy = picture > view ? view / picture : 1.0f;
        ClearBars(x, y, w, h, sx, sy);
        // Draw stands left of the || so that it runs for each matching player, even after an
        // earlier one has painted.
        painted = Draw(*player, resources, -sx, -sy, sx, sy) || painted;
    }
    return painted;
}

// Black bars where the picture's shape leaves the viewport free, and only there: a
// scissored clear is drawn like a quad, pixel by pixel, on a software renderer. Each
// bar reaches a pixel into the picture, which is drawn over it.
void VideoPainter::ClearBars(int x, int y, int w, int h, float sx, float sy) {
    // A view 600 high with sy = 0.75 leaves 600 * 0.25 / 2 = 75 pixels above and below. Rounding
    // up keeps a fraction of a pixel from staying uncleared.
    int barWidth = static_cast<int>(std::ceil(static_cast<float>(w) * (1.0f - sx) / 2.0f));
    int barHeight = static_cast<int>(std::ceil(static_cast<float>(h) * (1.0f - sy) / 2.0f));
    if (barWidth <= 0 && barHeight <= 0) return;
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    auto clear = [](int left, int bottom, int width, int height) {
        glScissor(left, bottom, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    if (barWidth > 0) {
        clear(x, y, barWidth + 1, h);
        clear(x + w - barWidth - 1, y, barWidth + 1, h);
    }
    if (barHeight > 0) {
        clear(x, y, w, barHeight + 1);
        clear(x, y + h - barHeight - 1, w, barHeight + 1);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Expects the framebuffer and viewport to be bound and the program built. Returns false before
// touching any GL state when the planes or the frame are lacking. Depth test, culling and blending
// are left off afterwards, so later drawing has to turn on what it needs.
bool VideoPainter::Draw(VideoPlayer& player, GlResources& resources, float left, float bottom, float right, float top) {
    std::shared_ptr<Texture> picture = player.Picture();
    std::array<GLuint, 3> planes = resources.PlaneIds(picture.get());
    if (!planes[0] || !player.currentFrame) return false;
    Conversion conversion = ConversionFor(player.currentFrame->matrix, player.currentFrame->fullRange);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program.Id());
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, planes[std::size_t(i)]);
        glUniform1i(uPlanes[i], i);
    }
    glUniform4f(uRect, left, bottom, right, top);
    glUniformMatrix3fv(uMatrix, 1, GL_FALSE, conversion.matrix);
    glUniform3fv(uOffset, 1, conversion.offset);
    // The array holds no attributes, but a core profile draws nothing without one bound.
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    // Counting down leaves texture unit 0 active, the one GL code commonly assumes.
    for (int i = 2; i >= 0; --i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);
    ++drawn;
    // drawn counts each draw, newPictures only those where this player's frame differs from the
    // one it drew last.
    const void*& last = lastPicture[&player];
    if (last != player.currentFrame.get()) ++newPictures;
    last = player.currentFrame.get();
    return true;
}
