#include "vexo_api/http2/testing/in_process_http2_server.h"

#include <nghttp2/nghttp2.h>

#include <cstring>
#include <map>

namespace vexo::api::testing {

class InProcessHttp2Server::Session : public std::enable_shared_from_this<Session> {
public:
    Session(InProcessHttp2Server &server, int index) : server_(server), index_(index) {
        nghttp2_session_callbacks *callbacks = nullptr;
        nghttp2_session_callbacks_new(&callbacks);
        nghttp2_session_callbacks_set_on_begin_headers_callback(
            callbacks, [](nghttp2_session *, const nghttp2_frame *frame, void *user) {
                auto &self = *static_cast<Session *>(user);
                if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
                    Request &request = self.requests_[frame->hd.stream_id];
                    request.session = self.index_;
                    request.streamId = frame->hd.stream_id;
                    ++self.server_.openStreams_;
                    self.server_.peakOpenStreams_ =
                        std::max(self.server_.peakOpenStreams_, self.server_.openStreams_);
                }
                return 0;
            });
        nghttp2_session_callbacks_set_on_header_callback(
            callbacks, [](nghttp2_session *, const nghttp2_frame *frame, const std::uint8_t *name,
                          std::size_t nameLength, const std::uint8_t *value, std::size_t valueLength,
                          std::uint8_t, void *user) {
                auto &self = *static_cast<Session *>(user);
                auto it = self.requests_.find(frame->hd.stream_id);
                if (it == self.requests_.end()) return 0;
                QByteArray n(reinterpret_cast<const char *>(name), static_cast<qsizetype>(nameLength));
                QByteArray v(reinterpret_cast<const char *>(value), static_cast<qsizetype>(valueLength));
                if (n == ":method")
                    it->second.method = v;
                else if (n == ":path")
                    it->second.path = v;
                else if (n == ":authority")
                    it->second.authority = v;
                else if (!n.startsWith(':'))
                    it->second.headers.push_back({n, v});
                return 0;
            });
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(
            callbacks, [](nghttp2_session *, std::uint8_t, std::int32_t id, const std::uint8_t *data,
                          std::size_t length, void *user) {
                auto &self = *static_cast<Session *>(user);
                auto it = self.requests_.find(id);
                if (it != self.requests_.end()) {
                    it->second.body.append(reinterpret_cast<const char *>(data),
                                           static_cast<qsizetype>(length));
                }
                return 0;
            });
        nghttp2_session_callbacks_set_on_frame_recv_callback(
            callbacks, [](nghttp2_session *, const nghttp2_frame *frame, void *user) {
                auto &self = *static_cast<Session *>(user);
                self.frameReceived(*frame);
                return 0;
            });
        nghttp2_session_callbacks_set_on_stream_close_callback(
            callbacks, [](nghttp2_session *, std::int32_t id, std::uint32_t, void *user) {
                auto &self = *static_cast<Session *>(user);
                if (self.requests_.erase(id) > 0) --self.server_.openStreams_;
                self.bodies_.erase(id);
                return 0;
            });
        nghttp2_option *option = nullptr;
        nghttp2_option_new(&option);
        nghttp2_option_set_no_auto_ping_ack(option, 1);
        if (server_.initialWindowSize_ > 0) nghttp2_option_set_no_auto_window_update(option, 1);
        // Large test header lists (HPACK floods) must go out whole.
        nghttp2_option_set_max_send_header_block_length(option, 16 << 20);
        nghttp2_session_server_new2(&session_, callbacks, this, option);
        nghttp2_option_del(option);
        nghttp2_session_callbacks_del(callbacks);
        std::vector<nghttp2_settings_entry> settings;
        if (server_.maxConcurrentStreams_ > 0) {
            settings.push_back({NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, server_.maxConcurrentStreams_});
        }
        if (server_.initialWindowSize_ > 0) {
            settings.push_back({NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, server_.initialWindowSize_});
        }
        nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings.data(), settings.size());
    }
    ~Session() { nghttp2_session_del(session_); }

    // The channel the client holds; bytes go both ways on microtasks.
    class Channel final : public Http2ByteChannel {
    public:
        explicit Channel(std::shared_ptr<Session> session) : session_(std::move(session)) {}
        ~Channel() override { abort(); }
        void open(Events events) override {
            session_->events_ = std::move(events);
            session_->channelOpen_ = true;
            auto session = session_;
            session_->server_.scheduler_.postMicrotask([session] {
                if (!session->channelOpen_) return;
                if (session->server_.stallConnections_) return;
                if (session->server_.refuseConnections_) {
                    session->failClient(QStringLiteral("Connection refused"));
                    return;
                }
                if (session->events_.up) session->events_.up();
                session->flush();
            });
        }
        void write(QByteArrayView bytes) override {
            auto session = session_;
            QByteArray copy = bytes.toByteArray();
            session_->server_.scheduler_.postMicrotask([session, copy] { session->receive(copy); });
        }
        qint64 pendingBytes() const override { return 0; }
        void close() override { detach(); }
        void abort() override { detach(); }

    private:
        void detach() {
            if (!session_->channelOpen_) return;
            session_->channelOpen_ = false;
            session_->clientClosed_ = true;
            session_->events_ = {};
        }
        std::shared_ptr<Session> session_;
    };

    void receive(const QByteArray &bytes) {
        // Bytes written before the client closed still arrive, as they would over a socket.
        if (blackHole_) return;
        ++inLibrary_;
        nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size()));
        --inLibrary_;
        flush();
    }

    void flush() {
        if (inLibrary_ > 0) {
            auto self = shared_from_this();
            server_.scheduler_.postMicrotask([self] { self->flush(); });
            return;
        }
        if (blackHole_ || !channelOpen_) return;
        QByteArray out;
        for (;;) {
            const std::uint8_t *data = nullptr;
            ++inLibrary_;
            const auto n = nghttp2_session_mem_send(session_, &data);
            --inLibrary_;
            if (n <= 0) break;
            out.append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(n));
        }
        if (out.isEmpty()) return;
        auto self = shared_from_this();
        server_.scheduler_.postMicrotask([self, out] {
            if (self->channelOpen_ && !self->blackHole_ && self->events_.received)
                self->events_.received(out);
        });
    }

    void failClient(const QString &reason) {
        if (!channelOpen_) return;
        channelOpen_ = false;
        auto failed = std::move(events_.failed);
        events_ = {};
        if (failed) failed(reason);
    }

    void frameReceived(const nghttp2_frame &frame) {
        switch (frame.hd.type) {
            case NGHTTP2_PING:
                if (!(frame.hd.flags & NGHTTP2_FLAG_ACK)) {
                    ++pings_;
                    nghttp2_submit_ping(session_, NGHTTP2_FLAG_ACK, frame.ping.opaque_data);
                }
                break;
            case NGHTTP2_RST_STREAM:
                resets_.push_back({frame.hd.stream_id, frame.rst_stream.error_code});
                break;
            case NGHTTP2_GOAWAY:
                goaways_.push_back(frame.goaway.error_code);
                break;
            case NGHTTP2_SETTINGS:
                if (!(frame.hd.flags & NGHTTP2_FLAG_ACK)) {
                    for (std::size_t i = 0; i < frame.settings.niv; ++i)
                        clientSettings_[frame.settings.iv[i].settings_id] = frame.settings.iv[i].value;
                }
                break;
            case NGHTTP2_HEADERS:
            case NGHTTP2_DATA:
                if (frame.hd.type == NGHTTP2_HEADERS && frame.headers.cat == NGHTTP2_HCAT_REQUEST &&
                    server_.onRequestHeaders) {
                    auto it = requests_.find(frame.hd.stream_id);
                    if (it != requests_.end()) {
                        const Request request = it->second;
                        server_.onRequestHeaders(request);
                    }
                }
                if (frame.hd.flags & NGHTTP2_FLAG_END_STREAM) {
                    auto it = requests_.find(frame.hd.stream_id);
                    if (it == requests_.end()) break;
                    ++server_.requestsReceived_;
                    const Request request = it->second;
                    if (server_.onRequest)
                        server_.onRequest(request);
                    else
                        server_.respond(request, 200, {}, "ok");
                }
                break;
            default:
                break;
        }
    }

    struct Body {
        QByteArray data;
        qsizetype offset = 0;
        bool open = false;  // more chunks follow
        bool end = true;
        Http2Headers trailers;
    };

    static ssize_t readBody(nghttp2_session *session, std::int32_t id, std::uint8_t *buffer,
                            std::size_t length, std::uint32_t *flags, nghttp2_data_source *, void *user) {
        auto &self = *static_cast<Session *>(user);
        auto it = self.bodies_.find(id);
        if (it == self.bodies_.end()) {
            *flags |= NGHTTP2_DATA_FLAG_EOF;
            return 0;
        }
        Body &body = it->second;
        const auto n =
            std::min<std::size_t>(length, static_cast<std::size_t>(body.data.size() - body.offset));
        std::memcpy(buffer, body.data.constData() + body.offset, n);
        body.offset += static_cast<qsizetype>(n);
        if (body.offset < body.data.size()) return static_cast<ssize_t>(n);
        if (body.open) {
            if (n == 0) return NGHTTP2_ERR_DEFERRED;
            return static_cast<ssize_t>(n);
        }
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        if (!body.trailers.empty()) {
            *flags |= NGHTTP2_DATA_FLAG_NO_END_STREAM;
            std::vector<nghttp2_nv> nv = toNv(body.trailers);
            nghttp2_submit_trailer(session, id, nv.data(), nv.size());
        }
        return static_cast<ssize_t>(n);
    }

    static std::vector<nghttp2_nv> toNv(const Http2Headers &headers) {
        std::vector<nghttp2_nv> nv;
        for (const Http2Header &h : headers) {
            nv.push_back({reinterpret_cast<std::uint8_t *>(const_cast<char *>(h.name.constData())),
                          reinterpret_cast<std::uint8_t *>(const_cast<char *>(h.value.constData())),
                          static_cast<std::size_t>(h.name.size()), static_cast<std::size_t>(h.value.size()),
                          NGHTTP2_NV_FLAG_NONE});
        }
        return nv;
    }

    void respond(std::int32_t id, int status, Http2Headers headers, QByteArray body, Http2Headers trailers,
                 bool open) {
        Http2Headers all{{":status", QByteArray::number(status)}};
        all.insert(all.end(), headers.begin(), headers.end());
        bodies_[id] = Body{std::move(body), 0, open, true, std::move(trailers)};
        nghttp2_data_provider provider{};
        provider.read_callback = &Session::readBody;
        std::vector<nghttp2_nv> nv = toNv(all);
        nghttp2_submit_response(session_, id, nv.data(), nv.size(), &provider);
        flush();
    }

    void sendData(std::int32_t id, QByteArray chunk, bool end) {
        auto it = bodies_.find(id);
        if (it == bodies_.end()) return;
        it->second.data = it->second.data.mid(it->second.offset) + chunk;
        it->second.offset = 0;
        it->second.open = !end;
        nghttp2_session_resume_data(session_, id);
        flush();
    }

    InProcessHttp2Server &server_;
    int index_;
    nghttp2_session *session_ = nullptr;
    Http2ByteChannel::Events events_;
    bool channelOpen_ = false;
    bool clientClosed_ = false;
    bool blackHole_ = false;
    int inLibrary_ = 0;
    int pings_ = 0;
    std::vector<std::pair<std::int32_t, std::uint32_t>> resets_;
    std::vector<std::uint32_t> goaways_;
    std::map<std::int32_t, Request> requests_;
    std::map<std::int32_t, Body> bodies_;
    std::map<std::int32_t, std::uint32_t> clientSettings_;
};

