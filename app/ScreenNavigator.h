// The bindings of the client's screens that the library leaves to the layout, and
// how a user moves between them. Rules:
// - "Cancel" (Escape, the controller's B) presses the back control of the screen in
//   front (its InputBinding): the delete dialog's cancel, the account panel's close,
//   the details menu's back, an added screen's back; on the main menu it does
//   nothing. Only the front screen's binding is live, and a new front's binding
//   waits until the back input is let go, so one press never goes back twice. An
//   added screen without a binding runs its back function on the press instead.
// - The grid regenerates when the service layer becomes populated, after every
//   sign-in reply, when the service can be reached again, after a filter change (from the first page) and on coming
//   back from the details menu.
// - The download indicator is open while a download runs.
// - A screen coming to the front gets its default selection (its EnableSelection;
//   the first usable control when it has none or that one is not usable), and the
//   selection always rests on a control of the screen in front: a move that would
//   leave it for a control behind (an overlay covers the menu, which stays there) is
//   made among the front screen's controls instead, or not made.
#pragma once

#include "app/KeptText.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Vector2.h"
#include "platform/ui/Text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class EnableSelection;
class InputBinding;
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
    void OnEnable() override;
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
    std::string FrontScreen() const { return std::string(FrontName()); }

private:
    // FrontScreen without making a string (asked several times a frame); the name
    // lasts while no screen is added.
    std::string_view FrontName() const;
    struct Front {
        std::string_view name;
        SceneObject* root;
    };
    Front FindFront() const;
    void HandleCancel();
    void GateBackBindings();
    void HoldDefaultSelections();
    // The T on the screens' canvas, kept while the scene's structure stays.
    template <class T>
    struct Kept {
        std::uint64_t version = ~std::uint64_t{0};
        const SceneObject* canvas = nullptr;
        std::vector<T*> found;
    };
    template <class T>
    const std::vector<T*>& OnCanvas(Kept<T>& kept) const;
    void FollowPopulated();
    void FollowDownloads();
    void UpdatePageLabel();
    void UpdateAccountControls();
    bool Narrowed() const;
    void TakeEmptyAction();
    void KeepSelection();
    void FocusOpenedTile();
    bool SelectDefault(SceneObject& front);
    Selectable* NearestInFront(const Selectable& from, SceneObject& front) const;
    Selectable* ClosestTo(Vector2 point, SceneObject& front) const;
    SceneObject* FrontRoot() const;
    Selectable* FirstControl(SceneObject& root) const;
    Selectable* PreferredControl(std::string_view screen, SceneObject& front) const;
    bool IsUsable(SceneObject* object, SceneObject& front) const;

    struct Parts;
    std::shared_ptr<Parts> parts;
    bool wasPopulated = false;
    std::string lastFront;
    SceneObject* boundFront = nullptr;
    Ref<SceneObject> lastSelected;
    Vector2 lastSelectedAt;
    bool hadSelection = false;
    bool backArmed = true;
    // The name of the tile to focus when the grid made again after Back has it.
    std::string focusTile;
    mutable Kept<InputBinding> bindings;
    mutable Kept<EnableSelection> selections;
    // The page label's text by course count, page size and page.
    KeptText<std::tuple<std::size_t, std::int32_t, std::int32_t>> pageText;
};
