#include "platform/errors/errors.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/errors/duration_text.h"
#include "platform/errors/stack_trace.h"

namespace vexo {

// Both texts are made on first use: what() must reach the most derived toString(), which a
// constructor cannot call, and naming stack frames is too slow to do for every error thrown.
struct Error::Trace {
    std::vector<void *> frames;
    std::once_flag once;
    QString text;
};

struct Error::What {
    std::once_flag once;
    std::string text;
};

Error::Error(QString message)
    : message_(std::move(message)), trace_(std::make_shared<Trace>()), what_(std::make_shared<What>()) {
    trace_->frames = captureStackFrames(1);
}

Error::Error(QString message, QString stackTrace)
    : message_(std::move(message)), trace_(std::make_shared<Trace>()), what_(std::make_shared<What>()) {
    std::call_once(trace_->once, [&] { trace_->text = std::move(stackTrace); });
}

Error::~Error() = default;

Error::Error(const Error &other)
    : std::exception(other),
      message_(other.message_),
      trace_(other.trace_),
      what_(std::make_shared<What>()) {}

Error &Error::operator=(const Error &other) {
    message_ = other.message_;
    trace_ = other.trace_;
    what_ = std::make_shared<What>();
    return *this;
}

QString Error::toString() const {
    return message_;
}

const char *Error::what() const noexcept {
    std::call_once(what_->once, [this] { what_->text = toString().toStdString(); });
    return what_->text.c_str();
}

const QString &Error::stackTrace() const {
    std::call_once(trace_->once, [this] { trace_->text = stackTraceText(trace_->frames); });
    return trace_->text;
}

ArgumentError::ArgumentError(QString message, std::optional<QString> name, std::optional<QString> value)
    : Error(std::move(message)), name_(std::move(name)), value_(std::move(value)) {}

QString ArgumentError::errorName() const {
    return value_ ? QStringLiteral("Invalid argument") : QStringLiteral("Invalid argument(s)");
}

QString ArgumentError::toString() const {
    QString text = errorName();
    if (name_) text += QStringLiteral(" (") + *name_ + QLatin1Char(')');
    if (!message().isNull()) text += QStringLiteral(": ") + message();
    if (!value_) return text;
    return text + errorExplanation() + QStringLiteral(": ") + *value_;
}

namespace {

const char *shortEscape(char16_t unit) {
    switch (unit) {
        case u'"':
            return "\\\"";
        case u'\\':
            return "\\\\";
        case u'\b':
            return "\\b";
        case u'\f':
            return "\\f";
        case u'\n':
            return "\\n";
        case u'\r':
            return "\\r";
        case u'\t':
            return "\\t";
        default:
            return nullptr;
    }
}

}  // namespace

QString ArgumentError::quoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    const auto escapeUnit = [&out](char16_t unit) {
        out += QStringLiteral("\\u") + QString::number(unit, 16).rightJustified(4, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (const char *escape = shortEscape(unit)) {
            out += QLatin1String(escape);
            continue;
        }
        if (unit < 0x20) {
            escapeUnit(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += text.at(i);
            out += text.at(++i);
        } else if (QChar::isSurrogate(unit)) {
            escapeUnit(unit);  // a lone half of a pair cannot be written as UTF-8
        } else {
            out += text.at(i);
        }
    }
    out += QLatin1Char('"');
    return out;
}

RangeError::RangeError(QString message) : RangeError(std::move(message), {}, {}, {}, {}) {}

RangeError::RangeError(QString message, std::optional<QString> name, std::optional<QString> value,
                       std::optional<qint64> start, std::optional<qint64> end)
    : ArgumentError(std::move(message), std::move(name), std::move(value)), start_(start), end_(end) {}

RangeError RangeError::value(qint64 value, std::optional<QString> name, QString message) {
    return RangeError(std::move(message), std::move(name), QString::number(value), {}, {});
}

RangeError RangeError::range(qint64 value, std::optional<qint64> minimum, std::optional<qint64> maximum,
                             std::optional<QString> name, QString message) {
    return RangeError(std::move(message), std::move(name), QString::number(value), minimum, maximum);
}

void RangeError::checkValidRange(qint64 start, qint64 end, qint64 length) {
    if (start < 0 || start > length) throw range(start, 0, length, QStringLiteral("start"));
    if (end < start || end > length) throw range(end, start, length, QStringLiteral("end"));
}

QString RangeError::errorExplanation() const {
    if (!start_) return end_ ? QStringLiteral(": Not less than or equal to %1").arg(*end_) : QString();
    if (!end_) return QStringLiteral(": Not greater than or equal to %1").arg(*start_);
    if (*end_ > *start_) return QStringLiteral(": Not in inclusive range %1..%2").arg(*start_).arg(*end_);
    if (*end_ < *start_) return QStringLiteral(": Valid value range is empty");
    return QStringLiteral(": Only valid value is %1").arg(*start_);
}

IndexError::IndexError(qint64 index, qint64 length, std::optional<QString> name, QString message)
    : RangeError(std::move(message), std::move(name), QString::number(index), 0, length - 1),
      index_(index),
      length_(length) {}

QString IndexError::errorExplanation() const {
    if (index_ < 0) return QStringLiteral(": index must not be negative");
    if (length_ == 0) return QStringLiteral(": no indices are valid");
    return QStringLiteral(": index should be less than %1").arg(length_);
}

StateError::StateError(QString message) : Error(std::move(message)) {}

QString StateError::toString() const {
    return QStringLiteral("Bad state: ") + message();
}

FormatError::FormatError(QString message, std::optional<qint64> offset, QString source)
    : Error(std::move(message)), offset_(offset), source_(std::move(source)) {}

QString FormatError::toString() const {
    QString report = QStringLiteral("FormatException");
    if (!message().isEmpty()) report += QStringLiteral(": ") + message();
    std::optional<qint64> offset = offset_;
    if (source_.isNull()) {
        if (offset) report += QStringLiteral(" (at offset %1)").arg(*offset);
        return report;
    }
    const qint64 size = source_.size();
    if (offset && (*offset < 0 || *offset > size)) offset.reset();
    if (!offset) {
        const QString shown = size > 78 ? source_.left(75) + QStringLiteral("...") : source_;
        return report + QLatin1Char('\n') + shown;
    }
    // Lines end at LF, CR or CR LF; the line and column are counted in UTF-16 units from 1.
    qint64 lineNumber = 1;
    qint64 lineStart = 0;
    bool previousWasCr = false;
    for (qint64 i = 0; i < *offset; ++i) {
        const char16_t unit = source_.at(i).unicode();
        if (unit == u'\n') {
            if (lineStart != i || !previousWasCr) ++lineNumber;
            lineStart = i + 1;
            previousWasCr = false;
        } else if (unit == u'\r') {
            ++lineNumber;
            lineStart = i + 1;
            previousWasCr = true;
        }
    }
    if (lineNumber > 1) {
        report +=
            QStringLiteral(" (at line %1, character %2)\n").arg(lineNumber).arg(*offset - lineStart + 1);
    } else {
        report += QStringLiteral(" (at character %1)\n").arg(*offset + 1);
    }
    qint64 lineEnd = size;
    for (qint64 i = *offset; i < size; ++i) {
        const char16_t unit = source_.at(i).unicode();
        if (unit == u'\n' || unit == u'\r') {
            lineEnd = i;
            break;
        }
    }
    // A long line is shown as 75 units around the offset, anchored at the nearer end.
    qint64 start = lineStart;
    qint64 end = lineEnd;
    QString prefix;
    QString postfix;
    if (lineEnd - lineStart > 78) {
        if (*offset - lineStart < 75) {
            end = start + 75;
            postfix = QStringLiteral("...");
        } else if (end - *offset < 75) {
            start = end - 75;
            prefix = QStringLiteral("...");
        } else {
            start = *offset - 36;
            end = *offset + 36;
            prefix = postfix = QStringLiteral("...");
        }
    }
    const qint64 mark = *offset - start + prefix.size();
    return report + prefix + source_.mid(start, end - start) + postfix + QLatin1Char('\n') +
           QString(mark, QLatin1Char(' ')) + QStringLiteral("^\n");
}

TypeError::TypeError(QString message) : Error(std::move(message)) {}

TimeoutError::TimeoutError(QString message, std::optional<std::chrono::microseconds> duration)
    : Error(std::move(message)), duration_(duration) {}

QString TimeoutError::toString() const {
    QString text = QStringLiteral("TimeoutException");
    if (duration_) text += QStringLiteral(" after ") + durationText(*duration_);
    if (!message().isNull()) text += QStringLiteral(": ") + message();
    return text;
}

}  // namespace vexo
