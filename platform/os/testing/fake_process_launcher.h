#pragma once

// A process launcher for tests: it records every start as the program and its arguments and starts
// nothing; whether a start succeeds is chosen by the test (true unless told).
//
//     FakeProcessLauncher launcher;
//     launcher.setStarts(false);
//     launcher.launches();  // {{"xdg-open", {"https://example.org/setup"}}}

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/os/process_launcher.h"

namespace vexo::os {

struct RecordedLaunch {
    QString program;
    QStringList arguments;
    friend bool operator==(const RecordedLaunch &, const RecordedLaunch &) = default;
};

class FakeProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override {
        launches_.push_back({program, arguments});
        return starts_;
    }
    void setStarts(bool starts) { starts_ = starts; }
    const std::vector<RecordedLaunch> &launches() const { return launches_; }

private:
    std::vector<RecordedLaunch> launches_;
    bool starts_ = true;
};

}  // namespace vexo::os
