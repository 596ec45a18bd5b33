#include "platform/window/GuiLayer.h"

#include "platform/core/Time.h"
#include "platform/window/FrameFingerprint.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {
// Rectangles (two triangles each, device coordinates) that copy the kept picture
// pixel for pixel: the texture has the screen's size, so gl_FragCoord addresses it
// directly.
const char* VertexSource = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }
)";

const char* FragmentSource = R"(#version 330 core
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texelFetch(uTexture, ivec2(gl_FragCoord.xy), 0); }
)";
} // namespace

GuiLayer::~GuiLayer() = default;

bool GuiLayer::Initialize(std::string& error) {
    if (!program.Build(VertexSource, FragmentSource, error)) return false;
    uTexture = program.Uniform("uTexture");
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void GuiLayer::Release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (texture) glDeleteTextures(1, &texture);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    framebuffer = texture = vertexArray = vertexBuffer = 0;
    coverage.Clear();
    blendedVertices = opaqueVertices = 0;
    targetWidth = targetHeight = 0;
    valid = false;
    program.Release();
}

void GuiLayer::Draw(ImDrawData* lists, std::uint64_t key, bool live, int width, int height,
                    const std::vector<Rect>* opaque, const DrawnWidgets* drawn) {
    bool steady = lastKeySet && key == lastKey;
    bool keyMoved = !lastKeySet || key != lastKey;
    // Lists last drawn frames ago held still in between (nothing was drawn).
    const std::int64_t frame = Time::FrameCount();
    bool heldStill = steady || frame > lastDrawFrame + 1;
    lastDrawFrame = frame;
    lastKey = key;
    lastKeySet = true;
    if (!lists || !lists->Valid || lists->TotalVtxCount == 0 || width <= 0 || height <= 0) {
        bounds = {};
        return;
    }
    if (keyMoved || bounds.IsEmpty()) bounds = BoundsOf(lists, width, height);
    if (Holds(key, live, width, height)) {
        lastChangeWide = false;
    } else if (valid && !live && drawn && width == targetWidth && height == targetHeight &&
               Repair(lists, *drawn, width, height)) {
        // The lists may reach other rectangles now.
        Measure(*lists, width, height, opaque);
        heldKey = key;
        lastChangeWide = false;
    } else {
        valid = false;
        // Lists moving all over frame after frame (a fade) are drawn once, onto the
        // screen: caching them would cost a second pass for a picture the next frame
        // throws away. The first such change is kept, for the small ones after it.
        bool moving = !heldStill && lastChangeWide;
        lastChangeWide = !steady;
        if (moving || live || !program.Id() || !EnsureTarget(width, height)) {
            ImGui_ImplOpenGL3_RenderDrawData(lists);
            ++direct;
            return;
        }
        Render(lists, width, height);
        Measure(*lists, width, height, opaque);
        HoldWidgets(lists, drawn);
        heldKey = key;
        valid = true;
    }
    Composite(width, height);
}

// Everything but the painter's widgets: the other lists (the developer panels) and
// the frame's size. False when something else drew into the painter's list.
bool GuiLayer::OthersPrint(const ImDrawData* lists, const DrawnWidgets& drawn, std::uint64_t& print) {
    FrameHash hash;
    hash.AddValue(lists->DisplayPos);
    hash.AddValue(lists->DisplaySize);
    hash.AddValue(lists->FramebufferScale);
    for (int i = 0; i < lists->CmdListsCount; ++i) {
        const ImDrawList& list = *lists->CmdLists[i];
        if (&list == drawn.list) {
            if (list.VtxBuffer.Size != drawn.vertices || list.IdxBuffer.Size != drawn.indices) return false;
            continue;
        }
        hash.AddValue(i);
        FrameFingerprint::AddGuiList(hash, list);
    }
    print = hash.Value();
    return true;
}

void GuiLayer::HoldWidgets(const ImDrawData* lists, const DrawnWidgets* drawn) {
    widgetsHeld = drawn && drawn->printable && OthersPrint(lists, *drawn, heldOthers);
    if (widgetsHeld) heldWidgets = *drawn;
}

