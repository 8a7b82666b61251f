#include "vexo_notifications/center/vexo_notification_center.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Severity = VexoNotificationSeverity;
using Source = VexoNotificationSource;
using Type = VexoNotificationEventType;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

const DateTime start = DateTime::local(2024, 3, 1, 10, 0, 0);

DateTime at(async::Duration offset) {
    return start.add(offset);
}

VexoNotificationDraft draft(const char *message, VexoNotificationDraft::Options options = {},
                            Source source = Source::other) {
    return VexoNotificationDraft(s("app.saved"), s(message), s("app.save"), Severity::information, source,
                                 std::move(options));
}

// Shown in the catalog's words, its own text kept as a detail.
VexoNotificationDraft grpcError(const char *message, async::Duration offset) {
    return VexoNotificationDraft(s("presence.load_failed"), s(message), s("presence.load"), Severity::error,
                                 Source::grpc, {.occurredAt = at(offset)});
}

// Everything a centre told its listeners.
struct Recorder {
    explicit Recorder(VexoNotificationCenter &center)
        : snapshotSubscription(center.snapshots().listen(
              [this](const VexoNotificationSnapshot &snapshot) { snapshots.push_back(snapshot); })),
          eventSubscription(center.events().listen(
              [this](const VexoNotificationEvent &event) { events.push_back(event); })) {}

    std::vector<Type> eventTypes() const {
        std::vector<Type> types;
        for (const auto &event : events) types.push_back(event.type);
        return types;
    }

    std::vector<VexoNotificationSnapshot> snapshots;
    std::vector<VexoNotificationEvent> events;
    async::StreamSubscription snapshotSubscription;
    async::StreamSubscription eventSubscription;
};

