/*
 * Builds four looping 3D backgrounds and a spare camera with a gradient backdrop, all from
 * generated meshes and textures, and hands them to one ThemeController. Each theme function makes
 * an object under the common root, gives it lighting, a camera that follows a keyed path and its
 * solids, and puts the shared video material on a screen. Repeated scenery is appended to a few
 * meshes that are already attached to renderers and marked as changed once filled. The random
 * engines start from fixed seeds, so the layouts repeat from one run of the same build to the
 * next.
 */
#include "app/ThemeStage.h"

#include "app/ScreenKit.h"
#include "platform/core/Image.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/Quaternion.h"
#include "platform/render/Transform.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AnimatorController.h"
#include "playback/ThemeLighting.h"
#include "support/CameraAspectAdjustment.h"
#include "support/CameraInputOrientation.h"

#include <cmath>
#include <functional>
#include <random>

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kClipSeconds = 40;
// Forty-one keys make forty equal steps: one key a second over the 40 s clip, with the last
// exactly at its end.
constexpr int kPathKeys = 41;

// ---- Building blocks --------------------------------------------------------------

std::shared_ptr<Material> Lit(Color color) {
    auto material = Material::Create(color);
    material->unlit = false;
    return material;
}

// Leaves the unlit flag as Create sets it, the one difference from Lit.
std::shared_ptr<Material> Glow(Color color) { return Material::Create(color); }

// Mesh and material are shared pointers, so a caller may reuse one material for many solids, or
// pass an empty mesh and fill it afterwards, as the books, blocks and trees do.
MeshRenderer& Solid(Scene& scene, SceneObject& parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                    std::shared_ptr<Material> material, Vector3 position, Vector3 scale = {1, 1, 1},
                    Vector3 euler = {0, 0, 0}) {
    SceneObject& object = scene.CreateObject(name, &parent);
    Transform& transform = object.AddComponent<Transform>(position);
    transform.SetLocalScale(scale);
    transform.SetLocalEulerAngles(euler);
    return object.AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
}

// The surface the background video plays on, with a thin frame behind it.
void VideoScreen(Scene& scene, SceneObject& parent, std::shared_ptr<Material> surface, Vector3 position, float width,
                 float yaw, Color frame) {
    // 16:9, so a width of 6.4 gives a height of 3.6.
    const float height = width * 9 / 16;
    Solid(scene, parent, "Video Surface", Mesh::Quad(), surface, position, {width, height, 1}, {0, yaw, 0});
    // The frame is 0.08 thick and centred 0.06 behind the surface, which leaves its front face
    // 0.02 behind the picture. In one plane the two would flicker through each other.
    const float back = 0.06f;
    // The offset turns with the screen. At yaw 0 it is (0, 0, 0.06), away from the cameras, which
    // stay at a lower z than their screens.
    const Vector3 behind{std::sin(yaw * kPi / 180) * back, 0, std::cos(yaw * kPi / 180) * back};
    Solid(scene, parent, "Screen Frame", Mesh::Cube(), Lit(frame), position + behind,
          {width + 0.16f, height + 0.16f, 0.08f}, {0, yaw, 0});
}

// Appends a block's geometry, moved to `at`, with its texture repeated `tiles` times.
void AppendBlock(Mesh& into, const std::shared_ptr<Mesh>& block, Vector3 at, Vector2 tiles) {
    // Taken before any vertex is added. A block's indices count from its own first vertex, so with
    // 24 vertices already in the mesh its index 3 becomes 27.
    const auto base = static_cast<std::uint32_t>(into.vertices.size());
    // Normals and texture coordinates are read by the vertex's index, so a block needs one of each
    // per vertex.
    for (std::size_t i = 0; i < block->vertices.size(); ++i) {
        into.vertices.push_back(block->vertices[i] + at);
        into.normals.push_back(block->normals[i]);
        into.uv.push_back({block->uv[i].x * tiles.x, block->uv[i].y * tiles.y});
    }
    for (std::uint32_t index : block->indices) into.indices.push_back(base + index);
}

// Degrees in -180..180, continued from the previous key so a path never spins round.
float Unwrapped(float degrees, float previous) {
    while (degrees - previous > 180) degrees -= 360;
    while (degrees - previous < -180) degrees += 360;
    // The result may leave the 0..360 range: 10 after 350 gives 370, a step of 20 rather than 340
    // backwards.
    return degrees;
}

