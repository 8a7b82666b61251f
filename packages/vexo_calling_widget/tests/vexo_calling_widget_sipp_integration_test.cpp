// The call console as the operator uses it: the view over the calling controller, over the runtime
// calling client and its SIP worker at a local Kamailio, with SIPp as the far end. Each case goes
// through the console's own controls (the overlay's answer, the dial pad's call, a click on a card,
// the DTMF keypad, the toolbar's hang-up) and checks what SIPp saw.
#include <gtest/gtest.h>

#include <QTest>

#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_calling_widget/call_action_icon_button.h"
#include "vexo_calling_widget/call_area.h"
#include "vexo_calling_widget/call_card.h"
#include "vexo_calling_widget/dtmf_flyout_button.h"
#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_calling_widget/vexo_calling_widget.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::e2e {
namespace {

using vexo::testing::FakeVexoCallingDirectory;
using vexo::testing::SippProcess;

QWidget *byKey(const QWidget *root, const QString &key) {
    for (QWidget *child : root->findChildren<QWidget *>())
        if (child->objectName() == key && child->isVisible()) return child;
    return nullptr;
}

class CallingConsoleWithSipp : public EndToEndTest {
protected:
    // The console of `user`'s session; every number dialled goes to SIPp.
    void open(const QString &user) {
        party_ = &party(user);
        controller_ = std::make_unique<VexoCallingController>(party_->client(), directory_);
        window_.resize(340, 640);
        auto *scope = new VexoThemeScope(VexoThemeData::defaultDark(), nullptr, &window_);
        scope->setGeometry(0, 0, 340, 640);
        console_ = new VexoCallingWidget(
            {.controller = controller_.get(),
             .onIssue = [this](const VexoCallingIssue &issue) { issues_ << issue.failure.code(); },
             .resolveOutgoingCallIntent =
                 [](QString) {
                     return async::Future<VexoOutgoingCallIntent>::completed(
                         VexoOutgoingCallIntent::manual(addressOf(QStringLiteral("sipp"))));
                 },
             .overlay = &overlay_},
            scope);
        scope->setChild(console_);
        window_.show();
        QApplication::setActiveWindow(&window_);
    }
    void TearDown() override {
        delete console_;
        console_ = nullptr;
        if (controller_) {
            auto disposing = controller_->dispose();
            EXPECT_TRUE(runUntil([&] { return disposing.isCompleted(); })) << "controller dispose";
        }
        controller_.reset();
        EndToEndTest::TearDown();
    }

    template <class T>
    const T *shown() const {
        return overlay_.snapshot().visible ? dynamic_cast<const T *>(overlay_.snapshot().data.get())
                                           : nullptr;
    }
    std::vector<CallId> displayed() const {
        return console_->callArea() ? console_->callArea()->displayedCalls() : std::vector<CallId>{};
    }
    std::optional<CallState> stateOf(const CallId &callId) const {
        for (const VexoCallCardSnapshot &card : console_->state().calls)
            if (card.callId == callId) return card.state;
        return std::nullopt;
    }
    // Dials from the pad and waits for the outgoing call's id.
    std::optional<CallId> dial() {
        console_->dial().setText(QStringLiteral("2001"));
        auto made = console_->makeCall();
        if (!runUntil([&] { return made.isCompleted(); }) || !made.hasValue() || !made.value())
            return std::nullopt;
        const VexoCallingViewState &state = console_->state();
        if (!state.calls.empty()) return state.calls.front().callId;
        if (!state.endedCalls.empty()) return state.endedCalls.front().callId;  // refused at once
        return std::nullopt;
    }
    bool sippAcked() {
        return runUntil([&] {
            for (const QString &message : sipp_.receivedMessages())
                if (message.startsWith(u"ACK ")) return true;
            return false;
        });
    }
    void click(QWidget *widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    CallActionIconButton *action(const char *key) const {
        for (auto *button : console_->findChildren<CallActionIconButton *>())
            if (button->props().key == QLatin1String(key)) return button;
        return nullptr;
    }

    FakeVexoCallingDirectory directory_;
    SippProcess sipp_;
    VexoCallOverlayController overlay_;
    Party *party_ = nullptr;
    std::unique_ptr<VexoCallingController> controller_;
    QWidget window_;
    VexoCallingWidget *console_ = nullptr;
    QStringList issues_;
};

TEST_P(CallingConsoleWithSipp, ACallAnsweredOnTheIncomingOverlayBecomesACardUntilTheCallerHangsUp) {
    open(QStringLiteral("alice"));
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uac.xml",
                 .remote = SippProcess::addressOf(kamailio()),
                 .service = "alice",
                 .pause = 1500ms});
    ASSERT_TRUE(runUntil([&] { return shown<VexoIncomingCallOverlayData>() != nullptr; }))
        << party_->report();
    EXPECT_TRUE(displayed().empty());
    const CallId callId(shown<VexoIncomingCallOverlayData>()->callId);
    shown<VexoIncomingCallOverlayData>()->onAnswer();
    ASSERT_TRUE(runUntil([&] { return displayed() == std::vector<CallId>{callId}; })) << party_->report();
    EXPECT_FALSE(overlay_.snapshot().visible);
    EXPECT_EQ(stateOf(callId), CallState::active);
    ASSERT_TRUE(runUntil([&] { return displayed().empty(); })) << party_->report();  // SIPp's BYE
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(issues_.isEmpty()) << issues_.join(", ").toStdString();
}