TEST(VexoNotificationCenter, MergesARepeatOfTheNewestEntryOnlyWithinOneSecond) {
    struct Case {
        const char *description;
        VexoNotificationDraft first;
        VexoNotificationDraft repeat;
        bool merges;
        bool otherBetween = false;
    };
    const std::vector<Case> cases{
        {"0.4 s later", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Сохранено", {.occurredAt = at(400ms)}), true},
        {"1.5 s later", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Сохранено", {.occurredAt = at(1500ms)}), false},
        {"exactly one second later", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Сохранено", {.occurredAt = at(1'000'000us)}), true},
        {"a microsecond more", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Сохранено", {.occurredAt = at(1'000'001us)}), false},
        {"0.5 s earlier", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Сохранено", {.occurredAt = at(-500ms)}), true},
        {"with another notification between", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Сохранено", {.occurredAt = at(200ms)}), false, true},
        {"another message", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Записано", {.occurredAt = at(200ms)}), false},
        {"the same explicit key and another message",
         draft("Сохранено", {.aggregationKey = s("k"), .occurredAt = at(0s)}),
         draft("Записано", {.aggregationKey = s(" k "), .occurredAt = at(200ms)}), true},
        {"another correlation id", draft("Сохранено", {.correlationId = s("a"), .occurredAt = at(0s)}),
         draft("Сохранено", {.correlationId = s("b"), .occurredAt = at(200ms)}), false},
        {"another source", draft("Сохранено", {.occurredAt = at(0s)}),
         draft("Сохранено", {.occurredAt = at(200ms)}, Source::sip), false},
        {"the same text once redacted", draft("token=abc", {.occurredAt = at(0s)}),
         draft(" token=xyz ", {.occurredAt = at(200ms)}), true},
        {"an error shown in the catalog's words, by its producer's text", grpcError("socket closed", 0s),
         grpcError("socket closed", 200ms), true},
        {"the catalog's words for different producer texts", grpcError("socket closed", 0s),
         grpcError("connection reset", 200ms), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        async::FakeScheduler scheduler;
        VexoNotificationCenter center(scheduler);
        const VexoNotification first = center.add(c.first);
        if (c.otherBetween) center.add(draft("Другое", {.occurredAt = at(100ms)}));
        Recorder recorder(center);

        const VexoNotification returned = center.add(c.repeat);

        const auto &list = center.snapshot().notifications();
        ASSERT_EQ(list.size(), (c.merges ? 1u : 2u) + (c.otherBetween ? 1u : 0u));
        EXPECT_EQ(list.front(), returned);
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0].notification, returned);
        if (!c.merges) {
            EXPECT_EQ(recorder.events[0].type, Type::added);
            EXPECT_EQ(returned.occurrenceCount(), 1);
            continue;
        }
        EXPECT_EQ(recorder.events[0].type, Type::aggregated);
        EXPECT_EQ(returned.occurrenceCount(), 2);
        EXPECT_FALSE(returned.isRead());
        EXPECT_EQ(returned.occurredAt(), *c.first.occurredAt());
        EXPECT_EQ(returned.lastOccurredAt(), *c.repeat.occurredAt());
        EXPECT_EQ(returned.message(), first.message()) << "the first entry's text stays";
        EXPECT_EQ(returned.details(), first.details());
    }
}

TEST(VexoNotificationCenter, AMergedRepeatMakesTheEntryUnreadAndTakesOnlyAGivenCorrelationId) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    const auto repeat = [](const char *correlationId, async::Duration offset) {
        std::optional<QString> id;
        if (correlationId) id = s(correlationId);
        return draft("Сохранено",
                     {.correlationId = id, .aggregationKey = s("save"), .occurredAt = at(offset)});
    };
    center.markRead(center.add(repeat("call-1", 0s)).id());

    EXPECT_EQ(center.add(repeat(nullptr, 100ms)).correlationId(), s("call-1"));
    const VexoNotification merged = center.add(repeat("call-2", 200ms));

    EXPECT_EQ(merged.correlationId(), s("call-2"));
    EXPECT_FALSE(merged.isRead());
    EXPECT_EQ(merged.occurrenceCount(), 3);
    EXPECT_EQ(center.snapshot().unreadCount(), 1);
}

TEST(VexoNotificationCenter, NumbersEntriesAfterTheirTimeAndDatesUndatedDraftsByTheScheduler) {
    async::FakeScheduler scheduler(start);
    VexoNotificationCenter center(scheduler);

    const VexoNotification first = center.add(draft("Первое"));
    scheduler.advance(5s);
    const VexoNotification second = center.add(draft("Второе"));

    EXPECT_EQ(first.occurredAt(), start);
    EXPECT_EQ(first.id(), QString::number(start.microsecondsSinceEpoch()) + s("-1"));
    EXPECT_EQ(second.lastOccurredAt(), at(5s));
    EXPECT_EQ(second.id(), QString::number(at(5s).microsecondsSinceEpoch()) + s("-2"));
}

TEST(VexoNotificationCenter, KeepsTheProducersTextAsADetailOnlyWhereTheCatalogShowsAnother) {
    struct Case {
        const char *description;
        Source source;
        const char *message;
        VexoNotificationDetails details;
        std::optional<QString> technicalMessage;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"a server-interface error", Source::grpc, " socket token=1 ", {}, s("socket token=<redacted>")},
             {"the producer's own detail",
              Source::grpc,
              "socket",
              {{s("technical_message"), s("mine")}},
              s("mine")},
             {"an empty text", Source::grpc, "  ", {}, std::nullopt},
             {"a text the catalog shows", Source::other, "Сочетание занято", {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.description);
        async::FakeScheduler scheduler;
        VexoNotificationCenter center(scheduler);
        const VexoNotification shown = center.add(
            VexoNotificationDraft::error(s("hotkeys.failed"), s(c.message), s("hotkeys.register"), c.source,
                                         {.details = c.details, .fallbackTitle = s("Горячие клавиши")}));
        EXPECT_EQ(shown.details().value(s("technical_message")), c.technicalMessage);
    }
}

TEST(VexoNotificationCenter, ChangesNothingAndTellsNothingWhenThereIsNothingToChange) {
    struct Case {
        const char *description;
        std::function<void(VexoNotificationCenter &)> operation;
        bool withOneReadEntry;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"reading an unknown id", [](VexoNotificationCenter &center) { center.markRead(s("1-9")); },
              true},
             {"reading a read entry",
              [](VexoNotificationCenter &center) {
                  center.markRead(center.snapshot().notifications().front().id());
              },
              true},
             {"reading all with nothing unread", [](VexoNotificationCenter &center) { center.markAllRead(); },
              true},
             {"clearing an empty list", [](VexoNotificationCenter &center) { center.clear(); }, false},
         }) {
        SCOPED_TRACE(c.description);
        async::FakeScheduler scheduler;
        VexoNotificationCenter center(scheduler);
        if (c.withOneReadEntry) center.markAllRead(), center.markRead(center.add(draft("Сохранено")).id());
        const VexoNotificationSnapshot before = center.snapshot();
        Recorder recorder(center);

        c.operation(center);

        EXPECT_TRUE(recorder.snapshots.empty());
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(center.snapshot(), before);
    }
}

TEST(VexoNotificationCenter, PublishesEachChangeBeforeItsEventAndKeptSnapshotsStayAsTheyWere) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    std::vector<std::pair<Type, std::vector<VexoNotification>>> seen;
    auto subscription = center.events().listen([&](const VexoNotificationEvent &event) {
        seen.emplace_back(event.type, center.snapshot().notifications());
    });
    Recorder recorder(center);

    const VexoNotification first = center.add(draft("Первое", {.occurredAt = at(0s)}));
    const VexoNotification older = center.add(draft("Первое", {.occurredAt = at(500ms)}));
    const VexoNotification newer = center.add(draft("Второе", {.occurredAt = at(5s)}));
    center.markRead(older.id());
    center.markAllRead();
    center.clear();

    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], (std::pair{Type::added, std::vector{first}}));
    EXPECT_EQ(seen[1], (std::pair{Type::aggregated, std::vector{older}}));
    EXPECT_EQ(seen[2], (std::pair{Type::added, std::vector{newer, older}}));
    EXPECT_EQ(seen[3], (std::pair{Type::read, std::vector{newer, older.copyWith(true)}}));
    EXPECT_EQ(seen[4], (std::pair{Type::read, std::vector{newer.copyWith(true), older.copyWith(true)}}));
    EXPECT_EQ(seen[5], (std::pair{Type::cleared, std::vector<VexoNotification>{}}));
    EXPECT_EQ(recorder.events[3].notification, older.copyWith(true));
    EXPECT_EQ(recorder.events[4].notification, std::nullopt);
    EXPECT_EQ(recorder.events[5].notification, std::nullopt);
    ASSERT_EQ(recorder.snapshots.size(), 6u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(recorder.snapshots[i].notifications(), seen[i].second);
}

TEST(VexoNotificationCenter, ReportsAThrowingListenerAndStillCompletesTheChange) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    auto throwing =
        center.events().listen([](const VexoNotificationEvent &) { throw std::runtime_error("boom"); });
    Recorder recorder(center);

    const VexoNotification added = center.add(draft("Сохранено"));

    EXPECT_EQ(center.snapshot().notifications(), std::vector{added});
    EXPECT_EQ(recorder.events.size(), 1u);
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
    EXPECT_EQ(async::errorText(scheduler.uncaughtErrors()[0].exception), s("boom"));
}

