/*
 * Joins COM's multithreaded apartment and leaves it only if joining succeeded, since a failed
 * CoInitializeEx must not be balanced.
 */
#include "host/audio/windows/com_ptr.h"

#include <objbase.h>

namespace quorlin::host::audio::windows {

ThreadComApartment::ThreadComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}

ThreadComApartment::~ThreadComApartment()
{
    if (entered_)
        CoUninitialize();
}

} // namespace quorlin::host::audio::windows
