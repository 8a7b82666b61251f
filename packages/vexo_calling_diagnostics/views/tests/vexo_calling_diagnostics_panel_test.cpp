#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_panel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_diagnostics/views/vexo_draggable_calling_diagnostics_window.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

CallingDiagnostic sipFrame(int n) {
    return CallingDiagnostic{.occurredAt = DateTime::local(2026, 3, 4, 5, 6, 7),
                             .severity = CallingDiagnosticSeverity::trace,
                             .category = CallingDiagnosticCategory::sip,
                             .message = QString("OUTGOING OPTIONS sip:%1@pbx SIP/2.0\n"
                                                "OPTIONS sip:%1@pbx SIP/2.0\r\nCSeq: %1 OPTIONS\r\n\r\n")
                                            .arg(n)};
}

// A panel in its floating window over a workspace, on the test's virtual time.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() {
        workspace.resize(1000, 800);
        window = new VexoDraggableCallingDiagnosticsWindow(
            &workspace, controller, [this] { ++closes; }, center, nullptr,
            {.ping =
                 [this] {
                     ++pings;
                     return async::Future<void>::completed();
                 }},
            s("Kordel Call Center"));
        workspace.show();
        QApplication::setActiveWindow(&workspace);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&workspace));
    }

    VexoCallingDiagnosticsPanel *panel() const {
        return static_cast<VexoCallingDiagnosticsPanel *>(window->panel());
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return workspace.findChild<T *>(key);
    }
    void publish(const CallingDiagnostic &record) {
        controller.add(record);
        scheduler.advance(50ms);
    }

    async::FakeScheduler scheduler;
    VexoCallingDiagnosticsController controller{scheduler};
    VexoNotificationCenter center{scheduler};
    QWidget workspace;
    VexoDraggableCallingDiagnosticsWindow *window = nullptr;
    int pings = 0;
    int closes = 0;
};