// A looping clip that moves the camera along path(u) for u in 0..1, looking at
// target(u); the path should end where it starts.
std::shared_ptr<AnimatorController> CameraPath(const std::function<Vector3(float)>& path,
                                               const std::function<Vector3(float)>& target) {
    std::vector<AnimationKey> x, y, z, pitch, yaw;
    float lastPitch = 0, lastYaw = 0;
    for (int i = 0; i < kPathKeys; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(kPathKeys - 1);
        const float time = u * kClipSeconds;
        const Vector3 at = path(u);
        // The target must differ from the position at each key, or there is no direction to
        // normalise. Pitch and yaw are recorded; the roll gets no curve.
        const Vector3 angles = Quaternion::LookRotation((target(u) - at).Normalized()).EulerAngles();
        // The first key has no predecessor, so it is compared with 0 or 360, whichever lets it
        // pass unchanged: 350 is held against 360, 10 against 0. Later keys follow the key before
        // them.
        lastPitch = Unwrapped(angles.x, i == 0 ? (angles.x > 180 ? 360.0f : 0.0f) : lastPitch);
        lastYaw = Unwrapped(angles.y, i == 0 ? (angles.y > 180 ? 360.0f : 0.0f) : lastYaw);
        x.push_back({time, at.x});
        y.push_back({time, at.y});
        z.push_back({time, at.z});
        pitch.push_back({time, lastPitch});
        yaw.push_back({time, lastYaw});
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Camera path";
    clip->length = kClipSeconds;
    clip->loop = true;
    // The curves set local values, so a path is written in the space of the camera's parent, the
    // theme.
    clip->bindings = {{"", AnimatedProperty::LocalPositionX, AnimationCurve(x)},
                      {"", AnimatedProperty::LocalPositionY, AnimationCurve(y)},
                      {"", AnimatedProperty::LocalPositionZ, AnimationCurve(z)},
                      {"", AnimatedProperty::LocalEulerX, AnimationCurve(pitch)},
                      {"", AnimatedProperty::LocalEulerY, AnimationCurve(yaw)}};
    auto controller = std::make_shared<AnimatorController>();
    controller->states.push_back({"Move", clip, 1, "SpeedModifier", "NormalizedTime"});
    return controller;
}

// The theme's camera: moved by its clip, held still by reduce motion, tilted by a
// finger, and framed by the window's shape.
void SceneCamera(Scene& scene, SceneObject& theme, AppSettings& settings, Color sky,
                 std::shared_ptr<AnimatorController> path) {
    SceneObject& object = scene.CreateObject("Scene Camera", &theme);
    // No position is given here, since the clip's curves place the camera.
    object.AddComponent<Transform>();
    Camera& camera = object.AddComponent<Camera>();
    camera.backgroundColor = sky;
    // Beyond the end of each theme's fog (110 at the farthest, in the skyline), so the fog is
    // complete before solids are cut off.
    camera.farClipPlane = 200;
    // The backup camera has the same depth, so it takes the same place in the drawing order.
    camera.depth = -10;
    object.AddComponent<Animator>(std::move(path));
    CameraAspectAdjustment& aspect = object.AddComponent<CameraAspectAdjustment>();
    aspect.minFOV = 70;
    aspect.maxFOV = 45;
    object.AddComponent<CameraInputOrientation>().settings = &settings;
}

// A theme's light, ambient colour and linear fog (the fog's colour is also its sky).
RenderSettings Lighting(Vector3 towardsLight, Color light, Color ambient, Color fog, float fogStart, float fogEnd) {
    RenderSettings settings;
    settings.lightDirection = towardsLight;
    settings.lightColor = light;
    settings.ambientColor = ambient;
    settings.fog = true;
    settings.fogColor = fog;
    settings.fogStart = fogStart;
    settings.fogEnd = fogEnd;
    return settings;
}

// What belongs to a theme hangs below this object, its camera included, so the scene can be
// handled as one. The lighting is stored on it as well, not applied here.
SceneObject& Theme(Scene& scene, SceneObject& controller, const std::string& name, const RenderSettings& lighting) {
    SceneObject& theme = scene.CreateObject(name, &controller);
    theme.AddComponent<ThemeLighting>().lighting = lighting;
    return theme;
}

// ---- The themes --------------------------------------------------------------------

// A warm study at dusk: a desk with the screen, shelves of books, a lamp. The
// camera dollies slowly towards the desk and back.
void StudyTheme(Scene& scene, SceneObject& controller, AppSettings& settings, std::shared_ptr<Material> surface) {
    // From the camera's farthest point, z -7.5, the middle of the back wall is about 12 away,
    // short of the 14 where the fog begins.
    const RenderSettings light = Lighting({-0.4f, 0.9f, -0.6f}, Color(1.0f, 0.82f, 0.62f), Color(0.22f, 0.2f, 0.24f),
                                          Color(0.09f, 0.07f, 0.08f), 14, 40);
    SceneObject& theme = Theme(scene, controller, "Study", light);
    SceneCamera(scene, theme, settings, light.fogColor,
                CameraPath(
                    [](float u) {
                        // A closed loop: z goes from -7.5 at u = 0 to -4.7 at u = 0.5 and back,
                        // while x sways 1.2 to either side.
                        return Vector3{1.2f * std::sin(2 * kPi * u), 2.6f, -7.5f + 1.4f * (1 - std::cos(2 * kPi * u))};
                    },
                    [](float) {
                        return Vector3{0, 2.2f, 1.5f};
                    }));
    auto wood = Lit(Color(0.45f, 0.28f, 0.16f));
    Solid(scene, theme, "Floor", Mesh::Plane(), Lit(Color(0.3f, 0.2f, 0.14f)), {0, 0, 0}, {3, 1, 3});
    Solid(scene, theme, "Back Wall", Mesh::Cube(), Lit(Color(0.32f, 0.3f, 0.36f)), {0, 4, 4.2f}, {20, 8, 0.2f});
    Solid(scene, theme, "Side Wall", Mesh::Cube(), Lit(Color(0.28f, 0.26f, 0.3f)), {-7, 4, 0}, {0.2f, 8, 16});
    // Heights stack up from the floor: the legs are 1.5 high, the top starts there and is 0.15
    // thick, so the stand and the lamp start at 1.65.
    Solid(scene, theme, "Desk Top", MeshShapes::StandingBox(5, 0.15f, 2), wood, {0, 1.5f, 1.5f});
    for (float x : {-2.3f, 2.3f})
        for (float z : {0.7f, 2.3f})
            Solid(scene, theme, "Desk Leg", MeshShapes::StandingBox(0.15f, 1.5f, 0.15f), wood, {x, 0, z});
    // At 3.8 wide the picture is about 2.14 high, so its lower edge is near 1.78 and the frame's
    // near 1.70, just clear of the desk at 1.65.
    VideoScreen(scene, theme, surface, {0, 2.85f, 2.1f}, 3.8f, 0, Color(0.08f, 0.08f, 0.09f));
    Solid(scene, theme, "Screen Stand", MeshShapes::StandingBox(0.2f, 0.4f, 0.2f), Lit(Color(0.1f, 0.1f, 0.12f)),
          {0, 1.65f, 2.2f});
    // The lamp: a stem, a shade and a warm bulb.
    Solid(scene, theme, "Lamp Base", MeshShapes::Cylinder(), Lit(Color(0.15f, 0.15f, 0.16f)), {-1.9f, 1.65f, 1.7f},
          {0.4f, 0.05f, 0.4f});
    Solid(scene, theme, "Lamp Stem", MeshShapes::Cylinder(8), Lit(Color(0.15f, 0.15f, 0.16f)), {-1.9f, 1.65f, 1.7f},
          {0.06f, 1.1f, 0.06f});
    Solid(scene, theme, "Lamp Bulb", Mesh::Sphere(), Glow(Color(1, 0.85f, 0.55f)), {-1.9f, 2.85f, 1.7f},
          {0.35f, 0.35f, 0.35f});
    // Shelves with books in the product's warm and cool colours.
    std::mt19937 random(7);
    // One engine feeds the widths, heights and colours in turn, so adding or removing a draw
    // changes all the books after it.
    std::uniform_real_distribution<float> unit(0, 1);
    const Color bookColors[] = {Color(0.75f, 0.3f, 0.25f), Color(0.25f, 0.45f, 0.7f), Color(0.85f, 0.7f, 0.35f),
                                Color(0.3f, 0.55f, 0.4f), Color(0.55f, 0.35f, 0.6f)};
    // Books of one colour share a mesh: a few draws for the whole shelf.
    std::vector<std::shared_ptr<Mesh>> books;
    for (const Color& color : bookColors) {
        // One mesh for each colour, at the same index. The renderer gets it empty; the loop below
        // fills it through this pointer.
        books.push_back(std::make_shared<Mesh>());
        Solid(scene, theme, "Books", books.back(), Lit(color), {0, 0, 0});
    }
    for (int shelf = 0; shelf < 3; ++shelf) {
        const float y = 1.2f + 1.5f * static_cast<float>(shelf);
        Solid(scene, theme, "Shelf", MeshShapes::StandingBox(4, 0.1f, 0.8f), wood, {-4.6f, y, 3.4f});
        float x = -6.4f;
        // The shelf ends at x = -2.6. The last book starts before -2.9 and is at most 0.26 wide,
        // so it ends before -2.64.
        while (x < -2.9f) {
            const float width = 0.14f + 0.12f * unit(random);
            // At most 1.2, which fits the 1.4 between one shelf's upper side and the next shelf.
            const float height = 0.7f + 0.5f * unit(random);
            // Scaling by 4.99 rather than 5 keeps the index within 0..4 even if the draw comes out
            // as exactly 1.
            AppendBlock(*books[static_cast<std::size_t>(unit(random) * 4.99f)],
                        MeshShapes::StandingBox(width, height, 0.55f), {x + width / 2, y + 0.1f, 3.4f}, {1, 1});
            x += width + 0.02f;
        }
    }
    // Done once, when all the books are in, because the renderers were given empty meshes.
    for (auto& mesh : books) mesh->MarkChanged();
}

// A night skyline of blocks with lit windows around a tower carrying the screen;
// the camera orbits slowly in a wide arc.
std::shared_ptr<Texture> WindowsTexture(unsigned seed) {
    Image image;
    image.width = image.height = 32;
    image.pixels.resize(32 * 32 * 4);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32; ++column) {
            // Rows and columns divisible by 4 are wall, which leaves 8 by 8 windows of 3 by 3
            // pixels each.
            const bool window = row % 4 != 0 && column % 4 != 0;
            // Drawn for each window pixel, not for each window, so a window can be partly lit.
            // Wall pixels take no draw from the engine.
            const bool lit = window && unit(random) < 0.22f;
            // Four bytes a pixel, row after row: row 1, column 2 starts at byte 136.
            const std::size_t at = static_cast<std::size_t>(row * 32 + column) * 4;
            image.pixels[at + 0] = lit ? 240 : (window ? 22 : 14);
            image.pixels[at + 1] = lit ? 196 : (window ? 28 : 17);
            image.pixels[at + 2] = lit ? 120 : (window ? 44 : 28);
            image.pixels[at + 3] = 255;
        }
    auto texture = Texture::FromImage(std::move(image));
    // The blocks' texture coordinates go beyond 1, so the texture has to repeat instead of
    // stretching its edge pixels.
    texture->wrapMode = WrapMode::Repeat;
    texture->filterMode = FilterMode::Point;
    return texture;
}

