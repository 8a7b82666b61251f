#include "client_application/auth/client_auth_failure_presentation.h"

#include <cxxabi.h>

#include <QStringList>
#include <cstdlib>
#include <typeinfo>

#include "client_application/auth/basic_client_authentication_exception.h"
#include "client_application/settings_storage/client_configuration_document_loader.h"
#include "client_application/workspace/application_access_policy.h"
#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/vexo_client_failure_retryability.h"
#include "vexo_notifications/center/vexo_notification_catalog.h"
#include "vexo_notifications/center/vexo_notification_redactor.h"

namespace vexo {

namespace {

bool containsAny(const QString &lowered, std::initializer_list<const char *> words) {
    for (const char *word : words) {
        if (lowered.contains(QLatin1String(word))) return true;
    }
    return false;
}

bool isAboutCredentials(const VexoClientFailure &failure) {
    if (failure.code() == QStringLiteral("operator.unauthenticated")) return true;
    const QString joined = (failure.code() + QLatin1Char(' ') + failure.message()).toLower();
    return containsAny(joined, {"bad authorization", "unauthorized", "unauthenticated", "invalid credentials"});
}

QString valueText(const value::Value &value) {
    if (value.isNull()) return QStringLiteral("null");
    if (value.isString()) return value.asString();
    return value.debugText();
}

VexoNotificationDraft draftOf(QString code, QString message, QString operation, VexoNotificationSource source,
                              VexoNotificationDetails details = {}, std::optional<QString> fallbackTitle = {}) {
    return VexoNotificationDraft(std::move(code), std::move(message), std::move(operation),
                                 VexoNotificationSeverity::error, source,
                                 {.fallbackTitle = std::move(fallbackTitle), .details = std::move(details)});
}

QString sourceLabel(VexoNotificationSource source) {
    switch (source) {
    case VexoNotificationSource::sip: return QStringLiteral("SIP");
    case VexoNotificationSource::grpc: return QStringLiteral("API");
    case VexoNotificationSource::media: return QStringLiteral("Медиа");
    case VexoNotificationSource::sipMedia: return QStringLiteral("SIP/медиа");
    case VexoNotificationSource::other: return QStringLiteral("Приложение");
    }
    return QStringLiteral("Приложение");
}

QString typeNameOf(const std::exception_ptr &error) {
    if (!error) return QStringLiteral("Null");
    try {
        std::rethrow_exception(error);
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        if (type == nullptr) return QStringLiteral("Object");
        int status = 0;
        char *demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        QString name = QString::fromUtf8(status == 0 && demangled != nullptr ? demangled : type->name());
        std::free(demangled);
        const auto scope = name.lastIndexOf(QStringLiteral("::"));
        return scope < 0 ? name : name.mid(scope + 2);
    }
}

}  // namespace

AuthFailureDraft buildAuthFailureDraft(const QString &code, std::exception_ptr error, const QString &fallbackMessage) {
    const QString text = error ? async::errorText(error) : QString();
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ArgumentError &argument) {
        return {draftOf(QStringLiteral("auth.invalid_input"), argument.message(), QStringLiteral("auth.validate"),
                        VexoNotificationSource::other),
                false};
    } catch (const ApplicationAccessDeniedException &) {
        return {draftOf(QStringLiteral("auth.access_denied"),
                        QStringLiteral("ApplicationAccessDeniedException(no_available_workspace)"),
                        QStringLiteral("auth.authorize"), VexoNotificationSource::grpc),
                false};
    } catch (const BasicClientAuthenticationException &authentication) {
        const VexoClientFailure &failure = authentication.failure();
        const bool credentials = isAboutCredentials(failure);
        VexoNotificationDetails details;
        details.set(QStringLiteral("service"), failure.source());
        details.set(QStringLiteral("retryability"), clientEnumName(failure.retryability()));
        for (const auto &[key, value] : failure.details()) details.set(key, valueText(value));
        return {draftOf(credentials ? QStringLiteral("auth.invalid_credentials") : failure.code(), failure.message(),
                        failure.operation(), VexoNotificationSource::grpc, std::move(details)),
                !credentials};
    } catch (const CallingException &calling) {
        const CallingFailure &failure = calling.failure();
        VexoNotificationDetails details;
        details.set(QStringLiteral("kind"), wireName(failure.kind()));
        details.set(QStringLiteral("recoverable"),
                    failure.recoverable() ? QStringLiteral("true") : QStringLiteral("false"));
        for (const auto &[key, value] : failure.details()) details.set(key, value);
        return {draftOf(failure.code(), failure.message(), QStringLiteral("sip.registration"),
                        failure.kind() == CallingFailureKind::media ? VexoNotificationSource::sipMedia
                                                                    : VexoNotificationSource::sip,
                        std::move(details)),
                true};
    } catch (const FormatError &) {
        return {draftOf(QStringLiteral("settings.configuration_invalid"), text,
                        QStringLiteral("settings.configuration.parse"), VexoNotificationSource::other),
                true};
    } catch (const ClientConfigurationLoadException &) {
        // Qt's network texts name none of the words below, so a failed load is told by its type.
        return {draftOf(QStringLiteral("settings.configuration_load_failed"), text,
                        QStringLiteral("settings.configuration.load"), VexoNotificationSource::other),
                true};
    } catch (...) {
    }
    if (containsAny(text.toLower(), {"configuration request failed", "failed host lookup", "connection refused",
                                     "xmlhttprequest error", "clientexception"})) {
        return {draftOf(QStringLiteral("settings.configuration_load_failed"), text,
                        QStringLiteral("settings.configuration.load"), VexoNotificationSource::other),
                true};
    }
    return {draftOf(code, text.trimmed().isEmpty() ? fallbackMessage : text, QStringLiteral("auth.sign_in"),
                    VexoNotificationSource::other, {}, QStringLiteral("Ошибка авторизации")),
            true};
}

