#include "vexo_api/proto/wire_codec.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <limits>

#include "platform/errors/errors.h"

namespace vexo::api {

namespace {

// Into a buffer of exactly the message's size, in one pass.
template <class Buffer>
Buffer encodeInto(const google::protobuf::Message &request) {
    const std::size_t size = request.ByteSizeLong();
    Buffer bytes;
    bytes.resize(static_cast<decltype(bytes.size())>(size));
    google::protobuf::io::ArrayOutputStream stream(bytes.data(), static_cast<int>(size));
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    request.SerializeWithCachedSizes(&coded);
    return bytes;
}

}  // namespace

std::string encodeRequest(const google::protobuf::Message &request) {
    return encodeInto<std::string>(request);
}

QByteArray encodeRequestBytes(const google::protobuf::Message &request) {
    return encodeInto<QByteArray>(request);
}

bool tryDecodeMessage(google::protobuf::Message &message, std::string_view bytes) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    return message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

void decodeMessage(google::protobuf::Message &message, std::string_view bytes) {
    if (!tryDecodeMessage(message, bytes)) {
        throw FormatError(QStringLiteral("Could not decode %1.")
                              .arg(QString::fromStdString(message.GetDescriptor()->full_name())));
    }
}

}  // namespace vexo::api
