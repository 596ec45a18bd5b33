// Procedural geometry for scenes made in code, shaded flat (each triangle its own
// vertices and face normal, for a low-poly look): a cylinder standing on the origin,
// a height field over x/z, and a box of a given size with its base on the origin.
// Triangles wind as Mesh says (front faces counter-clockwise on screen).
#pragma once

#include "platform/render/Mesh.h"

#include <functional>
#include <memory>

class MeshShapes {
public:
    // Radius 0.5 at the base, topRadius at the top (0 makes a cone), height 1, base
    // at y = 0, with caps.
    static std::shared_ptr<Mesh> Cylinder(int segments = 16, float topRadius = 0.5f);
    // width x depth centred on the origin, cells x cells squares, y = height(x, z).
    static std::shared_ptr<Mesh> HeightField(float width, float depth, int cells,
                                             const std::function<float(float x, float z)>& height);
    // A box with its base centred on the origin (so scaling y raises it from the ground).
    static std::shared_ptr<Mesh> StandingBox(float width, float height, float depth);

    // Scales a flat-shaded mesh in place, its face normals made again for the new shape.
    static void Scale(Mesh& mesh, Vector3 scale, Vector3 offset = {0, 0, 0});

    // Adds one flat triangle facing `outward` (its winding is fixed to face that way).
    static void AddFacet(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 outward);
};
