#include "vexo_notifications/history/vexo_notification_history_codec.h"

#include <QStringView>
#include <limits>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"

namespace vexo {

namespace {

// --- writing ---------------------------------------------------------------------------------

void appendString(QString &out, const QString &value) {
    out += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\b':
                out += QStringLiteral("\\b");
                break;
            case u'\f':
                out += QStringLiteral("\\f");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            default:
                if (c.unicode() < 0x20) {
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
                } else {
                    out += c;
                }
        }
    }
    out += u'"';
}

// Writes an object whose members are given in order, one per line, indented by two spaces a level.
class ObjectWriter {
public:
    ObjectWriter(QString &out, int level) : out_(out), level_(level) { out_ += u'{'; }

    void key(const QString &name) {
        out_ += first_ ? QStringLiteral("\n") : QStringLiteral(",\n");
        first_ = false;
        out_ += QString(2 * (level_ + 1), u' ');
        appendString(out_, name);
        out_ += QStringLiteral(": ");
    }
    void string(const QString &name, const QString &value) {
        key(name);
        appendString(out_, value);
    }
    void optionalString(const QString &name, const std::optional<QString> &value) {
        key(name);
        if (value) {
            appendString(out_, *value);
        } else {
            out_ += QStringLiteral("null");
        }
    }
    void raw(const QString &name, const QString &value) {
        key(name);
        out_ += value;
    }
    void end() {
        if (!first_) out_ += u'\n' + QString(2 * level_, u' ');
        out_ += u'}';
    }
    int level() const { return level_; }

private:
    QString &out_;
    int level_;
    bool first_ = true;
};

void appendNotification(QString &out, const VexoNotification &notification, int level) {
    ObjectWriter object(out, level);
    object.string(QStringLiteral("id"), notification.id());
    object.string(QStringLiteral("code"), notification.code());
    object.string(QStringLiteral("title"), notification.title());
    object.string(QStringLiteral("severity"), notificationName(notification.severity()));
    object.string(QStringLiteral("source"), notificationName(notification.source()));
    object.string(QStringLiteral("message"), notification.message());
    object.optionalString(QStringLiteral("operation"), notification.operation());
    object.optionalString(QStringLiteral("correlationId"), notification.correlationId());
    object.optionalString(QStringLiteral("aggregationKey"), notification.aggregationKey());
    object.optionalString(QStringLiteral("stackTrace"), notification.stackTrace());
    object.string(QStringLiteral("occurredAt"), notification.occurredAt().toLocal().toIso8601String());
    object.string(QStringLiteral("lastOccurredAt"),
                  notification.lastOccurredAt().toLocal().toIso8601String());
    object.raw(QStringLiteral("occurrenceCount"), QString::number(notification.occurrenceCount()));
    object.raw(QStringLiteral("isRead"),
               notification.isRead() ? QStringLiteral("true") : QStringLiteral("false"));
    object.key(QStringLiteral("messageAccent"));
    if (const auto &accent = notification.messageAccent()) {
        ObjectWriter inner(out, level + 1);
        inner.string(QStringLiteral("text"), accent->text);
        inner.raw(QStringLiteral("color"), QString::number(accent->color));
        inner.end();
    } else {
        out += QStringLiteral("null");
    }
    const auto &marker = notification.messageMarkerColor();
    object.raw(QStringLiteral("messageMarkerColor"),
               marker ? QString::number(*marker) : QStringLiteral("null"));
    object.key(QStringLiteral("details"));
    ObjectWriter details(out, level + 1);
    for (const auto &[name, value] : notification.details()) details.string(name, value);
    details.end();
    object.end();
}

// --- reading ---------------------------------------------------------------------------------

// A parsed JSON value. Qt's own parser turns 1.0 into the integer 1 and sorts object keys; here a
// number written with a fraction or an exponent stays a non-integer, and members keep file order.
struct Json {
    enum class Kind { null, boolean, integer, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    qint64 integer = 0;
    double number = 0;
    QString string;
    std::vector<Json> items;
    std::vector<std::pair<QString, Json>> members;

