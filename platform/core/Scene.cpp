/*
 * Takes components from registration to release. Register files a component and, while the loop
 * runs, wakes it through Awaken and EnableStep; RunStartSteps later marks it started, and from
 * then on the walks in ForEachLive call its steps. The registry and step lists hold raw pointers,
 * so destruction marks an entity and parks it in `dead`, and ForgetDead purges those lists before
 * releasing it. Clone builds an unregistered copy, turns its Refs, and then sends it through the
 * same Register path. In a frame, RunStartSteps has to come before the update walks, and
 * RunDestruction after them.
 */
#include "platform/core/Scene.h"

#include "platform/core/FrameCosts.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"

#include <algorithm>
#include <typeinfo>

Scene::~Scene() {
    // Let go of everything without running steps: quitting is RunQuit's job.
    quitting = true;
    for (Component* component : registry)
        if (!component->IsDestroyed()) component->StopAllTasks();
    // The registry holds raw pointers into the objects that `roots` owns, so it is emptied before
    // they are released.
    registry.clear();
    roots.clear();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    auto object = std::make_shared<SceneObject>(*this, std::move(name));
    object->parent = parent;
    (parent ? parent->children : roots).push_back(object);
    object->UpdateHierarchyActivity();
    return *object;
}

std::vector<std::shared_ptr<SceneObject>>& Scene::SiblingsOf(SceneObject& object) {
    return object.parent ? object.parent->children : roots;
}

void Scene::Detach(SceneObject& object) {
    auto& siblings = SiblingsOf(object);
    // This may drop the owning pointer, so DestroyNow puts the object in `dead` before it detaches
    // it.
    std::erase_if(siblings, [&](const auto& sibling) { return sibling.get() == &object; });
}

// ---- Lifecycle of components ----

void Scene::Register(Component& component) {
    StructureChanged();
    registry.push_back(&component);
    for (TypeList& list : typeLists) list.Offer(component);
    // A component joins a list for each step bit it carries; one that overrides no step joins none
    // and costs the walks nothing.
    if (component.steps & Component::UpdateStep) AddStepper(updaters, component);
    if (component.steps & Component::LateUpdateStep) AddStepper(lateUpdaters, component);
    if (component.steps & Component::GuiStep) AddStepper(guiDrawers, component);
    if (component.steps & Component::CameraStep) AddStepper(cameraListeners, component);
    // Before the loop runs, creation is left to RunStartSteps. While it runs, a component on an
    // inactive object stays uncreated until ActivationChanged wakes it.
    if (!running)
        waitingForFirstFrame = true;
    else if (component.object->ActiveInHierarchy())
        Awaken(component);
}

// Creation step, then the enable step when enabled, then a first-activation step
// queued for the start of the next frame.
void Scene::Awaken(Component& component) {
    if (component.created || component.destroyed) return;
    // Set before the call, so that an activation change made inside OnCreate cannot create the
    // component a second time.
    component.created = true;
    component.OnCreate();
    // OnCreate may have destroyed its own component, which must then not be enabled.
    if (component.destroyed) return;
    if (component.enabled && component.object->ActiveInHierarchy()) EnableStep(component);
}

void Scene::EnableStep(Component& component) {
    // Together with the opposite test in DisableStep, this makes OnEnable and OnDisable alternate,
    // however often activity and the enabled flag change.
    if (component.enabledStepDone) return;
    component.enabledStepDone = true;
    UpdateStepping(component);
    component.OnEnable();
    // Queued even if OnEnable has just disabled the component again: RunStartSteps drops such an
    // entry, and the next EnableStep queues a new one.
    QueueStart(component);
}

void Scene::DisableStep(Component& component) {
    if (!component.enabledStepDone) return;
    component.enabledStepDone = false;
    // Turned off before OnDisable runs, so a walk in progress skips the component from this
    // moment.
    UpdateStepping(component);
    component.OnDisable();
}

void Scene::QueueStart(Component& component) {
    // A component enabled, disabled and enabled again before the next frame is still queued once,
    // and one that has started is not queued again.
    if (component.started || component.startQueued) return;
    component.startQueued = true;
    startQueue.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
}