TEST(VexoNotificationCenter, ReplacesTheListOneEntryPerIdNewestFirstWithoutAnEvent) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    const auto entry = [](const char *id, const char *message, async::Duration first, async::Duration last) {
        return VexoNotification(
            {.id = s(id), .message = s(message), .occurredAt = at(first), .lastOccurredAt = at(last)});
    };
    center.add(draft("Сохранено"));
    Recorder recorder(center);

    center.replaceAll({entry("a", "old a", 0s, 9s), entry("b", "b", 1s, 5s), entry("c", "c", 3s, 5s),
                       entry("a", "new a", 0s, 2s)});

    EXPECT_EQ(center.snapshot().notifications(),
              (std::vector{entry("c", "c", 3s, 5s), entry("b", "b", 1s, 5s), entry("a", "new a", 0s, 2s)}));
    EXPECT_EQ(recorder.snapshots.size(), 1u);
    EXPECT_TRUE(recorder.events.empty());
    center.replaceAll(center.snapshot().notifications());
    EXPECT_EQ(recorder.snapshots.size(), 2u) << "an equal list is published too";
}

TEST(VexoNotificationCenter, RefusesEveryChangeOnceDisposed) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    const VexoNotification kept = center.add(draft("Сохранено"));
    bool eventsDone = false;
    auto subscription =
        center.events().listen([](const VexoNotificationEvent &) {}, nullptr, [&] { eventsDone = true; });

    center.dispose();
    center.dispose();

    EXPECT_TRUE(eventsDone);
    EXPECT_EQ(center.snapshot().notifications(), std::vector{kept});
    for (const auto &operation : std::initializer_list<std::function<void()>>{
             [&] { center.add(draft("Ещё")); },
             [&] { center.markRead(kept.id()); },
             [&] { center.markAllRead(); },
             [&] { center.clear(); },
             [&] { center.replaceAll({}); },
             [&] { center.publishVexoClientFailure(VexoClientFailure(s("x.y"), s("m"), s("x.op"), s("x"))); },
         }) {
        EXPECT_EQ(testing::messageThrownBy<StateError>(operation),
                  s("VexoNotificationCenter has been disposed."));
    }
}

