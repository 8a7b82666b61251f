#pragma once

// SIPp as the far-end phone of integration tests: one SIPp on a free UDP port of 127.0.0.1, running
// one scenario of testing/sipp/scenarios/ at a time, for one call (`-m 1`), in the foreground and in
// a process group of its own (testing/process). Each run writes its SIP messages (`-trace_msg`), its
// <log> actions (`-trace_logs`), its unexpected messages (`-trace_err`) and its screen into this
// object's temporary folder; when the current test has failed, the destructor prints them all.
//
// A far end that Kamailio routes to first registers as a Kamailio test user (by default "sipp",
// `KamailioServer::user("sipp")`), then runs its scenario on the same port (two SIPp processes cannot
// share one):
//
//     vexo::testing::SippProcess sipp;
//     sipp.registerAt(kamailio);                              // throws std::runtime_error with the logs
//     sipp.start({.scenario = "uas.xml"});                    // answers one call, waits for its BYE
//     ... engine calls "sip:sipp@127.0.0.1" through kamailio.wsUri(), runs its loop ...
//     ASSERT_TRUE(loop.runUntil([&] { return sipp.exitCode().has_value(); }));
//     EXPECT_EQ(sipp.exitCode(), 0) << sipp.report();
//
// A caller sends its first request to Kamailio (`remote`) and names the callee in `service`:
//
//     sipp.start({.scenario = "uac.xml", .remote = SippProcess::addressOf(kamailio), .service = "alice"});
//
// Or blocking, when nothing else has to run meanwhile:
//
//     EXPECT_EQ(sipp.run({.scenario = "message_sender.xml", ...}), 0) << sipp.report();
//
// Scenarios see these keywords besides SIPp's own: [user] (the Kamailio user, also the From user and
// the Digest user of [authentication]), [expires], and each of `Run::keys`. Exit codes are SIPp's:
// 0 when the call succeeded, 1 when it failed (a check of the scenario, an unexpected message), 255
// when `Run::timeout` passed or SIPp could not run (bad arguments, a port it cannot bind).
//
// The scenarios (each file's first comment says more). Callees, registered first, run with no remote:
//   uas.xml             180, 200 with SDP after the pause, ACK, waits for the BYE
//   uas_sends_bye.xml   answers, then after the pause hangs up itself
//   uas_hold.xml        answers, takes a hold re-INVITE (answered recvonly), waits for the BYE
//   uas_hold_resume.xml answers, takes hold (sendonly → recvonly), then resume (sendrecv), the BYE
//   uas_info.xml        answers, takes any number of DTMF INFOs (each logged "INFO Signal=…"), the BYE
//   uas_cancel.xml      rings and never answers: takes the CANCEL, 487, its ACK
//   uas_busy.xml        486 Busy Here
//   uas_no_final.xml    rings and never sends a final response: answers the CANCEL 200, no 487
//   uas_late_fork.xml   a fork cancelled by the proxy that answers 200 all the same (its 200 crossed
//                       the CANCEL): the ACK and BYE logged with their To tags ("fork BYE tag=…")
//   uas_transferee.xml  answers, takes a REFER (Refer-To logged), 202, NOTIFY 100 and 200, waits up to
//                       40 s for the BYE (give the run a `timeout` past that)
//   uas_info_refer.xml  answers, takes an INFO and a REFER, NOTIFY 200, hangs up itself
//   message_receiver.xml takes one MESSAGE (sender, type and body logged), 200
//   message_receiver_accepted.xml the same, answered 202 Accepted
// Callers, with `remote` the proxy and `service` the callee, answering the proxy's 407:
//   uac.xml, uac_cancel.xml (after the 180 and the pause), uac_hold_resume.xml, uac_info.xml,
//   uac_refers.xml and uac_info_refer.xml ([refer_to]: the user the REFER names), uac_refused.xml
//   (expects 486 or 603), uac_waits_for_bye.xml, message_sender.xml ([body], [content_type]),
//   options.xml, query_register.xml (logs "bindings of <user>:<Contact of the 200>").
// A callee rings for `pause` (100 ms by default) before its 200: with none, Kamailio's workers may
// pass the 200 on before the 180.
//
// Not thread-safe; use one from one thread.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <memory>
#include <optional>

