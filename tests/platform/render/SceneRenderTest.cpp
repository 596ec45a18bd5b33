// Transforms, cameras and their conversions, primitive meshes, display facts and
// screen capture, on the headless display (1280 x 720).
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/HeadlessDisplay.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Sprite.h"
#include "platform/render/Transform.h"

#include <gtest/gtest.h>

namespace {
// The tolerance is absolute and applies to each component by itself.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class RenderTest : public ::testing::Test {
protected:
    RenderTest() : engine(std::make_unique<ManualClock>()) {
        // The registry does not own the display, so the display must outlive its registration.
        // displayHandle is declared after display and is therefore destroyed before it.
        displayHandle = engine.Services().InstallUnowned<Display>(&display);
    }
    Scene& scene() { return engine.GetScene(); }

    // Angles are in degrees. The object has no parent, so position and angles are those in the
    // world.
    Camera& MakeCamera(Vector3 position, Vector3 euler = {}) {
        SceneObject& object = scene().CreateObject("Camera");
        auto& transform = object.AddComponent<Transform>(position);
        transform.SetLocalEulerAngles(euler);
        return object.AddComponent<Camera>();
    }

    Engine engine;
    HeadlessDisplay display{1280, 720};
    ServiceHandle displayHandle;
};
} // namespace

TEST_F(RenderTest, WorldPoseFollowsTheParentChain) {
    SceneObject& root = scene().CreateObject("Root");
    auto& parent = root.AddComponent<Transform>(Vector3(10, 0, 0));
    // A quarter turn about y carries the child's local z axis onto world x. The child's offset of
    // 1 is doubled by the scale, giving 10 + 2 = 12.
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    SceneObject& middle = scene().CreateObject("No transform", &root);
    SceneObject& leaf = scene().CreateObject("Leaf", &middle);
    auto& child = leaf.AddComponent<Transform>(Vector3(0, 0, 1));
    ExpectNear(child.Position(), {12, 0, 0}); // forward of a parent turned right, scaled twice
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    // This point is 4 above the parent. The turn about y leaves heights alone and the scale of 2
    // halves the distance, hence the local (0, 2, 0).
    child.SetPosition({10, 4, 0});
    ExpectNear(child.LocalPosition(), {0, 2, 0});
    // Facing straight ahead in the world under a parent turned by 90 takes a local turn of -90,
    // which is reported as 270.
    child.SetEulerAngles({0, 0, 0});
    ExpectNear(child.LocalEulerAngles(), {0, 270, 0});
    EXPECT_TRUE(child.IsChildOf(parent));
    EXPECT_FALSE(parent.IsChildOf(child));
    EXPECT_EQ(child.ParentTransform(), &parent) << "objects without a transform are skipped";
    child.SetParent(nullptr, true);
    ExpectNear(child.Position(), {10, 4, 0}); // re-parenting keeps the world pose
}

TEST_F(RenderTest, CameraConversionsRoundTripAndMatchTheProjectionMatrix) {
    Camera& camera = MakeCamera({1, 2, -10}, {10, 20, 0});
    camera.fieldOfView = 50;
    const Vector3 points[] = {{1, 2, 0}, {3, -1, 5}, {-4, 6, 20}};
    for (Vector3 world : points) {
        // x and y are pixels and z is the distance in front of the camera. The way back needs that
        // z to find the point along the ray.
        Vector3 screen = camera.WorldToScreenPoint(world);
        ExpectNear(camera.ScreenToWorldPoint(screen), world, 2e-3f);
        // What the renderer does with the matrices lands on the same pixel.
        Matrix4x4 clip = camera.ViewProjectionMatrix();
        // The result is used as normalised device coordinates, from -1 to 1, so (n + 1) / 2 times
        // the size gives the pixel: 0 lands on 640 across and 360 up.
        Vector3 ndc = clip.MultiplyPoint(world);
        EXPECT_NEAR((ndc.x + 1) / 2 * 1280, screen.x, 0.05f);
        EXPECT_NEAR((ndc.y + 1) / 2 * 720, screen.y, 0.05f);
        // Strictly inside -1 to 1 means that the point lies between the near and far planes.
        EXPECT_GT(ndc.z, -1);
        EXPECT_LT(ndc.z, 1);
    }
    Camera& straight = MakeCamera({0, 0, 0});
    ExpectNear(straight.WorldToScreenPoint({0, 0, 7}), {640, 360, 7}); // the centre, 7 units ahead
    ExpectNear(straight.ViewportToWorldPoint({0.5f, 0.5f, 3}), {0, 0, 3});
    // Half the visible height at distance d is tan(half the field of view) * d. This camera keeps
    // the default of 60 degrees, so at 10 units it is tan(30) * 10, about 5.77.
    float halfHeight = std::tan(30.0f * 3.14159265f / 180) * 10;
    ExpectNear(straight.ViewportToWorldPoint({0.5f, 1, 10}), {0, halfHeight, 10});
    ExpectNear(straight.ViewportToScreenPoint({1, 1, 0}), {1280, 720, 0});
}

