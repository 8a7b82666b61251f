#include "runner/host/desktop_single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

namespace vexo {
namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate");
const QByteArray activateAnswer = QByteArrayLiteral("ok");
constexpr int connectMilliseconds = 1000;
constexpr int answerMilliseconds = 1000;

bool askToActivate(const QString &serverPath) {
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(connectMilliseconds)) return false;
    socket.write(activateRequest);
    QDeadlineTimer deadline(answerMilliseconds);
    QByteArray answer;
    while (answer.size() < activateAnswer.size() && !deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(int(deadline.remainingTime()));
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) break;
        answer += socket.read(activateAnswer.size() - answer.size());
    }
    answer += socket.read(activateAnswer.size() - answer.size());
    return answer == activateAnswer;
}

}  // namespace

struct DesktopSingleInstance::State : QObject {
    QString serverPath;  // empty: no runtime folder, nothing guarded
    QLockFile lock;
    bool guarded = false;
    QPointer<QWidget> window;
    std::function<void()> activated;
    std::unique_ptr<QLocalServer> server;

    explicit State(const QString &path)
        : serverPath(path), lock(path.isEmpty() ? QString() : path + QStringLiteral(".lock")) {
        // The lock stays as long as the instance runs, however long that is: only a dead owner makes
        // it stale, never its age (QLockFile's default calls a lock older than 30 s stale, which its
        // native lock prevents only where the file system has one).
        lock.setStaleLockTime(0);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window && event->type() == QEvent::Show && !server) listen();
        return false;
    }

    void listen() {
        server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket left by an instance that died; a live instance holds the lock, so it is none.
        QLocalServer::removeServer(serverPath);
        if (!server->listen(serverPath)) {
            qWarning().noquote() << "Later starts cannot reach this instance:" << server->errorString();
            return;
        }
        QObject::connect(server.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = server->nextPendingConnection()) serve(socket);
        });
    }

    void serve(QLocalSocket *socket) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // At most the request's length is kept: anything else from the socket ends it.
            QByteArray received = socket->property("received").toByteArray();
            received += socket->read(activateRequest.size() - received.size());
            socket->setProperty("received", received);
            if (!activateRequest.startsWith(received)) {
                socket->abort();
                return;
            }
            if (received != activateRequest) return;
            if (window) bringToFront(window);
            socket->write(activateAnswer);
            socket->disconnectFromServer();
            if (const auto callback = activated) callback();
        });
    }
};

DesktopSingleInstance::DesktopSingleInstance(const QString &executablePath, const QString &runtimeDirectory) {
    const QString canonical = QFileInfo(executablePath).canonicalFilePath();
    QString directory = runtimeDirectory;
    if (directory.isEmpty()) directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString key = keyOf(canonical.isEmpty() ? executablePath : canonical);
    state_ = std::make_unique<State>(directory.isEmpty() ? QString() : directory + QLatin1Char('/') + key);
}

DesktopSingleInstance::~DesktopSingleInstance() = default;

bool DesktopSingleInstance::handOver() {
    if (state_->guarded || state_->serverPath.isEmpty()) return false;
    if (state_->lock.tryLock(0)) {
        state_->guarded = true;
        return false;
    }
    // A lock that cannot be made at all (no runtime folder) guards nothing: a normal start.
    if (state_->lock.error() != QLockFile::LockFailedError) return false;
    return askToActivate(state_->serverPath);
}

bool DesktopSingleInstance::guarded() const {
    return state_->guarded;
}

void DesktopSingleInstance::advertiseOnceShown(QWidget *window, std::function<void()> activated) {
    if (!state_->guarded || state_->window) return;
    state_->window = window;
    state_->activated = std::move(activated);
    if (window->isVisible()) {
        state_->listen();
    } else {
        window->installEventFilter(state_.get());
    }
}

void DesktopSingleInstance::bringToFront(QWidget *window) {
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

QString DesktopSingleInstance::keyOf(const QString &canonicalExecutablePath) {
    return QStringLiteral("vexo-") +
           QString::fromLatin1(
               QCryptographicHash::hash(canonicalExecutablePath.toUtf8(), QCryptographicHash::Sha256)
                   .toHex());
}

}  // namespace vexo
