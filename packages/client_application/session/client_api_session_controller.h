#pragma once

// ClientApiSessionController<Session>: owns the signed-in user's current API session and replaces
// it by a new one on request. Each opening gets the next generation number (1 for the first; a
// failed opening uses its number up too). While an opening is pending every further
// replaceSession() shares it and no second factory runs. A failed opening leaves the current
// session current; a successful one becomes current before the previous one is closed. close()
// runs once: it waits for a pending opening (whose session, if any, is closed rather than made
// current), closes the current session, ends the snapshot stream and fails with the first error.
// The snapshot is replaced whole and each replacement reaches the stream's listeners at once.
//
//     ClientApiSessionController<ApplicationApiSession> controller;
//     auto session = co_await controller.replaceSession([&](qint64 generation) { return open(generation); });
//     controller.snapshots().listen(lifetime, [](const auto &snapshot) { show(snapshot.opening); });
//     co_await controller.close();
//
// Session needs `async::Future<void> close()`. Use on one scheduler's thread.

#include <QtGlobal>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/errors/errors.h"

namespace vexo {

template <class Session>
struct ClientApiSessionSnapshot {
    std::shared_ptr<Session> session = nullptr;
    bool opening = false;

    friend bool operator==(const ClientApiSessionSnapshot &, const ClientApiSessionSnapshot &) = default;
};

template <class Session>
class ClientApiSessionController {
public:
    using SessionPointer = std::shared_ptr<Session>;
    using Snapshot = ClientApiSessionSnapshot<Session>;
    // Opens a session of the generation it is given.
    using Factory = std::function<async::Future<SessionPointer>(qint64 generation)>;

    ClientApiSessionController() = default;
    ClientApiSessionController(const ClientApiSessionController &) = delete;
    ClientApiSessionController &operator=(const ClientApiSessionController &) = delete;

    const Snapshot &snapshot() const { return state_->snapshot; }
    async::Stream<Snapshot> snapshots() const { return state_->snapshots.stream(); }
    // The number the last opening was given; 0 before the first.
    qint64 generation() const { return state_->generation; }
    bool isClosed() const { return state_->closed; }

    // The session that became current. After close() has started this fails with StateError
    // "ClientApiSessionController is closed."; a session that arrives once closing has begun is
    // closed and none is given.
    async::Future<SessionPointer> replaceSession(Factory factory) {
        if (state_->closed) {
            return async::Future<SessionPointer>::failed(
                StateError(QStringLiteral("ClientApiSessionController is closed.")));
        }
        if (state_->pending.isValid() && !state_->pending.isCompleted()) return state_->pending;
        const auto id = ++state_->pendingId;
        auto replacement = replace(state_, std::move(factory), id);
        // A replacement that finished without waiting has already let go of its slot.
        if (!replacement.isCompleted()) state_->pending = replacement;
        return replacement;
    }

    async::Future<void> close() {
        if (!state_->closed) {
            state_->closed = true;
            state_->closing = closeNow(state_);
        }
        return state_->closing;
    }

private:
    struct State {
        Snapshot snapshot;
        async::StreamController<Snapshot> snapshots{async::Delivery::synchronous};
        qint64 generation = 0;
        bool closed = false;
        async::Future<SessionPointer> pending;
        std::uint64_t pendingId = 0;
        async::Future<void> closing;
    };

    static void publish(const std::shared_ptr<State> &state, Snapshot snapshot) {
        state->snapshot = std::move(snapshot);
        if (!state->snapshots.isClosed()) state->snapshots.add(state->snapshot);
    }

    static async::Future<SessionPointer> replace(std::shared_ptr<State> state, Factory factory,
                                                 std::uint64_t id) {
        std::exception_ptr error;
        SessionPointer session;
        try {
            session = co_await open(state, std::move(factory));
        } catch (...) {
            error = std::current_exception();
        }
        if (state->pendingId == id) state->pending = async::Future<SessionPointer>();
        if (error) std::rethrow_exception(error);
        co_return session;
    }

    static async::Future<SessionPointer> open(std::shared_ptr<State> state, Factory factory) {
        publish(state, {state->snapshot.session, true});
        const qint64 generation = ++state->generation;
        SessionPointer next;
        std::exception_ptr error;
        try {
            next = co_await factory(generation);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            publish(state, {state->snapshot.session, false});
            std::rethrow_exception(error);
        }
        if (state->closed) {
            // Closing has begun and waits for this replacement: the new session never becomes
            // current, so closing it is left to us.
            co_await next->close();
            co_return nullptr;
        }
        const SessionPointer previous = state->snapshot.session;
        publish(state, {next, false});
        if (previous) {
            try {
                co_await previous->close();
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                publish(state, {next, false});
                std::rethrow_exception(error);
            }
        }
        co_return next;
    }

    static async::Future<void> closeNow(std::shared_ptr<State> state) {
        std::exception_ptr first;
        if (state->pending.isValid() && !state->pending.isCompleted()) {
            try {
                co_await async::Future<SessionPointer>(state->pending);
            } catch (...) {
                first = std::current_exception();
            }
        }
        if (const SessionPointer current = state->snapshot.session) {
            try {
                co_await current->close();
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        state->snapshots.close().ignore();
        if (first) std::rethrow_exception(first);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vexo