void SkylineTheme(Scene& scene, SceneObject& controller, AppSettings& settings, std::shared_ptr<Material> surface) {
    const RenderSettings light = Lighting({0.5f, 0.6f, 0.4f}, Color(0.35f, 0.4f, 0.7f), Color(0.12f, 0.12f, 0.2f),
                                          Color(0.06f, 0.07f, 0.16f), 25, 110);
    SceneObject& theme = Theme(scene, controller, "Skyline", light);
    SceneCamera(scene, theme, settings, light.fogColor,
                CameraPath(
                    [](float u) {
                        // The angle swings 0.5 radians (about 29 degrees) to either side and
                        // returns, so the camera never goes behind the tower. At u = 0.25 it is
                        // near x 12.5, z -22.8, still 26 from the axis.
                        const float a = 0.5f * std::sin(2 * kPi * u);
                        return Vector3{26 * std::sin(a), 9 + 2 * std::sin(4 * kPi * u), -26 * std::cos(a)};
                    },
                    [](float) {
                        return Vector3{0, 8, 0};
                    }));
    Solid(scene, theme, "Ground", Mesh::Plane(), Lit(Color(0.08f, 0.08f, 0.12f)), {0, 0, 0}, {20, 1, 20});
    Solid(scene, theme, "Tower", MeshShapes::StandingBox(6, 16, 6), Lit(Color(0.16f, 0.17f, 0.24f)), {0, 0, 0});
    // The tower's front is at z = -3. The frame is centred at -3.14 and reaches back to -3.10, so
    // it stays clear of the wall.
    VideoScreen(scene, theme, surface, {0, 9.5f, -3.2f}, 9, 0, Color(0.02f, 0.02f, 0.04f));
    // The blocks are merged into one mesh per facade, so the city is a handful of
    // draws however many blocks it has.
    std::vector<std::shared_ptr<Mesh>> facades;
    // The seeds 1 to 4 give each facade its own pattern of lit windows.
    for (unsigned i = 0; i < 4; ++i) {
        facades.push_back(std::make_shared<Mesh>());
        Solid(scene, theme, "Blocks", facades.back(), Material::Create(Color::White(), WindowsTexture(i + 1)),
              {0, 0, 0});
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int gx = -5; gx <= 5; ++gx)
        for (int gz = -5; gz <= 5; ++gz) {
            if (std::abs(gx) <= 1 && std::abs(gz) <= 1) continue; // the tower's plaza
            // With this gap the nearest blocks on either side of the view stay at least 17.5 from
            // the centre line, outside the camera's swing of 12.5. The two tests drop 9 and 20 of
            // the 121 cells, leaving 92 blocks.
            if (gz < -1 && std::abs(gx) <= 2) continue;           // the view to the screen
            const float width = 3 + 2 * unit(random), depth = 3 + 2 * unit(random);
            // Multiplying two draws makes low blocks common and tall ones rare. The range is 3 to
            // 17, and cells near the centre get 4 more.
            const float height = 3 + 14 * unit(random) * unit(random) + (std::abs(gx) + std::abs(gz) < 5 ? 4.0f : 0.0f);
            Mesh& facade = *facades[static_cast<std::size_t>(unit(random) * 3.99f)];
            // Cells are 7 apart, blocks at most 5 wide and shifted by at most 1, so neighbours
            // keep a gap of at least 1.
            const Vector3 at{gx * 7.0f + unit(random), 0, gz * 7.0f + unit(random)};
            // One repeat for each 4 units, so a block 4 wide and 12 high gets 1 by 3. The wider
            // side sets the count for all the sides.
            AppendBlock(facade, MeshShapes::StandingBox(width, height, depth), at,
                        {std::max(width, depth) / 4, height / 4});
        }
    for (auto& facade : facades) facade->MarkChanged();
}

