#include "vexo_calling/contracts/calling_message_request.h"

#include "vexo_calling/contracts/message_content_type.h"

namespace vexo {

CallingMessageRequest::CallingMessageRequest(CallingMessageAddress recipient, QString body,
                                             const QString &contentType, SignalingHeaders headers)
    : recipient_(std::move(recipient)),
      body_(std::move(body)),
      contentType_(checkedMessageContentType(contentType)),
      headers_(std::move(headers)) {
    SignalingHeaders::ensureApplicationOwned(headers_);
}

}  // namespace vexo
