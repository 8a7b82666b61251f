#include "testing/browser/browser_peer.h"

#include <net/if.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "testing/process/child_process.h"
#include "testing/process/json_line.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace vexo::testing {

namespace {

using namespace std::chrono_literals;

QString scriptFolder() {
    return QStringLiteral(VEXO_BROWSER_PEER_SCRIPTS);
}

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        throw std::runtime_error(("Cannot write " + path).toStdString());
    }
}

}  // namespace

// Asked of the kernel for this process's namespace (/sys may show another one's).
bool onlyLoopbackHere() {
    struct if_nameindex *interfaces = if_nameindex();
    if (interfaces == nullptr) return false;
    bool onlyLoopback = true;
    for (const struct if_nameindex *i = interfaces; i->if_index != 0; ++i) {
        if (std::strcmp(i->if_name, "lo") != 0) onlyLoopback = false;
    }
    if_freenameindex(interfaces);
    return onlyLoopback;
}

struct BrowserPeer::Impl {
    QTemporaryDir folder;
    ChildProcess relay;
    ChildProcess browser;
    qint64 sent = 0;
    qint64 received = 0;
    qint64 nextId = 1;
    std::map<qint64, nlohmann::json> replies;

    QString path(const QString &name) const { return folder.filePath(name); }
    QString messages() const { return path(QStringLiteral("messages")); }

    // The browser's log without its complaints about the D-Bus it has no use for here.
    QString browserLog() const {
        QStringList lines = browser.log().split(u'\n');
        lines.removeIf([](const QString &line) { return line.contains(QStringLiteral(":ERROR:dbus/")); });
        return lines.join(u'\n');
    }

    [[noreturn]] void fail(const QString &what) const {
        throw std::runtime_error((what + QStringLiteral("\nrelay and page:\n") + relay.log().right(4000) +
                                  QStringLiteral("\nbrowser:\n") + browserLog().right(3000))
                                     .toStdString());
    }

    void post(const nlohmann::json &message) {
        const QString name = messages() + QStringLiteral("/to-page-%1.json").arg(sent++);
        writeFile(name + ".tmp", QByteArray::fromStdString(message.dump()));
        // The relay hands a message over only once it is complete.
        if (!QFile::rename(name + ".tmp", name)) fail("Cannot hand a message to the relay.");
    }

    // Collects what the page has sent since the last call; true once `id` has its reply.
    bool collect(qint64 id) {
        while (true) {
            QFile file(messages() + QStringLiteral("/from-page-%1.json").arg(received));
            if (!file.open(QIODevice::ReadOnly)) break;
            ++received;
            auto message = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
            if (message.is_discarded() || !message.is_object())
                fail("The page sent something that is not JSON.");
            const qint64 from = message.value("id", qint64(0));
            replies[from] = std::move(message);
        }
        return replies.contains(id);
    }

    // The reply to `id`: waited for while the relay and the browser run.
    nlohmann::json await(qint64 id, std::chrono::milliseconds timeout, const QString &what) {
        const auto readiness =
            relay.waitUntil([&] { return collect(id) || !browser.isRunning(); }, timeout, 5ms);
        if (!replies.contains(id)) {
            fail(readiness == ChildProcess::Readiness::timedOut
                     ? "No answer from the page to " + what
                     : "The browser or the relay ended before " + what);
        }
        nlohmann::json reply = std::move(replies[id]);
        replies.erase(id);
        return reply;
    }
};

BrowserPeer::BrowserPeer(Options options) : impl_(std::make_unique<Impl>()) {
    Impl &d = *impl_;
    if (!onlyLoopbackHere()) {
        throw std::runtime_error(
            "The browser far end runs only where loopback is the only network interface "
            "(LOOPBACK_ONLY in vexo_test runs a test program so).");
    }
    if (!d.folder.isValid() || !QDir(d.folder.path()).mkpath(QStringLiteral("messages"))) {
        throw std::runtime_error("Cannot create a temporary folder.");
    }
    // The fake capture plays the file in a loop; ten seconds hold a whole number of periods of any
    // whole frequency, so the loop has no seam.
    writeFile(d.path("tone.wav"), sineWav(options.toneHz, 10s));

    ChildProcess::Options relayOptions;
    relayOptions.logFile = d.path("relay.log");
    d.relay.start(findProgram("python3"),
                  {scriptFolder() + "/relay.py", d.messages(),
                   options.page.isEmpty() ? scriptFolder() + "/page.html" : options.page},
                  relayOptions);
    std::optional<nlohmann::ordered_json> ready;
    if (d.relay.waitUntil([&] { return (ready = findJsonLine(d.relay.log(), "ready")).has_value(); }, 15s,
                          10ms) != ChildProcess::Readiness::ready) {
        d.fail("The relay did not start.");
    }
    const int port = (*ready)["port"].get<int>();

    ChildProcess::Options browserOptions;
    browserOptions.logFile = d.path("chromium.log");
    browserOptions.environment.insert("HOME", d.path("home"));
    QStringList arguments{
        "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-default-apps", "--disable-domain-reliability", "--disable-breakpad",
        // Timers and audio of a page nobody looks at run at full rate.
        "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows", "--autoplay-policy=no-user-gesture-required",
        "--user-data-dir=" + d.path("profile"),
        // The media permission granted offers host candidates on 127.0.0.1, not mDNS names.
        "--use-fake-ui-for-media-stream", "--allow-loopback-in-peer-connection",
        "--disable-features=WebRtcHideLocalIpsWithMdns", "--use-fake-device-for-media-stream",
        "--use-file-for-fake-audio-capture=" + d.path("tone.wav")};
    if (options.acceptAnyCertificate) arguments << "--ignore-certificate-errors";
    arguments << QStringLiteral("http://127.0.0.1:%1/").arg(port);
    d.browser.start(findProgram("chromium"), arguments, browserOptions);
    const nlohmann::json first = d.await(0, 60s, "its start");
    if (first.value("type", "") != "ready") {
        d.fail(QStringLiteral("The page did not start: ") + QString::fromStdString(first.dump()));
    }
}

