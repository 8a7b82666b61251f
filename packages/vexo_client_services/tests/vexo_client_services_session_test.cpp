// The services session on virtual time, with test resources in its slots and a test token source.
#include "vexo_client_services/vexo_client_services_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_api/http2/testing/in_process_http2_server.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session_test_seam.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Slot = VexoClientServicesSlot;
using async::testing::Completes;
using async::testing::FailsWith;
using async::testing::IsPending;

// What the test resources saw, in order: "create <name>", "close <name>".
struct Journal {
    std::vector<std::string> events;
    std::vector<VexoClientResourceArguments> arguments;
};

class TestResource : public ClosableResource {
public:
    TestResource(std::string name, std::shared_ptr<Journal> journal)
        : name_(std::move(name)), journal_(journal) {}
    async::Future<void> close() override {
        journal_->events.push_back("close " + name_);
        ++closes;
        if (onClose) return onClose();
        return async::Future<void>::completed();
    }
    std::function<async::Future<void>()> onClose;
    int closes = 0;

private:
    std::string name_;
    std::shared_ptr<Journal> journal_;
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        const char *names[] = {"password",      "directory",    "profile",     "status",
                               "favorites",     "queues",       "callHistory", "statistics",
                               "monitorCalls",  "clientCalls",  "presence",    "queueWaits",
                               "recordings",    "tasks",        "outbound",    "inbound",
                               "groupNumbers",  "departments",  "callLimits",  "supervisorCallHistory",
                               "statusHistory", "callHistoryV2"};
        for (std::size_t i = 0; i < factories.size(); ++i) {
            factories[i] = [this,
                            name = std::string(names[i])](const VexoClientResourceArguments &arguments) {
                if (failNextFactory) {
                    failNextFactory = false;
                    throw ArgumentError(QStringLiteral("Must be positive."),
                                        QStringLiteral("requestTimeout"));
                }
                journal->events.push_back("create " + name);
                journal->arguments.push_back(arguments);
                auto created = std::make_shared<TestResource>(name, journal);
                made.push_back(created);
                return created;
            };
        }
    }

    async::Future<std::shared_ptr<VexoClientServicesSession>> open(
        VexoClientServicesSession::Validate validate = {}) {
        if (!validate) validate = [](auto) { return async::Future<void>::completed(); };
        return VexoClientServicesSessionTestSeam::open(
            scheduler, tokens, options, std::move(validate), factories,
            {.http2 = {.channelFactory = server.channelFactory()}});
    }
    std::shared_ptr<VexoClientServicesSession> opened() {
        auto future = open();
        scheduler.flushMicrotasks();
        return future.value();
    }
    std::shared_ptr<TestResource> get(VexoClientServicesSession &session, Slot slot) {
        return session.resourceAs<TestResource>(slot);
    }

    async::FakeScheduler scheduler;
    api::testing::InProcessHttp2Server server{scheduler};
    std::shared_ptr<testing::TestTokenSource> tokens = std::make_shared<testing::TestTokenSource>();
    VexoApiSessionOptions options{QUrl("http://localhost/api/"), VexoSessionGeneration(3)};
    VexoClientServicesSession::Factories factories;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::vector<std::shared_ptr<TestResource>> made;
    bool failNextFactory = false;
};

TEST_F(SessionTest, TheSameGetterAnswersTheSameInstanceAndTheListHoldsItOnce) {
    auto session = opened();
    EXPECT_TRUE(journal->events.empty());  // nothing is built before its first use
    auto first = session->resource(Slot::operatorProfileRepository);
    auto second = session->resource(Slot::operatorProfileRepository);
    EXPECT_EQ(first, second);
    EXPECT_EQ(session->resources(), (std::vector<std::shared_ptr<ClosableResource>>{first}));
    EXPECT_EQ(journal->events, (std::vector<std::string>{"create profile"}));
}

