#include "runner/win32/com_apartment.h"

#include <objbase.h>

namespace vexo {

ComApartment::ComApartment() {
    // S_FALSE (already initialised on this thread) also takes a reference that CoUninitialize gives
    // back; only a failure (another apartment model) takes none.
    initialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
    if (initialised_) CoUninitialize();
}

}  // namespace vexo