InProcessHttp2Server::InProcessHttp2Server(async::Scheduler &scheduler) : scheduler_(scheduler) {}
InProcessHttp2Server::~InProcessHttp2Server() = default;

Http2ByteChannelFactory InProcessHttp2Server::channelFactory() {
    return [this](const Http2Origin &) -> std::unique_ptr<Http2ByteChannel> {
        auto session = std::make_shared<Session>(*this, static_cast<int>(sessions_.size()));
        sessions_.push_back(session);
        return std::make_unique<Session::Channel>(session);
    };
}

void InProcessHttp2Server::respond(const Request &request, int status, Http2Headers headers, QByteArray body,
                                   Http2Headers trailers) {
    sessions_.at(request.session)
        ->respond(request.streamId, status, std::move(headers), std::move(body), std::move(trailers), false);
}

void InProcessHttp2Server::respondOpen(const Request &request, int status, QByteArray firstChunk,
                                       Http2Headers headers) {
    sessions_.at(request.session)
        ->respond(request.streamId, status, std::move(headers), std::move(firstChunk), {}, true);
}

void InProcessHttp2Server::sendData(const Request &request, QByteArray chunk, bool endStream) {
    sessions_.at(request.session)->sendData(request.streamId, std::move(chunk), endStream);
}

void InProcessHttp2Server::reset(const Request &request, std::uint32_t code) {
    auto &session = sessions_.at(request.session);
    nghttp2_submit_rst_stream(session->session_, NGHTTP2_FLAG_NONE, request.streamId, code);
    session->flush();
}

