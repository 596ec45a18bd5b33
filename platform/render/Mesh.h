// Triangle geometry: positions, normals and texture coordinates per vertex, three
// indices per triangle. Front faces wind counter-clockwise on screen with the
// matrices Camera gives (OpenGL's default front face), i.e. for a face with outward
// normal n, cross(b - a, c - a) points along -n in world coordinates. Primitives:
// a unit cube centred on the origin, a 10 x 10 plane in x/z facing up, a unit quad in
// x/y facing -z (towards a default camera), a sphere of radius 0.5.
#pragma once

#include "platform/render/Vector2.h"
#include "platform/render/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class PrimitiveType { Cube, Plane, Quad, Sphere };

class Mesh {
public:
    static std::shared_ptr<Mesh> Cube();
    static std::shared_ptr<Mesh> Plane();
    static std::shared_ptr<Mesh> Quad();
    static std::shared_ptr<Mesh> Sphere(int longitudeSegments = 24, int latitudeSegments = 16);
    static std::shared_ptr<Mesh> Create(PrimitiveType type);

    std::size_t TriangleCount() const { return indices.size() / 3; }
    // Call after changing the arrays, so the backend uploads them again.
    void MarkChanged() { ++version; }
    std::uint64_t Version() const { return version; }

    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> indices;

    mutable std::shared_ptr<void> backendData;
    mutable std::uint64_t backendVersion = 0;

private:
    void AddQuadFace(Vector3 center, Vector3 right, Vector3 up, Vector3 normal);
    std::uint64_t version = 1;
};
