#include "client_application/settings_storage/default_client_configuration_resolver.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using async::testing::FailsWith;
using async::testing::IsPending;
using Json = nlohmann::ordered_json;

Json documentWithRevision(int revision) {
    return {{"schemaVersion", 2},
            {"revision", revision},
            {"server",
             {{"api", "https://api.example.test"}, {"sip", "wss://sip.example.test"}, {"domain", "d.test"}}}};
}

// Answers every load with the text or the error it was given, or never when it has neither.
class ScriptedLoader : public ClientConfigurationDocumentLoader {
public:
    async::Future<QString> loadRemote(QUrl url) override {
        requested.append(url.toString());
        return answer();
    }
    async::Future<QString> loadLocal(QString path) override {
        requested.append(path);
        return answer();
    }

    std::optional<QString> text;
    std::exception_ptr error;
    QStringList requested;

private:
    async::Future<QString> answer() {
        if (text) return async::Future<QString>::completed(*text);
        if (error) return async::Future<QString>::failed(error);
        pending_.emplace_back();
        return pending_.back().future();
    }

    std::vector<async::Completer<QString>> pending_;
};

const ClientConfigurationSource remote(
    ClientRemoteConfigurationSource(QUrl(u"https://cfg.example.test/cfg"_s)));
const ClientConfigurationSource local(ClientLocalFileConfigurationSource(u"/etc/vexo/client.json"_s,
                                                                         u"Office"_s));

ClientAppliedConfigurationSnapshot snapshotOf(ClientConfigurationSource source) {
    const Json document = documentWithRevision(7);
    return ClientAppliedConfigurationSnapshot::capture(document,
                                                       ClientRuntimeConfiguration::fromJson(document),
                                                       std::move(source), DateTime::utc(2024, 5, 6, 7, 8, 9));
}

class DefaultClientConfigurationResolverTest : public ::testing::Test {
protected:
    async::Future<ClientConfigurationResolution> resolve(
        const ClientConfigurationSource &source,
        std::optional<ClientAppliedConfigurationSnapshot> lastApplied) {
        auto result = resolver_.resolve(ClientNetworkSettings{.source = source}, std::move(lastApplied));
        scheduler_.flushMicrotasks();
        return result;
    }

    async::FakeScheduler scheduler_;
    ScriptedLoader loader_;
    DefaultClientConfigurationResolver resolver_{loader_};
};

TEST(ResolveConfigurationDocumentUrl, TakesAnyPathButAJsonFileAsAFolder) {
    struct Case {
        const char *given;
        const char *requested;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"https://cfg.example.test", "https://cfg.example.test/settings.json"},
             {"https://cfg.example.test/cfg?x=1", "https://cfg.example.test/cfg/settings.json?x=1"},
             {"https://cfg.example.test/cfg/#top", "https://cfg.example.test/cfg/settings.json#top"},
             {"http://u@cfg.example.test:8080/cfg/client.JSON?x=1",
              "http://u@cfg.example.test:8080/cfg/client.JSON?x=1"},
             {"https://cfg.example.test/cfg.json.d", "https://cfg.example.test/cfg.json.d/settings.json"}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(resolveConfigurationDocumentUrl(QUrl(QString::fromUtf8(c.given))).toString(),
                  QString::fromUtf8(c.requested));
    }
}

TEST_F(DefaultClientConfigurationResolverTest, AFreshDocumentGivesANewSnapshotOfItsSource) {
    loader_.text = QString::fromStdString(documentWithRevision(9).dump());
    scheduler_.advance(1h);
    auto result = resolve(remote, snapshotOf(remote));
    scheduler_.runUntilIdle();
    ASSERT_TRUE(result.isCompleted() && !result.hasError());
    const auto &resolution = result.value();
    EXPECT_FALSE(resolution.usedFallback);
    EXPECT_EQ(resolution.fallbackError, nullptr);
    EXPECT_EQ(resolution.configuration.revision(), 9);
    EXPECT_EQ(resolution.appliedSnapshot.revision(), 9);
    EXPECT_EQ(resolution.appliedSnapshot.source(), remote);
    EXPECT_EQ(resolution.appliedSnapshot.loadedAt(), scheduler_.now().toUtc());
    EXPECT_EQ(loader_.requested, QStringList{u"https://cfg.example.test/cfg/settings.json"_s});
}

TEST_F(DefaultClientConfigurationResolverTest, ASourceThatNeverAnswersTimesOutAfterFifteenSeconds) {
    auto result = resolve(local, std::nullopt);
    scheduler_.advance(15s - 1us);
    EXPECT_THAT(result, IsPending());
    scheduler_.advance(1us);
    EXPECT_THAT(result, FailsWith<TimeoutError>("Configuration source did not respond in 15 seconds."));
}

TEST_F(DefaultClientConfigurationResolverTest, FallsBackOnlyToASnapshotOfTheSameSource) {
    const ClientConfigurationSource renamed(
        ClientLocalFileConfigurationSource(u"/etc/vexo/client.json"_s, u"Home"_s));
    const ClientConfigurationSource moved(
        ClientLocalFileConfigurationSource(u"/etc/vexo/other.json"_s, u"Office"_s));
    struct Case {
        const char *name;
        ClientConfigurationSource current;
        std::optional<ClientAppliedConfigurationSnapshot> stored;
        bool fallsBack;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"same address", remote, snapshotOf(remote), true},
                                     {"no snapshot", remote, std::nullopt, false},
                                     {"remote snapshot, local source", local, snapshotOf(remote), false},
                                     {"display name changed", renamed, snapshotOf(local), true},
                                     {"path changed", moved, snapshotOf(local), false}}) {
        SCOPED_TRACE(c.name);
        loader_.text.reset();
        loader_.error = std::make_exception_ptr(StateError(u"Configuration request failed with HTTP 500."_s));
        auto result = resolve(c.current, c.stored);
        scheduler_.runUntilIdle();
        if (!c.fallsBack) {
            EXPECT_THAT(result, FailsWith<StateError>("Configuration request failed with HTTP 500."));
            continue;
        }
        ASSERT_TRUE(result.isCompleted() && !result.hasError());
        const auto &resolution = result.value();
        EXPECT_TRUE(resolution.usedFallback);
        EXPECT_EQ(resolution.appliedSnapshot, *c.stored);
        EXPECT_EQ(resolution.appliedSnapshot.loadedAt(), DateTime::utc(2024, 5, 6, 7, 8, 9));
        EXPECT_EQ(resolution.configuration.revision(), 7);
        ASSERT_NE(resolution.fallbackError, nullptr);
        EXPECT_EQ(async::errorText(resolution.fallbackError),
                  u"Bad state: Configuration request failed with HTTP 500."_s);
    }
}

TEST_F(DefaultClientConfigurationResolverTest, ADocumentThatIsNoObjectFails) {
    loader_.text = u"[1]"_s;
    auto array = resolve(remote, std::nullopt);
    scheduler_.runUntilIdle();
    EXPECT_THAT(array, FailsWith<FormatError>("Configuration root must be an object."));
    // With a snapshot of the source the same failure falls back and is kept.
    auto fallback = resolve(remote, snapshotOf(remote));
    scheduler_.runUntilIdle();
    ASSERT_TRUE(fallback.isCompleted() && !fallback.hasError());
    EXPECT_TRUE(fallback.value().usedFallback);
    EXPECT_EQ(async::errorText(fallback.value().fallbackError),
              u"FormatException: Configuration root must be an object."_s);
}

}  // namespace
}  // namespace vexo