std::optional<std::uint32_t> InProcessHttp2Server::clientSetting(int session, std::int32_t id) const {
    const auto &settings = sessions_.at(session)->clientSettings_;
    const auto it = settings.find(id);
    if (it == settings.end()) return std::nullopt;
    return it->second;
}

void InProcessHttp2Server::goaway(int session, std::int32_t lastStreamId, std::uint32_t code) {
    auto &s = sessions_.at(session);
    nghttp2_submit_goaway(s->session_, NGHTTP2_FLAG_NONE, lastStreamId, code, nullptr, 0);
    s->flush();
}

void InProcessHttp2Server::blackHole(int session) {
    sessions_.at(session)->blackHole_ = true;
}

void InProcessHttp2Server::dropConnection(int session, const QString &reason) {
    auto s = sessions_.at(session);
    scheduler_.postMicrotask([s, reason] { s->failClient(reason); });
}

int InProcessHttp2Server::sessionCount() const {
    return static_cast<int>(sessions_.size());
}
int InProcessHttp2Server::pingsReceived(int session) const {
    return sessions_.at(session)->pings_;
}
std::vector<std::pair<std::int32_t, std::uint32_t>> InProcessHttp2Server::resetsReceived(int session) const {
    return sessions_.at(session)->resets_;
}
std::vector<std::uint32_t> InProcessHttp2Server::goawaysReceived(int session) const {
    return sessions_.at(session)->goaways_;
}
bool InProcessHttp2Server::clientClosed(int session) const {
    return sessions_.at(session)->clientClosed_;
}

}  // namespace vexo::api::testing
