/*
 * Keeps a table of scene builders and swaps the current scene for a newly built one on request. A
 * load call only records a single pending request; ProcessLoads later carries it out, destroying
 * the old scene's objects, running the builder and then the loaded hooks. Objects passed to
 * DontDestroyOnLoad move to a second scene that a swap leaves alone. Both scene pointers are set
 * from construction on.
 */
#include "engine/SceneManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/BuildScope.h"
#include "engine/Log.h"

namespace engine {

namespace {
// Frames a background load takes before its scene replaces the current one.
constexpr int kBackgroundLoadFrames = 3;
// Progress a background load reaches before the switch itself.
constexpr float kProgressBeforeSwitch = 0.9f;
}  // namespace

SceneManager::SceneManager(App& app)
    : app_(app),
      current_(std::make_unique<Scene>(app, "", -1)),
      kept_(std::make_unique<Scene>(app, "DontDestroyOnLoad", -1)) {}

SceneManager::~SceneManager() {
    UnloadAll();
}

void SceneManager::Register(std::string name, int buildIndex, SceneBuilder builder) {
    // Drops every entry that shares the name or the position, which can be two: with A at 1 and B
    // at 2, registering B at 1 removes both. The erase has to precede the push, which moves the
    // name away.
    std::erase_if(entries_, [&](const Entry& e) { return e.name == name || e.buildIndex == buildIndex; });
    entries_.push_back({std::move(name), buildIndex, std::move(builder)});
}

bool SceneManager::IsRegistered(std::string_view name) const {
    return EntryNamed(name) != nullptr;
}

std::vector<std::string> SceneManager::RegisteredNames() const {
    std::vector<const Entry*> ordered;
    for (const Entry& entry : entries_) {
        ordered.push_back(&entry);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry* a, const Entry* b) { return a->buildIndex < b->buildIndex; });
    std::vector<std::string> names;
    for (const Entry* entry : ordered) {
        names.push_back(entry->name);
    }
    return names;
}

const SceneManager::Entry* SceneManager::EntryNamed(std::string_view name) const {
    for (const Entry& entry : entries_) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

bool SceneManager::LoadScene(std::string_view name) {
    const Entry* entry = EntryNamed(name);
    if (entry == nullptr) {
        app_.GetLog().Error("Scene '" + std::string(name) + "' couldn't be loaded: it is not registered");
        return false;
    }
    Enqueue(*entry, nullptr);
    return true;
}

bool SceneManager::LoadScene(int buildIndex) {
    for (const Entry& entry : entries_) {
        if (entry.buildIndex == buildIndex) {
            Enqueue(entry, nullptr);
            return true;
        }
    }
    app_.GetLog().Error("Scene at build position " + std::to_string(buildIndex) +
                        " couldn't be loaded: there is none");
    return false;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    const Entry* entry = EntryNamed(name);
    if (entry == nullptr) {
        app_.GetLog().Error("Scene '" + std::string(name) + "' couldn't be loaded: it is not registered");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    Enqueue(*entry, operation);
    return operation;
}

void SceneManager::Enqueue(const Entry& entry, std::shared_ptr<AsyncOperation> operation) {
    // Whoever holds the handle of a displaced background load learns of it through superseded. A
    // plain load carries no handle and is displaced silently.
    if (request_ && request_->operation && request_->operation != operation) {
        request_->operation->superseded = true;
    }
    // The name is stored instead of a pointer to the entry, because Register may move or erase
    // entries before the load runs.
    request_ = LoadRequest{entry.name, std::move(operation), kBackgroundLoadFrames};
}

bool SceneManager::LoadPending() const {
    return request_.has_value();
}

void SceneManager::ProcessLoads() {
    if (!request_) {
        return;
    }
    // With three frames, successive calls set progress to 0.3, 0.6 and 0.9, and the fourth makes
    // the switch. A plain load has no handle, so its first call switches at once.
    if (request_->operation && request_->framesLeft > 0) {
        --request_->framesLeft;
        request_->operation->progress = kProgressBeforeSwitch *
                                        static_cast<float>(kBackgroundLoadFrames - request_->framesLeft) /
                                        kBackgroundLoadFrames;
        return;
    }
    // The request is taken out and cleared first, so a load asked for by the builder or a hook is
    // kept as a new request for the next call.
    LoadRequest request = std::move(*request_);
    request_.reset();
    const Entry* entry = EntryNamed(request.sceneName);
    if (entry == nullptr) {  // Unregistered since the request.
        return;
    }
    Replace(*entry);
    if (request.operation) {
        request.operation->progress = 1;
        request.operation->isDone = true;
    }
    // Hooks run from a copy, in id order, so a hook may add or remove hooks: an added one waits
    // for the next load, a removed one still runs this time.
    auto hooks = hooks_;
    for (auto& [id, hook] : hooks) {
        hook(*current_);
    }
}

void SceneManager::Replace(const Entry& entry) {
    current_->DestroyAll();
    // The new scene is current before its builder runs, so code called from there that asks for
    // the current scene gets the one being built.
    current_ = std::make_unique<Scene>(app_, entry.name, entry.buildIndex);
    SceneBuilder builder = entry.builder;  // The builder may register scenes.
    {
        BuildScope scope(app_);
        builder(*current_);
    }
    app_.GetLog().Debug("Loaded scene " + entry.name);
}

void SceneManager::DontDestroyOnLoad(Object& object) {
    Object& root = object.Root();
    if (root.scene_ == kept_.get()) {
        return;
    }
    std::vector<Object*> subtree;
    root.CollectSubtree(subtree);
    root.scene_->RemoveRoot(root);
    for (Object* moved : subtree) {
        kept_->Adopt(*moved);
    }
    kept_->AddRoot(root);
}

int SceneManager::AddLoadedHook(std::function<void(Scene&)> hook) {
    // Ids are not reused, so a stale one cannot remove a later hook.
    int id = nextHookId_++;
    hooks_[id] = std::move(hook);
    return id;
}

void SceneManager::RemoveLoadedHook(int id) {
    hooks_.erase(id);
}

Object* SceneManager::Find(std::string_view name) const {
    for (Scene* scene : LoadedScenes()) {
        for (const auto& object : scene->Objects()) {
            if (object->Name() == name && !object->DestroyRequested() && object->ActiveInHierarchy()) {
                return object.get();
            }
        }
    }
    return nullptr;
}

Object* SceneManager::FindAny(std::string_view name) const {
    // The active pass covers both scenes first, so an active kept object wins over an inactive one
    // of that name in the current scene.
    if (Object* active = Find(name)) {
        return active;
    }
    for (Scene* scene : LoadedScenes()) {
        for (const auto& object : scene->Objects()) {
            if (object->Name() == name && !object->DestroyRequested()) {
                return object.get();
            }
        }
    }
    return nullptr;
}

Object* SceneManager::FindWithTag(std::string_view tag) const {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<Object*> SceneManager::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<Object*> result;
    for (Scene* scene : LoadedScenes()) {
        for (const auto& object : scene->Objects()) {
            if (object->CompareTag(tag) && !object->DestroyRequested() && object->ActiveInHierarchy()) {
                result.push_back(object.get());
            }
        }
    }
    return result;
}

void SceneManager::UnloadAll() {
    // A load still pending is dropped, so it cannot run after the objects are gone. The two Scene
    // instances stay, and current_ and kept_ remain valid.
    request_.reset();
    current_->DestroyAll();
    kept_->DestroyAll();
}

}  // namespace engine
