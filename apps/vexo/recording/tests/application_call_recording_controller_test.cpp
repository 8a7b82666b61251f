#include "apps/vexo/recording/application_call_recording_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <deque>

#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::FailsWith;
using async::testing::IsPending;
using Phase = VexoCallRecordingPlaybackPhase;
using ::testing::Contains;
using ::testing::HasSubstr;

// An HTTP/1.1 peer on loopback that answers each GET with the next scripted answer, or holds it
// (for a test to abort or to time out) when the answer says so. It counts the connections that the
// client still holds open.
class RecordingPeer {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "audio/mpeg";
        QByteArray body = QByteArray(3000, 'm');
        bool hold = false;
        // Written as it stands in place of an answer made of the fields above, and the connection
        // is then left open.
        QByteArray raw = {};
    };

    RecordingPeer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (auto *socket = server_.nextPendingConnection()) {
                ++open;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --open;
                    socket->deleteLater();
                });
            }
        });
    }

    QUrl address(const QString &pathAndQuery) const {
        return QUrl(u"http://127.0.0.1:%1"_s.arg(server_.serverPort()) + pathAndQuery);
    }

    std::deque<Answer> answers;
    // The request line's target and the request's headers, one entry per request.
    QStringList targets;
    QList<QByteArray> requests;
    int open = 0;

private:
    void read(QTcpSocket *socket) {
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        const auto end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        requests.append(head);
        targets.append(QString::fromLatin1(head.split(' ').value(1)));
        const Answer answer = answers.empty() ? Answer{} : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer.hold) return;
        if (!answer.raw.isEmpty()) {
            socket->write(answer.raw);
            return;
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nConnection: close\r\n";
        if (!answer.contentType.isEmpty()) response += "Content-Type: " + answer.contentType + "\r\n";
        response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QTcpSocket *, QByteArray> buffers_;
};

// Tokens "t1", "t2" ... in order, or the scripted failure.
class ScriptedTokenProvider : public CallRecordingAccessTokenProvider {
public:
    async::Future<VexoClientResult<CallRecordingAccessToken>> accessToken(bool forceRefresh) override {
        asked.append(forceRefresh);
        if (fail) {
            return async::Future<VexoClientResult<CallRecordingAccessToken>>::completed(
                VexoClientFailureResult(VexoClientFailure(u"recordings.token_generation_failed"_s, u"no"_s,
                                                          u"op"_s, u"recordings"_s)));
        }
        return async::Future<VexoClientResult<CallRecordingAccessToken>>::completed(
            VexoClientSuccess(CallRecordingAccessToken(u"t%1"_s.arg(asked.size()), DateTime::utc(2030))));
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    QList<bool> asked;
    bool fail = false;
};

class ApplicationCallRecordingControllerTest : public ::testing::Test {
protected:
    ApplicationCallRecordingControllerTest()
        : controller_(scheduler_, players_.factory()(), dialogs_,
                      RecordingLog(scheduler_, [this](const QString &line) { lines_.append(line); }),
                      {.downloadFailed = [this](std::exception_ptr failure) {
                          center_.add(callRecordingDownloadFailedNotice(failure));
                      }}) {
        player().setSourceDuration(2s);
        controller_.setAccessTokenProvider(tokens_);
        controller_.states().listen(
            lifetime_, [this](const VexoCallRecordingPlaybackState &s) { published_.append(s); });
    }
    ~ApplicationCallRecordingControllerTest() override {
        controller_.dispose();
        settle();
    }

    audio::FakeAudioPlayer &player() { return players_.player(0); }

    VexoCallRecordingReference reference(qint64 id = 42) {
        return {.callId = id, .url = peer_.address(u"/records/%1?kind=call&token=old"_s.arg(id))};
    }

    // Runs the event loop and the scheduler until `done` holds (at most 5 s of real time).
    template <class F>
    bool pumpUntil(F done) {
        return vexo::testing::runUntil(
            [&] {
                scheduler_.flushMicrotasks();
                return done();
            },
            5s);
    }
    template <class T>
    void settleOn(const async::Future<T> &future) {
        EXPECT_TRUE(pumpUntil([&] { return future.isCompleted(); }));
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            scheduler_.flushMicrotasks();
        }
    }
    void openReady(qint64 id = 42) {
        auto opened = controller_.open(reference(id));
        settleOn(opened);
        ASSERT_EQ(controller_.state().phase, Phase::ready);
    }
    QString token(int request) const {
        return QUrlQuery(QUrl(peer_.targets.at(request))).queryItemValue(u"token"_s);
    }

