#include "client_application/settings/client_configuration_source.h"

#include <nlohmann/json.hpp>

#include "client_application/settings/client_configuration_readers.h"
#include "platform/errors/errors.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

// What older installers wrote before there was a real configuration server.
constexpr auto placeholderAddress = u"https://localhost/config.json";

}  // namespace

QUrl defaultClientConfigurationUrl() {
    return QUrl(QStringLiteral(VEXO_DEFAULT_CONFIGURATION_URL));
}

ClientRemoteConfigurationSource::ClientRemoteConfigurationSource(QUrl url) : url_(std::move(url)) {
    const auto scheme = url_.scheme();
    if (url_.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s)) {
        throw FormatError(u"Remote settings URL must use HTTP(S)."_s);
    }
}

ClientRemoteConfigurationSource ClientRemoteConfigurationSource::fromText(const QString &text) {
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) throw FormatError(u"Invalid remote settings URL."_s);
    return ClientRemoteConfigurationSource(std::move(url));
}

ClientLocalFileConfigurationSource::ClientLocalFileConfigurationSource(
    const QString &path, const std::optional<QString> &displayName)
    : path_(path.trimmed()) {
    if (path_.isEmpty()) throw FormatError(u"Local settings path cannot be empty."_s);
    displayName_ = displayName.value_or(QString()).trimmed();
    if (!displayName_.isEmpty()) return;
    QString normalised = path_;
    normalised.replace(u'\\', u'/');
    const auto segments = normalised.split(u'/', Qt::SkipEmptyParts);
    displayName_ = segments.isEmpty() ? u"Локальный файл"_s : segments.last();
}

ClientConfigurationSource ClientConfigurationSource::defaultRemote() {
    return ClientRemoteConfigurationSource(defaultClientConfigurationUrl());
}

bool ClientConfigurationSource::isSameLocation(const ClientConfigurationSource &other) const {
    if (remote() && other.remote()) return remote()->url() == other.remote()->url();
    if (local() && other.local()) return local()->path() == other.local()->path();
    return false;
}

Json ClientConfigurationSource::toJson() const {
    Json json = Json::object();
    if (const auto *r = remote()) {
        json["kind"] = "remote";
        json["url"] = r->url().toString(QUrl::FullyEncoded).toStdString();
    } else {
        json["kind"] = "local";
        json["path"] = local()->path().toStdString();
        json["display_name"] = local()->displayName().toStdString();
    }
    return json;
}

ClientConfigurationSource ClientConfigurationSource::fromJson(const Json &json) {
    if (!json.is_object()) return defaultRemote();
    if (configurationValue(json, "kind") == Json("local")) {
        return ClientLocalFileConfigurationSource(readSettingsText(json, "path").value_or(QString()),
                                                  readSettingsText(json, "display_name"));
    }
    return readClientRemoteConfigurationSource(readSettingsText(json, "url"));
}

ClientRemoteConfigurationSource readClientRemoteConfigurationSource(const std::optional<QString> &text) {
    if (!text) return ClientRemoteConfigurationSource(defaultClientConfigurationUrl());
    const QString trimmed = text->trimmed();
    if (trimmed == placeholderAddress)
        return ClientRemoteConfigurationSource(defaultClientConfigurationUrl());
    return ClientRemoteConfigurationSource::fromText(trimmed);
}

std::optional<QString> readSettingsText(const Json &object, const char *key) {
    const Json &value = configurationValue(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string())
        throw TypeError(u"Settings field "_s + QString::fromUtf8(key) + u" must be text."_s);
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace vexo