BrowserPeer::~BrowserPeer() {
    impl_->browser.stop(2s);
    impl_->relay.stop(1s);
}

nlohmann::json BrowserPeer::request(nlohmann::json message, std::chrono::milliseconds timeout) {
    Impl &d = *impl_;
    const qint64 id = d.nextId++;
    message["id"] = id;
    const QString what = QString::fromStdString(message.value("type", std::string("?")));
    d.post(message);
    nlohmann::json reply = d.await(id, timeout, what);
    if (reply.value("type", "") == "error") {
        d.fail("The page failed " + what + ": " + QString::fromStdString(reply.value("message", "")));
    }
    return reply;
}

std::string BrowserPeer::offer(const std::string &direction) {
    nlohmann::json message{{"type", "please-offer"}};
    if (!direction.empty()) message["direction"] = direction;
    return request(message).at("sdp").get<std::string>();
}

std::string BrowserPeer::answer(const std::string &offer, const std::string &direction) {
    nlohmann::json message{{"type", "offer"}, {"sdp", offer}};
    if (!direction.empty()) message["direction"] = direction;
    return request(message).at("sdp").get<std::string>();
}

void BrowserPeer::applyAnswer(const std::string &answer) {
    request({{"type", "answer"}, {"sdp", answer}});
}

void BrowserPeer::setSending(bool enabled) {
    request({{"type", "sending"}, {"enabled", enabled}});
}

nlohmann::json BrowserPeer::stats() {
    return request({{"type", "stats"}}).at("stats");
}

double BrowserPeer::toneRatio(double hz, std::chrono::milliseconds window) {
    return request({{"type", "tone"}, {"hz", hz}, {"ms", window.count()}}).at("ratio").get<double>();
}

bool BrowserPeer::waitForTone(double hz, std::chrono::milliseconds window, double ratio,
                              std::chrono::milliseconds timeout) {
    return impl_->relay.waitUntil([&] { return toneRatio(hz, window) >= ratio; }, timeout, 20ms) ==
           ChildProcess::Readiness::ready;
}

bool BrowserPeer::waitForToneBelow(double hz, std::chrono::milliseconds window, double ratio,
                                   std::chrono::milliseconds timeout) {
    return impl_->relay.waitUntil([&] { return toneRatio(hz, window) <= ratio; }, timeout, 20ms) ==
           ChildProcess::Readiness::ready;
}

void BrowserPeer::close() {
    request({{"type", "close"}});
}

BrowserToneRuns::BrowserToneRuns(BrowserPeer &browser, double hz)
    : browser_(browser), hz_(hz), since_(browser.request({{"type", "now"}}).at("at").get<double>()) {}

nlohmann::json BrowserToneRuns::ask() {
    return browser_.request({{"type", "toneRuns"}, {"hz", hz_}, {"since", since_}});
}

bool BrowserToneRuns::heard(std::chrono::milliseconds run) {
    return ask().at("longestTone").get<double>() >= double(run.count());
}

bool BrowserToneRuns::silent(std::chrono::milliseconds run) {
    return ask().at("longestWithout").get<double>() >= double(run.count());
}

QString BrowserToneRuns::describe() {
    const nlohmann::json runs = ask();
    return QStringLiteral("%1 Hz over %2 blocks (longest tone run %3 ms, without %4 ms): %5")
        .arg(hz_)
        .arg(runs.at("blocks").get<int>())
        .arg(runs.at("longestTone").get<double>())
        .arg(runs.at("longestWithout").get<double>())
        .arg(QString::fromStdString(runs.at("runs").get<std::string>()));
}

QString BrowserPeer::log() const {
    return impl_->relay.log() + QStringLiteral("\n") + impl_->browserLog();
}

}  // namespace vexo::testing
