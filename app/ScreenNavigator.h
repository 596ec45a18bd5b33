// The bindings of the client's screens that the library leaves to the layout, and
// how a user moves between them. Rules:
// - "Cancel" (Escape, the controller's B) closes the delete dialog, else the account
//   panel, else goes back from the details menu; on the main menu it does nothing.
// - The grid regenerates when the service layer becomes populated, after every
//   sign-in reply, after a filter change (from the first page) and on coming back
//   from the details menu.
// - The download indicator is open while a download runs.
// - The selection always rests on a control of the screen in front (the first one
//   when it was lost), and a selected tile is scrolled into view.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MenuEventHandler;
class SceneObject;
class Selectable;
struct LibraryScreens;

namespace OVRA {
class OVRA_ServiceLayer;
}

class ScreenNavigator : public Component {
public:
    void Bind(const LibraryScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer);

    void OnStart() override;
    void OnUpdate() override;

    // A screen added beside the library's (settings, the player): while its menu is
    // shown it is in front of the account panel and the details (and of screens added
    // before it); "Cancel" runs back.
    void AddScreen(const std::string& name, MenuEventHandler& menu, std::function<void()> back);

    void OpenDetailsBack();
    void OpenAccount();
    void CloseAccount();
    // Which screen is in front: "delete", an added screen's name, "account",
    // "details" or "main".
    std::string FrontScreen() const;

private:
    void HandleCancel();
    void FollowPopulated();
    void FollowDownloads();
    void UpdatePageLabel();
    void UpdateAccountControls();
    bool Narrowed() const;
    void TakeEmptyAction();
    void KeepSelection();
    void ScrollIntoView(SceneObject& selected);
    SceneObject* FrontRoot() const;
    Selectable* FirstControl(SceneObject& root) const;
    Selectable* PreferredControl(const std::string& screen, SceneObject& front) const;
    bool IsUsable(SceneObject* object, SceneObject& front) const;

    struct Parts;
    std::shared_ptr<Parts> parts;
    bool wasPopulated = false;
    std::string lastFront;
};
