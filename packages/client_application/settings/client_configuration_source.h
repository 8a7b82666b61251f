#pragma once

// Where the runtime configuration document comes from: a remote http(s) address or a local file.
// Immutable values; a source is exactly one of the two kinds.
//
//     auto remote = ClientRemoteConfigurationSource::fromText(u" https://config.example.test/ "_s);
//     ClientConfigurationSource source(ClientLocalFileConfigurationSource(u"C:\\Cfg\\client.json"_s));
//     source.local()->displayName();   // "client.json"

#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <variant>

namespace vexo {

// The maker's configuration server, chosen when the program is built; an https address with an
// empty path, so that the document is fetched from the server's root.
QUrl defaultClientConfigurationUrl();

class ClientRemoteConfigurationSource {
public:
    // FormatError "Remote settings URL must use HTTP(S)." without a host or another scheme.
    explicit ClientRemoteConfigurationSource(QUrl url);
    // Trimmed and parsed first: FormatError "Invalid remote settings URL." for text that is no URI.
    static ClientRemoteConfigurationSource fromText(const QString &text);

    const QUrl &url() const { return url_; }

    friend bool operator==(const ClientRemoteConfigurationSource &,
                           const ClientRemoteConfigurationSource &) = default;

private:
    QUrl url_;
};

class ClientLocalFileConfigurationSource {
public:
    // The path is trimmed, FormatError "Local settings path cannot be empty." when blank. Without a
    // display name (or a blank one) it is the last non-empty segment of the path, split on "\" and
    // "/", else "Локальный файл".
    explicit ClientLocalFileConfigurationSource(const QString &path,
                                                const std::optional<QString> &displayName = {});

    const QString &path() const { return path_; }
    const QString &displayName() const { return displayName_; }

    friend bool operator==(const ClientLocalFileConfigurationSource &,
                           const ClientLocalFileConfigurationSource &) = default;

private:
    QString path_;
    QString displayName_;
};

class ClientConfigurationSource {
public:
    ClientConfigurationSource(ClientRemoteConfigurationSource remote) : kind_(std::move(remote)) {}
    ClientConfigurationSource(ClientLocalFileConfigurationSource local) : kind_(std::move(local)) {}

    // The remote source at the default address.
    static ClientConfigurationSource defaultRemote();

    // Null for the other kind.
    const ClientRemoteConfigurationSource *remote() const {
        return std::get_if<ClientRemoteConfigurationSource>(&kind_);
    }
    const ClientLocalFileConfigurationSource *local() const {
        return std::get_if<ClientLocalFileConfigurationSource>(&kind_);
    }

    // Both remote with equal addresses, or both local with equal paths; display names do not count.
    bool isSameLocation(const ClientConfigurationSource &other) const;

    // {"kind": "remote", "url": …} or {"kind": "local", "path": …, "display_name": …}.
    nlohmann::ordered_json toJson() const;
    // Kind exactly "local" reads a local source; any other kind a remote one, the default address
    // when `url` is absent. A value that is not an object gives the default remote source. Throws
    // FormatError for a bad address or a blank path, TypeError for a non-text where text belongs.
    static ClientConfigurationSource fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const ClientConfigurationSource &, const ClientConfigurationSource &) = default;

private:
    std::variant<ClientRemoteConfigurationSource, ClientLocalFileConfigurationSource> kind_;
};

// A remote address as the settings file holds it: trimmed, the old placeholder address read as the
// default one, then checked as ClientRemoteConfigurationSource::fromText does.
ClientRemoteConfigurationSource readClientRemoteConfigurationSource(const std::optional<QString> &text);

// The text under key, none when absent or null; TypeError for a value of another kind.
std::optional<QString> readSettingsText(const nlohmann::ordered_json &object, const char *key);

}  // namespace vexo
