// The keyboard help: `?` or F1 opens a panel over every screen (the player and the
// menus) that lists the keys of both; Escape, `?` or F1 closes it. While it is open
// it holds the keyboard (ModalOverlay): the back bindings and the player's keys
// leave it alone and the focus does not move behind it. `?` typed into a field being
// edited is text, not help. Script name of the panel: "KeyHelp".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

class Scene;
class SceneObject;

struct KeyHelpRow {
    const char* keys;
    const char* action;
};

class KeyHelp : public Component {
public:
    // The rows as the panel and the README list them.
    static const std::vector<KeyHelpRow>& PlayerRows();
    static const std::vector<KeyHelpRow>& MenuRows();

    // A canvas of its own above the player's, the panel hidden.
    static KeyHelp& Build(Scene& scene);

    Ref<SceneObject> panel;

    bool IsOpen() const { return open; }
    void Open();
    void Close();

    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static bool AskedForHelp();

    bool open = false;
    bool navigationBefore = true;
};
