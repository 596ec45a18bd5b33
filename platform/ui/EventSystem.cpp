/*
 * Turns input into UI events for one scene, once per frame. Navigation runs first and works on the
 * selection; then each touch, or the mouse when there are no touches, is hit-tested against the
 * frame's draw list and its record goes through enter and exit, move, press, drag and release.
 * That record, kept in a map from one frame to the next, is what links a down to its later up,
 * click or drag. Code that sends events or changes the selection also invalidates the draw list,
 * so the next use sees the new state.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Waits.h"
#include "platform/input/Input.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiEventHandlers.h"

#include <algorithm>
#include <cmath>

namespace {
// Holds the systems in the order they were enabled, and that order decides which one is current.
// Being a local static, it is built on first use.
std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*> systems;
    return systems;
}

// Measured in unscaled seconds from press to press, not from release to press.
constexpr double kDoubleClickTime = 0.3;
constexpr float kMoveThreshold = 0.5f;

// Walks up from a and, for each ancestor, searches b's whole chain, so the first match is the
// nearest shared one. Null when either is null or they share no ancestor.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
    for (SceneObject* x = a; x; x = x->Parent())
        for (SceneObject* y = b; y; y = y->Parent())
            if (x == y) return x;
    return nullptr;
}

// Reaches the object's own handlers and does not climb the hierarchy; callers that want an
// ancestor look it up first.
template <class Handler, class Data>
void Send(SceneObject* object, Data& data, void (Handler::*method)(Data&)) {
    ExecuteEvents::Execute<Handler>(object, data, method);
}
} // namespace

// A copy starts with no selection and no pointers of its own.
EventSystem::EventSystem(const EventSystem& other)
    : Component(other), firstSelectedSceneObject(other.firstSelectedSceneObject),
      sendNavigationEvents(other.sendNavigationEvents), pixelDragThreshold(other.pixelDragThreshold),
      repeatDelay(other.repeatDelay), inputActionsPerSecond(other.inputActionsPerSecond) {}

// The frame's list may point into the scene that goes with this system.
EventSystem::~EventSystem() {
    // Removes the pointer here too, so the static list cannot keep a destroyed system.
    std::erase(Enabled(), this);
    UiDrawList::Invalidate();
}

EventSystem* EventSystem::Current() {
    for (EventSystem* system : Enabled())
        if (system->IsActiveAndEnabled()) return system;
    return nullptr;
}

// A system already listed keeps its place, so enabling it again does not change which one is
// current.
void EventSystem::OnEnable() {
    auto& systems = Enabled();
    if (std::find(systems.begin(), systems.end(), this) == systems.end()) systems.push_back(this);
}

void EventSystem::OnDisable() {
    // Presses and drags still in progress are ended before their records go, so the objects
    // holding them get their up and end-drag.
    for (auto& [id, data] : pointers) ReleasePointer(data);
    pointers.clear();
    std::erase(Enabled(), this);
}

// A selection made before the start wins over the first-selected object.
void EventSystem::OnStart() {
    if (!selected.Get() && firstSelectedSceneObject.Get()) SetSelectedSceneObject(firstSelectedSceneObject.Get());
}

void EventSystem::OnUpdate() {
    // With several systems enabled, just the current one reads the input; otherwise one key press
    // would be delivered several times.
    if (Current() != this) return;
    Process();
}

void EventSystem::Process() {
    ProcessNavigation();
    ProcessPointers();
}

// The old object is still the current selection while its deselect handlers run, and the new one
// is by the time select goes out. The selecting flag covers both calls, so a handler that selects
// something else is ignored instead of recursing. Choosing the object already selected sends
// nothing.
void EventSystem::SetSelectedSceneObject(SceneObject* object) {
    if (selecting) return;
    if (object == selected.Get()) return;
    selecting = true;
    BaseEventData data(this);
    SceneObject* previous = selected.Get();
    if (previous) Send<DeselectHandler>(previous, data, &DeselectHandler::OnDeselect);
    selected = object;
    if (object) Send<SelectHandler>(object, data, &SelectHandler::OnSelect);
    selecting = false;
    UiDrawList::Invalidate();
}

namespace {
bool Hits(const UiDrawItem& item, Vector2 point) {
    return item.raycastable && item.screenRect.Contains(point) && (!item.clipped || item.clipRect.Contains(point));
}
} // namespace

std::vector<SceneObject*> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<SceneObject*> hits;
    if (!HasObject()) return hits;
    auto items = UiDrawList::Collect(GetScene());
    // Later items are drawn over earlier ones, so walking backwards gives the topmost first. An
    // object with several items under the point is listed once for each.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        if (Hits(*item, screenPoint)) hits.push_back(item->object);
    return hits;
}

// The result points into the frame's shared list, so copy what is needed from it before sending
// events, as ProcessPointer does.
const UiDrawItem* EventSystem::HitItem(Vector2 screenPoint) const {
    if (!HasObject()) return nullptr;
    const auto& items = UiDrawList::ForFrame(GetScene());
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        if (Hits(*item, screenPoint)) return &*item;
    return nullptr;
}

SceneObject* EventSystem::RaycastTopmost(Vector2 screenPoint) const {
    auto hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::IsPointerOverSceneObject() const {
    for (const auto& [id, data] : pointers)
        if (data.pointerEnter.Get()) return true;
    return false;
}

// Navigation: the selection gets its per-frame update first; when it used the
// frame's input (a field being edited), no move, submit or cancel follows.
void EventSystem::ProcessNavigation() {
    SceneObject* current = selected.Get();
    bool used = false;
    if (current) {
        BaseEventData data(this);
        Send<UpdateSelectedHandler>(current, data, &UpdateSelectedHandler::OnUpdateSelected);
        used = data.used;
        if (used) UiDrawList::Invalidate();
    }
    // Update-selected has already gone out here, so a field can still be edited with navigation
    // events turned off.
    if (!sendNavigationEvents || used) return;
    if (SendTab()) return;
    if (SendMove()) return;
    // Read again because the handlers called above may have changed the selection.
    current = selected.Get();
    if (!current) return;
    BaseEventData data(this);
    bool submit = Input::GetButtonDown("Submit"), cancel = Input::GetButtonDown("Cancel");
    if (submit) Send<SubmitHandler>(current, data, &SubmitHandler::OnSubmit);
    if (cancel) Send<CancelHandler>(current, data, &CancelHandler::OnCancel);
    if (submit || cancel) UiDrawList::Invalidate();
}

// Tab moves the selection on to the control below, Shift+Tab up (a field being
// edited takes its own Tab, as it takes the frame's keys).
bool EventSystem::SendTab() {
    // Without a selection, or with one that has no Selectable, Tab counts as unhandled and the
    // frame goes on to moves and submit.
    if (!Input::GetKeyDown("tab")) return false;
    SceneObject* current = selected.Get();
    Selectable* from = current ? current->GetComponent<Selectable>() : nullptr;
    if (!from) return false;
    bool moved = from->TabToNext(Input::GetKey("left shift") || Input::GetKey("right shift"));
    if (moved) UiDrawList::Invalidate();
    return moved;
}

bool EventSystem::SendMove() {
    Vector2 raw(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
    // Each axis is cut off separately: (0.9, 0.3) becomes (0.9, 0), so a slight tilt does not
    // count.
    Vector2 move(std::fabs(raw.x) > kMoveThreshold ? raw.x : 0, std::fabs(raw.y) > kMoveThreshold ? raw.y : 0);
    if (move.SqrMagnitude() == 0) {
        // Letting go resets the count, so the next push acts at once instead of waiting for the
        // repeat time.
        consecutiveMoves = 0;
        return false;
    }
    double now = Time::UnscaledTime();
    // A positive dot product means less than 90 degrees apart. The initial zero vector gives 0, so
    // the very first move counts as a new direction.
    bool sameDirection = Vector2::Dot(move, lastMoveVector) > 0;
    if (sameDirection && consecutiveMoves > 0 && now < nextMoveTime) return false;
    // With a delay of 0.5 and 10 actions per second, holding right from time 0 moves at about 0,
    // 0.5, 0.6 and 0.7. The lower bound of 1 avoids dividing by zero and keeps the repeat interval
    // to one second at most.
    double interval = consecutiveMoves == 0 || !sameDirection ? repeatDelay
                                                              : 1.0 / std::max(1.0f, inputActionsPerSecond);
    if (!sameDirection) consecutiveMoves = 0;
    nextMoveTime = now + interval;
    ++consecutiveMoves;
    lastMoveVector = move;

    SceneObject* current = selected.Get();
    // The push that finds nothing selected is spent on selecting; it is not also sent as a move.
    // Returning true holds back submit and cancel for this frame.
    if (!current) {
        if (SceneObject* first = firstSelectedSceneObject.Get(); first && first->ActiveInHierarchy())
            SetSelectedSceneObject(first);
        return true;
    }
    AxisEventData data(this);
    data.moveVector = move;
    // Ties go to the horizontal: (0.7, 0.7) is Right, while (-0.6, 0.9) is Up.
    if (std::fabs(move.x) >= std::fabs(move.y))
        data.moveDir = move.x > 0 ? MoveDirection::Right : MoveDirection::Left;
    else
        data.moveDir = move.y > 0 ? MoveDirection::Up : MoveDirection::Down;
    Send<MoveHandler>(current, data, &MoveHandler::OnMove);
    UiDrawList::Invalidate();
    // A move the handler did not mark as used lets submit and cancel through in the same frame.
    return data.used;
}

void EventSystem::ProcessPointers() {
    bool captured = Input::PointerCaptured();
    if (Input::TouchCount() > 0) {
        for (const Touch& touch : Input::Touches()) {
            // Finds the finger's record from earlier frames or makes a new one; press and drag
            // state depend on getting the same record back.
            PointerEventData& data = pointers.try_emplace(touch.fingerId, this).first->second;
            data.pointerId = touch.fingerId;
            bool began = touch.phase == TouchPhase::Began;
            bool ended = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled;
            // Sets the start point first, so a new touch has a zero delta.
            if (began) data.position = touch.position;
            data.delta = touch.position - data.position;
            data.position = touch.position;
            // Capture blocks new presses and hits but not the release, so a press begun before the
            // capture still ends.
            ProcessPointer(data, began && !captured, ended, !captured);
            if (ended) {
                // A lifted finger hovers over nothing, so exits are sent after its release and
                // before its record is dropped.
                HandleEnterExit(data, nullptr);
                pointers.erase(touch.fingerId);
            }
        }
        return;
    }
    if (!Input::MousePresent()) return;
    // The mouse uses key -1 and its record stays between frames.
    PointerEventData& data = pointers.try_emplace(-1, this).first->second;
    data.delta = Input::MousePosition() - data.position;
    data.position = Input::MousePosition();
    ProcessPointer(data, Input::GetMouseButtonDown(0) && !captured, Input::GetMouseButtonUp(0), !captured);
    if (!captured) {
        data.scrollDelta = Input::MouseScrollDelta();
        // Scrolls go to the hit that ProcessPointer has just stored, so this must come after it.
        ProcessScroll(data);
    }
}

// The order matters: hover is settled before the down, and the last drag movement is delivered
// before the release. A press and release in one frame both go through, down first. The hit's
// object and part are copied out before any event is sent.
void EventSystem::ProcessPointer(PointerEventData& data, bool pressedNow, bool releasedNow, bool present) {
    data.eventSystem = this;
    const UiDrawItem* item = present ? HitItem(data.position) : nullptr;
    SceneObject* hit = item ? item->object : nullptr;
    int previousPart = data.currentPart;
    data.currentPart = item ? item->part : -1;
    data.pointerCurrentRaycast = hit;
    HandleEnterExit(data, hit);
    SendPointerMove(data, previousPart);
    ProcessPress(data, pressedNow, false);
    ProcessDrag(data);
    if (releasedNow) ProcessPress(data, false, true);
    if (pressedNow || releasedNow) UiDrawList::Invalidate();
}

void EventSystem::SendPointerMove(PointerEventData& data, int previousPart) {
    SceneObject* hit = data.pointerCurrentRaycast.Get();
    // A changed part counts even when the pointer is still, as when a list scrolls beneath it.
    if (!hit || (!data.IsPointerMoving() && data.currentPart == previousPart)) return;
    if (ExecuteEvents::ExecuteHierarchy<PointerMoveHandler>(hit, data, &PointerMoveHandler::OnPointerMove))
        UiDrawList::Invalidate();
}

void EventSystem::ProcessPress(PointerEventData& data, bool pressedNow, bool releasedNow) {
    SceneObject* hit = data.pointerCurrentRaycast.Get();
    if (pressedNow) {
        data.eligibleForClick = true;
        data.delta = {};
        data.dragging = false;
        // Set before the handlers run, so the potential-drag handler below can turn the threshold
        // off for this press.
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        // Pressing outside the selection (on nothing, or another control) clears it.
        if (ExecuteEvents::GetEventHandler<SelectHandler>(hit) != selected.Get()) SetSelectedSceneObject(nullptr);
        // The count is known before the down goes out, so a double press can act on it.
        SceneObject* downHandler = ExecuteEvents::GetEventHandler<PointerDownHandler>(hit);
        // An object that handles clicks but not downs is still recorded as pressed, or the release
        // would have nothing to click.
        SceneObject* pressed = downHandler ? downHandler : ExecuteEvents::GetEventHandler<PointerClickHandler>(hit);
        double now = Time::UnscaledTime();
        if (pressed && pressed == data.lastPress.Get() && now - data.clickTime < kDoubleClickTime)
            ++data.clickCount;
        else
            data.clickCount = 1;
        // Updated on every press, so the limit applies between neighbours: presses on one object
        // at 1.00, 1.20 and 1.45 count 1, 2 and 3, and one at 1.80 starts again at 1.
        data.clickTime = now;
        data.lastPress = pressed;
        if (downHandler) Send<PointerDownHandler>(downHandler, data, &PointerDownHandler::OnPointerDown);
        data.pointerPress = pressed;
        data.rawPointerPress = hit;
        // This may be an ancestor of the pressed object, such as a scrolling area around a button;
        // ProcessDrag handles that case.
        data.pointerDrag = ExecuteEvents::GetEventHandler<DragHandler>(hit);
        if (SceneObject* drag = data.pointerDrag.Get())
            Send<InitializePotentialDragHandler>(drag, data,
                                                 &InitializePotentialDragHandler::OnInitializePotentialDrag);
    }
    if (releasedNow) ReleasePointer(data);
}

// The up goes to the object that took the down; the click follows when the pointer
// is released over that same object and no drag took the press away.
void EventSystem::ReleasePointer(PointerEventData& data) {
    // The events go out as up, click, end-drag. Clearing the record afterwards makes a second call
    // send nothing, which lets OnDisable call this for idle pointers too.
    SceneObject* pressed = data.pointerPress.Get();
    if (pressed) Send<PointerUpHandler>(pressed, data, &PointerUpHandler::OnPointerUp);
    SceneObject* clickHandler = ExecuteEvents::GetEventHandler<PointerClickHandler>(data.pointerCurrentRaycast.Get());
    if (pressed && pressed == clickHandler && data.eligibleForClick)
        Send<PointerClickHandler>(pressed, data, &PointerClickHandler::OnPointerClick);
    if (SceneObject* drag = data.pointerDrag.Get(); drag && data.dragging)
        Send<EndDragHandler>(drag, data, &EndDragHandler::OnEndDrag);
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    data.pointerDrag = nullptr;
    data.dragging = false;
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    SceneObject* drag = data.pointerDrag.Get();
    if (!drag) return;
    if (!data.dragging) {
        float distance = (data.position - data.pressPosition).Magnitude();
        // With a threshold of 10, a movement of (6, 8) has length 10 and starts the drag, while
        // (6, 7), about 9.2, still waits.
        if (data.useDragThreshold && distance < pixelDragThreshold) return;
        Send<BeginDragHandler>(drag, data, &BeginDragHandler::OnBeginDrag);
        data.dragging = true;
    }
    // A drag that another object took ends the press on the pressed one.
    if (SceneObject* pressed = data.pointerPress.Get(); pressed && pressed != drag) {
        // The pressed object gets its up now, without a click, and forgetting it here keeps
        // ReleasePointer from sending a second one. When one object takes both press and drag, it
        // stays pressed and can still be clicked.
        Send<PointerUpHandler>(pressed, data, &PointerUpHandler::OnPointerUp);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    if (data.IsPointerMoving()) {
        Send<DragHandler>(drag, data, &DragHandler::OnDrag);
        UiDrawList::Invalidate();
    }
}

void EventSystem::ProcessScroll(PointerEventData& data) {
    if (data.scrollDelta.SqrMagnitude() == 0) return;
    ExecuteEvents::ExecuteHierarchy<ScrollHandler>(data.pointerCurrentRaycast.Get(), data, &ScrollHandler::OnScroll);
    UiDrawList::Invalidate();
}

// Ancestors shared by the old and new hit get no events. Moving from child A to child B of one
// panel exits A and enters B, and the panel stays hovered. With a null hit there is no shared
// ancestor, so exits run up to the root.
void EventSystem::HandleEnterExit(PointerEventData& data, SceneObject* hit) {
    SceneObject* old = data.pointerEnter.Get();
    if (old == hit) return;
    UiDrawList::Invalidate(); // hover tints change
    SceneObject* common = CommonRoot(old, hit);
    for (SceneObject* node = old; node && node != common; node = node->Parent()) {
        Send<PointerExitHandler>(node, data, &PointerExitHandler::OnPointerExit);
        // References whose object is gone are dropped along with this node.
        std::erase_if(data.hovered, [node](const Ref<SceneObject>& ref) { return ref.Get() == node || !ref.Get(); });
    }
    data.pointerEnter = hit;
    for (SceneObject* node = hit; node && node != common; node = node->Parent()) {
        Send<PointerEnterHandler>(node, data, &PointerEnterHandler::OnPointerEnter);
        data.hovered.emplace_back(node);
    }
}

namespace {
// Looks up both the target and the current system at every step, since either may have changed or
// gone during the waits between steps.
template <class Handler>
void DeliverTo(const Ref<SceneObject>& target, PointerEventData& data, void (Handler::*method)(PointerEventData&)) {
    data.eventSystem = EventSystem::Current();
    if (SceneObject* object = target.Get()) ExecuteEvents::Execute<Handler>(object, data, method);
}
} // namespace

// The pointer of a simulated press rests on the middle of the target, as a click
// there would: a slider seeks to its middle, a button does what a click does.
PointerEventData EventSystem::PressAtMiddle(SceneObject* target) {
    PointerEventData data(Current());
    // A null target or one without a RectTransform leaves the positions at their defaults.
    if (RectTransform* rect = target ? target->GetComponent<RectTransform>() : nullptr) {
        data.position = rect->ScreenRect().Center();
        data.pressPosition = data.position;
    }
    return data;
}

Task<> EventSystem::SimulatedPress(Ref<SceneObject> target) {
    PointerEventData data = PressAtMiddle(target.Get());
    DeliverTo<PointerEnterHandler>(target, data, &PointerEnterHandler::OnPointerEnter);
    co_await WaitSeconds(kSimulatedPressStep);
    DeliverTo<PointerDownHandler>(target, data, &PointerDownHandler::OnPointerDown);
    co_await WaitSeconds(kSimulatedPressStep);
    DeliverTo<PointerClickHandler>(target, data, &PointerClickHandler::OnPointerClick);
    co_await WaitSeconds(kSimulatedPressStep);
    DeliverTo<PointerUpHandler>(target, data, &PointerUpHandler::OnPointerUp);
    co_await WaitSeconds(kSimulatedPressStep);
    DeliverTo<PointerExitHandler>(target, data, &PointerExitHandler::OnPointerExit);
}

void EventSystem::PressNow(SceneObject& target) {
    // Held as a Ref because a handler may destroy the target partway; the remaining steps then
    // find nothing to call.
    Ref<SceneObject> ref(target);
    PointerEventData data = PressAtMiddle(&target);
    DeliverTo<PointerEnterHandler>(ref, data, &PointerEnterHandler::OnPointerEnter);
    DeliverTo<PointerDownHandler>(ref, data, &PointerDownHandler::OnPointerDown);
    DeliverTo<PointerClickHandler>(ref, data, &PointerClickHandler::OnPointerClick);
    DeliverTo<PointerUpHandler>(ref, data, &PointerUpHandler::OnPointerUp);
    DeliverTo<PointerExitHandler>(ref, data, &PointerExitHandler::OnPointerExit);
}