// Every getter, with the default factories, hands out its own slot's resource as the interface that
// resource serves; the objects are compared whole (dynamic_cast<const void *>), whatever the base.
TEST_F(SessionTest, EachNamedGetterAnswersTheResourceOfItsOwnSlot) {
    factories = {};
    auto session = opened();
    using Getter = std::function<const void *(VexoClientServicesSession &)>;
    const auto whole = [](const auto &pointer) { return dynamic_cast<const void *>(pointer.get()); };
#define VEXO_GETTER(name)                                                         \
    {                                                                             \
        [&](VexoClientServicesSession &s) { return whole(s.name()); }, Slot::name \
    }
    const std::vector<std::pair<Getter, Slot>> getters{
        VEXO_GETTER(passwordRepository),
        VEXO_GETTER(directoryRepository),
        VEXO_GETTER(operatorProfileRepository),
        VEXO_GETTER(operatorStatusRepository),
        VEXO_GETTER(operatorFavoritesRepository),
        VEXO_GETTER(operatorQueuesRepository),
        VEXO_GETTER(operatorCallHistoryRepository),
        VEXO_GETTER(operatorStatisticsRepository),
        VEXO_GETTER(monitorCallsRepository),
        VEXO_GETTER(clientCallsMonitor),
        VEXO_GETTER(presenceMonitor),
        VEXO_GETTER(queueWaitsMonitor),
        VEXO_GETTER(callRecordingAccessTokenProvider),
        VEXO_GETTER(supervisorTasksRepository),
        VEXO_GETTER(supervisorOutboundCampaignsRepository),
        VEXO_GETTER(supervisorInboundCampaignsRepository),
        VEXO_GETTER(supervisorGroupNumbersRepository),
        VEXO_GETTER(supervisorDepartmentsRepository),
        VEXO_GETTER(supervisorCallLimitsRepository),
        VEXO_GETTER(supervisorCallHistoryRepository),
        VEXO_GETTER(supervisorStatusHistoryRepository),
        VEXO_GETTER(callHistoryV2Repository),
    };
#undef VEXO_GETTER
    ASSERT_EQ(getters.size(), vexoClientServicesSlotCount);
    std::set<const void *> distinct;
    for (const auto &[getter, slot] : getters) {
        const void *named = getter(*session);
        EXPECT_NE(named, nullptr) << static_cast<int>(slot);
        EXPECT_EQ(named, whole(session->resource(slot))) << static_cast<int>(slot);
        distinct.insert(named);
    }
    EXPECT_EQ(distinct.size(), vexoClientServicesSlotCount);
    auto closed = session->close();
    scheduler.flushMicrotasks();
    EXPECT_THAT(closed, Completes());
}

TEST_F(SessionTest, ResourcesCloseInReverseOrderOfCreationOnceAndCloseTwiceIsOneCompletion) {
    auto session = opened();
    get(*session, Slot::directoryRepository);
    get(*session, Slot::presenceMonitor);
    get(*session, Slot::operatorFavoritesRepository);
    get(*session, Slot::presenceMonitor);
    journal->events.clear();
    auto first = session->close();
    auto second = session->close();
    scheduler.flushMicrotasks();
    EXPECT_THAT(first, Completes());
    EXPECT_THAT(second, Completes());
    EXPECT_EQ(journal->events,
              (std::vector<std::string>{"close favorites", "close presence", "close directory"}));
    for (const auto &resource : made) EXPECT_EQ(resource->closes, 1);
    EXPECT_TRUE(session->resources().empty());
}

TEST_F(SessionTest, AFailingCloseDoesNotStopTheOthersAndCloseFailsWithTheFirstError) {
    auto session = opened();
    get(*session, Slot::directoryRepository);
    get(*session, Slot::presenceMonitor)->onClose = [] {
        return async::Future<void>::failed(StateError(QStringLiteral("presence close failed")));
    };
    get(*session, Slot::operatorFavoritesRepository)->onClose = []() -> async::Future<void> {
        throw StateError(QStringLiteral("favorites close failed"));
    };
    journal->events.clear();
    auto closed = session->close();
    scheduler.flushMicrotasks();
    EXPECT_EQ(journal->events,
              (std::vector<std::string>{"close favorites", "close presence", "close directory"}));
    EXPECT_THAT(closed, FailsWith<StateError>("favorites close failed"));
    EXPECT_THAT(session->close(), FailsWith<StateError>("favorites close failed"));
}