    async::FakeScheduler scheduler_;
    RecordingPeer peer_;
    audio::FakeAudioPlayers players_;
    FakeApplicationFileDialogs dialogs_;
    std::shared_ptr<ScriptedTokenProvider> tokens_ = std::make_shared<ScriptedTokenProvider>();
    QStringList lines_;
    QList<VexoCallRecordingPlaybackState> published_;
    VexoNotificationCenter center_{scheduler_};
    ApplicationCallRecordingController controller_;
    async::Lifetime lifetime_;
};

TEST_F(ApplicationCallRecordingControllerTest,
       LoadsTheRecordingWithTheTokenIntoThePlayerAndSaysSoWithoutTheAddress) {
    auto opened = controller_.open(reference());
    scheduler_.flushMicrotasks();
    EXPECT_EQ(controller_.state().phase, Phase::loading);
    settleOn(opened);
    EXPECT_EQ(controller_.state(), (VexoCallRecordingPlaybackState{.phase = Phase::ready, .duration = 2s}));
    EXPECT_THAT(player().calls(), Contains(u"setSource bytes audio/mpeg (3000 bytes)"_s));
    ASSERT_EQ(peer_.targets.size(), 1);
    EXPECT_EQ(peer_.targets[0], u"/records/42?kind=call&token=t1"_s);
    // Nothing but what Qt itself sends: no header of ours.
    for (const QByteArray &line : peer_.requests[0].split('\n').mid(1)) {
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        EXPECT_TRUE(
            QList<QByteArray>({"host", "connection", "accept-encoding", "accept-language", "user-agent"})
                .contains(name))
            << name.toStdString();
    }
    const QStringList expected{u"open requested: callId=42"_s, u"token requested: forceRefresh=false"_s,
                               u"recording response received: callId=42 status=200 bytes=3000"_s,
                               u"recording prepared: callId=42 durationMs=2000 mimeType=audio/mpeg"_s};
    QStringList messages;
    for (const QString &line : lines_) {
        EXPECT_TRUE(line.startsWith(u"[operator][recording] "_s + scheduler_.now().toIso8601String() + u' '))
            << line.toStdString();
        EXPECT_FALSE(line.contains(u"t1"_s) || line.contains(u"127.0.0.1"_s)) << line.toStdString();
        messages.append(line.section(u' ', 2));
    }
    EXPECT_EQ(messages, expected);
}

TEST_F(ApplicationCallRecordingControllerTest,
       OpeningTheLoadedReferenceAgainAsksNothingAndOneBeingLoadedIsJoined) {
    auto first = controller_.open(reference());
    auto joined = controller_.open(reference());
    EXPECT_TRUE(first == joined);
    settleOn(first);
    auto again = controller_.open(reference());
    EXPECT_TRUE(again.isCompleted());
    settle();
    EXPECT_EQ(peer_.targets.size(), 1);
    EXPECT_THAT(lines_.join(u'\n').toStdString(), HasSubstr("open joined pending load: callId=42"));
    EXPECT_THAT(lines_.join(u'\n').toStdString(), HasSubstr("open reused loaded recording: callId=42"));
}