// A gallery of floating panels in the product's colours around a large screen; the
// camera rises and sinks like a crane while it turns a little.
void GalleryTheme(Scene& scene, SceneObject& controller, AppSettings& settings, std::shared_ptr<Material> surface) {
    const RenderSettings light = Lighting({0.3f, 0.7f, -0.6f}, Color(0.75f, 0.75f, 0.8f), Color(0.3f, 0.32f, 0.38f),
                                          Color(0.11f, 0.14f, 0.22f), 12, 45);
    SceneObject& theme = Theme(scene, controller, "Gallery", light);
    SceneCamera(scene, theme, settings, light.fogColor,
                CameraPath(
                    [](float u) {
                        // The camera rises from 1.5 to 6.5 while its target rises from 2.5 to 4.1,
                        // so it begins by looking up at the screen and ends the rise looking down
                        // on it.
                        return Vector3{3 * std::sin(2 * kPi * u), 1.5f + 2.5f * (1 - std::cos(2 * kPi * u)), -11};
                    },
                    [](float u) {
                        return Vector3{0, 2.5f + 0.8f * (1 - std::cos(2 * kPi * u)), 0};
                    }));
    VideoScreen(scene, theme, surface, {0, 2.8f, 1}, 6.4f, 0, Color(0.9f, 0.92f, 0.95f));
    const Color colors[] = {Color::FromBytes(0x3B, 0x82, 0xF6), Color::FromBytes(0x34, 0xD3, 0x99),
                            Color::FromBytes(0xF8, 0x71, 0x71), Color::FromBytes(0xF3, 0xF5, 0xF9),
                            Color::FromBytes(0x9A, 0xA3, 0xB5)};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 26; ++i) {
        // Even steps of about 14 degrees, each shifted by up to 17, so the panels don't look
        // evenly spaced.
        const float angle = 2 * kPi * static_cast<float>(i) / 26 + 0.3f * unit(random);
        const float radius = 7 + 6 * unit(random);
        // The depth is squeezed to 0.6, which makes the ring an ellipse around z = 4: a radius of
        // 10 at angle 0 gives z = 10.
        const Vector3 at{radius * std::sin(angle), -1 + 8 * unit(random), 4 + radius * std::cos(angle) * 0.6f};
        if (at.z < -4) continue; // keep the space in front of the camera clear
        // The colours are taken in turn. Adding 180 degrees to the angle turns a panel roughly
        // towards the ring's middle; the draws tilt it by up to 5 degrees and roll it by up to 10,
        // either way.
        Solid(scene, theme, "Panel", Mesh::Cube(), Lit(colors[i % 5]), at,
              {1.6f + 2 * unit(random), 1 + 1.4f * unit(random), 0.08f},
              {10 * unit(random) - 5, angle * 180 / kPi + 180, 20 * unit(random) - 10});
    }
    Solid(scene, theme, "Floor", Mesh::Plane(), Lit(Color(0.14f, 0.16f, 0.22f)), {0, -2, 0}, {6, 1, 6});
}