// The kept picture drawn again where the widgets differ from those it shows, when
// nothing else changed and the areas are a small part of the screen.
bool GuiLayer::Repair(ImDrawData* lists, const DrawnWidgets& drawn, int width, int height) {
    if (!widgetsHeld || !drawn.printable || drawn.labelGeneration != heldWidgets.labelGeneration) return false;
    std::uint64_t others = 0;
    if (!OthersPrint(lists, drawn, others) || others != heldOthers) return false;
    std::vector<LayerDamage::Area> areas = LayerDamage::Between(heldWidgets, drawn, lists->DisplayPos.x,
                                                                lists->DisplayPos.y, lists->FramebufferScale.x,
                                                                lists->FramebufferScale.y, width, height);
    long long size = LayerDamage::TotalSize(areas);
    if (static_cast<double>(size) > kDamageShare * static_cast<double>(width) * height) return false;
    if (!areas.empty()) {
        GLint screen = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        for (const LayerDamage::Area& area : areas) RenderArea(lists, area);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    }
    heldWidgets = drawn;
    ++repairs;
    repairedPixels += size;
    return true;
}

// Clears the area and draws the lists again inside it: each command's clip becomes
// its scissor box (as the renderer works it out) cut to the area, written so that the
// renderer's rounding gives that box exactly.
void GuiLayer::RenderArea(ImDrawData* lists, const LayerDamage::Area& area) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.x, area.y, area.width, area.height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const ImVec2 offset = lists->DisplayPos, scale = lists->FramebufferScale;
    const float framebufferHeight = static_cast<float>(static_cast<int>(lists->DisplaySize.y * scale.y));
    savedClips.clear();
    for (int i = 0; i < lists->CmdListsCount; ++i)
        for (ImDrawCmd& command : lists->CmdLists[i]->CmdBuffer) {
            savedClips.push_back(command.ClipRect);
            ImVec2 min((command.ClipRect.x - offset.x) * scale.x, (command.ClipRect.y - offset.y) * scale.y);
            ImVec2 max((command.ClipRect.z - offset.x) * scale.x, (command.ClipRect.w - offset.y) * scale.y);
            if (max.x <= min.x || max.y <= min.y) continue;
            int x0 = static_cast<int>(min.x), y0 = static_cast<int>(framebufferHeight - max.y);
            int x1 = x0 + static_cast<int>(max.x - min.x), y1 = y0 + static_cast<int>(max.y - min.y);
            x0 = std::max(x0, area.x);
            y0 = std::max(y0, area.y);
            x1 = std::min(x1, area.x + area.width);
            y1 = std::min(y1, area.y + area.height);
            if (x1 <= x0 || y1 <= y0) {
                command.ClipRect = ImVec4(command.ClipRect.x, command.ClipRect.y, command.ClipRect.x,
                                          command.ClipRect.y);
                continue;
            }
            float left = static_cast<float>(x0) + 0.25f, right = static_cast<float>(x1) + 0.5f;
            float top = framebufferHeight - static_cast<float>(y1) - 0.25f;
            float bottom = framebufferHeight - static_cast<float>(y0) - 0.25f;
            top -= 0.25f;
            command.ClipRect = ImVec4(left / scale.x + offset.x, top / scale.y + offset.y, right / scale.x + offset.x,
                                      bottom / scale.y + offset.y);
        }
    ImGui_ImplOpenGL3_RenderDrawData(lists);
    std::size_t next = 0;
    for (int i = 0; i < lists->CmdListsCount; ++i)
        for (ImDrawCmd& command : lists->CmdLists[i]->CmdBuffer) command.ClipRect = savedClips[next++];
}

bool GuiLayer::EnsureTarget(int width, int height) {
    if (framebuffer && width == targetWidth && height == targetHeight) return true;
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint screen = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    if (!framebuffer) glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    targetWidth = complete ? width : 0;
    targetHeight = complete ? height : 0;
    return complete;
}

// Into a cleared texture with ImGui's blending (colour by its alpha, alpha by one),
// the texture holds the lists' colour premultiplied and their coverage: drawn over a
// picture with (1, 1 - alpha) it gives what the lists drawn over it give.
void GuiLayer::Render(ImDrawData* lists, int width, int height) {
    GLint screen = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(lists);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    ++renders;
}

