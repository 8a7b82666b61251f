#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "apps/vexo/recording/application_call_recording_controller.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Phase = VexoCallRecordingPlaybackPhase;

const QString generateToken = u"/vexo.v1alpha6.AudioService/GenerateToken"_s;

Json tokenStep(const char *value) {
    return {{"response", {{"token", value}, {"expires", "2099-01-01T00:00:00Z"}}}};
}

QByteArray fixture(const char *name) {
    QFile file(ApiTestBench::server().scriptDirectory() + u"/recordings/"_s + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class CallRecordingsIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    CallRecordingsIntegration() {
        controller.setAccessTokenProvider(tokens);
        bench.setSteps(generateToken,
                       Json::array({tokenStep("first-Secret-1"), tokenStep("fresh-Secret-2")}));
    }
    ~CallRecordingsIntegration() override {
        controller.dispose();
        bench.wait(controller.disposal()).ignore();
    }

    // The recording GETs the server logged, by status.
    std::vector<int> recordingStatuses() const {
        std::vector<int> statuses;
        for (const Json &entry : ApiTestBench::server().requestLog()) {
            if (entry.contains("recording")) statuses.push_back(entry["status"].get<int>());
        }
        return statuses;
    }

    VexoCallRecordingReference reference(qint64 id = 42) const {
        return {.callId = id, .url = QUrl(ApiTestBench::server().h2cBaseUrl() + u"/records/%1"_s.arg(id))};
    }

    void setRecordingSteps(qint64 id, Json steps) {
        ApiTestBench::server().replaceSteps(u"/records/%1"_s.arg(id), std::move(steps));
    }

    ApiTestBench bench;
    audio::FakeAudioPlayers players;
    FakeApplicationFileDialogs dialogs;
    QStringList lines;
    std::shared_ptr<VexoApiCallRecordingAccessTokenProvider> tokens =
        std::make_shared<VexoApiCallRecordingAccessTokenProvider>(bench.scheduler(), bench.transport(), 15s);
    ApplicationCallRecordingController controller{
        bench.scheduler(), players.factory()(), dialogs,
        RecordingLog(bench.scheduler(), [this](const QString &line) { lines.append(line); })};
};

TEST_F(CallRecordingsIntegration, ARefusedTokenIsReplacedByAFreshOneAndTheRecordingLoads) {
    // The server takes only the last token it gave: the first GET, with the first token, is refused.
    setRecordingSteps(42, Json::array({{{"status", 401}}}));
    EXPECT_TRUE(bench.wait(controller.open(reference())).hasValue());
    EXPECT_EQ(controller.state().phase, Phase::ready);
    EXPECT_EQ(recordingStatuses(), (std::vector<int>{401, 200}));
    EXPECT_EQ(bench.requests(generateToken).size(), 2u);
    EXPECT_EQ(players.player(0).source(), audio::AudioSource::bytes(fixture("tone.mp3"), u"audio/mpeg"_s));
    const QString printed = ApiTestBench::server().log();
    EXPECT_TRUE(printed.contains(u"\"token\":\"<redacted>\""_s));
    for (const QString &text : {printed, lines.join(u'\n')}) {
        EXPECT_FALSE(text.contains(u"Secret"_s)) << text.toStdString();
    }
}

TEST_F(CallRecordingsIntegration, AnswersWithoutARecordingFailWithTheirTextsAfterAtMostTwoRequests) {
    struct Case {
        qint64 id;
        Json steps;
        const char *error;
        std::vector<int> statuses;
    };
    for (const Case &c : std::vector<Case>{
             {7,
              Json::array({{{"status", 401}}, {{"status", 403}}}),
              "Нет доступа к записи разговора. Повторите вход.",
              {401, 403}},
             {8,
              Json::array({{{"status", 404}, {"bodyFile", "tone.mp3"}}}),
              "Запись разговора не найдена.",
              {404}},
             {9,
              Json::array({{{"status", 200}, {"contentType", "audio/mpeg"}}}),
              "Сервер вернул пустую запись разговора.",
              {200}},
         }) {
        SCOPED_TRACE(c.id);
        ApiTestBench::server().takeRequestLog();
        setRecordingSteps(c.id, c.steps);
        EXPECT_TRUE(bench.wait(controller.open(reference(c.id))).hasValue());
        EXPECT_EQ(controller.state(),
                  (VexoCallRecordingPlaybackState{.phase = Phase::failed,
                                                  .errorMessage = QString::fromUtf8(c.error)}));
        EXPECT_EQ(recordingStatuses(), c.statuses);
    }
}

TEST_F(CallRecordingsIntegration, ADownloadSavesTheServersRecordingUnderItsType) {
    setRecordingSteps(
        5, Json::array({{{"status", 200}, {"contentType", "audio/ogg"}, {"bodyFile", "tone.ogg"}}}));
    QTemporaryDir folder;
    const QString target = folder.filePath(u"mine.ogg"_s);
    dialogs.saveAnswers.push_back(target);
    auto downloaded = bench.wait(controller.downloadRecording(reference(5)));
    EXPECT_TRUE(downloaded.hasValue());
    EXPECT_EQ(dialogs.saves.at(0).proposedName, u"call-5.ogg"_s);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fixture("tone.ogg"));
}

}  // namespace
}  // namespace vexo
