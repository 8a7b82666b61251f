#pragma once

// The services session's default factory of the directory: a CachedDirectoryRepository with the
// default lifetimes (DirectoryCachePolicy()) over a gateway of its own on the session's transport,
// with the slot's time-out (15 s). open()'s caller may replace it.
//
//     factories[std::size_t(VexoClientServicesSlot::directoryRepository)] = directoryRepositoryFactory();
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory directoryRepositoryFactory();

}  // namespace vexo
