/*
 * Runs one room client inside a headless app, so that a test can step a device frame by frame and
 * then look at what reached it. The client reports back through the listener and object host
 * interfaces: events are kept as strings, remote calls and object ids in vectors that a test reads
 * directly. A scene load asked for by the room goes through a small adapter to the engine's scene
 * manager, and a loaded scene brings a view that records into the same vector of calls. These
 * parts hold raw pointers and references to one another, so the order of members and of teardown
 * matters.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "sdk/room/InMemoryRoomServer.h"
#include "sdk/room/RoomClient.h"
#include "support/ServerProcess.h"
#include "support/TestApp.h"

namespace tallyra::test {

namespace room = sdk::room;

// The game's side of synchronized loads, over the engine's scene manager.
class EngineSceneLoader final : public room::SceneLoader {
public:
    // Keeps only a reference, so the scene manager has to outlive the loader.
    explicit EngineSceneLoader(engine::SceneManager& scenes) : scenes_(scenes) {}
    void LoadScene(const std::string& name) override { scenes_.LoadScene(name); }
    bool IsSceneLoading() const override { return scenes_.LoadPending(); }

private:
    engine::SceneManager& scenes_;
};

// A scene object with a fixed view identifier: it receives the room's calls while its scene is loaded.
class RecordedView : public engine::Component {
public:
    // Awake dereferences client without a null check, so these three fields must be filled in
    // before it runs; RegisterScene sets them straight after AddComponent.
    room::RoomClient* client = nullptr;
    int viewId = 0;
    // Not owned: it points at the device's calls, so scene views and spawned objects share one
    // list in order of arrival.
    std::vector<room::RemoteCall>* received = nullptr;

    void Awake() override {
        // The handler captures this component, so the registration must not outlive it; OnDestroy
        // ends it.
        client->RegisterView(viewId, [this](const room::RemoteCall& call) { received->push_back(call); });
    }
    void OnDestroy() override { client->UnregisterView(viewId); }
};

// One device: a headless App with its room client, a listener that writes down what it hears, and an
// object host that keeps the networked objects as records.
class RoomDevice : public room::RoomListener, public room::NetworkObjectHost {
public:
    RoomDevice(room::TransportFactory transports, const std::string& nickName)
        : client(test.app.GetMainThreadQueue(), test.app.GetLog(), std::move(transports)),
          scenes(test.app.GetSceneManager()) {
        test.app.GetLog().SetEcho(false);
        client.SetNickName(nickName);
        // The client is handed raw pointers to this object and to its scenes member, so a device
        // must stay at one address once it is built.
        client.AddListener(this);
        client.SetNetworkObjectHost(this);
        client.SetSceneLoader(&scenes);
        // Two scenes, each with one scene object of a fixed identifier.
        RegisterScene("Lobby2Scene", 0, 1);
        // Here 1 is the build index and 2 the view id, so loading this scene makes calls to view 2
        // show up in calls.
        RegisterScene("Level1", 1, 2);
    }
    // The scene objects unregister their views from the client on the way out, so they go first.
    ~RoomDevice() override {
        test.app.GetSceneManager().UnloadAll();
        client.RemoveListener(this);
    }

    void Frame() { test.app.RunFrames(1); }
    engine::Log& Log() { return test.app.GetLog(); }
    std::string SceneName() { return test.app.GetSceneManager().CurrentSceneName(); }

    // Compares the whole string, so an event with a detail needs its exact text, such as "left:
    // Bob" for a player named Bob.
    bool Heard(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // Names of the calls a view received, in order.
    std::vector<std::string> CallsAt(int viewId) const {
        std::vector<std::string> names;
        for (const auto& call : calls) {
            if (call.viewId == viewId) {
                names.push_back(call.name);
            }
        }
        return names;
    }
    // Records the calls of a view that has no RecordedView, such as a networked object, into the
    // same list.
    void Listen(int viewId) {
        client.RegisterView(viewId, [this](const room::RemoteCall& call) { calls.push_back(call); });
    }

    // RoomListener
    void OnConnectedToMaster() override { events.push_back("connected"); }
    void OnConnectionFailed(room::DisconnectCause cause) override {
        events.push_back(std::string("connection failed: ") + room::DisconnectCauseName(cause));
    }
    void OnDisconnected(room::DisconnectCause cause) override {
        events.push_back(std::string("disconnected: ") + room::DisconnectCauseName(cause));
    }
    void OnJoinedLobby() override { events.push_back("joined lobby"); }
    // Counted apart from events, so Heard cannot see it.
    void OnRoomListUpdate(const std::vector<room::RoomInfo>&) override { ++listUpdates; }
    void OnCreatedRoom() override { events.push_back("created room"); }
    void OnCreateRoomFailed(room::Refusal reason, const std::string&) override {
        // The refusal is written as its enum number and the message is dropped, so a test has to
        // match the number.
        events.push_back("create failed: " + std::to_string(static_cast<int>(reason)));
    }
    void OnJoinedRoom() override { events.push_back("joined room"); }
    void OnJoinRoomFailed(room::Refusal reason, const std::string&) override {
        events.push_back("join failed: " + std::to_string(static_cast<int>(reason)));
    }
    void OnLeftRoom() override { events.push_back("left room"); }
    void OnPlayerEnteredRoom(const room::Player& player) override {
        events.push_back("entered: " + player.name);
    }
    void OnPlayerLeftRoom(const room::Player& player) override { events.push_back("left: " + player.name); }
    void OnMasterClientSwitched(const room::Player& player) override {
        events.push_back("master: " + player.name);
    }
    void OnRejoining(double) override { events.push_back("rejoining"); }
    void OnRejoinedRoom() override { events.push_back("rejoined"); }
    void OnPlayerAway(const room::Player& player, int) override { events.push_back("away: " + player.name); }
    void OnPlayerBack(const room::Player& player) override { events.push_back("back: " + player.name); }

    // NetworkObjectHost
    void CreateNetworkObject(const room::NetworkObject& object) override {
        // Only the view id is kept; the other data of the object is not stored.
        objects.push_back(object.viewId);
        Listen(object.viewId);
    }
    // Takes the id off the list but leaves the recorded calls, so CallsAt still answers for an
    // object that is gone.
    void RemoveNetworkObject(int viewId) override { std::erase(objects, viewId); }

    // Declared ahead of client and scenes because both are built from its app; members die in
    // reverse order, so it also outlives them.
    TestApp test;
    room::RoomClient client;
    EngineSceneLoader scenes;
    // The device never clears this list, so a test that waits for the same event a second time
    // must clear it first.
    std::vector<std::string> events;
    std::vector<room::RemoteCall> calls;
    std::vector<int> objects;
    int listUpdates = 0;

private:
    void RegisterScene(const std::string& name, int buildIndex, int viewId) {
        // The view id is captured by value because the parameter is gone once RegisterScene
        // returns, while the device itself must live as long as the callback can run.
        test.app.GetSceneManager().Register(name, buildIndex, [this, viewId](engine::Scene& scene) {
            auto& holder = scene.CreateObject("View" + std::to_string(viewId));
            auto& view = holder.AddComponent<RecordedView>();
            view.client = &client;
            view.viewId = viewId;
            view.received = &calls;
        });
    }
};

}  // namespace tallyra::test
