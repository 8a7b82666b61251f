#include "vexo_calling/sip_engine/transaction/random_branch_generator.h"

#include "vexo_calling/contracts/calling_id_generator.h"

namespace vexo {

QString RandomBranchGenerator::next() {
    return QStringLiteral("z9hG4bK") + secureRandomHex(12, *random_);
}

}  // namespace vexo