// The rectangles the picture has pixels in, as triangles in device coordinates, the
// blended ones first: uploaded when the picture is drawn, not each frame.
void GuiLayer::Measure(const ImDrawData& lists, int width, int height, const std::vector<Rect>* opaque) {
    coverage.Measure(lists, width, height, opaque);
    std::vector<float> vertices;
    auto add = [&](const LayerCoverage::Area& area) {
        float x0 = 2.0f * static_cast<float>(area.x) / static_cast<float>(width) - 1.0f;
        float x1 = 2.0f * static_cast<float>(area.x + area.width) / static_cast<float>(width) - 1.0f;
        float y0 = 2.0f * static_cast<float>(area.y) / static_cast<float>(height) - 1.0f;
        float y1 = 2.0f * static_cast<float>(area.y + area.height) / static_cast<float>(height) - 1.0f;
        vertices.insert(vertices.end(), {x0, y0, x1, y0, x0, y1, x0, y1, x1, y0, x1, y1});
    };
    for (const LayerCoverage::Area& area : coverage.Blended()) add(area);
    blendedVertices = static_cast<GLsizei>(vertices.size() / 2);
    for (const LayerCoverage::Area& area : coverage.Opaque()) add(area);
    opaqueVertices = static_cast<GLsizei>(vertices.size() / 2) - blendedVertices;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Opaque rectangles are copied, the rest blended: the picture holds premultiplied
// colour, so (1, 1 - alpha) over the screen gives what its lists drawn there give.
void GuiLayer::Composite(int width, int height) {
    if (bounds.IsEmpty() || blendedVertices + opaqueVertices == 0) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(program.Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(uTexture, 0);
    glBindVertexArray(vertexArray);
    if (blendedVertices > 0) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, blendedVertices);
    }
    glDisable(GL_BLEND);
    if (opaqueVertices > 0) glDrawArrays(GL_TRIANGLES, blendedVertices, opaqueVertices);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    ++composites;
}

// The pixels the lists' triangles can touch: each list's vertex extent inside the
// union of its commands' clip rectangles, in framebuffer pixels from the bottom-left.
GuiLayer::Bounds GuiLayer::BoundsOf(const ImDrawData* lists, int width, int height) {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int i = 0; i < lists->CmdListsCount; ++i) {
        const ImDrawList& list = *lists->CmdLists[i];
        float clipX0 = 1e30f, clipY0 = 1e30f, clipX1 = -1e30f, clipY1 = -1e30f;
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.ElemCount == 0) continue;
            clipX0 = std::min(clipX0, command.ClipRect.x);
            clipY0 = std::min(clipY0, command.ClipRect.y);
            clipX1 = std::max(clipX1, command.ClipRect.z);
            clipY1 = std::max(clipY1, command.ClipRect.w);
        }
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const ImDrawVert& vertex : list.VtxBuffer) {
            x0 = std::min(x0, vertex.pos.x);
            y0 = std::min(y0, vertex.pos.y);
            x1 = std::max(x1, vertex.pos.x);
            y1 = std::max(y1, vertex.pos.y);
        }
        minX = std::min(minX, std::max(x0, clipX0));
        minY = std::min(minY, std::max(y0, clipY0));
        maxX = std::max(maxX, std::min(x1, clipX1));
        maxY = std::max(maxY, std::min(y1, clipY1));
    }
    if (maxX <= minX || maxY <= minY) return {};
    const ImVec2 origin = lists->DisplayPos, scale = lists->FramebufferScale;
    int left = std::clamp(static_cast<int>(std::floor((minX - origin.x) * scale.x)) - 1, 0, width);
    int right = std::clamp(static_cast<int>(std::ceil((maxX - origin.x) * scale.x)) + 1, 0, width);
    int top = std::clamp(static_cast<int>(std::floor((minY - origin.y) * scale.y)) - 1, 0, height);
    int bottom = std::clamp(static_cast<int>(std::ceil((maxY - origin.y) * scale.y)) + 1, 0, height);
    return {left, height - bottom, right - left, bottom - top};
}
