#pragma once

// CrashReportingClient: what the program asks of a crash-reporting service. It is set up with an
// options callback, then runs the application inside itself, so that what escapes the application
// is reported; a report scope carries tags into every report. No implementation is part of this
// build (the reporting address must stay empty); tests use the double in testing/.
//
//     co_await client.initialize([&](CrashReportingOptions &o) { o.release = release; },
//                                [&] { return startApplication(identity); });
//     client.scope().setTag(u"app.platform"_s, u"windows"_s);
//
// Use on the UI thread.

#include <QString>
#include <functional>

#include "platform/async/future.h"

namespace vexo {

struct CrashReportingOptions {
    QString reportingAddress;
    QString release;
    QString environment;
    double tracesSampleRate = 0;
};

class CrashReportScope {
public:
    virtual ~CrashReportScope();
    // Tags set here reach the client's own scope observers too.
    virtual void setTag(const QString &key, const QString &value) = 0;
};

class CrashReportingClient {
public:
    using ApplicationRunner = std::function<async::Future<void>()>;

    virtual ~CrashReportingClient();
    // Completes as the runner does; fails with the client's own error when it could not start, in
    // which case the runner may not have run.
    virtual async::Future<void> initialize(std::function<void(CrashReportingOptions &)> configure,
                                           ApplicationRunner runApplication) = 0;
    virtual CrashReportScope &scope() = 0;
};

}  // namespace vexo
