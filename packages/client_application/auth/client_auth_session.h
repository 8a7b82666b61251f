#pragma once

// The sign-in values that travel between the driver, the coordinator and the views: what a driver
// accepts (a login and a password), who signed in, and the signed-in session. Immutable values.
//
//     auto input = std::make_shared<ClientPasswordCredentials>(u"operator1"_s, password);
//     const ClientAuthSession session = co_await driver.authenticate(input);
//     show(session.principal.id);

#include <QString>
#include <memory>

#include "platform/time/date_time.h"

namespace vexo {

// The kinds of input a driver can take; a login and a password is the only one in use.
enum class ClientAuthInteraction { credentials };

struct ClientAuthCapabilities {
    ClientAuthInteraction interaction = ClientAuthInteraction::credentials;

    friend bool operator==(const ClientAuthCapabilities &, const ClientAuthCapabilities &) = default;
};

// The base of every sign-in input.
class ClientAuthInput {
public:
    virtual ~ClientAuthInput() = default;
};

// The login and the password as handed over: the sign-in view trims the login, the password is
// never trimmed.
class ClientPasswordCredentials final : public ClientAuthInput {
public:
    ClientPasswordCredentials(QString login, QString password)
        : login_(std::move(login)), password_(std::move(password)) {}

    const QString &login() const { return login_; }
    const QString &password() const { return password_; }

private:
    QString login_;
    QString password_;
};

// Id and login carry the same text: the profile's user id, or the normalised login without one.
struct ClientPrincipal {
    QString id = {};
    QString login = {};

    friend bool operator==(const ClientPrincipal &, const ClientPrincipal &) = default;
};

struct ClientAuthSession {
    ClientPrincipal principal = {};
    QString providerId = {};
    // The local wall-clock time at which the session was built.
    DateTime authenticatedAt = {};
    Duration idleTimeout{};

    friend bool operator==(const ClientAuthSession &, const ClientAuthSession &) = default;
};

}  // namespace vexo
