#include <windows.h>

#include <objbase.h>
#include <ole2.h>

#include <gmock/gmock.h>
#include <thread>

#include "host/program/windows/com_apartment.h"

namespace quorlin::host::windows {
namespace {

APTTYPE apartmentType()
{
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? type : APTTYPE_CURRENT;
}

// The first single-threaded apartment of a process is its main one.
bool isSingleThreaded(APTTYPE type)
{
    return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

// Each case on a fresh thread, as the program's UI thread is fresh when it starts.
template <typename Body>
void onFreshThread(Body body)
{
    std::thread(body).join();
}

TEST(ComApartment, TheUiThreadIsASingleThreadedApartmentThatQtsOleInitializeJoins)
{
    onFreshThread([] {
        {
            ComApartment com;
            EXPECT_TRUE(com.entered());
            EXPECT_TRUE(isSingleThreaded(apartmentType()));
            // What Qt's Windows platform plugin does when QApplication starts.
            const HRESULT ole = OleInitialize(nullptr);
            EXPECT_TRUE(ole == S_OK || ole == S_FALSE) << std::hex << ole;
            if (SUCCEEDED(ole))
                OleUninitialize();
            EXPECT_TRUE(isSingleThreaded(apartmentType())) << "Qt's uninitialisation leaves ours in place";
        }
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "ours was balanced: COM is gone";
        CoUninitialize();
    });
}

TEST(ComApartment, AThreadAlreadyInAnotherApartmentIsLeftAsItWas)
{
    onFreshThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            ComApartment com;
            EXPECT_FALSE(com.entered());
        }
        EXPECT_EQ(apartmentType(), APTTYPE_MTA);
        // Why the program enters its apartment before Qt: in a multithreaded apartment
        // Qt's OleInitialize fails.
        EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);
        CoUninitialize();
    });
}

} // namespace
} // namespace quorlin::host::windows
