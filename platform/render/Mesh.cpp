/*
 * Builds the primitive meshes by filling the parallel vertex, normal and uv arrays and then the
 * indices that join them into triangles. The flat shapes go through AddQuadFace, which appends one
 * face at a time, while the sphere lays out a grid of latitude rows. Each builder returns a new
 * mesh, so changing one result leaves later ones as they were.
 */
#include "platform/render/Mesh.h"

#include <cmath>
#include <numbers>

// A rectangle face seen from outside: right and up span it as the viewer sees it, so
// (corner, corner + up, corner + right + up) runs counter-clockwise on screen in the
// left-handed world.
void Mesh::AddQuadFace(Vector3 center, Vector3 right, Vector3 up, Vector3 normal) {
    // Indices count from the vertices already present, so this must be read before the pushes: the
    // cube's second face starts at 4 and its triangles are 4, 6, 5 and 4, 7, 6.
    auto base = static_cast<std::uint32_t>(vertices.size());
    // right and up are half extents: a length of 5 gives a side of 10, as in Plane.
    Vector3 corners[4] = {center - right - up, center - right + up, center + right + up, center + right - up};
    Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        vertices.push_back(corners[i]);
        normals.push_back(normal);
        uv.push_back(uvs[i]);
    }
    // Winding chosen so that cross(b - a, c - a) is -normal (see the header).
    for (std::uint32_t index : {0u, 2u, 1u, 0u, 3u, 2u}) indices.push_back(base + index);
}

// The six faces share no corners, giving 24 vertices, because a corner needs a different normal on
// each face it touches.
std::shared_ptr<Mesh> Mesh::Cube() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cube";
    const float h = 0.5f;
    mesh->AddQuadFace({0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});  // front (towards -z)
    mesh->AddQuadFace({0, 0, h}, {-h, 0, 0}, {0, h, 0}, {0, 0, 1});   // back
    mesh->AddQuadFace({h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});    // right
    mesh->AddQuadFace({-h, 0, 0}, {0, 0, -h}, {0, h, 0}, {-1, 0, 0}); // left
    mesh->AddQuadFace({0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});    // top
    mesh->AddQuadFace({0, -h, 0}, {h, 0, 0}, {0, 0, -h}, {0, -1, 0}); // bottom
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Plane() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Plane";
    mesh->AddQuadFace({0, 0, 0}, {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Quad() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Quad";
    mesh->AddQuadFace({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Sphere(int longitudeSegments, int latitudeSegments) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Sphere";
    int lon = longitudeSegments < 3 ? 3 : longitudeSegments;
    int lat = latitudeSegments < 2 ? 2 : latitudeSegments;
    const float pi = std::numbers::pi_v<float>;
    for (int j = 0; j <= lat; ++j) {
        float v = static_cast<float>(j) / static_cast<float>(lat);
        float polar = v * pi; // 0 at the bottom pole
        // The last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture doesn't run backwards across the seam. The defaults give 25 * 17 = 425 vertices.
        for (int i = 0; i <= lon; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(lon);
            float azimuth = u * 2 * pi;
            Vector3 n(-std::sin(polar) * std::sin(azimuth), -std::cos(polar), -std::sin(polar) * std::cos(azimuth));
            mesh->vertices.push_back(n * 0.5f);
            mesh->normals.push_back(n);
            mesh->uv.push_back({u, v});
        }
    }
    // A row holds lon + 1 vertices; with lon = 24, at(0, 1) is 25.
    auto at = [lon](int i, int j) { return static_cast<std::uint32_t>(j * (lon + 1) + i); };
    for (int j = 0; j < lat; ++j)
        for (int i = 0; i < lon; ++i) {
            std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // Skip the degenerate halves at the poles.
            if (j != 0) mesh->indices.insert(mesh->indices.end(), {a, c, b});
            if (j != lat - 1) mesh->indices.insert(mesh->indices.end(), {a, d, c});
        }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Create(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube: return Cube();
    case PrimitiveType::Plane: return Plane();
    case PrimitiveType::Quad: return Quad();
    case PrimitiveType::Sphere: return Sphere();
    }
    // Reached when the value matches no enumerator.
    return Cube();
}
