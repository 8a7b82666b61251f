#include "apps/vexo/session/basic_client_auth_driver.h"

#include "apps/vexo/session/basic_client_credentials.h"
#include "client_application/auth/basic_client_authentication_exception.h"
#include "client_application/failures/client_failure.h"
#include "platform/errors/errors.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

// The profile check's token source: one fixed token, read as often as the session asks.
class StaticVexoAccessTokenSource final : public VexoAccessTokenSource {
public:
    explicit StaticVexoAccessTokenSource(ClientAccessToken token) : token_(std::move(token)) {}

    async::Future<VexoClientResult<VexoAccessToken>> read() override {
        co_return VexoClientSuccess(VexoAccessToken(token_.value));
    }

private:
    ClientAccessToken token_;
};

using ProfileSlot = std::shared_ptr<std::optional<OperatorProfile>>;

async::Future<void> loadProfile(ProfileSlot profile, std::shared_ptr<VexoClientServicesSession> session) {
    const auto loaded = co_await session->operatorProfileRepository()->loadProfile();
    if (loaded.isFailure()) throw BasicClientAuthenticationException(loaded.failure());
    *profile = loaded.value();
}

StateError noSession(const char *what) {
    return StateError(QStringLiteral("No authenticated %1.").arg(QLatin1StringView(what)));
}

template <class T>
const T &held(const std::optional<T> &value, const char *what) {
    if (!value) throw noSession(what);
    return *value;
}

}  // namespace

class BasicClientAuthDriver::TokenHolder final : public ClientAccessTokenProvider {
public:
    async::Future<std::optional<ClientAccessToken>> token() override { co_return current; }

    std::optional<ClientAccessToken> current;
};

async::Future<OperatorProfile> authenticateWithGetInfo(ClientRuntimeConfiguration configuration,
                                                       ClientAccessToken token) {
    // Built first: an endpoint the options refuse fails here, before any request.
    VexoApiSessionOptions options(configuration.apiUri(), VexoSessionGeneration(0));
    auto profile = std::make_shared<std::optional<OperatorProfile>>();
    // Named first: GCC 12 miscompiles temporaries built inside a co_await expression.
    std::shared_ptr<VexoAccessTokenSource> source =
        std::make_shared<StaticVexoAccessTokenSource>(std::move(token));
    VexoClientServicesSession::Validate validate =
        [profile](std::shared_ptr<VexoClientServicesSession> candidate) {
            return loadProfile(profile, std::move(candidate));
        };
    auto session = co_await VexoClientServicesSession::open(async::Scheduler::current(), std::move(source),
                                                            std::move(options), std::move(validate));
    std::optional<OperatorProfile> taken;
    std::exception_ptr error;
    try {
        if (!*profile) throw StateError(QStringLiteral("The profile check gave no operator profile."));
        taken = std::move(*profile);
    } catch (...) {
        error = std::current_exception();
    }
    co_await session->close();
    if (error) std::rethrow_exception(error);
    co_return std::move(*taken);
}

BasicClientAuthDriver::BasicClientAuthDriver(DefaultClientConfigurationResolver &resolver,
                                             ClientApplicationVersion version,
                                             ApplicationAuthenticatedSessionResources &resources,
                                             StoredClientSettingsRepository &settings,
                                             BasicProfileValidator validator)
    : resolver_(resolver),
      version_(std::move(version)),
      resources_(resources),
      settings_(settings),
      validator_(std::move(validator)),
      tokens_(std::make_shared<TokenHolder>()),
      accessTokenProvider_(std::make_shared<SingleFlightClientAccessTokenProvider>(tokens_)) {}

async::Future<std::optional<ClientAuthSession>> BasicClientAuthDriver::restore() {
    co_return std::nullopt;
}

void BasicClientAuthDriver::throwIfClosed() const {
    if (closed_) throw StateError(QStringLiteral("Basic auth driver is closed."));
}

async::Future<ClientAuthSession> BasicClientAuthDriver::authenticate(
    std::shared_ptr<const ClientAuthInput> input) {
    throwIfClosed();
    if (profile_) throw StateError(QStringLiteral("A Basic authentication session is already active."));
    const auto *credentials = dynamic_cast<const ClientPasswordCredentials *>(input.get());
    if (!credentials)
        throw ArgumentError(QStringLiteral("Basic authentication requires login and password."));
    const QString login = normalizeBasicLogin(credentials->login());
    const QString password = credentials->password();
    if (login.isEmpty() || password.isEmpty())
        throw ArgumentError(QStringLiteral("Login and password must not be empty."));

    // A close while this sign-in waits ends it: nothing more is prepared, kept or registered.
    const ClientConfigurationResolution resolution = co_await resolve();
    throwIfClosed();
    const ClientRuntimeConfiguration &configuration = resolution.configuration;
    publishUpdateConfiguration(configuration);
    const ClientAccessToken token{.value = basicAccessTokenValue(login, password),
                                  .scheme = QStringLiteral("Basic")};
    const OperatorProfile profile = co_await validator_(configuration, token);
    throwIfClosed();
    const auto granted = ApplicationAccessPolicy::fromProfile(profile);
    const auto update = ApplicationUpdateAccessPolicy::create(configuration.update(),
                                                              configuration.revision(), version_, granted);
    const ApplicationAccessPolicy effective = update.accessPolicy;
    const BasicSipCredentials sip{.login = login, .password = password};

    if (effective.operator_()) {
        std::exception_ptr error;
        try {
            co_await resources_.prepare(configuration, sip, profile, settings_.settings().value());
            throwIfClosed();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            try {
                co_await resources_.release();
            } catch (...) {
                // The preparation's own error says why the sign-in failed.
            }
            std::rethrow_exception(error);
        }
    }

    tokens_->current = token;
    configuration_ = configuration;
    resolution_ = resolution;
    if (effective.operator_())
        sipCredentials_ = sip;
    else
        sipCredentials_.reset();
    profile_ = profile;
    accessPolicy_ = effective;
    grantedAccessPolicy_ = granted;
    updateAccessPolicy_ = update;

    co_await saveIfChanged(
        settings_.settings().value().withAppliedConfiguration(configuration, resolution.appliedSnapshot));
    // close() has released and cleared what was kept above.
    throwIfClosed();

    const Duration idleTimeout =
        basicSessionIdleTimeout(profile.idleTimeout(), configuration.inactivityLogout());
    co_return ClientAuthSession{.principal = basicPrincipal(profile.userId(), login),
                                .providerId = QString::fromLatin1(providerId),
                                .authenticatedAt = async::Scheduler::current().now().toLocal(),
                                .idleTimeout = idleTimeout};
}

