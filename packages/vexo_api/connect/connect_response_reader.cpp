#include "vexo_api/connect/connect_response_reader.h"

#include <QtEndian>
#include <nlohmann/json.hpp>

#include "platform/text/secret_redaction.h"

namespace vexo::api {
namespace {

using Json = nlohmann::json;

constexpr char compressedFlag = 0x01;
constexpr char endStreamFlag = 0x02;

std::optional<Json> parseJson(const QByteArray &text) {
    Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

QString textOf(const Json &json, const char *key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// Connect's error object: {"code": "...", "message": "...", "details": [{"type": "...", "value":
// "<base64>"}]}.
std::optional<ConnectException> errorFromJson(const Json &json, const Http2Headers &metadata) {
    if (!json.is_object()) return std::nullopt;
    const auto codeIt = json.find("code");
    if (codeIt == json.end() || !codeIt->is_string()) return std::nullopt;
    const ConnectCode code = connectCodeFromName(QString::fromStdString(codeIt->get<std::string>()))
                                 .value_or(ConnectCode::unknown);
    std::vector<ConnectErrorDetail> details;
    const auto detailsIt = json.find("details");
    if (detailsIt != json.end() && detailsIt->is_array()) {
        for (const Json &detail : *detailsIt) {
            if (!detail.is_object()) continue;
            const QString value = textOf(detail, "value");
            auto decoded =
                QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            details.push_back({textOf(detail, "type"), decoded ? *decoded : QByteArray()});
        }
    }
    return ConnectException(code, clippedPeerText(textOf(json, "message")), metadata, std::move(details));
}

// What can be read of an error body that was cut at its bound: the top-level "code" and, when it
// lies whole before the cut, "message", as the parser passes them. The details after a cut are lost.
class ErrorPrefixReader final : public nlohmann::json_sax<Json> {
public:
    std::optional<std::string> code;
    std::optional<std::string> message;
    bool isObject = false;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &text) override {
        if (depth_ == 1 && key_ == "code") code = text;
        if (depth_ == 1 && key_ == "message") message = text;
        return value();
    }
    bool binary(binary_t &) override { return value(); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) isObject = true;
        return enter();
    }
    bool key(string_t &name) override {
        if (depth_ == 1) key_ = name;
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter() && depth_ > 1; }  // an array is no error
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
        return false;
    }

private:
    bool value() {
        if (depth_ == 1) key_.clear();
        return depth_ > 0;
    }
    bool enter() {
        if (depth_ == 1) key_.clear();
        ++depth_;
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::string key_;
};

std::optional<ConnectException> errorFromPrefix(const QByteArray &prefix, const Http2Headers &metadata) {
    ErrorPrefixReader reader;
    Json::sax_parse(prefix.constData(), prefix.constData() + prefix.size(), &reader,
                    nlohmann::json::input_format_t::json, false);
    if (!reader.isObject || !reader.code) return std::nullopt;
    const ConnectCode code =
        connectCodeFromName(QString::fromStdString(*reader.code)).value_or(ConnectCode::unknown);
    return ConnectException(code, clippedPeerText(QString::fromStdString(reader.message.value_or(""))),
                            metadata);
}

}  // namespace

QString clippedPeerText(QString text) {
    constexpr qsizetype limit = 4096;
    if (text.size() > limit) {
        // Not inside a surrogate pair.
        qsizetype cut = limit;
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        text.truncate(cut);
        text += QChar(0x2026);
    }
    return text::redactSecrets(text);
}

QString connectSizeLimitMessage(qint64 size, qint64 limit) {
    return QStringLiteral("The response message of %1 bytes exceeds the limit of %2 bytes.")
        .arg(size)
        .arg(limit);
}

std::vector<ConnectEnvelopeReader::Envelope> ConnectEnvelopeReader::add(QByteArrayView bytes) {
    std::vector<Envelope> out;
    buffer_.append(bytes.data(), bytes.size());
    qsizetype offset = 0;
    while (buffer_.size() - offset >= 5) {
        const char flags = buffer_.at(offset);
        const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset + 1);
        if (flags & compressedFlag) {
            throw ConnectException(
                ConnectCode::unknown,
                QStringLiteral("The server sent a compressed message, which was not asked for."));
        }
        if (static_cast<qint64>(length) > maxMessageBytes_) {
            throw ConnectException(ConnectCode::unknown, connectSizeLimitMessage(length, maxMessageBytes_));
        }
        if (buffer_.size() - offset - 5 < static_cast<qsizetype>(length)) break;
        out.push_back({(flags & endStreamFlag) != 0, buffer_.mid(offset + 5, length)});
        offset += 5 + static_cast<qsizetype>(length);
    }
    buffer_.remove(0, offset);
    return out;
}

std::optional<ConnectException> parseConnectErrorJson(const QByteArray &body, const Http2Headers &metadata,
                                                      bool cut) {
    const auto json = parseJson(body);
    if (!json) return cut ? errorFromPrefix(body, metadata) : std::nullopt;
    return errorFromJson(*json, metadata);
}

ConnectEndStream parseConnectEndStream(const QByteArray &text, const Http2Headers &headers) {
    const auto json = parseJson(text);
    if (!json || !json->is_object()) {
        throw ConnectException(ConnectCode::unknown,
                               QStringLiteral("The end-stream message is not valid JSON."));
    }
    ConnectEndStream end;
    end.metadata = headers;
    const auto metadataIt = json->find("metadata");
    if (metadataIt != json->end() && metadataIt->is_object()) {
        for (const auto &[key, values] : metadataIt->items()) {
            if (!values.is_array()) continue;
            for (const Json &value : values) {
                if (value.is_string()) {
                    end.metadata.push_back({QByteArray::fromStdString(key),
                                            QByteArray::fromStdString(value.get<std::string>())});
                }
            }
        }
    }
    const auto errorIt = json->find("error");
    if (errorIt != json->end() && !errorIt->is_null()) {
        end.error = errorFromJson(*errorIt, end.metadata);
        if (!end.error) {
            throw ConnectException(ConnectCode::unknown,
                                   QStringLiteral("The end-stream error is not a Connect error."));
        }
    }
    return end;
}

}  // namespace vexo::api