    // A key given twice takes its last value.
    const Json *find(const QString &key) const {
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            if (it->first == key) return &it->second;
        }
        return nullptr;
    }
    bool isNull() const { return kind == Kind::null; }
    bool isNumber() const { return kind == Kind::integer || kind == Kind::number; }
    double toDouble() const { return kind == Kind::integer ? static_cast<double>(integer) : number; }
};

class JsonParser {
public:
    explicit JsonParser(const QString &text) : text_(text) {}

    Json parseDocument() {
        Json value = parseValue(0);
        skipBlanks();
        if (at_ != text_.size()) fail("Unexpected character");
        return value;
    }

private:
    static constexpr int maxDepth = 256;

    [[noreturn]] void fail(const char *message) const { throw FormatError(QString::fromUtf8(message), at_); }

    void skipBlanks() {
        while (at_ < text_.size()) {
            const char16_t c = text_[at_].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
            ++at_;
        }
    }
    bool consume(QStringView word) {
        if (QStringView(text_).sliced(at_).startsWith(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    char16_t peek() const { return at_ < text_.size() ? text_[at_].unicode() : u'\0'; }

    Json parseValue(int depth) {
        if (depth > maxDepth) fail("Nesting too deep");
        skipBlanks();
        Json value;
        const char16_t c = peek();
        if (c == u'{') {
            value.kind = Json::Kind::object;
            ++at_;
            skipBlanks();
            if (peek() == u'}') {
                ++at_;
                return value;
            }
            for (;;) {
                skipBlanks();
                if (peek() != u'"') fail("Expected a key");
                QString key = parseString();
                skipBlanks();
                if (peek() != u':') fail("Expected ':'");
                ++at_;
                value.members.emplace_back(std::move(key), parseValue(depth + 1));
                skipBlanks();
                if (peek() == u',') {
                    ++at_;
                } else if (peek() == u'}') {
                    ++at_;
                    return value;
                } else {
                    fail("Expected ',' or '}'");
                }
            }
        }
        if (c == u'[') {
            value.kind = Json::Kind::array;
            ++at_;
            skipBlanks();
            if (peek() == u']') {
                ++at_;
                return value;
            }
            for (;;) {
                value.items.push_back(parseValue(depth + 1));
                skipBlanks();
                if (peek() == u',') {
                    ++at_;
                } else if (peek() == u']') {
                    ++at_;
                    return value;
                } else {
                    fail("Expected ',' or ']'");
                }
            }
        }
        if (c == u'"') {
            value.kind = Json::Kind::string;
            value.string = parseString();
            return value;
        }
        if (consume(u"true")) {
            value.kind = Json::Kind::boolean;
            value.boolean = true;
            return value;
        }
        if (consume(u"false")) {
            value.kind = Json::Kind::boolean;
            return value;
        }
        if (consume(u"null")) return value;
        if (c == u'-' || (c >= u'0' && c <= u'9')) return parseNumber();
        fail("Unexpected character");
    }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    Json parseNumber() {
        const qsizetype begin = at_;
        bool integral = true;
        if (peek() == u'-') ++at_;
        if (peek() == u'0') {
            ++at_;
        } else if (isDigit(peek())) {
            while (isDigit(peek())) ++at_;
        } else {
            fail("Invalid number");
        }
        if (peek() == u'.') {
            integral = false;
            ++at_;
            if (!isDigit(peek())) fail("Invalid number");
            while (isDigit(peek())) ++at_;
        }
        if (peek() == u'e' || peek() == u'E') {
            integral = false;
            ++at_;
            if (peek() == u'+' || peek() == u'-') ++at_;
            if (!isDigit(peek())) fail("Invalid number");
            while (isDigit(peek())) ++at_;
        }
        const QStringView token = QStringView(text_).sliced(begin, at_ - begin);
        Json value;
        bool ok = false;
        if (integral) {
            value.integer = token.toLongLong(&ok);
            if (ok) {
                value.kind = Json::Kind::integer;
                return value;
            }
        }
        // Integers beyond 64 bits are read as doubles, as the format's other readers do.
        value.kind = Json::Kind::number;
        value.number = token.toDouble(&ok);
        return value;
    }

    int hexDigit() {
        const char16_t c = peek();
        ++at_;
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        fail("Invalid escape");
    }

    QString parseString() {
        ++at_;  // the opening quote
        QString out;
        for (;;) {
            if (at_ >= text_.size()) fail("Unterminated string");
            const char16_t c = text_[at_].unicode();
            ++at_;
            if (c == u'"') return out;
            if (c < 0x20) fail("Control character in string");
            if (c != u'\\') {
                out += QChar(c);
                continue;
            }
            const char16_t e = peek();
            ++at_;
            switch (e) {
                case u'"':
                    out += u'"';
                    break;
                case u'\\':
                    out += u'\\';
                    break;
                case u'/':
                    out += u'/';
                    break;
                case u'b':
                    out += u'\b';
                    break;
                case u'f':
                    out += u'\f';
                    break;
                case u'n':
                    out += u'\n';
                    break;
                case u'r':
                    out += u'\r';
                    break;
                case u't':
                    out += u'\t';
                    break;
                case u'u': {
                    int code = 0;
                    for (int i = 0; i < 4; ++i) code = code * 16 + hexDigit();
                    out += QChar(static_cast<char16_t>(code));
                    break;
                }
                default:
                    --at_;
                    fail("Invalid escape");
            }
        }
    }

    const QString &text_;
    qsizetype at_ = 0;
};

[[noreturn]] void formatError(const QString &message) {
    throw FormatError(message);
}

const Json &member(const Json &object, const QString &key) {
    static const Json absent;
    const Json *found = object.find(key);
    return found ? *found : absent;
}

std::optional<quint32> colourOf(const Json &value) {
    if (value.kind != Json::Kind::integer || value.integer < 0 || value.integer > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<quint32>(value.integer);
}

QString requiredString(const Json &object, const QString &key) {
    const Json &value = member(object, key);
    if (value.kind != Json::Kind::string || value.string.trimmed().isEmpty()) {
        formatError(QStringLiteral("Missing notification field: %1.").arg(key));
    }
    return value.string;
}

std::optional<QString> optionalString(const Json &object, const QString &key) {
    const Json &value = member(object, key);
    if (value.kind != Json::Kind::string || value.string.isEmpty()) return std::nullopt;
    return value.string;
}

template <class E>
E requiredName(const Json &object, const QString &key) {
    const QString name = requiredString(object, key);
    const auto parsed = parseNotificationName<E>(name);
    if (!parsed) formatError(QStringLiteral("Unknown notification enum value: %1.").arg(name));
    return *parsed;
}

DateTime requiredTimestamp(const Json &object, const QString &key) {
    return DateTime::parse(requiredString(object, key)).toLocal();
}

VexoNotification decodeNotification(const Json &object) {
    VexoNotificationFields fields;
    fields.id = requiredString(object, QStringLiteral("id"));
    fields.code = requiredString(object, QStringLiteral("code"));
    fields.title = requiredString(object, QStringLiteral("title"));
    fields.severity = requiredName<VexoNotificationSeverity>(object, QStringLiteral("severity"));
    fields.source = requiredName<VexoNotificationSource>(object, QStringLiteral("source"));
    fields.message = requiredString(object, QStringLiteral("message"));
    fields.operation = optionalString(object, QStringLiteral("operation"));
    fields.correlationId = optionalString(object, QStringLiteral("correlationId"));
    fields.aggregationKey = optionalString(object, QStringLiteral("aggregationKey"));
    fields.stackTrace = optionalString(object, QStringLiteral("stackTrace"));
    fields.occurredAt = requiredTimestamp(object, QStringLiteral("occurredAt"));
    fields.lastOccurredAt = requiredTimestamp(object, QStringLiteral("lastOccurredAt"));

    const Json &count = member(object, QStringLiteral("occurrenceCount"));
    if (count.kind != Json::Kind::integer || count.integer < 1 ||
        count.integer > std::numeric_limits<int>::max()) {
        formatError(QStringLiteral("Invalid notification field: occurrenceCount."));
    }
    fields.occurrenceCount = static_cast<int>(count.integer);

    const Json &isRead = member(object, QStringLiteral("isRead"));
    if (isRead.kind != Json::Kind::boolean)
        formatError(QStringLiteral("Invalid notification field: isRead."));
    fields.isRead = isRead.boolean;

    const Json &accent = member(object, QStringLiteral("messageAccent"));
    if (!accent.isNull()) {
        if (accent.kind != Json::Kind::object)
            formatError(QStringLiteral("Invalid notification message accent."));
        const QString text = requiredString(accent, QStringLiteral("text"));
        const auto colour = colourOf(member(accent, QStringLiteral("color")));
        if (!colour) formatError(QStringLiteral("Invalid notification field: color."));
        fields.messageAccent = VexoNotificationMessageAccent{text, *colour};
    }

    const Json &marker = member(object, QStringLiteral("messageMarkerColor"));
    if (!marker.isNull()) {
        const auto colour = colourOf(marker);
        if (!colour) formatError(QStringLiteral("Invalid notification marker color."));
        fields.messageMarkerColor = *colour;
    }

    const Json &details = member(object, QStringLiteral("details"));
    if (!details.isNull()) {
        if (details.kind != Json::Kind::object) formatError(QStringLiteral("Invalid notification details."));
        for (const auto &[key, value] : details.members) {
            if (value.kind == Json::Kind::string) fields.details.set(key, value.string);
        }
    }
    return VexoNotification(std::move(fields));
}

}  // namespace

QString VexoNotificationHistoryCodec::encode(const VexoNotificationHistoryDocument &document) {
    QString out;
    ObjectWriter root(out, 0);
    root.raw(QStringLiteral("schemaVersion"), QStringLiteral("1"));
    root.string(QStringLiteral("agentId"), document.agentId);
    root.key(QStringLiteral("notifications"));
    if (document.notifications.empty()) {
        out += QStringLiteral("[]");
    } else {
        out += u'[';
        bool first = true;
        for (const VexoNotification &notification : document.notifications) {
            out += first ? QStringLiteral("\n    ") : QStringLiteral(",\n    ");
            first = false;
            appendNotification(out, notification, 2);
        }
        out += QStringLiteral("\n  ]");
    }
    root.end();
    out += u'\n';
    return out;
}

VexoNotificationHistoryDocument VexoNotificationHistoryCodec::decode(const QString &text) {
    // A syntax error names its offset only: an old file may still hold what it should not, so its
    // text stays out of the error.
    const Json root = JsonParser(text).parseDocument();
    if (root.kind != Json::Kind::object)
        formatError(QStringLiteral("Notification history must be an object."));
    // Any number equal to 1 is the version (1.0 too); only counts and colours must be integers.
    const Json &version = member(root, QStringLiteral("schemaVersion"));
    if (!version.isNumber() || version.toDouble() != 1.0) {
        formatError(QStringLiteral("Unsupported notification history schema."));
    }
    VexoNotificationHistoryDocument document;
    document.agentId = requiredString(root, QStringLiteral("agentId"));
    const Json &list = member(root, QStringLiteral("notifications"));
    if (list.kind != Json::Kind::array) formatError(QStringLiteral("Notification history list is missing."));
    for (const Json &element : list.items) {
        if (element.kind != Json::Kind::object) continue;
        try {
            document.notifications.push_back(decodeNotification(element));
        } catch (const FormatError &) {
            // A damaged element is dropped alone; the rest of the history still loads.
        }
    }
    return document;
}

}  // namespace vexo