TEST_F(ApplicationCallRecordingControllerTest, AnswersWithoutARecordingFailTheLoadWithTheirTexts) {
    using Answer = RecordingPeer::Answer;
    struct Case {
        const char *name;
        std::vector<Answer> answers;
        bool noProvider;
        bool tokenFails;
        std::optional<QString> error;
        int requests;
        QList<bool> asked;
    };
    const auto status = [](int code) { return Answer{.status = code, .body = "x"}; };
    for (const Case &c : std::vector<Case>{
             {"401 then 200", {status(401), Answer{}}, false, false, std::nullopt, 2, {false, true}},
             {"403 then 200", {status(403), Answer{}}, false, false, std::nullopt, 2, {false, true}},
             {"401 then 403",
              {status(401), status(403)},
              false,
              false,
              u"Нет доступа к записи разговора. Повторите вход."_s,
              2,
              {false, true}},
             {"404", {status(404)}, false, false, u"Запись разговора не найдена."_s, 1, {false}},
             {"500",
              {status(500)},
              false,
              false,
              u"Сервер не отдал запись разговора (HTTP 500)."_s,
              1,
              {false}},
             {"empty",
              {Answer{.body = {}}},
              false,
              false,
              u"Сервер вернул пустую запись разговора."_s,
              1,
              {false}},
             {"no provider",
              {},
              true,
              false,
              u"Сессия API недоступна. Повторите вход для загрузки записи."_s,
              0,
              {}},
             {"token refused",
              {},
              false,
              true,
              u"Не удалось получить доступ к записи разговора."_s,
              0,
              {false}},
         }) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        RecordingPeer peer;
        audio::FakeAudioPlayers players;
        FakeApplicationFileDialogs dialogs;
        auto tokens = std::make_shared<ScriptedTokenProvider>();
        tokens->fail = c.tokenFails;
        ApplicationCallRecordingController controller(scheduler, players.factory()(), dialogs,
                                                      RecordingLog(scheduler, nullptr));
        if (!c.noProvider) controller.setAccessTokenProvider(tokens);
        peer.answers.assign(c.answers.begin(), c.answers.end());
        auto opened = controller.open({.callId = 7, .url = peer.address(u"/records/7"_s)});
        vexo::testing::runUntil(
            [&] {
                scheduler.flushMicrotasks();
                return opened.isCompleted();
            },
            5s);
        EXPECT_THAT(opened, Completes());
        if (c.error) {
            EXPECT_EQ(controller.state(),
                      (VexoCallRecordingPlaybackState{.phase = Phase::failed, .errorMessage = c.error}));
        } else {
            EXPECT_EQ(controller.state().phase, Phase::ready);
        }
        EXPECT_EQ(peer.targets.size(), c.requests);
        EXPECT_EQ(tokens->asked, c.asked);
        if (c.requests == 2) {
            EXPECT_EQ(QUrlQuery(QUrl(peer.targets[1])).queryItemValue(u"token"_s), u"t2"_s);
        }
        controller.dispose();
        scheduler.flushMicrotasks();
    }
}

TEST_F(ApplicationCallRecordingControllerTest,
       ADownloadIsSavedUnderTheCallsNameWithTheExtensionOfItsMediaType) {
    struct Case {
        QByteArray contentType;
        const char *name;
    };
    QTemporaryDir folder;
    for (const Case &c : std::initializer_list<Case>{{"audio/mpeg; charset=x", "call-42.mp3"},
                                                     {"audio/mp3", "call-42.mp3"},
                                                     {"audio/ogg", "call-42.ogg"},
                                                     {"AUDIO/MPEG", "call-42.wav"},
                                                     {"audio/wav", "call-42.wav"},
                                                     {"", "call-42.wav"}}) {
        SCOPED_TRACE(c.contentType.toStdString());
        peer_.answers.push_back({.contentType = c.contentType, .body = "bytes of " + c.contentType});
        const QString target = QDir(folder.path()).filePath(QString::fromLatin1(c.name));
        dialogs_.saveAnswers.push_back(target);
        auto downloaded = controller_.downloadRecording(reference());
        settleOn(downloaded);
        EXPECT_THAT(downloaded, Completes());
        ASSERT_FALSE(dialogs_.saves.empty());
        EXPECT_EQ(dialogs_.saves.back().title, u"Сохранить запись разговора"_s);
        EXPECT_EQ(dialogs_.saves.back().proposedName, QString::fromLatin1(c.name));
        EXPECT_EQ(dialogs_.saves.back().extensions, (QStringList{u"mp3"_s, u"ogg"_s, u"wav"_s}));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "bytes of " + c.contentType);
        QFile::remove(target);
    }
    // Downloads leave the player alone.
    EXPECT_EQ(controller_.state(), VexoCallRecordingPlaybackState{});
    EXPECT_TRUE(player().calls().isEmpty());
}

TEST_F(ApplicationCallRecordingControllerTest,
       ACancelledSaveCompletesWithoutErrorAndADownloadAfterListeningAsksNoMore) {
    openReady();
    dialogs_.saveAnswers = {std::nullopt, u" "_s};
    auto cancelled = controller_.downloadLoadedRecording();
    settleOn(cancelled);
    auto blank = controller_.downloadRecording(reference());
    settleOn(blank);
    EXPECT_THAT(cancelled, Completes());
    EXPECT_THAT(blank, Completes());
    EXPECT_EQ(dialogs_.saves.size(), 2u);
    EXPECT_EQ(peer_.targets.size(), 1);
    EXPECT_THAT(lines_.join(u'\n').toStdString(), HasSubstr("download reused loaded recording: callId=42"));
}

