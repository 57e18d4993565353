#include "backends/win32/com_apartment.hpp"

#include <objbase.h>

namespace quillet {

ComApartment::ComApartment() {
  // S_FALSE: the thread had this apartment already, and still needs the matching release.
  joined_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

ComApartment::~ComApartment() {
  if (joined_) {
    CoUninitialize();
  }
}

}  // namespace quillet
