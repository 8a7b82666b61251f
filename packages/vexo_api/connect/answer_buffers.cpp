#include "vexo_api/connect/answer_buffers.h"

#include <algorithm>

namespace vexo::api {

QByteArray AnswerBuffers::grow(QByteArray body, qsizetype need) {
    if (need < keptFrom || body.capacity() >= need) return body;
    // The kept buffer with the most room among those that nobody else holds.
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->isDetached() && (best == kept_.end() || it->capacity() > best->capacity())) best = it;
    }
    if (best == kept_.end() || best->capacity() <= body.capacity()) return body;
    QByteArray buffer = std::move(*best);
    kept_.erase(best);
    buffer.resize(0);  // the storage stays
    buffer.append(body.constData(), body.size());
    return buffer;
}

void AnswerBuffers::keep(const QByteArray &answer) {
    if (answer.capacity() < keptFrom || kept_.size() >= maxKept) return;
    qsizetype bytes = answer.capacity();
    for (const QByteArray &kept : kept_) {
        if (kept.isSharedWith(answer)) return;
        bytes += kept.capacity();
    }
    if (bytes > maxKeptBytes) return;
    kept_.push_back(answer);
}

}  // namespace vexo::api
