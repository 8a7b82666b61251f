#include "client_application/settings/client_applied_configuration_snapshot.h"

#include "client_application/settings/client_configuration_readers.h"
#include "platform/errors/errors.h"
#include "platform/text/secret_redaction.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

Json redactValue(const Json &value) {
    if (value.is_object()) return redactConfigurationDocument(value);
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json &element : value) list.push_back(redactValue(element));
        return list;
    }
    // A credential may sit inside an ordinary value: wss://agent:pw@pbx, https://x/?token=...
    if (value.is_string())
        return text::redactSecrets(QString::fromStdString(value.get<std::string>())).toStdString();
    return value;
}

}  // namespace

bool isSecretConfigurationKey(const QString &key) {
    QString folded = key.trimmed().toLower();
    folded.remove(u'_').remove(u'-').remove(u' ');
    return folded == u"authorization"_s || folded == u"apikey"_s || folded.endsWith(u"password"_s) ||
           folded.endsWith(u"token"_s) || folded.endsWith(u"secret"_s);
}

Json redactConfigurationDocument(const Json &document) {
    if (!document.is_object()) return redactValue(document);
    Json redacted = Json::object();
    for (const auto &[key, value] : document.items()) {
        redacted[key] =
            isSecretConfigurationKey(QString::fromStdString(key)) ? Json(nullptr) : redactValue(value);
    }
    return redacted;
}

ClientAppliedConfigurationSnapshot::ClientAppliedConfigurationSnapshot(ClientConfigurationSource source,
                                                                       qint64 schemaVersion, qint64 revision,
                                                                       DateTime loadedAt,
                                                                       const Json &document)
    : source_(std::move(source)),
      schemaVersion_(schemaVersion),
      revision_(revision),
      loadedAt_(loadedAt.toUtc()),
      document_(std::make_shared<const Json>(redactConfigurationDocument(document))),
      documentText_(QString::fromStdString(document_->dump())) {}

ClientAppliedConfigurationSnapshot ClientAppliedConfigurationSnapshot::capture(
    const Json &document, const ClientRuntimeConfiguration &configuration, ClientConfigurationSource source,
    DateTime loadedAt) {
    return ClientAppliedConfigurationSnapshot(std::move(source), configuration.schemaVersion(),
                                              configuration.revision(), loadedAt, document);
}

bool ClientAppliedConfigurationSnapshot::isFromSource(const ClientConfigurationSource &source) const {
    return source_.isSameLocation(source);
}

ClientRuntimeConfiguration ClientAppliedConfigurationSnapshot::toRuntimeConfiguration() const {
    return ClientRuntimeConfiguration::fromJson(*document_);
}

Json ClientAppliedConfigurationSnapshot::toJson() const {
    Json json = Json::object();
    json["source"] = source_.toJson();
    json["schema_version"] = schemaVersion_;
    json["revision"] = revision_;
    json["loaded_at"] = loadedAt_.toIso8601String().toStdString();
    json["document"] = *document_;
    return json;
}

std::optional<ClientAppliedConfigurationSnapshot> ClientAppliedConfigurationSnapshot::fromJson(
    const Json &json) {
    if (!json.is_object()) return std::nullopt;
    const auto loadedAtText = readSettingsText(json, "loaded_at");
    const Json &document = configurationValue(json, "document");
    if (!document.is_object() || !loadedAtText) return std::nullopt;
    std::optional<DateTime> loadedAt;
    try {
        loadedAt = DateTime::parse(*loadedAtText);
    } catch (const FormatError &) {
        return std::nullopt;  // an unreadable instant costs the snapshot, not the settings
    }
    return ClientAppliedConfigurationSnapshot(
        ClientConfigurationSource::fromJson(configurationValue(json, "source")),
        readConfigurationInteger(configurationValue(json, "schema_version")).value_or(1),
        readConfigurationInteger(configurationValue(json, "revision")).value_or(0), *loadedAt, document);
}

}  // namespace vexo