TEST_F(PanelTest, CopyAndClearWaitForALogRecord) {
    center.add(VexoNotificationDraft(s("test.code"), s("Сбой."), s("test.operation"),
                                     VexoNotificationSeverity::error, VexoNotificationSource::sip));
    EXPECT_EQ(find<QAbstractButton>(s("diagnostics-tab-2"))->text(), s("Notifications 1"));
    EXPECT_FALSE(find(s("diagnostics-copy"))->isEnabled());
    EXPECT_FALSE(find(s("diagnostics-clear"))->isEnabled());
    EXPECT_TRUE(find<QLabel>(s("diagnostics-count"))->text() == s("0"));

    publish({.occurredAt = DateTime::local(2026, 3, 4), .message = s("Runtime started.")});
    EXPECT_TRUE(find(s("diagnostics-copy"))->isEnabled());
    ASSERT_TRUE(find(s("diagnostics-clear"))->isEnabled());

    QTest::mouseClick(find(s("diagnostics-clear")), Qt::LeftButton);
    EXPECT_TRUE(controller.value().diagnostics.empty());
    EXPECT_FALSE(find(s("diagnostics-copy"))->isEnabled());
    QTest::mouseClick(find(s("diagnostics-close")), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(PanelTest, TheSipCopyTakesTheWholeHistoryWhileTheTabCountsWhatItShows) {
    for (int n = 1; n <= 2100; ++n) controller.add(sipFrame(n));
    scheduler.advance(50ms);
    EXPECT_EQ(find<QAbstractButton>(s("diagnostics-tab-1"))->text(), s("SIP flow 400"));

    QTest::mouseClick(find(s("diagnostics-copy")), Qt::LeftButton);
    scheduler.advance(200ms);
    QWidget *copySip = find(s("diagnostics-copy-sip"));
    ASSERT_NE(copySip, nullptr);
    QTest::mouseClick(copySip, Qt::LeftButton);
    scheduler.advance(200ms);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied.count(s("] OUTGOING\n")), 2000);
    EXPECT_TRUE(copied.startsWith(s("[2026-03-04T05:06:07.000] OUTGOING\nOPTIONS sip:101@pbx SIP/2.0")));
    EXPECT_TRUE(copied.endsWith(s("CSeq: 2100 OPTIONS")));
}

TEST_F(PanelTest, ARowShowsItsErrorOnOneLineAndExpandsToTheDetailText) {
    publish({.occurredAt = DateTime::local(2026, 3, 4),
             .severity = CallingDiagnosticSeverity::error,
             .message = s("Calling runtime ping failed."),
             .error = s("TimeoutError")});
    publish({.occurredAt = DateTime::local(2026, 3, 4), .message = s("Runtime started.")});
    auto *row = find<QAbstractButton>(s("diagnostics-log-row-0"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(), s("Calling runtime ping failed. TimeoutError"));
    EXPECT_EQ(find(s("diagnostics-log-details")), nullptr);

    QTest::mouseClick(row, Qt::LeftButton);
    auto *details = find<QLabel>(s("diagnostics-log-details-text"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), s("Calling runtime ping failed.\n\nError: TimeoutError"));
    EXPECT_TRUE(details->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Another record arriving keeps the row open; clicking the other row moves the expansion.
    publish({.occurredAt = DateTime::local(2026, 3, 4), .message = s("Registered.")});
    ASSERT_NE(find<QLabel>(s("diagnostics-log-details-text")), nullptr);
    QTest::mouseClick(find(s("diagnostics-log-row-1")), Qt::LeftButton);
    scheduler.advance(160ms);
    EXPECT_EQ(find<QLabel>(s("diagnostics-log-details-text"))->text(), s("Runtime started."));
    QTest::mouseClick(find(s("diagnostics-log-row-1")), Qt::LeftButton);
    scheduler.advance(160ms);
    EXPECT_EQ(find(s("diagnostics-log-details")), nullptr);
}

TEST_F(PanelTest, TheTesterKeepsWhatWasTypedWhileRecordsArrive) {
    panel()->selectTab(VexoCallingDiagnosticsPanel::Tab::notifications);
    auto *code = find<QLineEdit>(s("notification-test-code"));
    ASSERT_NE(code, nullptr);
    code->setText(s("typed.code"));
    publish({.occurredAt = DateTime::local(2026, 3, 4), .message = s("Runtime started.")});
    ASSERT_NE(find<QLineEdit>(s("notification-test-code")), nullptr);
    EXPECT_EQ(find<QLineEdit>(s("notification-test-code"))->text(), s("typed.code"));
    EXPECT_EQ(find<QAbstractButton>(s("diagnostics-tab-0"))->text(), s("Logs"));
}

struct PingCase {
    CallingRuntimeState state;
    bool commandInProgress;
    bool enabled;
};

class PingButtonTest : public PanelTest, public ::testing::WithParamInterface<PingCase> {};

TEST_P(PingButtonTest, ChecksOnlyARunningRuntimeWithNoCheckUnderWay) {
    controller.updateRuntimeState(GetParam().state, GetParam().commandInProgress);
    panel()->selectTab(VexoCallingDiagnosticsPanel::Tab::runtime);
    QWidget *check = find(s("lab-runtime-ping"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->isEnabled(), GetParam().enabled);
    EXPECT_FALSE(find(s("lab-runtime-start"))->isEnabled());
    EXPECT_FALSE(find(s("lab-runtime-stop"))->isEnabled());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(pings, GetParam().enabled ? 1 : 0);
    EXPECT_EQ(find<QLabel>(s("lab-runtime-round-trip"))->text(), s("-"));
}

INSTANTIATE_TEST_SUITE_P(States, PingButtonTest,
                         ::testing::Values(PingCase{CallingRuntimeState::running, false, true},
                                           PingCase{CallingRuntimeState::running, true, false},
                                           PingCase{CallingRuntimeState::starting, false, false},
                                           PingCase{CallingRuntimeState::stopping, false, false},
                                           PingCase{CallingRuntimeState::stopped, false, false},
                                           PingCase{CallingRuntimeState::failed, false, false}));

TEST(PanelThemeTest, APanelBuiltBeforeItIsPlacedTakesTheColoursOfTheScopeItEndsUpIn) {
    async::FakeScheduler scheduler;
    VexoCallingDiagnosticsController controller{scheduler};
    VexoNotificationCenter center{scheduler};
    controller.add(sipFrame(1));
    scheduler.advance(50ms);
    auto *panel =
        new VexoCallingDiagnosticsPanel(controller, center, nullptr, {}, s("Kordel Call Center"), {});
    panel->selectTab(VexoCallingDiagnosticsPanel::Tab::sipFlow);
    VexoThemeScope scope(VexoThemeData::defaultDark(), panel);
    scope.resize(500, 680);
    scope.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
    const VexoColorScheme &dark = VexoThemeData::defaultDark().colorScheme();
    ASSERT_NE(dark.surface, VexoThemeData::defaultLight().colorScheme().surface);
    EXPECT_EQ(panel->palette().color(QPalette::Window), dark.surface);
    auto *arrow = panel->findChild<QLabel *>(s("diagnostics-sip-arrow"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->palette().color(arrow->foregroundRole()), dark.info);
}

TEST_F(PanelTest, AHeaderDragMovesTheWindowUpToTheMargin) {
    QWidget *header = find(s("diagnostics-header"));
    ASSERT_NE(header, nullptr);
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(header, QPoint(60, 30));
    EXPECT_EQ(window->panel()->pos(), QPoint(78, 48));
    QTest::mouseMove(header, QPoint(5000, -5000));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(5000, -5000));
    EXPECT_EQ(window->panel()->pos(), QPoint(1000 - 500 - 12, 12));
}

}  // namespace
}  // namespace vexo
