/*
 * Puts together a drawable object: the Transform is added before the renderer, and each call makes
 * its own mesh and material.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Scene.h"
#include "platform/render/Transform.h"

MeshRenderer& MeshRenderer::CreatePrimitive(Scene& scene, PrimitiveType type, std::string name, SceneObject* parent) {
    SceneObject& object = scene.CreateObject(std::move(name), parent);
    object.AddComponent<Transform>();
    return object.AddComponent<MeshRenderer>(Mesh::Create(type), Material::Create(Color::White()));
}