ClientAuthFailurePresentation resolveApplicationAuthFailurePresentation(const QString &code, std::exception_ptr error,
                                                                        const QString &fallbackMessage) {
    const AuthFailureDraft built = buildAuthFailureDraft(code, error, fallbackMessage);
    ClientAuthFailurePresentation presentation{.message =
                                                   VexoNotificationCatalog::resolvePresentation(built.draft).message};
    if (built.showDetails) presentation.details = describeNotificationDraft(built.draft, error);
    return presentation;
}

QString describeNotificationDraft(const VexoNotificationDraft &draft, std::exception_ptr error) {
    const VexoNotificationDraft clean = VexoNotificationRedactor::redactDraft(draft);
    QStringList lines;
    lines.append(QStringLiteral("Код: ") + clean.code());
    lines.append(QStringLiteral("Источник: ") + sourceLabel(clean.source()));
    if (!clean.operation().isEmpty()) lines.append(QStringLiteral("Операция: ") + clean.operation());
    const VexoNotificationDetails &details = clean.details();
    if (const auto status = details.value(QStringLiteral("statusCode"))) {
        lines.append(QStringLiteral("SIP-статус: ") + *status);
    }
    if (const auto kind = details.value(QStringLiteral("kind"))) lines.append(QStringLiteral("Категория: ") + *kind);
    if (const auto recoverable = details.value(QStringLiteral("recoverable"))) {
        lines.append(QStringLiteral("Можно повторить: ") +
                     (*recoverable == QStringLiteral("true") ? QStringLiteral("да") : QStringLiteral("нет")));
    }
    const bool withReason = !clean.message().trimmed().isEmpty();
    if (withReason) lines.append(QStringLiteral("Причина: ") + clean.message());
    for (const auto &[key, value] : details) {
        if (key == QStringLiteral("statusCode") || key == QStringLiteral("kind") || key == QStringLiteral("recoverable")) {
            continue;
        }
        lines.append(key + QStringLiteral(": ") + value);
    }
    if (!withReason) lines.append(QStringLiteral("Тип: ") + typeNameOf(error));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace vexo
