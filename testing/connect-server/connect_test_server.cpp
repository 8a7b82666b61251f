#include "testing/connect-server/connect_test_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "testing/process/child_process.h"
#include "testing/process/json_line.h"
#include "testing/process/test_certificate_authority.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

struct HttpAnswer {
    int status = 0;
    std::string body;
};

// One HTTP/1.1 exchange with the control port; the server closes the connection after answering.
HttpAnswer exchange(quint16 port, const std::string &method, const std::string &path,
                    const std::string &body = {}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("Cannot open a socket to the Connect test server's control port.");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("The Connect test server's control port does not accept.");
    }
    const std::string request =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("The Connect test server's control port closed while we wrote.");
        }
        sent += size_t(n);
    }
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    ::close(fd);
    const size_t head = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || head == std::string::npos) {
        throw std::runtime_error("The Connect test server's control port gave no HTTP answer.");
    }
    return {std::stoi(answer.substr(9, 3)), answer.substr(head + 4)};
}

}  // namespace

struct ConnectTestServer::Impl {
    Options options;
    ChildProcess process;
    std::optional<QTemporaryDir> folder;
    std::optional<TestCertificateAuthority> authority;
    quint16 h2c = 0;
    quint16 tls = 0;
    quint16 control = 0;
    quint16 documents = 0;

    Json call(const std::string &method, const std::string &path, const std::string &body = {}) const {
        if (!process.isRunning()) throw std::runtime_error("The Connect test server is not running.");
        const HttpAnswer answer = exchange(control, method, path, body);
        Json json = Json::parse(answer.body, nullptr, false);
        if (answer.status != 200) {
            throw std::runtime_error("The Connect test server refused " + method + " " + path + ": " +
                                     answer.body);
        }
        if (json.is_discarded())
            throw std::runtime_error("The Connect test server answered no JSON: " + answer.body);
        return json;
    }
};

ConnectTestServer::ConnectTestServer() : ConnectTestServer(Options{}) {}

ConnectTestServer::ConnectTestServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

ConnectTestServer::~ConnectTestServer() {
    stop();
}

QString ConnectTestServer::nodeProgram() {
    return findProgram(QStringLiteral("node"));
}
QString ConnectTestServer::scriptDirectory() {
    return QStringLiteral(VEXO_CONNECT_SERVER_SCRIPTS);
}
QString ConnectTestServer::generatedDirectory() {
    return QStringLiteral(VEXO_CONNECT_SERVER_GENERATED "/gen");
}
QString ConnectTestServer::generatedMapDirectory() {
    return QStringLiteral(VEXO_CONNECT_SERVER_GENERATED "/gen-map");
}

void ConnectTestServer::start() {
    if (isRunning()) throw std::runtime_error("The Connect test server is running already.");
    if (!impl_->folder) {
        impl_->folder.emplace();
        if (!impl_->folder->isValid()) throw std::runtime_error("Cannot create a temporary folder.");
        impl_->authority = TestCertificateAuthority::make(impl_->folder->path());
    }
    QStringList arguments{scriptDirectory() + "/server.mjs",
                          "--gen",
                          generatedDirectory(),
                          "--tls",
                          impl_->authority->serverCertificateFile,
                          impl_->authority->serverKeyFile};
    if (!impl_->options.requestPathPrefix.isEmpty())
        arguments << "--prefix" << impl_->options.requestPathPrefix;
    if (impl_->options.demo) arguments << "--demo";
    ChildProcess::Options processOptions;
    processOptions.workingDirectory = scriptDirectory();
    processOptions.logFile = impl_->folder->filePath(QStringLiteral("connect-server.log"));
    // A start after a stop reads only its own lines.
    QFile::remove(processOptions.logFile);
    impl_->process.start(nodeProgram(), arguments, processOptions);

    std::optional<Json> ready;
    const auto readiness = impl_->process.waitUntil(
        [&] { return (ready = findJsonLine(impl_->process.log(), QStringLiteral("ready"))).has_value(); },
        20s, 20ms);
    if (readiness != ChildProcess::Readiness::ready) {
        const QString tail = impl_->process.log().right(4000);
        impl_->process.stop();
        throw std::runtime_error(("The Connect test server did not start:\n" + tail).toStdString());
    }
    impl_->h2c = (*ready)["h2c"].get<quint16>();
    impl_->tls = (*ready)["tls"].get<quint16>();
    impl_->control = (*ready)["control"].get<quint16>();
    impl_->documents = (*ready)["documents"].get<quint16>();
}

void ConnectTestServer::stop() {
    impl_->process.stop();
}

bool ConnectTestServer::isRunning() const {
    return impl_->process.isRunning();
}
qint64 ConnectTestServer::pid() const {
    return impl_->process.pid();
}

QString ConnectTestServer::h2cBaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(impl_->h2c) + impl_->options.requestPathPrefix;
}
QString ConnectTestServer::tlsBaseUrl() const {
    return QStringLiteral("https://localhost:%1").arg(impl_->tls) + impl_->options.requestPathPrefix;
}
quint16 ConnectTestServer::h2cPort() const {
    return impl_->h2c;
}
quint16 ConnectTestServer::tlsPort() const {
    return impl_->tls;
}
quint16 ConnectTestServer::controlPort() const {
    return impl_->control;
}
const QString &ConnectTestServer::requestPathPrefix() const {
    return impl_->options.requestPathPrefix;
}
QString ConnectTestServer::documentBaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(impl_->documents);
}
void ConnectTestServer::setDocument(const QString &path, const Json &document) {
    impl_->call("PUT", "/documents", Json{{path.toStdString(), document}}.dump());
}
QString ConnectTestServer::caFile() const {
    return impl_->authority ? impl_->authority->caFile : QString();
}
QString ConnectTestServer::otherCaFile() const {
    return impl_->authority ? impl_->authority->otherCaFile : QString();
}
QString ConnectTestServer::directory() const {
    return impl_->folder ? impl_->folder->path() : QString();
}

void ConnectTestServer::setScenario(const Json &scenario) {
    impl_->call("PUT", "/scenario", scenario.dump());
}

void ConnectTestServer::addSteps(const QString &path, const Json &steps) {
    Json scenario = Json::object();
    scenario[path.toStdString()] = steps;
    impl_->call("POST", "/scenario", scenario.dump());
}

void ConnectTestServer::replaceSteps(const QString &path, const Json &steps) {
    Json scenario = Json::object();
    scenario[path.toStdString()] = steps;
    impl_->call("PATCH", "/scenario", scenario.dump());
}

ConnectTestServer::Json ConnectTestServer::scenarioLeft() const {
    return impl_->call("GET", "/scenario");
}
ConnectTestServer::Json ConnectTestServer::requestLog() const {
    return impl_->call("GET", "/log")["requests"];
}
ConnectTestServer::Json ConnectTestServer::takeRequestLog() {
    return impl_->call("DELETE", "/log")["requests"];
}
QString ConnectTestServer::log() const {
    return impl_->process.log();
}

}  // namespace vexo::testing