void Scene::RunStartSteps() {
    // Components added before the loop ran are created all together at the first
    // frame, before any of them takes its first-activation step.
    if (waitingForFirstFrame) {
        waitingForFirstFrame = false;
        // Walked by index with the size read each time, because an OnCreate may add components and
        // make the registry reallocate.
        for (std::size_t i = 0; i < registry.size(); ++i)
            if (Component* component = registry[i];
                !component->destroyed && !component->created && component->object->ActiveInHierarchy())
                Awaken(*component);
    }
    if (startQueue.empty()) return;
    std::vector<std::weak_ptr<Component>> due;
    // Taking the queue out first leaves what an OnStart adds for the next call: if A's OnStart
    // adds B while the loop runs, B is created and enabled now but starts next frame.
    due.swap(startQueue);
    for (auto& weak : due) {
        auto component = weak.lock();
        if (!component) continue;
        // Cleared before the checks below, so that a component skipped for being disabled can be
        // queued again when it is enabled.
        component->startQueued = false;
        if (component->destroyed || component->started || !component->IsActiveAndEnabled()) continue;
        component->started = true;
        UpdateStepping(*component);
        component->OnStart();
    }
}

void Scene::ActivationChanged(SceneObject& object, bool wasActive) {
    bool nowActive = object.activeInHierarchy;
    if (wasActive == nowActive) {
        // Children may still change (a child deactivated under an inactive parent
        // does not), so only this subtree's own flags needed updating.
        return;
    }
    // Walk the subtree: every component whose object's activity changed.
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* node = stack.back();
        stack.pop_back();
        // A descendant that is inactive itself was and stays inactive, with its subtree.
        if (node != &object && !node->activeSelf) continue;
        // A copy is walked because the steps may add or remove components; its shared pointers
        // also keep each one alive meanwhile.
        for (auto& component : std::vector(node->components)) {
            if (component->destroyed) continue;
            if (nowActive) {
                // Before the loop runs nothing wakes here; the first RunStartSteps picks up
                // whatever is active by then.
                if (!running) continue;
                if (!component->created)
                    Awaken(*component);
                else if (component->enabled)
                    EnableStep(*component);
            } else {
                DisableStep(*component);
                // Called separately because DisableStep stops no tasks itself, and it returns
                // early for a component that was already disabled.
                component->StopAllTasks();
            }
        }
        for (auto& child : node->children) stack.push_back(child.get());
    }
}

void Scene::EnabledChanged(Component& component) {
    if (!running || !component.object->ActiveInHierarchy() || component.destroyed) return;
    // A component not yet created needs nothing here, since Awaken reads the enabled flag when its
    // turn comes.
    if (!component.created) return;
    if (component.enabled)
        EnableStep(component);
    else
        DisableStep(component);
}

// ---- Frame steps ----

// A component that joins a step list while one is walked waits beside it until the
// last walk ends: it is not started yet, so it takes no step this frame anyway, and
// the lists stay where they are for the walks.
void Scene::AddStepper(std::vector<Component*>& list, Component& component) {
    if (stepWalks > 0)
        joining.push_back({&list, &component});
    else
        list.push_back(&component);
}

// One added while a walk runs counts at once, before it joins the list.
bool Scene::HasGuiSteps() const {
    return !guiDrawers.empty() || std::any_of(joining.begin(), joining.end(),
                                              [this](const Joining& each) { return each.list == &guiDrawers; });
}

void Scene::EndStepWalk() {
    // Walks can nest, and joiners wait for the outermost: with two running, the inner one takes
    // the count from 2 to 1 and leaves them waiting.
    if (--stepWalks > 0 || joining.empty()) return;
    std::vector<Joining> joined;
    joined.swap(joining);
    for (const Joining& each : joined) each.list->push_back(each.component);
}