TEST_P(CallingConsoleWithSipp, ABusyFarEndTurnsTheOutgoingOverlayIntoTheFailedCallWithItsReason) {
    open(QStringLiteral("alice"));
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uas_busy.xml"});
    ASSERT_TRUE(dial()) << party_->report();
    ASSERT_TRUE(runUntil([&] { return shown<VexoCallResultOverlayData>() != nullptr; })) << party_->report();
    EXPECT_EQ(overlay_.snapshot().title, QStringLiteral("Вызов не состоялся"));
    EXPECT_EQ(shown<VexoCallResultOverlayData>()->reasonText, QStringLiteral("Пользователь занят"));
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
}

TEST_P(CallingConsoleWithSipp, AClickOnTheCardHoldsTheCallAndAnotherResumesIt) {
    open(QStringLiteral("alice"));
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uas_hold_resume.xml", .pause = 200ms});
    const auto callId = dial();
    ASSERT_TRUE(callId) << party_->report();
    ASSERT_TRUE(runUntil([&] { return stateOf(*callId) == CallState::active; })) << party_->report();
    ASSERT_TRUE(sippAcked()) << sipp_.report().toStdString();
    // The card takes a click only while no hold or resume of its call is under way, as a user sees.
    const auto cardTakesAClick = [&] {
        const auto *card = qobject_cast<const CallCardActionButton *>(
            byKey(console_, "vexo-call-card-action-" + callId->value()));
        return card && card->isInteractive();
    };
    ASSERT_TRUE(runUntil(cardTakesAClick));

    click(byKey(console_, "vexo-call-card-action-" + callId->value()));
    ASSERT_TRUE(runUntil([&] { return stateOf(*callId) == CallState::held; })) << party_->report();
    ASSERT_TRUE(runUntil(cardTakesAClick)) << party_->report();
    click(byKey(console_, "vexo-call-card-action-" + callId->value()));
    ASSERT_TRUE(runUntil([&] { return stateOf(*callId) == CallState::active; })) << party_->report();

    ASSERT_TRUE(runUntil([&] { return action("vexo-calling-hangup")->props().action != nullptr; }));
    action("vexo-calling-hangup")->button()->click();
    ASSERT_TRUE(runUntil([&] { return !stateOf(*callId); })) << party_->report();
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(issues_.isEmpty()) << issues_.join(", ").toStdString();
}

TEST_P(CallingConsoleWithSipp, TonesPressedOnTheDtmfKeypadReachTheFarEndAsInfoRequests) {
    open(QStringLiteral("alice"));
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uas_info.xml"});
    const auto callId = dial();
    ASSERT_TRUE(callId) << party_->report();
    ASSERT_TRUE(runUntil([&] { return stateOf(*callId) == CallState::active; })) << party_->report();
    ASSERT_TRUE(sippAcked()) << sipp_.report().toStdString();

    auto *dtmf = console_->findChild<DtmfFlyoutButton *>();
    ASSERT_TRUE(runUntil([&] { return dtmf->props().enabled; }));
    click(dtmf->zoom());
    ASSERT_TRUE(runUntil([&] { return byKey(&window_, "vexo-calling-dtmf-keypad") != nullptr; }));
    const auto infos = [&] {
        QStringList seen;
        for (const QString &line : sipp_.traceLog().split('\n'))
            if (line.contains("INFO Signal=")) seen << line.section("INFO ", 1).section(" ", 0, 0).trimmed();
        return seen;
    };
    qsizetype sent = 0;
    for (const char *tone : {"vexo-calling-dtmf-tone-1", "vexo-calling-dtmf-tone-#"}) {
        click(byKey(byKey(&window_, "vexo-calling-dtmf-keypad"), QString::fromLatin1(tone)));
        ++sent;
        ASSERT_TRUE(runUntil([&] { return infos().size() == sent; })) << sipp_.traceLog().toStdString();
    }
    // SIPp has answered both INFOs. A tone's send ends only once its answer has come back through the
    // proxy and the tone's length has passed; a hang-up before that would supersede it (and say so).
    ASSERT_TRUE(runUntil([&] {
        qsizetype answered = 0;
        for (const QString &message : sipp_.sentMessages())
            if (message.startsWith(u"SIP/2.0 200") && message.contains(u"INFO\r\n")) ++answered;
        return answered == sent;
    })) << sipp_.report().toStdString();
    runUntil([] { return false; }, 500ms);
    action("vexo-calling-hangup")->button()->click();
    ASSERT_TRUE(runUntil([&] { return !stateOf(*callId); })) << party_->report();
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    EXPECT_EQ(infos(), (QStringList{"Signal=1", "Signal=#"})) << sipp_.traceLog().toStdString();
    EXPECT_TRUE(issues_.isEmpty()) << issues_.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ws, CallingConsoleWithSipp, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
