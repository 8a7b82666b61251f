#pragma once

// Encoding requests and decoding responses, for the stubs and everything else: the one codec of
// the server interface. Requests serialise deterministically (map entries sorted by key), so one
// request always gives the same bytes. Decoding follows the standard
// wire rules: unknown fields and known fields of an unexpected wire type are skipped; a zero
// tag, a length past the end or a negative length fail the whole message.
//
//     const std::string body = encodeRequest(request);
//     decodeMessage(response, bytes);   // FormatError "Could not decode vexo.v1alpha6.X."

#include <google/protobuf/message.h>

#include <QByteArray>
#include <string>
#include <string_view>

namespace vexo::api {

std::string encodeRequest(const google::protobuf::Message &request);
// The same bytes, in the buffer the transport sends.
QByteArray encodeRequestBytes(const google::protobuf::Message &request);

// Replaces the contents of `message` with the decoded bytes; on failure throws FormatError and
// leaves the message in an unspecified state. (A response of a call that does not decode fails the
// call with the transport's own error instead: see connect_call.h.)
void decodeMessage(google::protobuf::Message &message, std::string_view bytes);
// The same, answering whether it decoded (for code that must not throw).
bool tryDecodeMessage(google::protobuf::Message &message, std::string_view bytes);

}  // namespace vexo::api
