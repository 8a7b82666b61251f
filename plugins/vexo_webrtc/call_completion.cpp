#include "plugins/vexo_webrtc/call_completion.h"

#include <cstring>
#include <span>

#include "native/vexo_webrtc_native/abi/byte_io.h"

namespace vexo_webrtc {

namespace completion = abi::call_completion;

CallCompletion localCallFailure(std::uint64_t pendingId, std::uint32_t status, std::uint32_t resultCode) {
    CallCompletion done;
    done.pendingId = pendingId;
    done.status = status;
    done.resultCode = resultCode;
    return done;
}

CallCompletion readCallCompletion(const void *record, std::uint32_t tableRecordSize,
                                  std::uint64_t pendingId) {
    CallCompletion done;
    done.pendingId = pendingId;
    done.recordArrived = true;
    done.status = abi::kStatusMalformedRecord;
    if (record == nullptr || tableRecordSize > done.record.size()) return done;
    // The size word comes first: only a record that claims the table's size is read any further.
    std::array<std::byte, 4> size{};
    std::memcpy(size.data(), record, size.size());
    if (abi::loadU32(size, abi::kSizeOffset) != tableRecordSize) return done;
    const auto bytes = std::span<const std::byte>(static_cast<const std::byte *>(record), tableRecordSize);
    if (abi::loadU64(bytes, completion::kPendingId) != pendingId) return done;
    std::memcpy(done.record.data(), bytes.data(), bytes.size());
    done.recordSize = tableRecordSize;
    done.resultCode = abi::loadU32(bytes, completion::kResultCode).value_or(0);
    done.status = abi::kStatusOk;
    return done;
}

QString callFailureCode(std::uint32_t status, std::uint32_t resultCode) {
    if (status == abi::kStatusNoEngine) return QStringLiteral("backend_unavailable");
    if (status == abi::kStatusNotOffered) return QStringLiteral("unsupported");
    if (resultCode == completion::kResultTimedOut) return QStringLiteral("timeout");
    if (resultCode == completion::kResultCancelled) return QStringLiteral("cancelled");
    if (resultCode == completion::kResultRejected || status == abi::kStatusRejected) {
        return QStringLiteral("operation_rejected");
    }
    return QStringLiteral("native_failure");
}

}  // namespace vexo_webrtc
