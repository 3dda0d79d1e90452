/*
 * Gives process-loopback activation the same names whichever SDK is used. If the SDK has its own
 * header, that is included; otherwise the types, device name and function declared below take its
 * place. The assertions at the end stand outside the condition, so they hold the SDK's types to
 * the same layout as the fallback ones.
 */
#pragma once

// What process-loopback activation needs from the Windows SDK (Windows 10 build 20348
// and later), declared here where the SDK headers lack it (MinGW-w64 does). The layout
// is the documented one and checked below.
#include <windows.h>

#include <mmdeviceapi.h>
#include <propidl.h>

#include <cstddef>

#if __has_include(<audioclientactivationparams.h>)
#include <audioclientactivationparams.h>
#else
enum AUDIOCLIENT_ACTIVATION_TYPE {
    AUDIOCLIENT_ACTIVATION_TYPE_DEFAULT = 0,
    AUDIOCLIENT_ACTIVATION_TYPE_PROCESS_LOOPBACK = 1,
};

enum PROCESS_LOOPBACK_MODE {
    PROCESS_LOOPBACK_MODE_INCLUDE_TARGET_PROCESS_TREE = 0,
    PROCESS_LOOPBACK_MODE_EXCLUDE_TARGET_PROCESS_TREE = 1,
};

struct AUDIOCLIENT_PROCESS_LOOPBACK_PARAMS {
    DWORD TargetProcessId;
    PROCESS_LOOPBACK_MODE ProcessLoopbackMode;
};

// ActivationType tells which union member applies; the process-loopback parameters are the only
// one.
struct AUDIOCLIENT_ACTIVATION_PARAMS {
    AUDIOCLIENT_ACTIVATION_TYPE ActivationType;
    union {
        AUDIOCLIENT_PROCESS_LOOPBACK_PARAMS ProcessLoopbackParams;
    };
};

#define VIRTUAL_AUDIO_DEVICE_PROCESS_LOOPBACK L"VAD\\Process_Loopback"

// C linkage keeps the name unmangled, the same name that processLoopbackAvailable looks up in
// mmdevapi.dll.
extern "C" HRESULT WINAPI ActivateAudioInterfaceAsync(LPCWSTR deviceInterfacePath, REFIID riid,
                                                      PROPVARIANT* activationParams,
                                                      IActivateAudioInterfaceCompletionHandler* completionHandler,
                                                      IActivateAudioInterfaceAsyncOperation** activationOperation);
#endif

static_assert(sizeof(AUDIOCLIENT_ACTIVATION_TYPE) == 4 && sizeof(PROCESS_LOOPBACK_MODE) == 4);
static_assert(sizeof(AUDIOCLIENT_PROCESS_LOOPBACK_PARAMS) == 8);
static_assert(offsetof(AUDIOCLIENT_PROCESS_LOOPBACK_PARAMS, ProcessLoopbackMode) == 4);
// Four bytes of type and eight of parameters, with no padding between them.
static_assert(sizeof(AUDIOCLIENT_ACTIVATION_PARAMS) == 12);
static_assert(offsetof(AUDIOCLIENT_ACTIVATION_PARAMS, ProcessLoopbackParams) == 4);
static_assert(AUDIOCLIENT_ACTIVATION_TYPE_PROCESS_LOOPBACK == 1
              && PROCESS_LOOPBACK_MODE_EXCLUDE_TARGET_PROCESS_TREE == 1);
