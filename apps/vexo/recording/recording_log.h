#pragma once

// RecordingLog: the recording controller's console lines, "[operator][recording] <time> <message>",
// the time the scheduler's in ISO 8601. Every line goes to one sink: standard error in the program,
// a list in tests. Messages carry call ids, statuses and sizes, never an address (it holds a token).
//
//     RecordingLog log(scheduler);                       // to stderr
//     log.write(u"open requested: callId=42"_s);
//
// Use on the scheduler's thread.

#include <QString>
#include <functional>

#include "platform/async/scheduler.h"

namespace vexo {

class RecordingLog {
public:
    using Sink = std::function<void(const QString &line)>;

    // Writes each line with a line break to standard error.
    static Sink standardError();

    explicit RecordingLog(async::Scheduler &scheduler, Sink sink = standardError());

    void write(const QString &message) const;

private:
    async::Scheduler &scheduler_;
    Sink sink_;
};

}  // namespace vexo
