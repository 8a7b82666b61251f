#include "client_application/settings_storage/stored_client_settings_repository.h"

#include <nlohmann/json.hpp>

#include "client_application/settings/client_manager_agent_id.h"
#include "client_application/settings_storage/desktop_client_settings_storage.h"
#include "platform/errors/errors.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

ClientSettings decodeSettings(const std::optional<QString> &text) {
    if (!text || text->trimmed().isEmpty()) return {};
    nlohmann::ordered_json root;
    try {
        root = nlohmann::ordered_json::parse(text->toStdString());
    } catch (const nlohmann::json::parse_error &error) {
        throw FormatError(QString::fromUtf8(error.what()));
    }
    if (!root.is_object()) throw FormatError(u"Settings root must be an object."_s);
    return ClientSettings::fromJson(root);
}

void throwIfDisposed(bool disposed) {
    if (disposed) throw StateError(u"ClientSettingsRepository is disposed."_s);
}

}  // namespace

StoredClientSettingsRepository::StoredClientSettingsRepository(std::shared_ptr<ClientSettingsStorage> storage,
                                                               FailureCallback onFailure,
                                                               std::function<QString()> createAgentId,
                                                               ClientSettings defaults)
    : storage_(std::move(storage)),
      onFailure_(std::move(onFailure)),
      defaults_(defaults),
      createAgentId_(createAgentId ? std::move(createAgentId)
                                   : std::function<QString()>([] { return createClientManagerAgentId(); })),
      settings_(std::move(defaults)) {}

async::Future<ClientSettings> StoredClientSettingsRepository::load() {
    throwIfDisposed(disposed_);
    const auto alive = alive_.token();
    ClientSettings read = defaults_;
    std::exception_ptr loadError;
    try {
        auto text = co_await storage_->read();
        read = decodeSettings(text);
    } catch (...) {
        loadError = std::current_exception();
    }
    // Gone or disposed while the file was read: nothing of the repository may be touched.
    throwIfDisposed(!alive || disposed_);
    if (loadError) {
        read = defaults_;
        report(u"settings.load_failed"_s,
               u"Не удалось загрузить настройки. Использованы значения по умолчанию."_s, u"settings.load"_s,
               loadError);
    }
    ClientSettings result = read;
    auto *desktop = dynamic_cast<DesktopClientSettingsStorage *>(storage_.get());
    if (desktop && desktop->takeMigrated()) {
        // Another installation's server, identity and snapshot must not carry over.
        result = result.copyWith({.network = defaults_.network(),
                                  .managerAgent = result.managerAgent().copyWith({.agentId = QString()}),
                                  .clearAppliedConfiguration = true});
    }
    result = ensureAgentId(result);
    settings_.setValue(result);
    if (result != read) {
        std::exception_ptr saveError;
        // Named first: GCC destroys the temporaries of a co_await operand twice.
        auto written =
            writes_.run([storage = storage_, text = result.toJsonText()] { return storage->write(text); });
        try {
            co_await written;
        } catch (...) {
            saveError = std::current_exception();
        }
        if (!alive) co_return result;
        if (saveError) {
            report(u"settings.agent_id_save_failed"_s, u"Не удалось сохранить идентификатор Manager Agent."_s,
                   u"settings.agent_id.save"_s, saveError);
        }
    }
    co_return result;
}

async::Future<void> StoredClientSettingsRepository::save(ClientSettings settings) {
    if (disposed_) {
        return async::Future<void>::failed(
            std::make_exception_ptr(StateError(u"ClientSettingsRepository is disposed."_s)));
    }
    // A save still queued when the repository goes is refused, not run against what is gone.
    return writes_.run([this, alive = alive_.token(), settings = std::move(settings)] {
        if (!alive) {
            return async::Future<void>::failed(
                std::make_exception_ptr(StateError(u"ClientSettingsRepository is disposed."_s)));
        }
        return write(settings);
    });
}

async::Future<void> StoredClientSettingsRepository::write(ClientSettings settings) {
    const auto alive = alive_.token();
    const ClientSettings ensured = ensureAgentId(settings);
    std::exception_ptr saveError;
    auto written = storage_->write(ensured.toJsonText());
    try {
        co_await written;
    } catch (...) {
        saveError = std::current_exception();
    }
    if (!alive) {
        if (saveError) std::rethrow_exception(saveError);
        co_return;
    }
    if (saveError) {
        report(u"settings.save_failed"_s, u"Не удалось сохранить настройки."_s, u"settings.save"_s,
               saveError);
        std::rethrow_exception(saveError);
    }
    settings_.setValue(ensured);
}

ClientSettings StoredClientSettingsRepository::ensureAgentId(const ClientSettings &settings) const {
    return ensureClientManagerAgentId(settings, createAgentId_);
}

void StoredClientSettingsRepository::report(const QString &code, const QString &message,
                                            const QString &operation, const std::exception_ptr &error) const {
    if (!onFailure_) return;
    const auto onFailure = onFailure_;
    onFailure(ClientFailure(code, ClientFailureSource::settings, message, operation,
                            ClientFailureOptions::fromError(error)));
}

void StoredClientSettingsRepository::dispose() {
    if (disposed_) return;
    disposed_ = true;
    settings_.close();
}

}  // namespace vexo
