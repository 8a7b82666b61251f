#pragma once

// The named error kinds, thrown as exceptions; each has the text form its callers and logs expect.
// A null QString (as opposed to an empty one) means "not given" wherever a text is optional.
//
//     throw StateError("Example session is disposed.");        // "Bad state: Example session is disposed."
//     throw ArgumentError("Must not be empty.", "managerId");  // "Invalid argument(s) (managerId): Must not
//     be empty." catch (const Error &error) { log(error.toString(), error.stackTrace()); }
//
// The stack is taken where the error is constructed and named on first use of stackTrace(); an
// error raised on behalf of an earlier one may carry that one's stack instead.
// Errors are immutable; copies may be read from any thread.

#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace vexo {

class Error : public std::exception {
public:
    explicit Error(QString message);
    ~Error() override;
    Error(const Error &);
    Error &operator=(const Error &);

    const QString &message() const { return message_; }
    virtual QString toString() const;            // the message, for this base kind
    const char *what() const noexcept override;  // UTF-8 of toString()
    const QString &stackTrace() const;           // may be empty

protected:
    // For an error raised on behalf of an earlier one: it reports that one's stack, not its own.
    Error(QString message, QString stackTrace);

private:
    struct Trace;
    struct What;
    QString message_;
    std::shared_ptr<Trace> trace_;  // shared by copies
    std::shared_ptr<What> what_;    // per object: a sliced copy has a text of its own
};

// An argument a caller should not have passed. `value` is the text of the value refused, inserted
// as it stands: numbers as digits, strings through quoted().
//     ArgumentError("Must not be empty.", "name")            -> "Invalid argument(s) (name): Must not be
//     empty." ArgumentError("Unknown", "kind", quoted("x"))          -> "Invalid argument (kind): Unknown:
//     \"x\""
class ArgumentError : public Error {
public:
    explicit ArgumentError(QString message, std::optional<QString> name = {},
                           std::optional<QString> value = {});

    const std::optional<QString> &name() const { return name_; }
    const std::optional<QString> &value() const { return value_; }
    QString toString() const override;

    // A string value as error texts show it: in double quotes, with JSON escapes.
    static QString quoted(const QString &text);

protected:
    virtual QString errorName() const;
    virtual QString errorExplanation() const { return {}; }

private:
    std::optional<QString> name_;
    std::optional<QString> value_;
};

// A number outside its allowed range; an argument error.
//     RangeError::range(7, 0, 5, "count")  -> "RangeError (count): Invalid value: Not in inclusive range
//     0..5: 7"
class RangeError : public ArgumentError {
public:
    explicit RangeError(QString message);  // "RangeError: <message>"

    static RangeError value(qint64 value, std::optional<QString> name = {},
                            QString message = QStringLiteral("Value not in range"));
    static RangeError range(qint64 value, std::optional<qint64> minimum, std::optional<qint64> maximum,
                            std::optional<QString> name = {},
                            QString message = QStringLiteral("Invalid value"));
    // Throws range(...) named `start` or `end` unless 0 <= start <= end <= length.
    static void checkValidRange(qint64 start, qint64 end, qint64 length);

    std::optional<qint64> start() const { return start_; }
    std::optional<qint64> end() const { return end_; }

protected:
    RangeError(QString message, std::optional<QString> name, std::optional<QString> value,
               std::optional<qint64> start, std::optional<qint64> end);
    QString errorName() const override { return QStringLiteral("RangeError"); }
    QString errorExplanation() const override;

private:
    std::optional<qint64> start_;
    std::optional<qint64> end_;
};

// An index outside 0 .. length-1.
//     IndexError(5, 3, "index") -> "RangeError (index): Index out of range: index should be less than 3: 5"
class IndexError : public RangeError {
public:
    IndexError(qint64 index, qint64 length, std::optional<QString> name = {},
               QString message = QStringLiteral("Index out of range"));

    qint64 index() const { return index_; }
    qint64 length() const { return length_; }

protected:
    QString errorExplanation() const override;

private:
    qint64 index_;
    qint64 length_;
};

// An operation not allowed in the current state: "Bad state: <message>".
class StateError : public Error {
public:
    explicit StateError(QString message);
    QString toString() const override;
};

// Input that does not have the expected form. With a source text and an offset into it, the text
// form points at the place: "FormatException: Bad digit (at character 3)\n12x4\n  ^\n". Without a
// source only the offset is named: "FormatException: Missing extension byte (at offset 3)".
class FormatError : public Error {
public:
    explicit FormatError(QString message, std::optional<qint64> offset = {}, QString source = {});

    std::optional<qint64> offset() const { return offset_; }
    const QString &source() const { return source_; }
    QString toString() const override;

private:
    std::optional<qint64> offset_;
    QString source_;
};

// A value of another kind than the one asked for; the text form is the message alone.
class TypeError : public Error {
public:
    explicit TypeError(QString message);
};

// A wait that ran out: "TimeoutException after 0:00:05.000000: <message>".
class TimeoutError : public Error {
public:
    explicit TimeoutError(QString message, std::optional<std::chrono::microseconds> duration = {});

    std::optional<std::chrono::microseconds> duration() const { return duration_; }
    QString toString() const override;

private:
    std::optional<std::chrono::microseconds> duration_;
};

}  // namespace vexo
