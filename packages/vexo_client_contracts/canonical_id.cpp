#include "vexo_client_contracts/canonical_id.h"

#include "platform/text/text.h"

namespace vexo {

QString canonicalId(const QString &id) {
    return text::toLowerCase(text::trim(id));
}

}  // namespace vexo
