#include <gtest/gtest.h>

#include "apps/vexo/hotkeys/application_operator_hotkey_raw_storage.h"
#include "apps/vexo/hotkeys/calling_diagnostic_from_hotkey_event.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Event = OperatorHotkeyDiagnosticEvent;

TEST(CallingDiagnosticFromHotkeyEvent, WritesAReceivedGlobalPressAsSortedFields) {
    const DateTime at = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    const auto diagnostic =
        callingDiagnosticFromHotkeyEvent({.event = Event::eventReceived,
                                          .timestamp = at,
                                          .action = OperatorHotkeyAction::primaryCallControl,
                                          .source = OperatorHotkeySource::global,
                                          .platform = u"windows"_s,
                                          .configurationRevision = 1});
    EXPECT_EQ(
        diagnostic.message,
        u"operator.hotkey action=primary_call_control configuration_revision=1 event=hotkey.event.received "
        u"platform=windows source=global"_s);
    EXPECT_EQ(diagnostic.severity, CallingDiagnosticSeverity::trace);
    EXPECT_EQ(diagnostic.category, CallingDiagnosticCategory::runtime);
    EXPECT_EQ(diagnostic.occurredAt, at);
}

TEST(CallingDiagnosticFromHotkeyEvent, CutsAndCleansTextsAndWritesNumbersAndFlagsAsThemselves) {
    const auto diagnostic = callingDiagnosticFromHotkeyEvent({.event = Event::registrationRetryScheduled,
                                                              .configurationRevision = 3,
                                                              .registrationStarted = false,
                                                              .registrationAttempt = 2,
                                                              .retryDelay = 100ms,
                                                              .nativeStatus = QString(100, u'x'),
                                                              .nativeErrorCode = 1400,
                                                              .nativeDedicatedThread = true});
    EXPECT_EQ(diagnostic.message,
              u"operator.hotkey configuration_revision=3 event=hotkey.registration.retry_scheduled "
              u"native_dedicated_thread=true native_error_code=1400 native_status="_s +
                  QString(80, u'x') +
                  u" registration_attempt=2 registration_started=false retry_delay_ms=100"_s);
    const auto forged = callingDiagnosticFromHotkeyEvent(
        {.event = Event::registrationFailed, .nativeStatus = u"a b=c\n\u00e9"_s});
    EXPECT_TRUE(forged.message.contains(u"native_status=a_b_c__"_s)) << forged.message.toStdString();
}

TEST(CallingDiagnosticFromHotkeyEvent, FailuresAreWarningsPressesTracesAndTheRestInfo) {
    struct Case {
        Event event;
        CallingDiagnosticSeverity severity;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Event::registrationFailed, CallingDiagnosticSeverity::warning},
             {Event::nativeRuntimeFailed, CallingDiagnosticSeverity::warning},
             {Event::actionFailed, CallingDiagnosticSeverity::warning},
             {Event::eventReceived, CallingDiagnosticSeverity::trace},
             {Event::eventIgnored, CallingDiagnosticSeverity::trace},
             {Event::actionStarted, CallingDiagnosticSeverity::trace},
             {Event::actionSucceeded, CallingDiagnosticSeverity::info},
             {Event::registrationSucceeded, CallingDiagnosticSeverity::info},
         }) {
        SCOPED_TRACE(wireName(c.event).toStdString());
        EXPECT_EQ(callingDiagnosticFromHotkeyEvent({.event = c.event}).severity, c.severity);
    }
}

class MemoryStorage : public ClientSettingsStorage {
public:
    QString where;
    std::optional<QString> text;
    async::Future<std::optional<QString>> read() override {
        return async::Future<std::optional<QString>>::completed(text);
    }
    async::Future<void> write(QString written) override {
        text = std::move(written);
        return async::Future<void>::completed();
    }
    QString path() const override { return where; }
};

TEST(ApplicationOperatorHotkeyRawStorage, NamesTheTrimmedPathOrTheBareFileAndPassesTextThrough) {
    async::FakeScheduler scheduler;
    auto settings = std::make_shared<MemoryStorage>();
    ApplicationOperatorHotkeyRawStorage storage(settings);
    settings->where = u"  /home/op/.config/vexo/client_hotkeys.json\n"_s;
    EXPECT_EQ(storage.fileName(), u"/home/op/.config/vexo/client_hotkeys.json"_s);
    settings->where = u"   "_s;
    EXPECT_EQ(storage.fileName(), u"client_hotkeys.json"_s);
    storage.write(u"{}"_s).ignore();
    scheduler.runUntilIdle();
    auto read = storage.read();
    scheduler.runUntilIdle();
    ASSERT_TRUE(read.hasValue());
    EXPECT_EQ(read.value(), std::optional<QString>(u"{}"_s));
}

}  // namespace
}  // namespace vexo
