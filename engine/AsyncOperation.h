#pragma once

namespace engine {

// The progress of a background scene load. The scene manager moves `progress` from 0 towards 1 over a few
// frames while the current scene keeps running; in the frame the new scene replaces the old one `progress`
// becomes 1 and `isDone` true. A load replaced by a later load request never finishes: it stays as it was
// with `superseded` set.
struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    bool superseded = false;
};

}  // namespace engine
