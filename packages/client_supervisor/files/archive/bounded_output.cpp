#include "client_supervisor/files/archive/bounded_output.h"

#include <zlib.h>

#include <algorithm>

#include "client_supervisor/files/archive/zip_exception.h"

namespace vexo {

BoundedOutput::BoundedOutput(qint64 budget) : budget_(std::max<qint64>(budget, 0)), keep_(budget_) {
    bytes_.reserve(std::min<qint64>(budget_, 32768));
}

BoundedOutput::BoundedOutput(qint64 budget, Consumer consumer)
    : budget_(std::max<qint64>(budget, 0)), keep_(0), consumer_(std::move(consumer)) {}

void BoundedOutput::keepAtMost(qint64 bytes) {
    keep_ = std::clamp<qint64>(bytes, 0, budget_);
}

void BoundedOutput::write(QByteArrayView bytes) {
    if (bytes.size() > budget_ - length_) throw zipFailure(ZipFailure::budgetExceeded);
    if (bytes.isEmpty()) return;
    if (checksum_) {
        crc_ = static_cast<quint32>(
            ::crc32(crc_, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
    }
    if (length_ < keep_) bytes_.append(bytes.first(std::min<qint64>(bytes.size(), keep_ - length_)));
    length_ += bytes.size();
    if (consumer_) consumer_(bytes);
}

QByteArray BoundedOutput::take() {
    QByteArray bytes = std::move(bytes_);
    bytes_ = QByteArray();
    return bytes;
}

}  // namespace vexo
