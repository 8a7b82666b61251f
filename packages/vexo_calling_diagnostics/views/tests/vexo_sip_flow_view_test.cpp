#include "vexo_calling_diagnostics/views/vexo_sip_flow_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

VexoSipFlowEvent event(VexoSipDirection direction, const char *startLine, const char *frame) {
    const QString prefix = direction == VexoSipDirection::outgoing ? s("OUTGOING ") : s("INCOMING ");
    return *sipFlowEventFromDiagnostic({.occurredAt = DateTime::local(2026, 3, 4, 10, 11, 12, 345),
                                        .severity = CallingDiagnosticSeverity::trace,
                                        .category = CallingDiagnosticCategory::sip,
                                        .message = prefix + s(startLine) + s("\n") + s(frame)});
}

const char *const invite =
    "INVITE sip:7001@pbx SIP/2.0\r\nCSeq: 2 INVITE\r\nContent-Type: application/sdp\r\n\r\n"
    "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n"
    "m=audio 40000 UDP/TLS/RTP/SAVPF 111 0 8\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\na=setup:actpass\r\na=sendrecv\r\n"
    "a=candidate:1 1 udp 2122260223 10.0.0.1 40000 typ host\r\n";

const char *const answer =
    "SIP/2.0 200 OK\r\nCSeq: 2 INVITE\r\nContent-Type: application/sdp\r\n\r\n"
    "v=0\r\no=- 2 2 IN IP4 10.0.0.2\r\ns=-\r\nc=IN IP4 10.0.0.2\r\nt=0 0\r\n"
    "m=audio 50000 UDP/TLS/RTP/SAVPF 0\r\na=rtpmap:0 PCMU/8000\r\na=setup:active\r\na=sendrecv\r\n";

QStringList chipsOf(const QWidget *widget) {
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>(s("diagnostics-sip-chip")))
        texts.append(label->text());
    return texts;
}

class SipFlowViewTest : public ::testing::Test {
protected:
    SipFlowViewTest() {
        window.resize(800, 700);
        view = new VexoSipFlowView({event(VexoSipDirection::outgoing, "INVITE sip:7001@pbx SIP/2.0", invite),
                                    event(VexoSipDirection::incoming, "SIP/2.0 200 OK", answer)},
                                   &window);
        view->resize(800, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    VexoContentDialog *dialog() const { return window.findChild<VexoContentDialog *>(); }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoSipFlowView *view = nullptr;
};

TEST_F(SipFlowViewTest, RowsSitOnTheSendersSideWithTheFirstCodecAsAChip) {
    QWidget *offer = view->findChild<QWidget *>(s("diagnostics-sip-row-0"));
    QWidget *reply = view->findChild<QWidget *>(s("diagnostics-sip-row-1"));
    ASSERT_TRUE(offer && reply);
    EXPECT_EQ(chipsOf(offer), (QStringList{s("SDP offer"), s("sendrecv"), s("opus/48000/2")}));
    EXPECT_EQ(chipsOf(reply), (QStringList{s("SDP answer"), s("sendrecv"), s("PCMU/8000")}));
    auto startOf = [](QWidget *row) { return row->findChild<QLabel *>(s("diagnostics-sip-start-line")); };
    auto arrowOf = [](QWidget *row) { return row->findChild<QLabel *>(s("diagnostics-sip-arrow")); };
    EXPECT_LT(startOf(offer)->mapTo(view, QPoint()).x(), arrowOf(offer)->mapTo(view, QPoint()).x());
    EXPECT_GT(startOf(reply)->mapTo(view, QPoint()).x(), arrowOf(reply)->mapTo(view, QPoint()).x());
    EXPECT_EQ(arrowOf(offer)->text(), s("→"));
    EXPECT_EQ(arrowOf(reply)->text(), s("←"));
}

TEST_F(SipFlowViewTest, EveryRowKeepsItsArrowInOneColumnWhateverItsSenderHolds) {
    // A narrow view: the offer's start line and chips are wider than its half.
    view->resize(420, 300);
    QCoreApplication::sendPostedEvents();
    view->layout()->activate();
    auto arrowX = [this](int index) {
        QWidget *row = view->findChild<QWidget *>(s("diagnostics-sip-row-") + QString::number(index));
        QWidget *arrow = row->findChild<QLabel *>(s("diagnostics-sip-arrow"));
        return arrow->mapTo(view, arrow->rect().center()).x();
    };
    EXPECT_EQ(arrowX(0), arrowX(1));
    auto *offerLine = view->findChild<QWidget *>(s("diagnostics-sip-row-0"))
                          ->findChild<QLabel *>(s("diagnostics-sip-start-line"));
    EXPECT_LT(offerLine->mapTo(view, QPoint(offerLine->width(), 0)).x(), arrowX(0));
    for (QWidget *row : {view->findChild<QWidget *>(s("diagnostics-sip-row-0")),
                         view->findChild<QWidget *>(s("diagnostics-sip-row-1"))}) {
        for (QLabel *chip : row->findChildren<QLabel *>(s("diagnostics-sip-chip")))
            EXPECT_LE(chip->mapTo(view, QPoint(chip->width(), 0)).x(), view->width())
                << chip->text().toStdString();
    }
}

TEST_F(SipFlowViewTest, TheMessageListsAllCodecsOnlyWhenThereAreSeveralAndCopiesWithoutClosing) {
    QTest::mouseClick(view->findChild<QWidget *>(s("diagnostics-sip-row-0")), Qt::LeftButton);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->titleLabel()->text(), s("INVITE sip:7001@pbx SIP/2.0"));
    EXPECT_EQ(dialog()->findChild<QLabel *>(s("diagnostics-sip-route"))->text(),
              s("Client -> Server  10:11:12.345"));
    EXPECT_EQ(chipsOf(dialog()), (QStringList{s("SDP offer"), s("sendrecv"), s("opus/48000/2"),
                                              s("port 40000"), s("1 ICE candidates"), s("setup actpass")}));
    EXPECT_EQ(dialog()->findChild<QLabel *>(s("diagnostics-sip-codecs"))->text(),
              s("Codecs: opus/48000/2, PCMU/8000, PCMA/8000"));
    const QString raw = dialog()->findChild<QPlainTextEdit *>(s("diagnostics-sip-raw"))->toPlainText();
    EXPECT_TRUE(raw.contains(s("a=rtpmap:8 PCMA/8000")));

    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    scheduler.advance(1s);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(s("INVITE sip:7001@pbx SIP/2.0")));
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    scheduler.advance(1s);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog(), nullptr);

    QTest::mouseClick(view->findChild<QWidget *>(s("diagnostics-sip-row-1")), Qt::LeftButton);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel *>(s("diagnostics-sip-codecs")), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel *>(s("diagnostics-sip-route"))->text(),
              s("Server -> Client  10:11:12.345"));
}

}  // namespace
}  // namespace vexo
