#include "apps/vexo/recording/recording_log.h"

#include <cstdio>

namespace vexo {

using namespace Qt::StringLiterals;

RecordingLog::Sink RecordingLog::standardError() {
    return [](const QString &line) {
        const QByteArray text = line.toUtf8() + '\n';
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    };
}

RecordingLog::RecordingLog(async::Scheduler &scheduler, Sink sink)
    : scheduler_(scheduler), sink_(std::move(sink)) {}

void RecordingLog::write(const QString &message) const {
    if (sink_) sink_(u"[operator][recording] "_s + scheduler_.now().toIso8601String() + u' ' + message);
}

}  // namespace vexo