// Nothing changes a list while it is walked (joiners wait, ForgetDead waits), so the
// walk keeps the list's place and length in registers and reads, around each step,
// nothing but the component's `stepping` flag.
template <class Step>
void Scene::ForEachLive(const std::vector<Component*>& list, Step step) {
    struct Walking { // counted out also when a step throws
        Scene& scene;
        explicit Walking(Scene& scene) : scene(scene) { ++scene.stepWalks; }
        ~Walking() { scene.EndStepWalk(); }
        Walking(const Walking&) = delete;
        Walking& operator=(const Walking&) = delete;
    } walking(*this);
    for (Component *const *entry = list.data(), *const *end = entry + list.size(); entry != end; ++entry) {
        Component* component = *entry;
        // The flag is read just before each step, so a component disabled or destroyed by an
        // earlier one in the same walk is passed over.
        if (component->stepping) step(*component);
    }
}

namespace {
void MeasureStep(FrameCosts& costs, bool late, Component& component, void (Component::*step)()) {
    double start = FrameCosts::WallMicroseconds();
    (component.*step)();
    // The component can still be read here if its step destroyed it, because `dead` is not cleared
    // during a walk. The typeid is that of its dynamic type, so time is booked to the concrete
    // class.
    costs.AddStep(late, typeid(component), FrameCosts::WallMicroseconds() - start);
}
} // namespace

void Scene::RunUpdateSteps(FrameCosts* costs) {
    // The choice is made once per walk, so an unmeasured frame reads no clock.
    if (costs) {
        ForEachLive(updaters,
                    [costs](Component& component) { MeasureStep(*costs, false, component, &Component::OnUpdate); });
        return;
    }
    ForEachLive(updaters, [](Component& component) { component.OnUpdate(); });
}

void Scene::RunLateUpdateSteps(FrameCosts* costs) {
    if (costs) {
        ForEachLive(lateUpdaters,
                    [costs](Component& component) { MeasureStep(*costs, true, component, &Component::OnLateUpdate); });
        return;
    }
    ForEachLive(lateUpdaters, [](Component& component) { component.OnLateUpdate(); });
}

void Scene::RunCameraRendered(Component& camera) {
    ForEachLive(cameraListeners, [&](Component& component) { component.OnCameraRendered(camera); });
}

void Scene::RunGuiSteps() {
    ForEachLive(guiDrawers, [](Component& component) { component.OnGui(); });
}

std::size_t Scene::ComponentCount() const {
    // Destroyed components stay in the registry until ForgetDead, so its size alone would count
    // too many.
    return static_cast<std::size_t>(
        std::count_if(registry.begin(), registry.end(), [](Component* c) { return !c->IsDestroyed(); }));
}

// ---- Destruction ----

void Scene::Destroy(SceneObject& object) {
    // An object is queued once, however many times its destruction is asked for in a frame.
    if (object.destroyQueued || object.destroyed) return;
    object.destroyQueued = true;
    destroyQueue.push_back(std::static_pointer_cast<SceneObject>(object.shared_from_this()));
}

void Scene::DestroyImmediate(SceneObject& object) {
    if (object.destroyed) return;
    // The steps run and the object is marked at once, but `dead` holds its memory until
    // ForgetDead, so references to it stay readable until then.
    DestroyNow(object);
}

void Scene::DestroyComponentNow(Component& component) {
    if (component.destroyed) return;
    // OnDisable runs before OnDestroy, and both run before the destroyed mark is set, so Refs to
    // the component still resolve inside them.
    DisableStep(component);
    component.StopAllTasks();
    // A component that never had its creation step gets no OnDestroy either.
    if (component.created) component.OnDestroy();
    component.destroyed = true;
    UpdateStepping(component);
    StructureChanged();
    // The owner's kept GetComponent answers may name this component, and they would otherwise go
    // on returning it.
    if (component.object) component.object->ForgetLookups();
    dead.push_back(component.shared_from_this());
}

void Scene::DestroyNow(SceneObject& object) {
    std::shared_ptr<SceneObject> keep = std::static_pointer_cast<SceneObject>(object.shared_from_this());
    // Children first, so a parent's OnDestroy still finds nothing half-gone above it.
    for (auto& child : std::vector(object.children)) DestroyNow(*child);
    // A copy again, since OnDisable and OnDestroy may change the object's component list.
    for (auto& component : std::vector(object.components)) DestroyComponentNow(*component);
    object.destroyed = true;
    dead.push_back(keep);
    // While quitting, the object stays in its list, and RunQuit clears the roots itself
    // afterwards.
    if (!quitting) Detach(object);
}

