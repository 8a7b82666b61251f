#include "vexo_api/connect/refused_stream_retry.h"

#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/http2/http2_stream.h"

namespace vexo::api {

bool isRetryableRefusedStream(const std::exception_ptr &error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ConnectException &connect) {
        if (connect.code() != ConnectCode::unknown) return false;
        const QString sentence = QString::fromLatin1(notProcessedSentence);
        if (connect.message().contains(sentence)) return true;
        return connect.cause() && async::errorText(connect.cause()).contains(sentence);
    } catch (...) {
        return false;
    }
}

}  // namespace vexo::api
