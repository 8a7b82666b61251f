#pragma once

// A crash-reporting client that notes what it was given and runs the application at once; it can be
// told to fail before it runs the application, as a client that cannot reach its service would.

#include <QMap>
#include <QString>
#include <optional>

#include "apps/vexo/observability/crash_reporting_client.h"

namespace vexo::testing {

class FakeCrashReportScope final : public CrashReportScope {
public:
    void setTag(const QString &key, const QString &value) override { tags.insert(key, value); }
    QMap<QString, QString> tags;
};

class FakeCrashReportingClient final : public CrashReportingClient {
public:
    async::Future<void> initialize(std::function<void(CrashReportingOptions &)> configure,
                                   ApplicationRunner runApplication) override;
    CrashReportScope &scope() override { return scope_; }

    const FakeCrashReportScope &fakeScope() const { return scope_; }

    // When set, initialize() fails with a StateError of this text before it runs the application.
    std::optional<QString> startFailure;
    std::optional<CrashReportingOptions> options;
    int initializations = 0;

private:
    FakeCrashReportScope scope_;
};

}  // namespace vexo::testing
