#pragma once

// The call-centre server's Connect interface on loopback (server.mjs on node) for integration
// tests. `start()` makes a test CA with a server certificate for localhost and 127.0.0.1, starts
// the server on free ports (it listens on port 0 and prints the ports it got) and returns once it
// has; the destructor (or `stop()`) ends it with every process it forked.
//
// All 50 procedures answer the empty response (a stream ends at once) until a scenario says
// otherwise; every request is logged whole (the printed log shows credentials as "<redacted>").
//
//     vexo::testing::ConnectTestServer server;
//     server.start();                                    // throws std::runtime_error with the log tail
//     server.addSteps("/vexo.v1alpha6.OperatorService/GetInfo", {{{"response", {{"name", "Anna"}}}}});
//     ... call server.h2cBaseUrl() + "/vexo.v1alpha6.OperatorService/GetInfo" ...
//     server.requestLog()[0]["headers"]["authorization"];
//
// Call recordings are served at "<prefix>/records/<id>" over HTTP/1.1 on the h2c port and on the
// TLS port, from recordings/ (made by make-recordings.sh); their steps and log entries are
// documented in server.mjs beside the procedures'.
//
// Steps, the scenario and the log are documented in server.mjs. Not thread-safe; use one from one
// thread.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <nlohmann/json.hpp>

namespace vexo::testing {

class ConnectTestServer {
public:
    using Json = nlohmann::ordered_json;

    struct Options {
        // Served before every procedure path ("/api"), as for an endpoint below the host's root.
        QString requestPathPrefix;
        // Answers a procedure without a scenario step from the in-memory demo call centre
        // (demo/call_centre.mjs) in place of the empty response.
        bool demo = false;
    };

    ConnectTestServer();
    explicit ConnectTestServer(Options options);
    ~ConnectTestServer();
    ConnectTestServer(const ConnectTestServer &) = delete;
    ConnectTestServer &operator=(const ConnectTestServer &) = delete;

    // Starts the server and waits (at most 20 s) until it has printed its ports; std::runtime_error
    // on failure. Each start gets new ports and an empty scenario and log.
    void start();
    // Ends the server's process group (SIGTERM, then SIGKILL after 5 s); nothing when not running.
    void stop();
    bool isRunning() const;
    qint64 pid() const;

    QString h2cBaseUrl() const;  // "http://127.0.0.1:<port><prefix>"
    QString tlsBaseUrl() const;  // "https://localhost:<port><prefix>"; the certificate also names 127.0.0.1
    quint16 h2cPort() const;
    quint16 tlsPort() const;
    quint16 controlPort() const;
    // "http://127.0.0.1:<port>", where documents are served over plain HTTP/1.1 (tlsBaseUrl() serves
    // them too, without the prefix).
    QString documentBaseUrl() const;
    const QString &requestPathPrefix() const;
    QString caFile() const;       // the CA that signed the server's certificate
    QString otherCaFile() const;  // an unrelated CA: a client that trusts only it refuses the server
    QString directory() const;    // certificates and the log

    // The scenario: {"<procedure path>": [step, ...], ...}. Replaces it whole, or appends steps.
    void setScenario(const Json &scenario);
    void addSteps(const QString &path, const Json &steps);
    // Replaces the steps of one path, leaving the others' as they are.
    void replaceSteps(const QString &path, const Json &steps);
    // What a GET of `path` answers from now on: {"status", "body", "size", "headers", "delayMs"}
    // (documented in server.mjs). The GET is logged as {"seq", "document", "method", "headers", "time"}.
    void setDocument(const QString &path, const Json &document);
    // Steps left per path.
    Json scenarioLeft() const;
    // Every request since the start or the last take: {"seq", "procedure", "headers", "request",
    // "fields", "aborted", "time"}, in arrival order ("fields" holds zero values and enum numbers).
    Json requestLog() const;
    Json takeRequestLog();
    // What the server has printed so far.
    QString log() const;

    // The node program, the folder of the server's scripts and the generated code it serves.
    static QString nodeProgram();
    static QString scriptDirectory();
    static QString generatedDirectory();
    static QString generatedMapDirectory();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::testing
