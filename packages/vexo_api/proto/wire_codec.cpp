#include "vexo_api/proto/wire_codec.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <limits>

#include "platform/errors/errors.h"

namespace vexo::api {

std::string encodeRequest(const google::protobuf::Message &request) {
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);
        request.SerializeToCodedStream(&coded);
    }
    return bytes;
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
