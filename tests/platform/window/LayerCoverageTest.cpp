// Where the kept widget picture is composited: every pixel the lists can touch lies in
// one rectangle, opaque rectangles lie inside opaque widgets, and the empty screen is
// left alone.
#include "platform/window/LayerCoverage.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr int kWidth = 640, kHeight = 360;

// Quads (in ImGui's coordinates: y down from the top) as one command of one list.
class Lists {
public:
    Lists() : list(nullptr) {}
    void Quad(float x0, float y0, float x1, float y1) {
        auto base = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
        for (ImVec2 p : {ImVec2(x0, y0), ImVec2(x1, y0), ImVec2(x1, y1), ImVec2(x0, y1)}) {
            ImDrawVert vertex{};
            vertex.pos = p;
            list.VtxBuffer.push_back(vertex);
        }
        for (int i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
    }
    ImDrawData& Data(ImVec4 clip = ImVec4(0, 0, kWidth, kHeight)) {
        list.CmdBuffer.clear();
        ImDrawCmd command;
        command.ClipRect = clip;
        command.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size);
        list.CmdBuffer.push_back(command);
        pointers[0] = &list;
        data.Valid = true;
        data.CmdLists = pointers;
        data.CmdListsCount = 1;
        data.DisplayPos = ImVec2(0, 0);
        data.DisplaySize = ImVec2(kWidth, kHeight);
        data.FramebufferScale = ImVec2(1, 1);
        return data;
    }

private:
    ImDrawList list;
    ImDrawList* pointers[1] = {};
    ImDrawData data;
};

enum Cover { kNone, kBlended, kOpaque };

// What covers each pixel (origin bottom-left); a pixel in two rectangles fails the test.
std::vector<Cover> Map(const LayerCoverage& coverage) {
    std::vector<Cover> map(std::size_t(kWidth) * kHeight, kNone);
    for (auto [areas, kind] : {std::pair{&coverage.Blended(), kBlended}, std::pair{&coverage.Opaque(), kOpaque}})
        for (const LayerCoverage::Area& a : *areas)
            for (int y = a.y; y < a.y + a.height; ++y)
                for (int x = a.x; x < a.x + a.width; ++x) {
                    Cover& at = map[std::size_t(y) * kWidth + std::size_t(x)];
                    EXPECT_EQ(at, kNone) << "pixel " << x << "," << y << " composited twice";
                    at = kind;
                }
    return map;
}

Cover At(const std::vector<Cover>& map, int x, int yFromTop) {
    return map[std::size_t(kHeight - 1 - yFromTop) * kWidth + std::size_t(x)];
}
} // namespace

TEST(LayerCoverageTest, EveryDrawnPixelIsCompositedAndTheEmptyScreenIsNot) {
    Lists lists;
    lists.Quad(0, 0, kWidth, 40);      // a bar along the top
    lists.Quad(200, 150, 430.5f, 251); // a panel, its edges between pixels
    lists.Quad(600, 300, 603, 302);    // a dot
    LayerCoverage coverage;
    coverage.Measure(lists.Data(), kWidth, kHeight, nullptr);
    std::vector<Cover> map = Map(coverage);
    EXPECT_TRUE(coverage.Opaque().empty());
    struct Probe {
        int x, y;
        bool covered;
    } probes[] = {{0, 0, true},      {639, 39, true},   {200, 150, true},      {430, 250, true},
                  {429, 251, true},  {601, 301, true},  {320, 300, false},     {100, 200, false},
                  {500, 100, false}, {320, 120, false}, {200 - 20, 200, false}};
    for (const Probe& p : probes) EXPECT_EQ(At(map, p.x, p.y) != kNone, p.covered) << p.x << "," << p.y;
    // Tiles, not the quads' whole extent: far less than the screen.
    EXPECT_LT(coverage.Pixels(), kWidth * 64 + 256 * 128 + 32 * 32);
    EXPECT_GE(coverage.Pixels(), kWidth * 40 + 231 * 101 + 6);
}

TEST(LayerCoverageTest, OpaqueWidgetsAreCopiedInsideAndBlendedAtTheirEdges) {
    Lists lists;
    lists.Quad(0, 0, kWidth, 40);
    lists.Quad(100, 100, 300, 200);
    LayerCoverage coverage;
    // The bar is opaque; the panel only in part (origin bottom-left).
    std::vector<Rect> opaque{Rect(0, kHeight - 40, kWidth, 40), Rect(100, kHeight - 200, 90.5f, 100)};
    coverage.Measure(lists.Data(), kWidth, kHeight, &opaque);
    std::vector<Cover> map = Map(coverage);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Cover c = At(map, x, y);
            ASSERT_NE(c, kNone) << x << "," << y;
            if (c == kOpaque) continue;
            // A blended pixel of the bar sits in a tile the bar does not fill.
            EXPECT_GE(y, 40 - LayerCoverage::kTile - 1) << x << "," << y;
        }
    EXPECT_EQ(At(map, 320, 10), kOpaque);
    EXPECT_EQ(At(map, 150, 150), kOpaque);
    EXPECT_EQ(At(map, 250, 150), kBlended) << "beyond the opaque part";
    EXPECT_EQ(At(map, 101, 101), kBlended) << "a tile that runs past the widget's edge";
    // Each opaque pixel lies inside an opaque widget.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (At(map, x, y) == kOpaque) {
                float bottomUp = float(kHeight - 1 - y) + 0.5f;
                bool inside = false;
                for (const Rect& r : opaque) inside = inside || r.Contains({float(x) + 0.5f, bottomUp});
                ASSERT_TRUE(inside) << x << "," << y;
            }
}

TEST(LayerCoverageTest, ClippedTrianglesCountOnlyInsideTheirClipAndRowsMerge) {
    Lists lists;
    lists.Quad(-50, 100, kWidth + 50, 300); // clipped to a band
    LayerCoverage coverage;
    coverage.Measure(lists.Data(ImVec4(0, 160, kWidth, 192)), kWidth, kHeight, nullptr);
    std::vector<Cover> map = Map(coverage);
    EXPECT_EQ(At(map, 10, 100), kNone);
    EXPECT_EQ(At(map, 10, 170), kBlended);
    EXPECT_EQ(At(map, 639, 191), kBlended);
    EXPECT_EQ(At(map, 10, 230), kNone);
    ASSERT_EQ(coverage.Blended().size(), 1u) << "one band, one rectangle";
    EXPECT_EQ(coverage.Blended()[0].width, kWidth);

    coverage.Measure(lists.Data(ImVec4(0, 0, 0, 0)), kWidth, kHeight, nullptr);
    EXPECT_EQ(coverage.Pixels(), 0) << "clipped away";
}
