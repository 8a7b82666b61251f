#pragma once

// The last runtime configuration document applied, as the settings file keeps it: its source, its
// schema version and revision, when it was loaded, and the document with every secret value
// nulled. The document is one frozen JSON value shared by every copy, so a snapshot is cheap to
// copy and safe to read from any thread.
//
//     auto snapshot = ClientAppliedConfigurationSnapshot::capture(document, configuration, source,
//                                                                 scheduler.now());
//     snapshot.toRuntimeConfiguration();   // the same configuration, with every secret empty

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "client_application/settings/client_configuration_source.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "platform/time/date_time.h"

namespace vexo {

// A key whose value is a secret: after trimming, lower-casing and removing "_", "-" and blanks it
// is "authorization" or "apikey", or it ends with "password", "token" or "secret".
bool isSecretConfigurationKey(const QString &key);
// The document with the value of every secret key nulled, in objects at any depth and in lists.
nlohmann::ordered_json redactConfigurationDocument(const nlohmann::ordered_json &document);

class ClientAppliedConfigurationSnapshot {
public:
    // The document is redacted here; the loaded-at instant is kept in UTC.
    ClientAppliedConfigurationSnapshot(ClientConfigurationSource source, qint64 schemaVersion,
                                       qint64 revision, DateTime loadedAt,
                                       const nlohmann::ordered_json &document);

    // Schema version and revision from the parsed configuration.
    static ClientAppliedConfigurationSnapshot capture(const nlohmann::ordered_json &document,
                                                      const ClientRuntimeConfiguration &configuration,
                                                      ClientConfigurationSource source, DateTime loadedAt);

    const ClientConfigurationSource &source() const { return source_; }
    qint64 schemaVersion() const { return schemaVersion_; }
    qint64 revision() const { return revision_; }
    const DateTime &loadedAt() const { return loadedAt_; }
    const nlohmann::ordered_json &document() const { return *document_; }
    const QString &documentText() const { return documentText_; }

    // Remote with the same address or local with the same path; display names do not count.
    bool isFromSource(const ClientConfigurationSource &source) const;
    // The stored document parsed again; throws FormatError as the parser does.
    ClientRuntimeConfiguration toRuntimeConfiguration() const;

    // source, schema_version, revision, loaded_at, document.
    nlohmann::ordered_json toJson() const;
    // None unless the value is an object with an object `document` and a `loaded_at` text that
    // parses as a date-time. Throws TypeError for a `loaded_at` that is not text, and what
    // ClientConfigurationSource::fromJson throws for its source.
    static std::optional<ClientAppliedConfigurationSnapshot> fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const ClientAppliedConfigurationSnapshot &a,
                           const ClientAppliedConfigurationSnapshot &b) {
        return a.source_ == b.source_ && a.schemaVersion_ == b.schemaVersion_ && a.revision_ == b.revision_ &&
               a.loadedAt_ == b.loadedAt_ && a.documentText_ == b.documentText_;
    }

private:
    ClientConfigurationSource source_;
    qint64 schemaVersion_;
    qint64 revision_;
    DateTime loadedAt_;
    std::shared_ptr<const nlohmann::ordered_json> document_;
    QString documentText_;
};

}  // namespace vexo
