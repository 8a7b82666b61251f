// The diagnostics panel fed with what a real calling runtime delivered during a challenged
// registration and a call through the Kamailio fixture (tests/data): the SIP flow tab and the
// message dialog read the real frames, headers added by the proxy and all.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_panel.h"
#include "vexo_calling_diagnostics/views/vexo_draggable_calling_diagnostics_window.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

std::vector<CallingDiagnostic> capturedCall() {
    QFile file(QStringLiteral(VEXO_TEST_FILES_DIR "/challenged_registration_and_call.jsonl"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::vector<CallingDiagnostic> records;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) continue;
        const auto json = nlohmann::json::parse(line.toStdString());
        const auto text = [&json](const char *key) {
            return QString::fromStdString(json.at(key).get<std::string>());
        };
        CallingDiagnostic record{.occurredAt = DateTime::parse(text("occurredAt")),
                                 .severity = parseEnum<CallingDiagnosticSeverity>(text("severity")),
                                 .category = parseEnum<CallingDiagnosticCategory>(text("category")),
                                 .message = text("message")};
        if (json.contains("error")) record.error = text("error");
        records.push_back(std::move(record));
    }
    return records;
}

QStringList chipsOf(const QWidget *widget) {
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>(s("diagnostics-sip-chip")))
        texts.append(label->text());
    return texts;
}

class CapturedFlowTest : public ::testing::Test {
protected:
    CapturedFlowTest() {
        workspace.resize(1000, 800);
        window = new VexoDraggableCallingDiagnosticsWindow(
            &workspace, controller, [] {}, center, nullptr, {}, s("Kordel Call Center"));
        workspace.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&workspace));
        for (const CallingDiagnostic &record : capturedCall()) controller.add(record);
        scheduler.advance(50ms);
        static_cast<VexoCallingDiagnosticsPanel *>(window->panel())
            ->selectTab(VexoCallingDiagnosticsPanel::Tab::sipFlow);
    }

    QWidget *row(int index) const {
        return workspace.findChild<QWidget *>(s("diagnostics-sip-row-") + QString::number(index));
    }
    VexoContentDialog *open(int index) {
        QTest::mouseClick(row(index), Qt::LeftButton);
        return workspace.findChild<VexoContentDialog *>();
    }
    void close(VexoContentDialog *dialog) {
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        scheduler.advance(1s);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    async::FakeScheduler scheduler;
    VexoCallingDiagnosticsController controller{scheduler};
    VexoNotificationCenter center{scheduler};
    QWidget workspace;
    VexoDraggableCallingDiagnosticsWindow *window = nullptr;
};

struct Frame {
    const char *arrow;
    const char *startLine;
    QStringList chips;
};

TEST_F(CapturedFlowTest, EveryFrameShowsOnItsSendersSideWithChipsOnlyWhereItCarriesSdp) {
    const QStringList offer{s("SDP offer"), s("sendrecv"), s("opus/48000/2")};
    const std::vector<Frame> expected{
        {"→", "REGISTER sip:127.0.0.1 SIP/2.0", {}},
        {"←", "SIP/2.0 401 Unauthorized", {}},
        {"→", "REGISTER sip:127.0.0.1 SIP/2.0", {}},
        {"←", "SIP/2.0 200 OK", {}},
        {"→", "INVITE sip:bob@127.0.0.1 SIP/2.0", offer},
        {"←", "SIP/2.0 407 Proxy Authentication Required", {}},
        {"→", "ACK sip:bob@127.0.0.1 SIP/2.0", {}},
        {"→", "INVITE sip:bob@127.0.0.1 SIP/2.0", offer},
        {"←", "SIP/2.0 100 trying -- your call is important to us", {}},
        {"←", "SIP/2.0 180 Ringing", {}},
        {"←", "SIP/2.0 200 OK", {s("SDP answer"), s("sendrecv"), s("PCMU/8000")}},
        {"→",
         "ACK sip:fb001f60ffa870cb@a96388538b02363c93ce5462.invalid;alias=127.0.0.1~39204~5;transport=ws "
         "SIP/2.0",
         {}},
        {"→",
         "BYE sip:fb001f60ffa870cb@a96388538b02363c93ce5462.invalid;alias=127.0.0.1~39204~5;transport=ws "
         "SIP/2.0",
         {}},
        {"←", "SIP/2.0 200 OK", {}},
    };
    EXPECT_EQ(workspace.findChild<QAbstractButton *>(s("diagnostics-tab-1"))->text(), s("SIP flow 14"));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget *frame = row(static_cast<int>(i));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->findChild<QLabel *>(s("diagnostics-sip-arrow"))->text(), s(expected[i].arrow));
        EXPECT_EQ(frame->findChild<QLabel *>(s("diagnostics-sip-start-line"))->text(),
                  s(expected[i].startLine));
        EXPECT_EQ(chipsOf(frame), expected[i].chips);
    }
    EXPECT_EQ(row(static_cast<int>(expected.size())), nullptr);
}

TEST_F(CapturedFlowTest, TheOfferListsItsThreeCodecsAndTheAnswerItsOneAsAChip) {
    VexoContentDialog *invite = open(7);
    ASSERT_NE(invite, nullptr);
    EXPECT_EQ(invite->titleLabel()->text(), s("INVITE sip:bob@127.0.0.1 SIP/2.0"));
    EXPECT_EQ(invite->findChild<QLabel *>(s("diagnostics-sip-route"))->text(),
              s("Client -> Server  21:05:07.715"));
    EXPECT_EQ(chipsOf(invite), (QStringList{s("SDP offer"), s("sendrecv"), s("opus/48000/2"), s("port 52344"),
                                            s("2 ICE candidates"), s("setup actpass")}));
    EXPECT_EQ(invite->findChild<QLabel *>(s("diagnostics-sip-codecs"))->text(),
              s("Codecs: opus/48000/2, PCMU/8000, PCMA/8000"));
    const QString raw = invite->findChild<QPlainTextEdit *>(s("diagnostics-sip-raw"))->toPlainText();
    EXPECT_TRUE(raw.contains(s("Proxy-Authorization: <redacted>")));
    EXPECT_TRUE(raw.endsWith(s("a=ssrc:2349873423 cname:k2Q9xW1vZp7R")));
    close(invite);

    VexoContentDialog *answer = open(10);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->findChild<QLabel *>(s("diagnostics-sip-route"))->text(),
              s("Server -> Client  21:05:07.721"));
    EXPECT_EQ(chipsOf(answer), (QStringList{s("SDP answer"), s("sendrecv"), s("PCMU/8000"), s("port 41870"),
                                            s("1 ICE candidates"), s("setup active")}));
    EXPECT_EQ(answer->findChild<QLabel *>(s("diagnostics-sip-codecs")), nullptr);
}

}  // namespace
}  // namespace vexo