TEST(VexoNotificationCenter, RaisesAClientFailureUnderItsNotificationCodeAndSource) {
    struct Case {
        const char *code;
        const char *source;
        const char *notificationCode;
        Source notificationSource;
        std::optional<QString> originalCode;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"operator.session_not_ready", "operator", "operator.status_sync_failed", Source::grpc,
              s("operator.session_not_ready")},
             {"audio.open_failed", "MediaService", "audio.open_failed", Source::media, std::nullopt},
             {"call.start_failed", "sip-calling", "call.start_failed", Source::sip, std::nullopt},
             {"call.start_failed", "CallingAudio", "call.start_failed", Source::media, std::nullopt},
         }) {
        SCOPED_TRACE(c.source);
        async::FakeScheduler scheduler;
        VexoNotificationCenter center(scheduler);
        const VexoNotification shown = center.publishVexoClientFailure(
            VexoClientFailure(s(c.code), s("technical"), s("x.op"), s(c.source)));
        EXPECT_EQ(shown.code(), s(c.notificationCode));
        EXPECT_EQ(shown.source(), c.notificationSource);
        EXPECT_EQ(shown.severity(), Severity::error);
        EXPECT_EQ(shown.details().value(s("original_code")), c.originalCode);
    }
}

TEST(VexoNotificationCenter, WritesAClientFailuresFactsInOrderALaterKeyInPlace) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    const VexoClientFailure failure(s("directory.load_failed"), s("Directory request failed."),
                                    s("directory.load"), s("directory"),
                                    {.retryability = VexoClientFailureRetryability::afterReconnect,
                                     .correlationId = s("req-7"),
                                     .details = value::ValueMap({{s("status"), 503},
                                                                 {s("source"), s("gateway")},
                                                                 {s("missing"), nullptr},
                                                                 {s("retried"), true},
                                                                 {s("ids"), value::Value::list({1, s("a")})},
                                                                 {s("name"), s("Анна")}}),
                                     .cause = std::make_exception_ptr(StateError(s("Channel closed."))),
                                     .stackTrace = s("#0 load")});

    const VexoNotification shown = center.publishVexoClientFailure(failure);

    EXPECT_EQ(shown.details(),
              (VexoNotificationDetails{{s("source"), s("gateway")},
                                       {s("retryability"), s("afterReconnect")},
                                       {s("status"), s("503")},
                                       {s("missing"), s("null")},
                                       {s("retried"), s("true")},
                                       {s("ids"), s("[1, \"a\"]")},
                                       {s("name"), s("Анна")},
                                       {s("cause"), async::errorText(failure.cause())},
                                       {s("technical_message"), s("Directory request failed.")}}));
    EXPECT_EQ(shown.correlationId(), s("req-7"));
    EXPECT_EQ(shown.stackTrace(), s("#0 load"));
    EXPECT_EQ(shown.operation(), s("directory.load"));
}

}  // namespace
}  // namespace vexo
