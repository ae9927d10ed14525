/*
 * Implements the object tree: parent links, lookup by path, marking for destruction and attaching
 * components. An object is listed either in its parent's children_ or among its scene's roots, and
 * SetParent keeps the two in step.
 */
#include "engine/Object.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Check.h"
#include "engine/Scene.h"

namespace engine {

Object::Object(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), alive_(std::make_shared<char>()) {}

Object::~Object() = default;

bool Object::ActiveInHierarchy() const {
    for (const Object* object = this; object != nullptr; object = object->parent_) {
        if (!object->active_) {
            return false;
        }
    }
    return true;
}

void Object::SetParent(Object* parent) {
    if (parent == parent_) {
        return;
    }
    // The walk starts at the new parent itself, so an object cannot become its own parent either.
    // It runs before any link changes.
    for (Object* above = parent; above != nullptr; above = above->parent_) {
        TALLYRA_CHECK(above != this, "Object::SetParent: '" + name_ + "' cannot go under its own descendant");
    }
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
    } else {
        scene_->RemoveRoot(*this);
    }
    parent_ = parent;
    if (parent == nullptr) {
        scene_->AddRoot(*this);
        return;
    }
    parent->children_.push_back(this);
    // The whole subtree changes scene, not just this object, so that descendants do not keep
    // pointing at the old one.
    if (parent->scene_ != scene_) {
        std::vector<Object*> subtree;
        CollectSubtree(subtree);
        for (Object* moved : subtree) {
            parent->scene_->Adopt(*moved);
        }
    }
}

// Takes one step per name, and the first child wins among equal names. "A/B" looks for A here,
// then B under A; "A/" ends at A, and an empty path gives null.
Object* Object::FindChild(std::string_view path) const {
    const Object* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        const Object* next = nullptr;
        for (const Object* child : at->children_) {
            if (child->name_ == step) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Object*>(at);
}

Object& Object::Root() {
    Object* root = this;
    while (root->parent_ != nullptr) {
        root = root->parent_;
    }
    return *root;
}

App& Object::GetApp() const {
    return scene_->GetApp();
}

// Only sets marks, on the subtree as it is now; the scene's flag records that there is something
// to destroy.
void Object::Destroy() {
    std::vector<Object*> subtree;
    CollectSubtree(subtree);
    for (Object* object : subtree) {
        object->destroyRequested_ = true;
    }
    scene_->anyDestroyRequested_ = true;
}

Component& Object::Attach(std::unique_ptr<Component> component) {
    // The reference stays valid after the move, because the component itself stays where it is on
    // the heap.
    Component& attached = *component;
    attached.object_ = this;
    components_.push_back(std::move(component));
    // Owner and list entry are set before Awake, so Awake can already reach its object and find
    // itself there. While the App is building, Awake is deferred instead.
    if (GetApp().Building()) {
        GetApp().DeferAwake(attached);
    } else {
        attached.Awake();
    }
    return attached;
}

// Appends each object before its descendants, depth first.
void Object::CollectSubtree(std::vector<Object*>& out) {
    out.push_back(this);
    for (Object* child : children_) {
        child->CollectSubtree(out);
    }
}

}  // namespace engine
