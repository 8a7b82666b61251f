#include "apps/vexo/presentation/authenticated_client_host_factory.h"