TEST_F(ApplicationCallRecordingControllerTest,
       AFailedSaveFromAPlayersButtonRaisesTheWarningAndACancelledOneIsToldFromACompletedOne) {
    openReady();
    QTemporaryDir folder;
    const QString missing = QDir(folder.path()).filePath(u"missing/call-42.mp3"_s);
    dialogs_.saveAnswers = {missing, std::nullopt, missing};
    auto pressed = controller_.downloadLoadedRecording();
    settleOn(pressed);
    EXPECT_THAT(pressed, Completes());
    const auto &notifications = center_.snapshot().notifications();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].code(), u"operator.call_recording_download_failed"_s);
    EXPECT_EQ(notifications[0].message(), u"Не удалось скачать запись разговора."_s);
    EXPECT_EQ(notifications[0].severity(), VexoNotificationSeverity::warning);
    EXPECT_THAT(notifications[0].details().value(u"error"_s).value_or(QString()).toStdString(),
                HasSubstr("Не удалось сохранить выбранный файл."));

    auto cancelled = controller_.downloadLoadedRecording();
    settleOn(cancelled);
    EXPECT_THAT(cancelled, Completes());
    EXPECT_EQ(center_.snapshot().notifications().size(), 1u);
    // A row's download has a caller that shows its failure itself.
    auto row = controller_.downloadRecording(reference());
    settleOn(row);
    EXPECT_THAT(row, FailsWith<VexoLocalFileException>("Не удалось сохранить выбранный файл."));
    EXPECT_EQ(center_.snapshot().notifications().size(), 1u);
    const std::string log = lines_.join(u'\n').toStdString();
    EXPECT_THAT(log, HasSubstr("download failed: callId=42"));
    EXPECT_THAT(log, HasSubstr("download cancelled: callId=42"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("download completed")));
}

