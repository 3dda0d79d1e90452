#include "host/program/windows/com_apartment.h"

#include <windows.h>

#include <objbase.h>

namespace quorlin::host::windows {

ComApartment::ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment()
{
    if (entered_)
        CoUninitialize();
}

} // namespace quorlin::host::windows
