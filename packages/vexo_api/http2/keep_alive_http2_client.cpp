#include "vexo_api/http2/keep_alive_http2_client.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "vexo_api/http2/http2_connection.h"

namespace vexo::api {
namespace detail {

class Http2ClientCore : public std::enable_shared_from_this<Http2ClientCore> {
public:
    Http2ClientCore(async::Scheduler &scheduler, KeepAliveHttp2Options options)
        : scheduler_(scheduler), options_(std::move(options)) {
        factory_ = options_.channelFactory
                       ? options_.channelFactory
                       : qtSocketChannelFactory(
                             options_.extraCaCertificates,
                             std::chrono::duration_cast<std::chrono::milliseconds>(options_.pingTimeout));
    }

    Http2StreamHandle request(Http2Request request, Http2StreamHandler handler) {
        const QUrl &url = request.url;
        const QString scheme = url.scheme().toLower();
        QString refusal;
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            refusal = QStringLiteral("unsupported URL scheme \"%1\"").arg(url.scheme());
        } else if (url.host().isEmpty()) {
            refusal = QStringLiteral("the URL has no host");
        }
        if (!refusal.isEmpty()) {
            scheduler_.postMicrotask([handler = std::move(handler), refusal]() mutable {
                if (handler.onEnd)
                    handler.onEnd({.kind = Http2StreamEndKind::connectionLost, .detail = refusal});
            });
            return {};
        }
        Http2Origin origin{scheme, url.host(), url.port(scheme == QLatin1String("https") ? 443 : 80)};
        auto &connection = current_[origin.key()];
        if (!connection || !connection->acceptsNewStreams()) {
            if (connection) draining_.push_back(std::move(connection));
            auto *raw = new detail::Http2Connection(scheduler_, origin, factory_(origin), options_,
                                                    [weak = weak_from_this(), key = origin.key()] {
                                                        if (auto core = weak.lock())
                                                            core->connectionClosed(key);
                                                    });
            connection.reset(raw);
            connection->start();
            if (released_) connection->release();
        }
        // Keeps the connection alive through submit even if a callback drops it from the map.
        const auto hold = connection;
        return hold->submit(std::move(request), std::move(handler));
    }

    void release() {
        released_ = true;
        const auto connections = all();
        for (const auto &connection : connections) connection->release();
        // The client outlives its owner until its last connection has closed. The reference sits in
        // a timer, so a scheduler that shuts down first still frees everything.
        if (!connections.empty())
            holder_ = scheduler_.schedulePeriodic(std::chrono::hours(1), [self = shared_from_this()] {});
    }

    int connectionCount() const { return static_cast<int>(current_.size() + draining_.size()); }

private:
    std::vector<std::shared_ptr<Http2Connection>> all() const {
        std::vector<std::shared_ptr<Http2Connection>> out(draining_.begin(), draining_.end());
        for (const auto &connection : current_) out.push_back(connection);
        return out;
    }

    // Runs on a microtask after the connection ended; the connection is dropped here, never inside
    // one of its own callbacks.
    void connectionClosed(const QString &key) {
        std::vector<std::shared_ptr<Http2Connection>> dropped;
        auto ended = [](const std::shared_ptr<Http2Connection> &c) { return c->isEnded(); };
        for (auto it = draining_.begin(); it != draining_.end();) {
            if (ended(*it)) {
                dropped.push_back(std::move(*it));
                it = draining_.erase(it);
            } else {
                ++it;
            }
        }
        auto it = current_.find(key);
        if (it != current_.end() && ended(*it)) {
            dropped.push_back(std::move(*it));
            current_.erase(it);
        }
        if (released_ && current_.isEmpty() && draining_.empty() && holder_.isActive()) {
            // Let go of ourselves on a later microtask, never inside our own call.
            scheduler_.postMicrotask([holder = std::move(holder_)]() mutable { holder.cancel(); });
        }
    }

    async::Scheduler &scheduler_;
    KeepAliveHttp2Options options_;
    Http2ByteChannelFactory factory_;
    QHash<QString, std::shared_ptr<Http2Connection>> current_;
    std::vector<std::shared_ptr<Http2Connection>> draining_;
    bool released_ = false;
    async::Timer holder_;
};

}  // namespace detail

Http2Client::Http2Client(std::shared_ptr<detail::Http2ClientCore> core) : core_(std::move(core)) {}
Http2Client::Http2Client(Http2Client &&) noexcept = default;
Http2Client &Http2Client::operator=(Http2Client &&other) noexcept {
    if (this != &other) {
        if (core_) core_->release();
        core_ = std::move(other.core_);
    }
    return *this;
}
Http2Client::~Http2Client() {
    if (core_) core_->release();
}

Http2StreamHandle Http2Client::request(Http2Request request, Http2StreamHandler handler) {
    return core_->request(std::move(request), std::move(handler));
}

int Http2Client::connectionCount() const {
    return core_->connectionCount();
}

Http2Client createKeepAliveHttp2Client(async::Scheduler &scheduler, KeepAliveHttp2Options options) {
    return Http2Client(std::make_shared<detail::Http2ClientCore>(scheduler, std::move(options)));
}

}  // namespace vexo::api
