#include "vexo_client_services/vexo_api_session_options.h"

#include "platform/errors/errors.h"

namespace vexo {

VexoApiSessionOptions::VexoApiSessionOptions(QUrl endpoint, VexoSessionGeneration generation)
    : endpoint_(std::move(endpoint)), generation_(generation) {
    if (!endpoint_.isValid() || endpoint_.isRelative() || endpoint_.host().isEmpty()) {
        throw ArgumentError(QStringLiteral("Must be an absolute URI with a host."),
                            QStringLiteral("endpoint"));
    }
}

VexoApiSessionOptions VexoApiSessionOptions::withHeaders(VexoApiHeaders headers) const {
    VexoApiSessionOptions copy = *this;
    copy.headers_ = std::move(headers);
    return copy;
}

}  // namespace vexo
