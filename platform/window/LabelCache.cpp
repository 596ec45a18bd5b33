#include "platform/window/LabelCache.h"

#include "platform/core/Log.h"

#include <backends/imgui_impl_opengl3.h>

LabelCache::LabelCache() = default;

LabelCache::~LabelCache() = default;

bool LabelCache::Initialize(std::string& error) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    // Pictures are drawn at whole pixels, one texel per pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the label texture cannot be drawn into";
        Release();
        return false;
    }
    pending = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    full = true; // cleared at the first frame
    return true;
}

void LabelCache::Release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (texture) glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
    pending.reset();
}

ImTextureID LabelCache::Texture() const { return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)); }

void LabelCache::BeginFrame() {
    if (!IsReady()) return;
    if (full) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        shelfX = shelfY = shelfHeight = 0;
        full = false;
        ++generation;
    }
    pending->_ResetForNewFrame();
    pending->PushClipRect(ImVec2(0, 0), ImVec2(kSize, kSize));
    pending->PushTextureID(ImGui::GetIO().Fonts->TexID);
    pendingEmpty = true;
}

bool LabelCache::Allocate(int width, int height, ImVec2& topLeft) {
    if (!IsReady() || full || width <= 0 || height <= 0 || width > kSize || height > kSize / 4) return false;
    if (shelfX + width > kSize) {
        shelfY += shelfHeight;
        shelfX = shelfHeight = 0;
    }
    if (shelfY + height > kSize) {
        full = true;
        return false;
    }
    topLeft = ImVec2(static_cast<float>(shelfX), static_cast<float>(shelfY));
    shelfX += width;
    if (height > shelfHeight) shelfHeight = height;
    pendingEmpty = false;
    return true;
}

void LabelCache::Flush() {
    if (!IsReady() || pendingEmpty) return;
    ImDrawList* lists[] = {pending.get()};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = pending->VtxBuffer.Size;
    data.TotalIdxCount = pending->IdxBuffer.Size;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(kSize, kSize);
    data.FramebufferScale = ImVec2(1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    pendingEmpty = true;
}
