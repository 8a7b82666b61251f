#pragma once

namespace vexo {

// Why a call exists: an ordinary call, a queue call, a call the CRM placed, or a supervisor's listen-in.
enum class VexoCallPurpose { standard, queue, crm, supervisorSpy };

}  // namespace vexo
