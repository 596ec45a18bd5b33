// The UI event system: the current selection, pointer events from the mouse and
// touches, and navigation. Rules:
// - Current() is the first enabled event system on an active object.
// - SetSelectedSceneObject(object or null) sends deselect to the old selection and
//   select to the new one (to their own handlers); selecting during a selection
//   change is ignored. At first activation firstSelectedSceneObject is selected.
// - Each frame (OnUpdate) it updates the pointers: enter and exit as the topmost hit
//   changes, down on press, up and then click (when released over the pressed
//   object and no drag took it) on release, drags past pixelDragThreshold, and
//   wheel scrolls; each goes to the first handler up the hierarchy. A pointer that
//   moves over an object (or onto another part of its control, a list row) sends it
//   pointer-move. The pointer is ignored while the input feed marks it captured.
//   Pointers hit the frame's draw list (UiDrawList::ForFrame), collected once for
//   every pointer and the painter; after delivering events it asks for a new one.
// - Navigation: "Horizontal"/"Vertical" moves (beyond 0.5, repeated after repeatDelay
//   at inputActionsPerSecond) go to the selection's move handler; "Submit" goes to its
//   submit handler, "Cancel" to its cancel handler. With nothing selected, a move
//   selects firstSelectedSceneObject. Every frame the selection gets update-selected.
//   The Tab key selects the control below the selection, Shift+Tab the one above
//   (Selectable::TabToNext); a field being edited takes its Tab itself.
// - A simulated press (SimulatedPress, a frame task) delivers pointer-enter, down,
//   click, up and exit, 0.05 s apart, to one object's own handlers with one pointer
//   record bound to the current event system; PressNow does the same in one call.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/UiDrawItem.h"

#include <map>
#include <vector>

class Scene;

class EventSystem : public Component {
public:
    static constexpr double kSimulatedPressStep = 0.05;

    Ref<SceneObject> firstSelectedSceneObject;
    bool sendNavigationEvents = true;
    float pixelDragThreshold = 10;
    float repeatDelay = 0.5f;
    float inputActionsPerSecond = 10;

    EventSystem() = default;
    EventSystem(const EventSystem& other);
    ~EventSystem() override;

    static EventSystem* Current();

    SceneObject* CurrentSelectedSceneObject() const { return selected.Get(); }
    void SetSelectedSceneObject(SceneObject* object);
    bool AlreadySelecting() const { return selecting; }

    // The objects under a screen point that can take pointer events, topmost first,
    // from a list collected now.
    std::vector<SceneObject*> RaycastAll(Vector2 screenPoint) const;
    SceneObject* RaycastTopmost(Vector2 screenPoint) const;
    bool IsPointerOverSceneObject() const;

    // Runs pointer and navigation processing once (OnUpdate calls it).
    void Process();

    static Task<> SimulatedPress(Ref<SceneObject> target);
    static void PressNow(SceneObject& target);
    // The pointer record of a simulated press: at the middle of the target.
    static PointerEventData PressAtMiddle(SceneObject* target);

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void ProcessPointers();
    void ProcessPointer(PointerEventData& data, bool pressedNow, bool releasedNow, bool present);
    void ProcessPress(PointerEventData& data, bool pressedNow, bool releasedNow);
    void ProcessDrag(PointerEventData& data);
    void ProcessScroll(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, SceneObject* hit);
    void ProcessNavigation();
    bool SendTab();
    bool SendMove();
    void ReleasePointer(PointerEventData& data);
    const UiDrawItem* HitItem(Vector2 screenPoint) const;
    void SendPointerMove(PointerEventData& data, int previousPart);

    Ref<SceneObject> selected;
    bool selecting = false;
    std::map<int, PointerEventData> pointers;
    double nextMoveTime = 0;
    int consecutiveMoves = 0;
    Vector2 lastMoveVector;
};