void Scene::RunDestruction() {
    std::vector<std::weak_ptr<Component>> removals;
    // Removals asked for by the callbacks below land in the emptied queue and wait for the next
    // call.
    removals.swap(removalQueue);
    for (auto& weak : removals)
        if (auto component = weak.lock()) {
            DestroyComponentNow(*component);
            if (component->object) {
                auto& list = component->object->components;
                for (std::size_t i = 0; i < list.size(); ++i)
                    if (list[i] == component) {
                        list.erase(list.begin() + static_cast<long>(i));
                        // Components and cloners are parallel lists and must lose the same index:
                        // removing entry 1 of three moves both entries numbered 2 down to 1.
                        // CopyTree relies on this pairing.
                        component->object->cloners.erase(component->object->cloners.begin() + static_cast<long>(i));
                        break;
                    }
            }
        }
    std::vector<std::weak_ptr<SceneObject>> doomed;
    doomed.swap(destroyQueue);
    // If a parent and its child are both queued, destroying the parent takes the child along, and
    // the child's own entry is then skipped as destroyed.
    for (auto& weak : doomed)
        if (auto object = weak.lock(); object && !object->destroyed) DestroyNow(*object);
    ForgetDead();
}

void Scene::ForgetDead() {
    // During a walk nothing may leave the lists, so the dead wait for a later call. Outside a walk
    // `joining` is empty, which is why it needs no purge.
    if (dead.empty() || stepWalks > 0) return;
    auto isDead = [](Component* component) { return component->IsDestroyed(); };
    for (auto* list : {&registry, &updaters, &lateUpdaters, &guiDrawers, &cameraListeners})
        std::erase_if(*list, isDead);
    // The `found` lists are left alone: destruction has already moved structureVersion, so Listed
    // filters them again before answering.
    for (TypeList& kept : typeLists)
        std::erase_if(kept.members, [](const auto& member) { return member.first->IsDestroyed(); });
    // Comes last, as this may free the memory that the purged raw pointers referred to.
    dead.clear();
}

// ---- Kept answers of FindAll ----

Scene::TypeList& Scene::NewTypeList(const std::type_info& type, bool includeInactive, void* (*cast)(Component*)) const {
    // One less than the current version can never match it, even at 0 where it wraps to the
    // largest value, so Listed filters the new list on first use. The reference returned is good
    // until another list is added, which may move them.
    TypeList& list = typeLists.emplace_back(TypeList{&type, includeInactive, structureVersion - 1, cast, {}, {}, {}});
    for (Component* component : registry) list.Offer(*component);
    return list;
}

void Scene::TypeList::Offer(Component& component) {
    const std::type_info* dynamicType = &typeid(component);
    auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& known) { return known.first == dynamicType; });
    if (kind == kinds.end()) {
        void* typed = cast(&component);
        // A negative answer is kept too: ten components of one class that is not a T cost a single
        // cast.
        kinds.emplace_back(dynamicType, typed != nullptr);
        if (typed) members.emplace_back(&component, typed);
        return;
    }
    // The kind is known, but the cast is still needed for this object's own T address, which may
    // differ from its Component address.
    if (kind->second) members.emplace_back(&component, cast(&component));
}

void Scene::TypeList::Refilter(std::uint64_t structure) {
    found.clear();
    for (const auto& [component, typed] : members)
        if (!component->IsDestroyed() && (includeInactive || component->Object().ActiveInHierarchy()))
            found.push_back(typed);
    version = structure;
}

void Scene::RunQuit() {
    for (std::size_t i = 0; i < registry.size(); ++i)
        if (Component* component = registry[i]; component->created && !component->destroyed) component->OnQuit();
    // Set after the OnQuit calls and before the destruction, where it keeps DestroyNow from
    // detaching objects one by one.
    quitting = true;
    for (auto& root : std::vector(roots)) DestroyNow(*root);
    roots.clear();
    ForgetDead();
}