TEST_F(RenderTest, ViewportRectAndTargetTextureSetThePixelArea) {
    Camera& camera = MakeCamera({0, 0, 0});
    // The rect is in fractions of the target: half of 1280 gives a left edge and a width of 640.
    // The middle of that area is 640 + 320 = 960, where a point straight ahead must land.
    camera.rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(camera.PixelRect(), Rect(640, 0, 640, 720));
    ExpectNear(camera.WorldToScreenPoint({0, 0, 5}), {960, 360, 5});
    // From here on the texture's size counts and not the screen's: the full rect is 256 x 128, an
    // aspect of 2.
    camera.targetTexture = RenderTexture::Create(256, 128);
    camera.rect = {0, 0, 1, 1};
    EXPECT_EQ(camera.PixelWidth(), 256);
    EXPECT_FLOAT_EQ(camera.Aspect(), 2);
    display.SetResolution(800, 800, false);
    EXPECT_EQ(camera.PixelHeight(), 128) << "a target texture does not follow the screen";
}

TEST_F(RenderTest, CamerasDrawInDepthOrderAndMainIsTagged) {
    Camera& back = MakeCamera({0, 0, 0});
    Camera& front = MakeCamera({0, 0, 0});
    Camera& off = MakeCamera({0, 0, 0});
    // The depths run against the order of creation, so the list can come out right only by
    // sorting: -1 is drawn before 5. The disabled camera is left out.
    back.depth = 5;
    front.depth = -1;
    off.SetEnabled(false);
    front.Object().tag = "MainCamera";
    EXPECT_EQ(Camera::AllCameras(scene()), (std::vector<Camera*>{&front, &back}));
    EXPECT_EQ(Camera::Main(scene()), &front);
    // The tag is still there, but a camera on an inactive object does not count as the main one.
    front.Object().SetActive(false);
    EXPECT_EQ(Camera::Main(scene()), nullptr);
}

TEST_F(RenderTest, RenderOnceWithoutADeviceRunsTheCameraRenderedSteps) {
    // Overrides the hook that components get after a camera has rendered, and keeps the camera it
    // was given.
    struct Listener : Component {
        int calls = 0;
        Component* camera = nullptr;
        void OnCameraRendered(Component& c) override {
            ++calls;
            camera = &c;
        }
    };
    Camera& camera = MakeCamera({0, 0, 0});
    auto& listener = scene().CreateObject("Listener").AddComponent<Listener>();
    engine.RunFrame();
    camera.Render();
    // A count of 1 after a whole frame and one Render() shows that the headless frame does not
    // draw the camera by itself.
    EXPECT_EQ(camera.RenderCount(), 1);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.camera, &camera);
}

TEST_F(RenderTest, PrimitiveFacesWindCounterClockwiseOnScreen) {
    for (PrimitiveType type : {PrimitiveType::Cube, PrimitiveType::Plane, PrimitiveType::Quad, PrimitiveType::Sphere}) {
        auto mesh = Mesh::Create(type);
        // Whole triangles only, and one normal and one uv for each vertex, since the same index is
        // used for all three arrays.
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        ASSERT_EQ(mesh->vertices.size(), mesh->normals.size());
        ASSERT_EQ(mesh->vertices.size(), mesh->uv.size());
        for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
            Vector3 a = mesh->vertices[mesh->indices[t]], b = mesh->vertices[mesh->indices[t + 1]],
                    c = mesh->vertices[mesh->indices[t + 2]];
            Vector3 normal = mesh->normals[mesh->indices[t]];
            // With z pointing away from the viewer, corners that run counter-clockwise on screen
            // have a cross product pointing away too: edges (1, 0, 0) and (0, 1, 0) give (0, 0,
            // 1), while the normal faces the viewer. The dot product must therefore be negative.
            // Zero fails as well, which rules out triangles without area.
            float facing = Vector3::Dot(Vector3::Cross(b - a, c - a), normal);
            ASSERT_LT(facing, 0) << mesh->name << " triangle " << t / 3;
        }
    }
    // Seen by a camera in front, the cube's near face is counter-clockwise in NDC.
    Camera& camera = MakeCamera({0, 0, -5});
    auto cube = Mesh::Cube();
    Matrix4x4 clip = camera.ViewProjectionMatrix();
    int frontFacing = 0;
    for (std::size_t t = 0; t < cube->indices.size(); t += 3) {
        Vector3 a = clip.MultiplyPoint(cube->vertices[cube->indices[t]]);
        Vector3 b = clip.MultiplyPoint(cube->vertices[cube->indices[t + 1]]);
        Vector3 c = clip.MultiplyPoint(cube->vertices[cube->indices[t + 2]]);
        // Twice the signed area of the projected triangle; with y up it is positive for
        // counter-clockwise corners.
        float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area > 0) ++frontFacing;
    }
    // The camera is on the cube's axis, so the side faces are turned away from it just like the
    // far one and come out clockwise.
    EXPECT_EQ(frontFacing, 2) << "the two triangles of the face towards the camera";
}

