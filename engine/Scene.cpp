/*
 * Keeps each object in two lists: objects_ owns it and fixes the creation order, while roots_ only
 * points at those without a parent. Both ways of destroying, the requested one and the full
 * teardown, gather whole subtrees and hand them to one routine, which runs all callbacks, then
 * cuts links, then frees. Callbacks may create objects meanwhile, so lists are copied or re-read
 * wherever they can change underfoot.
 */
#include "engine/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/App.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/internal/SequenceRunner.h"

namespace engine {

Scene::Scene(App& app, std::string name, int buildIndex)
    : app_(&app), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    DestroyAll();
}

Object& Scene::CreateObject(std::string name, Object* parent) {
    Scene& target = parent != nullptr ? parent->GetScene() : *this;
    auto object = std::make_unique<Object>(target, std::move(name));
    Object& created = *object;
    target.objects_.push_back(std::move(object));
    if (parent != nullptr) {
        created.parent_ = parent;
        parent->children_.push_back(&created);
    } else {
        target.roots_.push_back(&created);
    }
    return created;
}

void Scene::Adopt(Object& object) {
    Scene& from = *object.scene_;
    if (&from == this) {
        return;
    }
    // Only ownership moves here; roots_ of both scenes is left to the caller. The object goes to
    // the end of this scene's order, and the erase removes the emptied slot.
    auto found = std::find_if(from.objects_.begin(), from.objects_.end(),
                              [&](const std::unique_ptr<Object>& o) { return o.get() == &object; });
    objects_.push_back(std::move(*found));
    from.objects_.erase(found);
    object.scene_ = this;
    // A pending request travels with the object; without the flag, DestroyRequested would return
    // early and never look at it.
    if (object.destroyRequested_) {
        anyDestroyRequested_ = true;
    }
}

void Scene::AddRoot(Object& object) {
    roots_.push_back(&object);
}

void Scene::RemoveRoot(Object& object) {
    std::erase(roots_, &object);
}

bool Scene::DestroyRequested() {
    if (!anyDestroyRequested_) {
        return false;
    }
    // Lowered before any OnDestroy runs, so a request raised during one is kept for the next call.
    anyDestroyRequested_ = false;
    std::vector<Object*> doomed;
    for (const auto& object : objects_) {
        // When parent and child are both asked, only the parent passes, as its subtree already
        // brings the child.
        if (object->destroyRequested_ &&
            (object->parent_ == nullptr || !object->parent_->destroyRequested_)) {
            object->CollectSubtree(doomed);
        }
    }
    DestroyObjects(std::move(doomed));
    return true;
}

void Scene::DestroyAll() {
    // Repeats because an OnDestroy may create objects, which the next pass collects from roots_.
    while (!objects_.empty()) {
        std::vector<Object*> doomed;
        for (Object* root : std::vector<Object*>(roots_)) {
            root->CollectSubtree(doomed);
        }
        DestroyObjects(std::move(doomed));
    }
}

void Scene::DestroyObjects(std::vector<Object*> doomed) {
    if (doomed.empty()) {
        return;
    }
    // Sequences end first, so their locals go while everything they point at still exists; then every
    // OnDestroy runs before anything is freed, so one dying component can still read another.
    for (Object* object : doomed) {
        for (const auto& component : object->components_) {
            app_->Sequences().StopOwnedBy(*component);
        }
    }
    for (Object* object : doomed) {
        // Indexed, with the size read each time, so a component added by an OnDestroy cannot
        // invalidate the loop.
        for (size_t i = 0; i < object->components_.size(); ++i) {
            object->components_[i]->OnDestroy();
        }
    }
    std::unordered_set<Object*> set(doomed.begin(), doomed.end());
    for (Object* object : doomed) {
        // An OnDestroy may have started a sequence or made a child; neither may outlive what it points at.
        for (const auto& component : object->components_) {
            app_->Sequences().StopOwnedBy(*component);
        }
        for (Object* child : std::vector<Object*>(object->children_)) {
            // A child missing from the set was attached after the subtree was collected; it
            // becomes a root and survives this call.
            if (!set.contains(child)) {
                child->parent_ = nullptr;
                child->scene_->AddRoot(*child);
                std::erase(object->children_, child);
            }
        }
    }
    for (Object* object : doomed) {
        object->alive_.reset();
        for (const auto& component : object->components_) {
            component->alive_.reset();
        }
    }
    for (Object* object : doomed) {
        if (object->parent_ == nullptr) {
            RemoveRoot(*object);
        } else if (!set.contains(object->parent_)) {
            std::erase(object->parent_->children_, object);
        }
    }
    std::erase_if(objects_,
                  [&](const std::unique_ptr<Object>& object) { return set.contains(object.get()); });
}

}  // namespace engine
