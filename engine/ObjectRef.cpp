/*
 * Binds a handle to an object's address and its lifetime token.
 */
#include "engine/ObjectRef.h"

#include "engine/Object.h"

namespace engine {

ObjectRef::ObjectRef(Object& object) : object_(&object), alive_(object.alive_) {}

}  // namespace engine
