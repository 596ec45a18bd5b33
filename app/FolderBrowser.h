// The program's own folder browser, for desktops with neither a portal nor a dialog
// program: a panel over the screens listing the folders of one place (hidden ones
// left out, sorted, at most kMaxEntries), where pressing a folder opens it, "Up"
// goes to the parent, "Choose this folder" answers with the folder shown and
// "Cancel" (or the back input) answers with nothing. Every control is a button, so
// the keyboard and the game pad reach it all. One question at a time: asking while
// it is open cancels the earlier question.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/dialog/FolderChooser.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "support/MenuEventHandler.h"

#include <memory>
#include <string>
#include <vector>

class Scene;
class SceneObject;

class FolderBrowser : public Component, public FolderChooser {
public:
    Ref<MenuEventHandler> menu;
    Ref<Text> heading;
    Ref<Text> location;
    Ref<SceneObject> list;
    Ref<ScrollRect> view;

    static constexpr std::size_t kMaxEntries = 500;

    std::shared_ptr<FolderChoice> Choose(const std::string& title, const std::string& initialFolder) override;
    void Open(const std::string& folder);
    void Up();
    void Accept();
    void Cancel();
    bool IsAsking() const { return pending != nullptr; }
    const std::string& Shown() const { return current; }

    // The browser's panel over `root` (the screens' canvas object).
    static FolderBrowser& Build(Scene& scene, SceneObject& root);

    // The folders directly inside `folder`, sorted by name, without hidden ones.
    static std::vector<std::string> Subfolders(const std::string& folder);

private:
    void Finish(const std::string& path);
    void FillList();

    std::shared_ptr<FolderChoice> pending;
    std::string current;
};
