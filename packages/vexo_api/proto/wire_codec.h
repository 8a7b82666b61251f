#pragma once

// Encoding requests and decoding responses. Requests serialise deterministically (map entries
// sorted by key), so one request always gives the same bytes. Decoding follows the standard
// wire rules: unknown fields and known fields of an unexpected wire type are skipped; a zero
// tag, a length past the end or a negative length fail the whole message.
//
//     const std::string body = encodeRequest(request);
//     decodeMessage(response, bytes);   // FormatError "Could not decode vexo.v1alpha6.X."

#include <google/protobuf/message.h>

#include <string>
#include <string_view>

namespace vexo::api {

std::string encodeRequest(const google::protobuf::Message &request);

// Replaces the contents of `message` with the decoded bytes; on failure throws FormatError and
// leaves the message in an unspecified state.
void decodeMessage(google::protobuf::Message &message, std::string_view bytes);
// The same, answering whether it decoded (for code that must not throw).
bool tryDecodeMessage(google::protobuf::Message &message, std::string_view bytes);

}  // namespace vexo::api
