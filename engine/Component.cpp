/*
 * Answers a component's queries through the Object it is attached to, so `object_` must be set
 * before these are called, and hands sequences to the App's runner.
 */
#include "engine/Component.h"

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/internal/SequenceRunner.h"

namespace engine {

Component::~Component() = default;

App& Component::GetApp() const {
    return object_->GetApp();
}

Transform& Component::GetTransform() const {
    return object_->transform;
}

bool Component::IsActiveAndEnabled() const {
    return enabled && object_->ActiveInHierarchy();
}

void Component::StartSequence(Sequence sequence) {
    GetApp().Sequences().Start(std::move(sequence), *this);
}

}  // namespace engine
