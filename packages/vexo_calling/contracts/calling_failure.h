#pragma once

// How every calling operation fails: a CallingFailure (kind, dotted code, English message,
// recoverable flag, details) carried by a CallingException. A failure has no value equality: copies
// share one record and compare equal, two failures built separately never do, so "the same failure"
// can be followed from a media event to the operation that failed with it.
//
//     throw CallingException::of("call.not_found", CallingFailureKind::notFound, "Call x does not exist.");
//     catch (const CallingException &e) { e.failure().code(); }   // "call.not_found"
//
// Values are immutable and may be shared freely within one thread.

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>

#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

enum class CallingFailureKind {
    invalidState,
    notFound,
    transport,
    registration,
    authentication,
    protocol,
    timeout,
    media,
    rejected,
    canceled,
    unsupported,
    internal,
};

template <>
struct EnumNames<CallingFailureKind> {
    static constexpr std::string_view type = "CallingFailureKind";
    static constexpr std::array<std::string_view, 12> values{
        "invalidState", "notFound", "transport", "registration", "authentication", "protocol",
        "timeout",      "media",    "rejected",  "canceled",     "unsupported",    "internal"};
};

class CallingFailure {
public:
    // Checks nothing; keeps its own copy of the details.
    CallingFailure(QString code, CallingFailureKind kind, QString message, bool recoverable = false,
                   TextMap details = {});

    CallingFailureKind kind() const { return data_->kind; }
    const QString &code() const { return data_->code; }
    const QString &message() const { return data_->message; }
    bool recoverable() const { return data_->recoverable; }
    const TextMap &details() const { return data_->details; }

    // "CallingFailure(<code>, <message>)"
    QString toString() const;

    // Identity: true only for copies of one failure.
    friend bool operator==(const CallingFailure &left, const CallingFailure &right) {
        return left.data_ == right.data_;
    }

private:
    struct Data {
        CallingFailureKind kind;
        QString code;
        QString message;
        bool recoverable;
        TextMap details;
    };
    std::shared_ptr<const Data> data_;
};

class CallingException : public std::exception {
public:
    explicit CallingException(CallingFailure failure);
    static CallingException of(QString code, CallingFailureKind kind, QString message);

    const CallingFailure &failure() const { return failure_; }
    // The text form of the failure.
    QString toString() const { return failure_.toString(); }
    const char *what() const noexcept override { return what_.constData(); }

private:
    CallingFailure failure_;
    QByteArray what_;
};

// The failure kind for an error code of the native media plugin; the whole code is compared.
CallingFailureKind mediaFailureKindForCode(const QString &code);

}  // namespace vexo
