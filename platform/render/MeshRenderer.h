// Draws a mesh with a material at its object's Transform, for every camera. The mesh
// and material are shared values: clones of the object share them.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <memory>
#include <string>

class Scene;

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
        : mesh(std::move(mesh)), material(std::move(material)) {}

    // A new object with a Transform and a renderer of the primitive (white material).
    static MeshRenderer& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name,
                                         SceneObject* parent = nullptr);

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
};
