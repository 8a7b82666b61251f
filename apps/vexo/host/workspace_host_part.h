#pragma once

// One part of the workspace host (a controller over the sessions of the moment) together with what
// it was built for. `refresh` with what the host has now keeps the part while that is the same, and
// otherwise ends it and builds the next, which may be none; `dispose` ends it and forgets what it
// was built for. The key the owner starts from builds nothing: it stands for "no sessions yet".
//
//     WorkspaceHostPart<SpyKey, std::shared_ptr<Spy>> spy({.build = makeSpy, .dispose = endSpy});
//     if (spy.refresh({api, session})) listenTo(spy.get());    // rebuilt
//
// UI thread only.

#include <functional>
#include <utility>

namespace vexo {

template <typename Key, typename Held>
class WorkspaceHostPart {
public:
    struct Hooks {
        // The part for a key; an empty holder when there is none for it.
        std::function<Held(const Key &)> build;
        // Ends a part that was built; never called with an empty holder.
        std::function<void(Held)> dispose;
    };

    explicit WorkspaceHostPart(Hooks hooks, Key initial = {})
        : hooks_(std::move(hooks)), initial_(initial), key_(std::move(initial)) {}
    WorkspaceHostPart(const WorkspaceHostPart &) = delete;
    WorkspaceHostPart &operator=(const WorkspaceHostPart &) = delete;

    // Whether the part was rebuilt for `key`.
    bool refresh(Key key) {
        if (key == key_) return false;
        dispose();
        key_ = std::move(key);
        held_ = hooks_.build(key_);
        return true;
    }
    void dispose() {
        key_ = initial_;
        if (auto held = std::exchange(held_, Held{})) hooks_.dispose(std::move(held));
    }

    const Held &get() const { return held_; }
    // What the part was built for; the initial key once disposed.
    const Key &key() const { return key_; }

private:
    Hooks hooks_;
    Key initial_;
    Key key_;
    Held held_{};
};

}  // namespace vexo
