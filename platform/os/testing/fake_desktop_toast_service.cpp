#include "platform/os/testing/fake_desktop_toast_service.h"

#include <utility>

#include "platform/async/scheduler.h"

namespace vexo::os {

FakeDesktopToastService::FakeDesktopToastService() = default;

std::exception_ptr FakeDesktopToastService::takeFailure(const QString &operation) {
    auto failure = failures_.find(operation);
    if (failure == failures_.end()) return nullptr;
    auto error = failure->second;
    failures_.erase(failure);
    return error;
}

async::Future<bool> FakeDesktopToastService::initialize(DesktopToastIdentity identity,
                                                        DesktopToastResponseHandler onResponse) {
    calls_.append(QStringLiteral("initialize ") + identity.applicationName + QLatin1Char('|') +
                  identity.applicationUserModelId + QLatin1Char('|') + identity.activatorId);
    if (auto error = takeFailure(QStringLiteral("initialize"))) return async::Future<bool>::failed(error);
    ++generation_;
    identity_ = std::move(identity);
    handler_ = initializeResult_ ? std::move(onResponse) : nullptr;
    if (holdInitialize_) {
        holdInitialize_ = false;
        heldInitialize_.emplace();
        return heldInitialize_->future();
    }
    return async::Future<bool>::completed(initializeResult_);
}

void FakeDesktopToastService::releaseInitialize() {
    if (!heldInitialize_) return;
    auto completer = std::move(*heldInitialize_);
    heldInitialize_.reset();
    completer.complete(initializeResult_);
}

async::Future<std::optional<DesktopToastResponse>> FakeDesktopToastService::launchResponse() {
    using Result = std::optional<DesktopToastResponse>;
    calls_.append(QStringLiteral("launchResponse"));
    if (auto error = takeFailure(QStringLiteral("launchResponse")))
        return async::Future<Result>::failed(error);
    return async::Future<Result>::completed(launchResponse_);
}

async::Future<void> FakeDesktopToastService::show(DesktopToast toast) {
    calls_.append(QStringLiteral("show ") + QString::number(toast.id) + QLatin1Char(' ') + toast.title);
    if (auto error = takeFailure(QStringLiteral("show"))) return async::Future<void>::failed(error);
    const quint32 id = toast.id;
    shown_.insert_or_assign(id, std::move(toast));
    return async::Future<void>::completed();
}

async::Future<void> FakeDesktopToastService::withdraw(quint32 id) {
    calls_.append(QStringLiteral("withdraw ") + QString::number(id));
    if (auto error = takeFailure(QStringLiteral("withdraw"))) return async::Future<void>::failed(error);
    shown_.erase(id);
    return async::Future<void>::completed();
}

async::Future<void> FakeDesktopToastService::release() {
    calls_.append(QStringLiteral("release"));
    if (auto error = takeFailure(QStringLiteral("release"))) return async::Future<void>::failed(error);
    ++generation_;
    handler_ = nullptr;
    shown_.clear();
    return async::Future<void>::completed();
}

void FakeDesktopToastService::respond(DesktopToastResponse response) {
    if (!handler_) return;
    async::Scheduler::current().postMicrotask(
        alive_.guard([this, generation = generation_, response = std::move(response)] {
            if (generation != generation_ || !handler_) return;
            auto handler = handler_;
            handler(response);
        }));
}

}  // namespace vexo::os