TEST_F(SessionTest, AClosedOrClosingSessionRefusesEveryGetterAndCreatesNothing) {
    auto session = opened();
    async::Completer<void> slowClose;
    get(*session, Slot::directoryRepository)->onClose = [&] { return slowClose.future(); };
    auto closed = session->close();
    scheduler.flushMicrotasks();
    EXPECT_FALSE(session->isOpen());
    const std::size_t created = journal->arguments.size();
    // While the directory's close is awaited, and after the close has completed.
    for (int phase = 0; phase < 2; ++phase) {
        SCOPED_TRACE(phase);
        for (std::size_t i = 0; i < vexoClientServicesSlotCount; ++i) {
            const auto error = testing::thrownBy<VexoClientServicesGenerationException>(
                [&] { session->resource(static_cast<Slot>(i)); });
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->toString().endsWith(QStringLiteral("sessionClosed: true)")));
            EXPECT_EQ(error->toString(),
                      "VexoClientServicesGenerationException(owned: 3, captured: 3, sessionClosed: true)");
        }
        EXPECT_THROW(session->ensureOpen(), VexoClientServicesGenerationException);
        if (phase == 0) {
            EXPECT_THAT(closed, IsPending());
            slowClose.complete();
            scheduler.flushMicrotasks();
            EXPECT_THAT(closed, Completes());
        }
    }
    EXPECT_EQ(journal->arguments.size(), created);
}

TEST_F(SessionTest, AFactoryThatRaisesStoresNothingAndTheNextCallBuilds) {
    auto session = opened();
    failNextFactory = true;
    EXPECT_EQ(testing::messageThrownBy<ArgumentError>(
                  [&] { session->resource(Slot::supervisorCallLimitsRepository); }),
              "Must be positive.");
    EXPECT_TRUE(session->resources().empty());
    auto built = session->resource(Slot::supervisorCallLimitsRepository);
    EXPECT_EQ(session->resources(), (std::vector<std::shared_ptr<ClosableResource>>{built}));
}

TEST_F(SessionTest, FactoriesGetTheTransportTheEndpointAndTheirTimeOut) {
    auto session = opened();
    session->resource(Slot::operatorProfileRepository);
    session->resource(Slot::supervisorStatusHistoryRepository);
    session->resource(Slot::callHistoryV2Repository);
    ASSERT_EQ(journal->arguments.size(), 3u);
    EXPECT_EQ(journal->arguments[0].timeout, 15s);
    EXPECT_EQ(journal->arguments[1].timeout, 120s);
    EXPECT_EQ(journal->arguments[2].timeout, 120s);
    EXPECT_EQ(journal->arguments[0].endpoint, QUrl("http://localhost/api/"));
    ASSERT_TRUE(journal->arguments[0].transport);
    EXPECT_EQ(journal->arguments[0].transport->baseUrl(), "http://localhost/api");
}

TEST_F(SessionTest, AFailedValidationClosesWhatItCreatedAndRaisesItsOwnError) {
    struct Case {
        const char *name;
        bool cleanupFails;
        bool validateCloses;
    };
    for (const Case &c : std::initializer_list<Case>{{"validation error", false, false},
                                                     {"cleanup fails too", true, false},
                                                     {"validate closes", false, true}}) {
        SCOPED_TRACE(c.name);
        journal->events.clear();
        made.clear();
        std::shared_ptr<VexoClientServicesSession> seen;
        auto result = open([&, c](std::shared_ptr<VexoClientServicesSession> session) -> async::Future<void> {
            seen = session;
            session->resource(Slot::operatorProfileRepository);
            auto directory = session->resourceAs<TestResource>(Slot::directoryRepository);
            if (c.cleanupFails) {
                directory->onClose = [] {
                    return async::Future<void>::failed(StateError(QStringLiteral("close broke")));
                };
            }
            if (c.validateCloses) return session->close();
            return async::Future<void>::failed(FormatError(QStringLiteral("Profile is unreadable.")));
        });
        scheduler.flushMicrotasks();
        ASSERT_TRUE(result.hasError());
        EXPECT_EQ(journal->events, (std::vector<std::string>{"create profile", "create directory",
                                                             "close directory", "close profile"}));
        EXPECT_FALSE(seen->isOpen());
        EXPECT_TRUE(seen->resources().empty());
        const std::exception_ptr error = result.error().exception;
        if (c.validateCloses) {
            EXPECT_EQ(async::errorText(error),
                      "VexoClientServicesGenerationException(owned: 3, captured: 3, sessionClosed: true)");
        } else if (c.cleanupFails) {
            EXPECT_EQ(async::errorText(error),
                      "VexoClientServicesCandidateException(validationError: " +
                          FormatError(QStringLiteral("Profile is unreadable.")).toString() +
                          ", cleanupError: Bad state: close broke)");
        } else {
            EXPECT_THAT(result, FailsWith<FormatError>("Profile is unreadable."));
        }
    }
}