// Low-poly hills at dawn, fading into a pale haze, with the screen standing on a
// rise; the camera glides along the valley and back.
void HillsTheme(Scene& scene, SceneObject& controller, AppSettings& settings, std::shared_ptr<Material> surface) {
    const RenderSettings light = Lighting({-0.7f, 0.35f, 0.6f}, Color(1.0f, 0.78f, 0.55f), Color(0.28f, 0.32f, 0.4f),
                                          Color(0.55f, 0.62f, 0.72f), 15, 90);
    SceneObject& theme = Theme(scene, controller, "Hills", light);
    SceneCamera(scene, theme, settings, light.fogColor,
                CameraPath(
                    [](float u) {
                        // The depth swings twice while x swings once, so seen from above the path
                        // is a figure of eight that ends where it began.
                        return Vector3{6 * std::sin(2 * kPi * u), 4.8f, -9 + 2 * std::sin(4 * kPi * u)};
                    },
                    [](float u) {
                        return Vector3{1.5f * std::sin(2 * kPi * u), 4.2f, 6};
                    }));
    auto hills = MeshShapes::HeightField(160, 160, 48, [](float x, float z) {
        // Grows from 0 on the centre line to 1 at 30 to either side, and stays 1 beyond.
        const float valley = std::min(1.0f, std::fabs(x) / 30);
        // On the centre line only the second wave is left, within 1.5 of zero. At x = 6, the
        // camera's widest swing, the ground is at most 0.2 * 7 + 1.5 = 2.9, below the camera's
        // 4.8.
        return valley * (4 + 3 * std::sin(x * 0.11f) * std::cos(z * 0.09f)) + 1.5f * std::sin(x * 0.23f + z * 0.17f);
    });
    Solid(scene, theme, "Hills", hills, Lit(Color(0.36f, 0.55f, 0.34f)), {0, 0, 0});
    Solid(scene, theme, "Rise", MeshShapes::Cylinder(10), Lit(Color(0.42f, 0.5f, 0.32f)), {0, -1, 7}, {9, 2.4f, 6});
    VideoScreen(scene, theme, surface, {0, 4.2f, 6}, 6.4f, 0, Color(0.2f, 0.2f, 0.22f));
    // The posts reach up to 3.7, behind the picture, whose lower edge is at 4.2 - 1.8 = 2.4.
    for (float x : {-2.6f, 2.6f})
        Solid(scene, theme, "Screen Post", MeshShapes::StandingBox(0.18f, 2.6f, 0.18f), Lit(Color(0.2f, 0.2f, 0.22f)),
              {x, 1.1f, 6.1f});
    // The trees as two meshes (trunks, crowns), however many there are.
    auto trunks = std::make_shared<Mesh>(), crowns = std::make_shared<Mesh>();
    Solid(scene, theme, "Trunks", trunks, Lit(Color(0.3f, 0.22f, 0.15f)), {0, 0, 0});
    Solid(scene, theme, "Trees", crowns, Lit(Color(0.18f, 0.36f, 0.22f)), {0, 0, 0});
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 40; ++i) {
        // Trees fall within 40 to either side and between z 10 and 70, behind the screen at z 6.
        const float x = (unit(random) - 0.5f) * 80, z = 10 + unit(random) * 60;
        // Keeps the middle of the valley open. A skipped tree is not replaced, so there may be
        // fewer than 40.
        if (std::fabs(x) < 6) continue;
        const float height = 2 + 2.5f * unit(random);
        // An estimate of the ground, from the same ramp as the hills but without their waves: 1.5
        // at x = 15, and 3 from 30 outwards.
        const Vector3 base{x, std::min(1.0f, std::fabs(x) / 30) * 3, z};
        AppendBlock(*trunks, MeshShapes::StandingBox(0.25f, 0.8f, 0.25f), base, {1, 1});
        auto crown = MeshShapes::Cylinder(7, 0);
        // Size and lift go into the vertices, because the merged crowns share one transform. The
        // lift of 0.6 is less than the trunk's 0.8, so the two overlap.
        MeshShapes::Scale(*crown, {1.6f, height, 1.6f}, {0, 0.6f, 0});
        AppendBlock(*crowns, crown, base, {1, 1});
    }
    trunks->MarkChanged();
    crowns->MarkChanged();
}