namespace vexo::testing {

class KamailioServer;

class SippProcess {
public:
    struct Run {
        // A file of testing/sipp/scenarios ("uas.xml"), or an absolute path.
        QString scenario{};
        // Where SIPp sends its first request ("127.0.0.1:<port>"); empty for a scenario that first
        // waits for one.
        QString remote{};
        // The user part of a caller's request-URI ([service]): whom it calls or sends to.
        QString service = QStringLiteral("sipp");
        // The Kamailio test user SIPp acts as ([user]); its password answers challenges.
        QString user = QStringLiteral("sipp");
        // More keywords of the scenario: -key NAME VALUE makes [NAME] VALUE.
        QMap<QString, QString> keys{};
        // SIPp's own bound on the run; the run fails (exit 1) once it passes.
        std::chrono::seconds timeout{30};
        // The length of each <pause/> that names no duration (-d): how long a callee rings before it
        // answers, a caller waits before it hangs up or cancels. Long enough by default that the
        // proxy's workers cannot pass a 200 on before the 180; 0 answers at once.
        std::chrono::milliseconds pause{100};
        // Further SIPp arguments.
        QStringList arguments{};
    };

    // Picks a free UDP port and makes the temporary folder; runs nothing yet.
    SippProcess();
    // stop(); prints report() when the current test has failed; removes the binding of registerAt()
    // (waiting at most 3 s for the registrar).
    ~SippProcess();
    SippProcess(const SippProcess &) = delete;
    SippProcess &operator=(const SippProcess &) = delete;

    // Registers `user` at `kamailio` from this port with Digest (register.xml) and waits for it (at
    // most 15 s); std::runtime_error with the report when that fails. The binding lasts `expires`.
    void registerAt(const KamailioServer &kamailio, const QString &user = QStringLiteral("sipp"),
                    std::chrono::seconds expires = std::chrono::seconds(600));
    // Starts one run and returns once SIPp listens on its port (or has ended, at most 10 s). When
    // another program holds the port, SIPp moves to a new one (registered again after registerAt();
    // the old binding stays until it expires).
    // std::runtime_error when a run is still going or SIPp cannot be started. Each
    // run's logs replace the previous run's as the current ones (report() keeps them all).
    void start(Run run);
    // Waits until the run has ended or `bound` passed (then it is stopped): the exit code, or nothing
    // when the bound passed.
    std::optional<int> waitForExit(std::chrono::milliseconds bound = std::chrono::seconds(40));
    // start() and waitForExit() with the run's timeout and a little more.
    std::optional<int> run(Run run);
    // Ends a run at once; nothing when none is going.
    void stop();

    // The current run's exit code, without waiting; nothing while it runs (or before any run).
    std::optional<int> exitCode() const;
    bool isRunning() const;

    // SIPp's port; it changes only when another program took it before a run (see start()).
    quint16 port() const;
    // "127.0.0.1:<port>", what another SIPp names as its remote.
    QString address() const;
    QString directory() const;

    // The current run's files: every SIP message sent and received, the <log> lines, the unexpected
    // messages, and the screen SIPp printed.
    QString messageLog() const;
    QString traceLog() const;
    QString errorLog() const;
    QString screen() const;
    // The SIP messages of the current run's message log, in order, each as sent or received.
    QStringList receivedMessages() const;
    QStringList sentMessages() const;
    // Everything of every run, for a failure message.
    QString report() const;

    // "127.0.0.1:<Kamailio's UDP port>", the `remote` of a run that goes through Kamailio.
    static QString addressOf(const KamailioServer &kamailio);
    // The folder of the scenario files.
    static QString scenarioDirectory();

private:
    void registerFrom(const QString &remote, const QString &user, std::chrono::seconds expires);
    void launch(const QString &scenario, const Run &run);
    void moveToAnotherPort(const QString &scenario);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::testing