TEST_F(ApplicationCallRecordingControllerTest, AnAnswerOverTheLimitIsRefusedAndItsConnectionClosed) {
    struct Case {
        const char *name;
        qint64 maxBytes;
        QByteArray raw;
        std::optional<QString> error;  // none: loaded
    };
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n";
    const QString overKiB = u"Запись разговора слишком велика: больше 4096 байт."_s;
    for (const Case &c : std::vector<Case>{
             {"a length of 1 TiB with 10 bytes", maxCallRecordingBytes,
              head + "Content-Length: 1099511627776\r\n\r\n" + QByteArray(10, 'm'),
              u"Запись разговора слишком велика: больше 256 МиБ."_s},
             // Refused on the header: the rest of the body never comes.
             {"a length one byte over", 4096, head + "Content-Length: 4097\r\n\r\n" + QByteArray(100, 'm'),
              overKiB},
             {"no length and one byte over", 4096, head + "\r\n" + QByteArray(4097, 'm'), overKiB},
             {"a length at the limit", 4096, head + "Content-Length: 4096\r\n\r\n" + QByteArray(4096, 'm'),
              std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        RecordingPeer peer;
        peer.answers = {{.raw = c.raw}};
        audio::FakeAudioPlayers players;
        FakeApplicationFileDialogs dialogs;
        ApplicationCallRecordingController controller(scheduler, players.factory()(), dialogs,
                                                      RecordingLog(scheduler, nullptr),
                                                      {.maxBytes = c.maxBytes});
        controller.setAccessTokenProvider(std::make_shared<ScriptedTokenProvider>());
        auto opened = controller.open({.callId = 7, .url = peer.address(u"/records/7"_s)});
        // Both waits share one 5 s bound.
        const QDeadlineTimer bound(5s);
        const auto pump = [&](auto done) {
            return vexo::testing::runUntil(
                [&] {
                    scheduler.flushMicrotasks();
                    return done();
                },
                std::chrono::milliseconds(bound.remainingTime()));
        };
        EXPECT_TRUE(pump([&] { return opened.isCompleted(); }));
        if (c.error) {
            EXPECT_EQ(controller.state(),
                      (VexoCallRecordingPlaybackState{.phase = Phase::failed, .errorMessage = c.error}));
            EXPECT_TRUE(pump([&] { return peer.open == 0; }))
                << "the refused answer's connection is still open";
        } else {
            EXPECT_EQ(controller.state().phase, Phase::ready);
            EXPECT_THAT(players.player(0).calls(), Contains(u"setSource bytes audio/mpeg (4096 bytes)"_s));
        }
        controller.dispose();
        scheduler.flushMicrotasks();
    }
}

TEST_F(ApplicationCallRecordingControllerTest, ARequestThatHearsNothingTimesOutAndIsAborted) {
    peer_.answers = {{.hold = true}};
    auto opened = controller_.open(reference());
    ASSERT_TRUE(pumpUntil([&] { return peer_.targets.size() == 1; }));
    scheduler_.advance(callRecordingStallTimeout - 1ms);
    settle();
    EXPECT_EQ(controller_.state().phase, Phase::loading);
    scheduler_.advance(1ms);
    settleOn(opened);
    EXPECT_EQ(
        controller_.state(),
        (VexoCallRecordingPlaybackState{
            .phase = Phase::failed,
            .errorMessage = u"Сервер перестал передавать запись разговора: время ожидания истекло."_s}));
    EXPECT_TRUE(pumpUntil([&] { return peer_.open == 0; }));
}

TEST_F(ApplicationCallRecordingControllerTest, FailedDownloadsReachTheirCaller) {
    peer_.answers = {{.status = 404, .body = "x"}, {.body = {}}};
    auto missing = controller_.downloadRecording(reference(1));
    settleOn(missing);
    auto empty = controller_.downloadRecording(reference(2));
    settleOn(empty);
    EXPECT_THAT(missing, FailsWith<StateError>("Запись разговора не найдена."));
    EXPECT_THAT(empty, FailsWith<StateError>("Сервер вернул пустую запись разговора."));
    EXPECT_TRUE(dialogs_.saves.empty());
}

TEST_F(ApplicationCallRecordingControllerTest, StopReleasesTheSourceAndTheNextToggleLoadsItAgainFromZero) {
    openReady();
    controller_.togglePlayback();
    settle();
    EXPECT_EQ(controller_.state().phase, Phase::playing);
    player().scriptPositions({700ms});
    scheduler_.advance(ApplicationCallRecordingController::positionInterval);
    settle();
    EXPECT_EQ(controller_.state().position, 700ms);
    controller_.stop();
    settle();
    EXPECT_EQ(controller_.state(), (VexoCallRecordingPlaybackState{.phase = Phase::ready, .duration = 2s}));
    player().clearCalls();
    controller_.togglePlayback();
    settle();
    EXPECT_EQ(player().calls(),
              (QStringList{u"setSource bytes audio/mpeg (3000 bytes)"_s, u"seek 0"_s, u"start"_s}));
    EXPECT_EQ(controller_.state(), (VexoCallRecordingPlaybackState{.phase = Phase::playing, .duration = 2s}));
    EXPECT_TRUE(player().isPlaying());
}

TEST_F(ApplicationCallRecordingControllerTest, PauseHoldsThePositionAndAToggleAfterTheEndStartsFromZero) {
    openReady();
    controller_.togglePlayback();
    settle();
    player().scriptPositions({1200ms});
    scheduler_.advance(ApplicationCallRecordingController::positionInterval);
    settle();
    controller_.togglePlayback();
    settle();
    EXPECT_EQ(controller_.state(),
              (VexoCallRecordingPlaybackState{.phase = Phase::paused, .position = 1200ms, .duration = 2s}));
    controller_.togglePlayback();
    settle();
    player().completePlayback();
    settle();
    EXPECT_EQ(controller_.state(), (VexoCallRecordingPlaybackState{.phase = Phase::ready, .duration = 2s}));
    player().clearCalls();
    controller_.togglePlayback();
    settle();
    EXPECT_EQ(player().calls(), QStringList{u"start"_s});
    EXPECT_EQ(controller_.state(), (VexoCallRecordingPlaybackState{.phase = Phase::playing, .duration = 2s}));
}

TEST_F(ApplicationCallRecordingControllerTest, ASeekAtTheEndIsTakenBackToZeroBeforePlaying) {
    openReady();
    controller_.seek(2s);
    settle();
    EXPECT_EQ(controller_.state().position, 2s);
    player().clearCalls();
    controller_.togglePlayback();
    settle();
    EXPECT_EQ(player().calls(), (QStringList{u"seek 0"_s, u"start"_s}));
    EXPECT_EQ(controller_.state().position, 0s);
}

TEST_F(ApplicationCallRecordingControllerTest, TheControlsDoNothingWithoutARecording) {
    controller_.togglePlayback();
    controller_.stop();
    controller_.seek(1s);
    settle();
    EXPECT_TRUE(player().calls().isEmpty());
    EXPECT_THAT(lines_.join(u'\n').toStdString(),
                HasSubstr("playback toggle ignored: recording bytes are unavailable"));
    EXPECT_THAT(lines_.join(u'\n').toStdString(), HasSubstr("seek ignored: controller is unavailable"));
}

TEST_F(ApplicationCallRecordingControllerTest,
       AProviderChangeAbortsTheLoadAndEveryDownloadWhoseCallersSeeTheAbort) {
    peer_.answers = {{.hold = true}, {.hold = true}, {.hold = true}};
    auto opened = controller_.open(reference(1));
    auto first = controller_.downloadRecording(reference(2));
    auto second = controller_.downloadRecording(reference(3));
    ASSERT_TRUE(pumpUntil([&] { return peer_.targets.size() == 3; }));
    controller_.setAccessTokenProvider(std::make_shared<ScriptedTokenProvider>());
    settleOn(second);
    settleOn(first);
    settleOn(opened);
    EXPECT_THAT(first, FailsWith<RecordingRequestAborted>("Запрос записи разговора прерван."));
    EXPECT_THAT(second, FailsWith<RecordingRequestAborted>("Запрос записи разговора прерван."));
    EXPECT_THAT(opened, Completes());
    // The new provider keeps what is shown, but nothing is loaded to play.
    EXPECT_EQ(controller_.state().phase, Phase::loading);
    controller_.togglePlayback();
    settle();
    EXPECT_FALSE(player().isPlaying());
    EXPECT_TRUE(dialogs_.saves.empty());
}

TEST_F(ApplicationCallRecordingControllerTest, ALoadOvertakenByAnotherIsAbortedAndDropped) {
    peer_.answers = {{.hold = true}, {.body = "second"}};
    auto first = controller_.open(reference(1));
    ASSERT_TRUE(pumpUntil([&] { return peer_.targets.size() == 1; }));
    auto second = controller_.open(reference(2));
    settleOn(second);
    settleOn(first);
    EXPECT_EQ(controller_.state().phase, Phase::ready);
    EXPECT_EQ(player().source(), audio::AudioSource::bytes("second", u"audio/mpeg"_s));
}

TEST_F(ApplicationCallRecordingControllerTest, ProviderGoneClosesThePlayer) {
    openReady();
    controller_.setAccessTokenProvider(nullptr);
    settle();
    EXPECT_EQ(controller_.state(), VexoCallRecordingPlaybackState{});
    EXPECT_FALSE(player().source().has_value());
    auto opened = controller_.open(reference());
    settleOn(opened);
    EXPECT_EQ(controller_.state().errorMessage,
              u"Сессия API недоступна. Повторите вход для загрузки записи."_s);
}

TEST_F(ApplicationCallRecordingControllerTest, DisposeAbortsEveryRequestDisposesThePlayerAndClosesTheStates) {
    peer_.answers = {{.hold = true}, {.hold = true}};
    auto opened = controller_.open(reference(1));
    auto download = controller_.downloadRecording(reference(2));
    ASSERT_TRUE(pumpUntil([&] { return peer_.targets.size() == 2; }));
    bool done = false;
    auto subscription = controller_.states().listen([](const VexoCallRecordingPlaybackState &) {}, nullptr,
                                                    [&] { done = true; });
    controller_.dispose();
    auto disposed = controller_.disposal();
    settleOn(download);
    settleOn(disposed);
    EXPECT_THAT(download, FailsWith<RecordingRequestAborted>());
    EXPECT_TRUE(player().isDisposed());
    EXPECT_TRUE(done);
    controller_.dispose();
    EXPECT_TRUE(controller_.disposal() == disposed);
    auto late = controller_.open(reference(3));
    EXPECT_TRUE(late.isCompleted());
    settle();
    EXPECT_EQ(peer_.targets.size(), 2);
}

TEST_F(ApplicationCallRecordingControllerTest, CloseForgetsTheRecordingAndShowsIdle) {
    openReady();
    auto closed = controller_.close();
    settleOn(closed);
    EXPECT_EQ(controller_.state(), VexoCallRecordingPlaybackState{});
    auto reopened = controller_.open(reference());
    settleOn(reopened);
    EXPECT_EQ(peer_.targets.size(), 2);
}

}  // namespace
}  // namespace vexo