// ---- The backup camera -------------------------------------------------------------

std::shared_ptr<Texture> Gradient() {
    Image image;
    image.width = 1;
    image.height = 64;
    for (int row = 0; row < 64; ++row) {
        // Divided by 63, not 64, so the last row reaches 1 and gets the exact bottom colour.
        const float t = static_cast<float>(row) / 63; // top row first
        const auto mix = [t](int top, int bottom) { return static_cast<std::uint8_t>(top + (bottom - top) * t); };
        image.pixels.insert(image.pixels.end(), {mix(0x16, 0x0B), mix(0x21, 0x12), mix(0x3A, 0x20), 0xFF});
    }
    return Texture::FromImage(std::move(image));
}

SceneObject& BackupCamera(Scene& scene) {
    SceneObject& object = scene.CreateObject("Backup Camera");
    // Far below the themes, beyond the 200 their cameras can see, so the backdrop does not show up
    // in them.
    object.AddComponent<Transform>(Vector3{0, -500, 0});
    Camera& camera = object.AddComponent<Camera>();
    camera.backgroundColor = Palette::kBackground;
    camera.depth = -10;
    Solid(scene, object, "Backdrop", Mesh::Quad(), Material::Create(Color::White(), Gradient()), {0, 0, 5}, {12, 7, 1});
    // Switched off once it is complete; Build passes it to the controller.
    object.SetActive(false);
    return object;
}
} // namespace

ThemeStage ThemeStage::Build(Scene& scene, AppSettings& settings, VideoSequence* video,
                             std::shared_ptr<Material> videoSurface, std::vector<Ref<SceneObject>> menus) {
    ThemeStage stage;
    SceneObject& root = scene.CreateObject("Themes");
    // The four themes share one surface material, so what is put on it appears on each of their
    // screens. They become the root's children in this order, and the controller, on that same
    // root, is given no separate list of them.
    StudyTheme(scene, root, settings, videoSurface);
    SkylineTheme(scene, root, settings, videoSurface);
    GalleryTheme(scene, root, settings, videoSurface);
    HillsTheme(scene, root, settings, videoSurface);
    stage.backupCamera = &BackupCamera(scene);
    ThemeController& controller = root.AddComponent<ThemeController>();
    controller.settings = &settings;
    controller.video = video;
    controller.menus = std::move(menus);
    controller.backupCam = stage.backupCamera;
    stage.controller = &controller;
    return stage;
}
