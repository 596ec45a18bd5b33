/*
 * Builds and reshapes low-poly meshes. New geometry goes through AddFacet, which settles winding
 * and normal and appends three vertices of its own per triangle, so neighbours share no corners
 * and edges stay hard. StandingBox and Scale instead move the vertices of an existing mesh and
 * then mark it changed. AddFacet does not mark it, so code that adds to a mesh already drawn must
 * do so.
 */
#include "platform/render/MeshShapes.h"

#include <cmath>

namespace {
constexpr float kTau = 6.28318530718f;
} // namespace

void MeshShapes::AddFacet(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 outward) {
    // Front faces have cross(b - a, c - a) pointing against the outward normal.
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) > 0) std::swap(b, c);
    // The operands are in the opposite order to the test above, so the normal points outward.
    Vector3 normal = Vector3::Cross(c - a, b - a);
    const float length = std::sqrt(Vector3::Dot(normal, normal));
    // A triangle without area has no direction of its own and takes outward as given, which avoids
    // dividing by zero.
    normal = length > 0 ? normal * (1.0f / length) : outward;
    for (Vector3 corner : {a, b, c}) {
        // The index must be read before the corner is pushed, while the size is still the new
        // corner's position.
        mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
        mesh.vertices.push_back(corner);
        mesh.normals.push_back(normal);
        mesh.uv.push_back({corner.x, corner.z});
    }
}

std::shared_ptr<Mesh> MeshShapes::Cylinder(int segments, float topRadius) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cylinder";
    const Vector3 top{0, 1, 0}, bottom{0, 0, 0};
    for (int i = 0; i < segments; ++i) {
        const float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 p0{0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)};
        const Vector3 p1{0.5f * std::cos(a1), 0, 0.5f * std::sin(a1)};
        const float shrink = topRadius / 0.5f;
        const Vector3 q0 = p0 * shrink + top, q1 = p1 * shrink + top;
        // Horizontal even when the wall slopes, which is enough because AddFacet needs only the
        // side to face.
        const Vector3 side = (p0 + p1) * 0.5f;
        AddFacet(*mesh, p0, p1, q1, side);
        // In a cone q0 and q1 both fall on top, so these two triangles would have no area. A
        // segment then takes two facets instead of four.
        if (topRadius > 0) {
            AddFacet(*mesh, p0, q1, q0, side);
            AddFacet(*mesh, top, q0, q1, {0, 1, 0});
        }
        AddFacet(*mesh, bottom, p1, p0, {0, -1, 0});
    }
    return mesh;
}

std::shared_ptr<Mesh> MeshShapes::HeightField(float width, float depth, int cells,
                                              const std::function<float(float, float)>& height) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Height field";
    // Runs several times for the same grid point, so height must return equal values for equal x
    // and z, or cracks open between cells.
    auto at = [&](int i, int j) {
        const float x = -width / 2 + width * static_cast<float>(i) / static_cast<float>(cells);
        const float z = -depth / 2 + depth * static_cast<float>(j) / static_cast<float>(cells);
        return Vector3{x, height(x, z), z};
    };
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const Vector3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            AddFacet(*mesh, a, b, c, {0, 1, 0});
            AddFacet(*mesh, a, c, d, {0, 1, 0});
        }
    return mesh;
}

std::shared_ptr<Mesh> MeshShapes::StandingBox(float width, float height, float depth) {
    auto mesh = Mesh::Cube();
    mesh->name = "Standing box";
    // Adding 0.5 first moves the cube's base from -0.5 to 0, so height 3 spans 0 to 3.
    for (Vector3& vertex : mesh->vertices) vertex = {vertex.x * width, (vertex.y + 0.5f) * height, vertex.z * depth};
    mesh->MarkChanged();
    return mesh;
}

void MeshShapes::Scale(Mesh& mesh, Vector3 scale, Vector3 offset) {
    for (Vector3& vertex : mesh.vertices)
        vertex = {vertex.x * scale.x + offset.x, vertex.y * scale.y + offset.y, vertex.z * scale.z + offset.z};
    // Runs after the vertices have moved, since normals come from the new shape. Each vertex must
    // belong to one triangle, otherwise the last one decides its normal.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vector3 a = mesh.vertices[mesh.indices[i]], b = mesh.vertices[mesh.indices[i + 1]],
                      c = mesh.vertices[mesh.indices[i + 2]];
        Vector3 normal = Vector3::Cross(c - a, b - a);
        const float length = std::sqrt(Vector3::Dot(normal, normal));
        if (length <= 0) continue;
        normal = normal * (1.0f / length);
        for (std::size_t k = 0; k < 3; ++k) mesh.normals[mesh.indices[i + k]] = normal;
    }
    mesh.MarkChanged();
}