async::Future<void> BasicClientAuthDriver::signOut() {
    std::exception_ptr error;
    try {
        co_await resources_.release();
    } catch (...) {
        error = std::current_exception();
    }
    clearSession();
    if (error) std::rethrow_exception(error);
}

async::Future<void> BasicClientAuthDriver::close() {
    if (closed_) co_return;
    closed_ = true;
    std::exception_ptr error;
    try {
        co_await resources_.release();
    } catch (...) {
        error = std::current_exception();
    }
    clearSession();
    updateConfiguration_.close();
    if (error) std::rethrow_exception(error);
}

async::Future<void> BasicClientAuthDriver::startApplicationScope(
    VexoNotificationSink &center, ManagerAgentStartRegistration startRegistration,
    ManagerAgentStopRegistration stopRegistration) {
    std::exception_ptr error;
    try {
        co_await startScope(std::move(startRegistration), std::move(stopRegistration));
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    publishClientFailure(
        center,
        ClientFailure(QStringLiteral("manager_agent.application_scope_initialize_failed"),
                      ClientFailureSource::session,
                      QStringLiteral("Не удалось запустить тестовый агент до авторизации. Ручной "
                                     "вход остаётся доступен."),
                      QStringLiteral("manager_agent.initialize"), ClientFailureOptions::fromError(error)));
}

async::Future<void> BasicClientAuthDriver::startScope(ManagerAgentStartRegistration startRegistration,
                                                      ManagerAgentStopRegistration stopRegistration) {
    throwIfClosed();
    const ClientConfigurationResolution resolution = co_await resolve();
    throwIfClosed();
    const ClientRuntimeConfiguration &configuration = resolution.configuration;
    publishUpdateConfiguration(configuration);
    const ClientSettings current = settings_.settings().value();
    ClientSettings::Changes changes;
    changes.managerAgent = current.managerAgent().applyServerPolicy(configuration.managerAgent());
    const ClientSettings merged =
        current.copyWith(changes).withAppliedConfiguration(configuration, resolution.appliedSnapshot);
    co_await saveIfChanged(merged);
    throwIfClosed();
    co_await resources_.startApplicationScope(configuration, merged, std::move(startRegistration),
                                              std::move(stopRegistration));
}

void BasicClientAuthDriver::publishUpdateConfiguration(const ClientRuntimeConfiguration &configuration) {
    updateConfiguration_.setValue(configuration.update());
}

async::Future<ClientConfigurationResolution> BasicClientAuthDriver::resolve() {
    const ClientSettings settings = settings_.settings().value();
    return resolver_.resolve(settings.network(), settings.appliedConfiguration());
}

async::Future<void> BasicClientAuthDriver::saveIfChanged(ClientSettings settings) {
    if (settings == settings_.settings().value()) co_return;
    try {
        co_await settings_.save(std::move(settings));
    } catch (...) {
        // The repository has reported it; the signed-in session does not depend on the file.
    }
}

void BasicClientAuthDriver::clearSession() {
    tokens_->current.reset();
    configuration_.reset();
    resolution_.reset();
    sipCredentials_.reset();
    profile_.reset();
    accessPolicy_.reset();
    grantedAccessPolicy_.reset();
    updateAccessPolicy_.reset();
}

const ClientRuntimeConfiguration &BasicClientAuthDriver::runtimeConfiguration() const {
    return held(configuration_, "runtime configuration");
}
const ClientConfigurationResolution &BasicClientAuthDriver::configurationResolution() const {
    return held(resolution_, "configuration resolution");
}
const BasicSipCredentials &BasicClientAuthDriver::sipCredentials() const {
    return held(sipCredentials_, "SIP credentials");
}
const OperatorProfile &BasicClientAuthDriver::operatorProfile() const {
    return held(profile_, "operator profile");
}
const ApplicationAccessPolicy &BasicClientAuthDriver::accessPolicy() const {
    return held(accessPolicy_, "application access policy");
}
const ApplicationAccessPolicy &BasicClientAuthDriver::grantedAccessPolicy() const {
    return held(grantedAccessPolicy_, "granted access policy");
}
const ApplicationUpdateAccessPolicy &BasicClientAuthDriver::updateAccessPolicy() const {
    return held(updateAccessPolicy_, "update access policy");
}

QString BasicClientAuthDriver::sipLogin() const {
    return sipCredentials().login;
}

bool BasicClientAuthDriver::allowsOperatorWorkspace() const {
    return accessPolicy_ && accessPolicy_->operator_();
}

async::Future<void> BasicClientAuthDriver::ensureSipRegistration() {
    return resources_.ensureSipRegistration();
}

}  // namespace vexo