TEST_F(SessionTest, TheCandidateExceptionCarriesBothErrorsAndTheValidationStack) {
    const auto validation = std::make_exception_ptr(FormatError(QStringLiteral("bad")));
    const auto cleanup = std::make_exception_ptr(StateError(QStringLiteral("worse")));
    const VexoClientServicesCandidateException error(validation, cleanup);
    EXPECT_EQ(error.validationError(), validation);
    EXPECT_EQ(error.cleanupError(), cleanup);
    EXPECT_EQ(error.stackTrace(), async::stackTraceOf(validation));
}

TEST(VexoClientServicesGenerationGuard, AcceptsItsNumberWhileOpen) {
    VexoClientServicesGenerationGuard guard(VexoSessionGeneration(3));
    EXPECT_TRUE(guard.accepts(VexoSessionGeneration(3)));
    EXPECT_TRUE(guard.accepts(guard.generation()));
    EXPECT_FALSE(guard.accepts(VexoSessionGeneration(4)));
    EXPECT_NO_THROW(guard.check());
    guard.markClosed();
    EXPECT_FALSE(guard.accepts(VexoSessionGeneration(3)));
    const auto error = testing::thrownBy<VexoClientServicesGenerationException>([&] { guard.check(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->owned(), VexoSessionGeneration(3));
    EXPECT_EQ(error->captured(), VexoSessionGeneration(3));
    EXPECT_TRUE(error->sessionClosed());
}

TEST(VexoApiSessionOptions, RefusesAnEndpointThatIsNotAbsoluteWithAHost) {
    struct Case {
        const char *endpoint;
        bool accepted;
    };
    for (const Case &c : std::initializer_list<Case>{{"https://server.example/api/", true},
                                                     {"http://127.0.0.1:8080/api/", true},
                                                     {"http://10.0.0.5/", true},
                                                     {"/api/", false},
                                                     {"server.example/api", false},
                                                     {"file:///api", false},
                                                     {"https:///api", false},
                                                     {"", false}}) {
        SCOPED_TRACE(c.endpoint);
        if (c.accepted) {
            const VexoApiSessionOptions options(QUrl(c.endpoint), VexoSessionGeneration::initial);
            EXPECT_EQ(options.requestTimeout(), 15s);
            EXPECT_TRUE(options.headers().empty());
        } else {
            testing::expectArgumentError(
                [&] { VexoApiSessionOptions(QUrl(c.endpoint), VexoSessionGeneration(1)); }, "endpoint",
                "Must be an absolute URI with a host.");
        }
    }
}

TEST(VexoAccessToken, IsBasicWithoutExpiryAndNeverShowsItsValue) {
    const VexoAccessToken token(QStringLiteral("YW5uYTpzZWNyZXQ="));
    EXPECT_EQ(token.scheme(), "Basic");
    EXPECT_FALSE(token.expiresAt());
    EXPECT_EQ(token.toString(), "VexoAccessToken(scheme: Basic, expiresAt: null, value: <redacted>)");
    testing::expectArgumentError([] { const VexoAccessToken empty{QString()}; }, "value",
                                 "Must not be empty.");
}

}  // namespace
}  // namespace vexo