// ---- Finding ----

SceneObject* Scene::FindObject(std::string_view name, bool includeInactive) const {
    std::vector<SceneObject*> stack;
    // Pushed in reverse so that the first root is popped first. With roots A and B, A's children
    // then go on top of B, so A's whole subtree is searched before B.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* node = stack.back();
        stack.pop_back();
        // Skipping a node prunes its subtree as well, since its children are never pushed.
        if (node->destroyed || (!includeInactive && !node->activeInHierarchy)) continue;
        if (node->name == name) return node;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

SceneObject* Scene::FindObjectWithTag(std::string_view tag) const {
    std::vector<SceneObject*> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* node = stack.back();
        stack.pop_back();
        // Unlike FindObject, there is no way to include inactive objects here.
        if (node->destroyed || !node->activeInHierarchy) continue;
        if (node->tag == tag) return node;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

// ---- Cloning ----

SceneObject& Scene::Clone(const SceneObject& original, SceneObject* parent,
                          const std::function<void(SceneObject& copy)>& configure) {
    std::vector<std::pair<const SceneEntity*, std::shared_ptr<SceneEntity>>> map;
    RefBase::CloneCollector collector;
    // The previous collector is put back after the copy, so a Clone made inside another one's
    // copying does not end the outer recording.
    RefBase::CloneCollector* previous = RefBase::ActiveCollector();
    RefBase::ActiveCollector() = &collector;
    std::shared_ptr<SceneObject> copy = CopyTree(original, parent, map);
    RefBase::ActiveCollector() = previous;

    for (RefBase* ref : collector.refs) {
        auto target = ref->TargetEntity();
        if (!target) continue;
        // A target not found in the map lies outside the template tree, and its Ref is left as
        // copied.
        for (auto& [from, to] : map)
            if (from == target.get()) {
                ref->Retarget(to);
                break;
            }
    }
    (parent ? parent->children : roots).push_back(copy);
    copy->UpdateHierarchyActivity();
    // Runs once the Refs are turned and the copy is in the hierarchy, but before WakeTree can call
    // any OnCreate.
    if (configure) configure(*copy);
    WakeTree(*copy);
    return *copy;
}

std::shared_ptr<SceneObject> Scene::CopyTree(
    const SceneObject& original, SceneObject* parent,
    std::vector<std::pair<const SceneEntity*, std::shared_ptr<SceneEntity>>>& map) {
    auto copy = std::make_shared<SceneObject>(*this, original.name);
    copy->tag = original.tag;
    copy->activeSelf = original.activeSelf;
    copy->parent = parent;
    map.emplace_back(&original, copy);
    for (std::size_t i = 0; i < original.components.size(); ++i) {
        const Component& component = *original.components[i];
        if (component.destroyed) continue;
        const SceneObject::Cloner& cloner = original.cloners[i];
        // The cloner is empty for a component type without a copy constructor.
        if (!cloner) {
            Log::Error("Scene: a component of \"" + original.name + "\" cannot be copied; the clone goes without it");
            continue;
        }
        std::shared_ptr<Component> twin = cloner(component);
        // Has to be set before WakeTree, because Register reads the activity of the component's
        // object.
        twin->object = copy.get();
        copy->components.push_back(twin);
        // Pushed together with the twin to keep the lists parallel: if component 1 of three cannot
        // be copied, twins 0 and 2 sit at 0 and 1 with their own cloners beside them.
        copy->cloners.push_back(cloner);
        map.emplace_back(&component, twin);
    }
    for (const auto& child : original.children)
        if (!child->destroyed) copy->children.push_back(CopyTree(*child, copy.get(), map));
    return copy;
}

// Registers the clone's components in tree order, each woken as it is registered.
void Scene::WakeTree(SceneObject& object) {
    for (auto& component : object.components) Register(*component);
    // The children are copied first because creation steps may move or destroy some of them during
    // the walk.
    for (auto& child : std::vector(object.children)) WakeTree(*child);
}
