// A headless engine at 1280 x 720 on the manual clock, with helpers that build
// canvases and widgets the way scenes do.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class UiTest : public ::testing::Test {
protected:
    UiTest() : engine(std::make_unique<ManualClock>(1.0 / 60.0)), backend(engine, 1280, 720) {}

    Scene& scene() { return engine.GetScene(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }

    SceneObject& MakeCanvas(const std::string& name = "Canvas") {
        SceneObject& object = scene().CreateObject(name);
        object.AddComponent<RectTransform>();
        object.AddComponent<Canvas>();
        return object;
    }

    RectTransform& MakeRect(const std::string& name, SceneObject& parent, const RectLayout& layout) {
        SceneObject& object = scene().CreateObject(name, &parent);
        return object.AddComponent<RectTransform>(layout);
    }

    // A rectangle placed by its bottom-left corner inside the parent (canvas units).
    static RectLayout At(float x, float y, float width, float height) {
        return {{0, 0}, {0, 0}, {0, 0}, {x, y}, {width, height}};
    }

    Button& MakeButton(const std::string& name, SceneObject& parent, float x, float y, float width = 100,
                       float height = 40) {
        RectTransform& rect = MakeRect(name, parent, At(x, y, width, height));
        rect.Object().AddComponent<UiImage>();
        return rect.Object().AddComponent<Button>();
    }

    // A left click at a screen point, delivered by the next frame.
    void ClickAt(float x, float y) {
        backend.MoveMouse(x, y);
        backend.PressMouse();
        backend.ReleaseMouse();
        Frames(1);
    }

    EventSystem& MakeEventSystem() { return scene().CreateObject("EventSystem").AddComponent<EventSystem>(); }

    Engine engine;
    HeadlessBackend backend;
};