TEST_F(RenderTest, SphereHasRadiusHalfAndOutwardNormals) {
    auto sphere = Mesh::Sphere();
    for (std::size_t i = 0; i < sphere->vertices.size(); ++i) {
        EXPECT_NEAR(sphere->vertices[i].Magnitude(), 0.5f, 1e-5f);
        // A vertex is 0.5 from the centre at the origin, so doubling it gives the outward
        // direction at unit length.
        ExpectNear(sphere->normals[i], sphere->vertices[i] * 2, 1e-5f);
    }
}

TEST_F(RenderTest, PrimitiveObjectsHaveATransformAndAWhiteMaterial) {
    MeshRenderer& renderer = MeshRenderer::CreatePrimitive(scene(), PrimitiveType::Cube, "Indicator");
    EXPECT_NE(renderer.GetComponent<Transform>(), nullptr);
    ASSERT_TRUE(renderer.material);
    EXPECT_EQ(renderer.material->color, Color::White());
    renderer.material->SetColor(Color::Green());
    SceneObject& copy = scene().Clone(renderer.Object(), nullptr);
    // Compares the pointers, so a separate material of the same colour would fail. Recolouring one
    // object therefore recolours its clones.
    EXPECT_EQ(copy.GetComponent<MeshRenderer>()->material, renderer.material) << "clones share the material";
}

TEST_F(RenderTest, TexturesCountTheirChanges) {
    Image image;
    image.width = 2;
    image.height = 1;
    // Four bytes a pixel, so 2 x 1 pixels take eight: one red and one green, both opaque.
    image.pixels = {255, 0, 0, 255, 0, 255, 0, 255};
    auto texture = Texture::FromImage(image);
    EXPECT_EQ(texture->Width(), 2);
    auto before = texture->Version();
    // The very same pixels are set again and the version still rises: the call counts as a change
    // without comparing contents.
    texture->SetPixels(image);
    EXPECT_GT(texture->Version(), before);
    // Both sizes are out of range and are raised to 1, which is why the Resize(1, 1) below changes
    // nothing.
    auto target = RenderTexture::Create(0, -5);
    EXPECT_EQ(target->Width(), 1) << "a render texture is at least one pixel";
    before = target->Version();
    target->Resize(1, 1);
    EXPECT_EQ(target->Version(), before) << "no change, no new version";
    target->Resize(64, 32);
    EXPECT_GT(target->Version(), before);
    auto sprite = Sprite::FromTexture(texture);
    EXPECT_EQ(sprite->UvRect(), Rect(0, 0, 1, 1));
    // The rect is in pixels and the uv in fractions of the texture: the second of two pixels
    // starts at 1 / 2 = 0.5 and is 0.5 wide.
    sprite->rect = {1, 0, 1, 1};
    EXPECT_EQ(sprite->UvRect(), Rect(0.5f, 0, 0.5f, 1));
}

TEST_F(RenderTest, HeadlessDisplayAnswersFixedFactsAndKeepsWhatIsSet) {
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_EQ(display.QualityNames(), (std::vector<std::string>{"Low", "High", "Best"}));
    // Three names make the levels 0 to 2, so 7 ends at 2.
    display.SetQualityLevel(7);
    EXPECT_EQ(display.QualityLevel(), 2) << "clamped to the known levels";
    display.SetResolution(1920, 1080, true);
    EXPECT_EQ(Screen::Height(), 1080);
    EXPECT_TRUE(display.IsFullScreen());
    display.SetResolution(0, 100, false);
    // 1920 is left over from the call before, so a refused size does not fall back to the starting
    // 1280 either.
    EXPECT_EQ(Screen::Width(), 1920) << "an impossible size is ignored";
    EXPECT_EQ(display.SupportedResolutions().front().ToString(), "1280 x 720 @ 60Hz");
    EXPECT_STREQ(Display::DeviceTypeName(display.DeviceType()), "Desktop");
    display.SetSleepTimeout(Display::kNeverSleep);
    EXPECT_EQ(display.SleepTimeout(), Display::kNeverSleep);
}

TEST_F(RenderTest, ScreenCaptureWithoutABackendIsRefusedAndSaysSo) {
    LogCapture log;
    // With no queue installed there is nobody to take the picture. The request comes back already
    // done, so a caller waiting for it does not hang, and succeeded tells that no file came of it.
    auto request = ScreenCapture::CaptureScreenshot("EditorScreenshot.png", 2);
    EXPECT_TRUE(request->done);
    EXPECT_FALSE(request->succeeded);
    EXPECT_TRUE(log.Contains("Screen capture skipped (no window): EditorScreenshot.png"));
    // An installed queue marks a backend as present: requests now stay open until they are taken
    // from it. The handle has to be kept, since the installation lasts only as long as it does.
    ServiceHandle offered = ServiceRegistry::Current().Install(std::make_shared<ScreenCapture::Queue>());
    auto queued = ScreenCapture::CaptureScreenshot("shot.png");
    EXPECT_FALSE(queued->done);
    auto pending = ScreenCapture::TakePending();
    // Must be an ASSERT, because the next line reads the first entry.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]->path, "shot.png");
}
