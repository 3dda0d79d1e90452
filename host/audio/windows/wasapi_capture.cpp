/*
 * Records sound through WASAPI, from a whole endpoint or from one program's process tree.
 * WasapiCaptureDevice::open picks the stream: ProgramLoopbackStream when a program is set,
 * otherwise a WasapiCaptureStream, which may try process loopback without our own tree before the
 * plain endpoint. Both process routes go through activateProcessLoopback, which turns an
 * asynchronous Windows activation into a bounded wait. A stream is read with waitForPacket,
 * nextPacketFrames, getPacket and releasePacket, in that order. ProgramLoopbackStream forwards
 * these to an inner WasapiCaptureStream, which it replaces as the program's processes end and
 * start.
 */
#include "host/audio/windows/wasapi_capture.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "host/audio/windows/audio_sessions.h"
#include "host/audio/windows/com_ptr.h"
#include "host/audio/windows/mix_format.h"
#include "host/audio/windows/process_loopback_params.h"
#include "host/audio/windows/program_processes.h"

namespace quorlin::host::audio::windows {

namespace {

// Asked of Initialize as the buffer length, so packets can queue there while the capture thread is
// late.
constexpr REFERENCE_TIME oneSecond = 10'000'000; // in 100 ns units
constexpr DWORD activationWaitMs = 5000;

// Tells the waiting capture thread that an asynchronous activation has completed. Agile,
// so Windows may call it from any thread. COM interfaces have no virtual destructor: the
// object deletes itself in Release, never through a base pointer.
#ifdef __GNUC__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
class ActivationCompletion final : public IActivateAudioInterfaceCompletionHandler, public IAgileObject {
public:
    // Manual-reset: once set, the event stays signalled, so a completion that arrives before the
    // wait begins is not lost.
    ActivationCompletion() : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    HANDLE done() const { return done_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown must give the same pointer on each query. Both bases derive from it, so one of
        // them is fixed here as the object's identity.
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IActivateAudioInterfaceCompletionHandler)))
            *object = static_cast<IActivateAudioInterfaceCompletionHandler*>(this);
        else if (IsEqualIID(id, __uuidof(IAgileObject)))
            *object = static_cast<IAgileObject*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because references_ is gone once the object has deleted
        // itself.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE ActivateCompleted(IActivateAudioInterfaceAsyncOperation*) override
    {
        SetEvent(done_);
        return S_OK;
    }

private:
    ~ActivationCompletion()
    {
        if (done_)
            CloseHandle(done_);
    }

    // Starts at 1 for the creator, which must give that reference up with Release, not delete.
    std::atomic<ULONG> references_{1};
    HANDLE done_;
};
#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif

using ActivateAudioInterfaceAsyncFunction = HRESULT(WINAPI*)(LPCWSTR, REFIID, PROPVARIANT*,
                                                             IActivateAudioInterfaceCompletionHandler*,
                                                             IActivateAudioInterfaceAsyncOperation**);

// Looked up at run time: the program also starts where the function is missing.
ActivateAudioInterfaceAsyncFunction activateAudioInterfaceAsync()
{
    HMODULE library = GetModuleHandleW(L"mmdevapi.dll");
    if (!library)
        library = LoadLibraryW(L"mmdevapi.dll");
    // The library is not freed after the lookup, so the returned pointer stays callable.
    FARPROC found = library ? GetProcAddress(library, "ActivateAudioInterfaceAsync") : nullptr;
    return reinterpret_cast<ActivateAudioInterfaceAsyncFunction>(reinterpret_cast<void*>(found));
}

// A client for the loopback of one process tree (include) or of every process but that
// tree (exclude); empty where Windows does not offer process loopback.
ComPtr<IAudioClient> activateProcessLoopback(DWORD processId, PROCESS_LOOPBACK_MODE mode)
{
    ComPtr<IAudioClient> client;
    const auto activate = activateAudioInterfaceAsync();
    if (!activate)
        return client;

    AUDIOCLIENT_ACTIVATION_PARAMS parameters = {};
    parameters.ActivationType = AUDIOCLIENT_ACTIVATION_TYPE_PROCESS_LOOPBACK;
    parameters.ProcessLoopbackParams.TargetProcessId = processId;
    parameters.ProcessLoopbackParams.ProcessLoopbackMode = mode;
    PROPVARIANT blob = {};
    blob.vt = VT_BLOB;
    // The blob only borrows the local parameters. PropVariantClear must not be called on it, as
    // that would try to free stack memory.
    blob.blob.cbSize = sizeof(parameters);
    blob.blob.pBlobData = reinterpret_cast<BYTE*>(&parameters);

    auto* completion = new ActivationCompletion();
    ComPtr<IActivateAudioInterfaceAsyncOperation> operation;
    const HRESULT started =
        activate(VIRTUAL_AUDIO_DEVICE_PROCESS_LOOPBACK, __uuidof(IAudioClient), &blob, completion, operation.put());
    // A failed start, a missing event or a wait of more than five seconds all leave the client
    // empty, which callers take as "no process loopback".
    if (SUCCEEDED(started) && operation && completion->done()
        && WaitForSingleObject(completion->done(), activationWaitMs) == WAIT_OBJECT_0) {
        // Two results have to succeed: that of the query itself, and the activation's own, which
        // the query writes into result.
        HRESULT result = E_FAIL;
        ComPtr<IUnknown> activated;
        if (SUCCEEDED(operation->GetActivateResult(&result, activated.put())) && SUCCEEDED(result))
            client = activated.as<IAudioClient>();
    }
    // Gives up only the creator's reference. After a timeout, a reference still held by Windows
    // keeps the object alive for a late ActivateCompleted.
    completion->Release();
    return client;
}

// Process loopback has no mix format of its own: it converts to the one asked for.
WAVEFORMATEX processLoopbackFormat()
{
    WAVEFORMATEX wanted = {};
    wanted.wFormatTag = WAVE_FORMAT_PCM;
    wanted.nChannels = 2;
    wanted.nSamplesPerSec = 48000;
    wanted.wBitsPerSample = 16;
    // 2 channels * 16 bits / 8 = 4 bytes a frame, which makes 48000 * 4 = 192000 bytes a second
    // below.
    wanted.nBlockAlign = wanted.nChannels * wanted.wBitsPerSample / 8;
    wanted.nAvgBytesPerSec = wanted.nSamplesPerSec * wanted.nBlockAlign;
    return wanted;
}

// One running WASAPI client and its packet event. start or startProgram must have returned true
// before any packet method is called, since those use captureClient_ unchecked. The destructor
// also tidies up after a start that failed halfway.
class WasapiCaptureStream final : public CaptureStream {
public:
    ~WasapiCaptureStream() override { close(); }

    bool start(const CaptureEndpoint& endpoint)
    {
        if (endpoint.excludeOwnProcessTree
            && startProcessLoopback(endpoint.streamFlags, GetCurrentProcessId(),
                                    PROCESS_LOOPBACK_MODE_EXCLUDE_TARGET_PROCESS_TREE))
            return true;
        return startOnEndpoint(endpoint);
    }

    // Only the process tree of `processId`.
    bool startProgram(DWORD streamFlags, DWORD processId)
    {
        return startProcessLoopback(streamFlags, processId, PROCESS_LOOPBACK_MODE_INCLUDE_TARGET_PROCESS_TREE);
    }

    MixFormat format() const override { return format_; }

    // Bounded: a loopback stream delivers nothing while nothing plays.
    void waitForPacket() override { WaitForSingleObject(packetEvent_, static_cast<DWORD>(packetWait.count())); }

    // Zero means that no packet is ready; nullopt means that the client failed and the stream can
    // deliver no more.
    std::optional<std::size_t> nextPacketFrames() override
    {
        UINT32 frames = 0;
        if (FAILED(captureClient_->GetNextPacketSize(&frames)))
            return std::nullopt;
        return frames;
    }

    // The packet points into WASAPI's own buffer and is valid only until releasePacket. When it is
    // marked silent, its bytes are not to be used as sound.
    bool getPacket(CapturePacket& packet) override
    {
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        if (FAILED(captureClient_->GetBuffer(&data, &frames, &flags, nullptr, nullptr)))
            return false;
        packet = {data, frames, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0};
        // ReleaseBuffer must be given the frame count that GetBuffer returned, so it is kept for
        // releasePacket.
        heldFrames_ = frames;
        return true;
    }

    void releasePacket() override { captureClient_->ReleaseBuffer(heldFrames_); }

private:
    // The endpoint's own mix format, without conversion by the audio engine.
    bool startOnEndpoint(const CaptureEndpoint& endpoint)
    {
        ComPtr<IMMDeviceEnumerator> devices;
        ComPtr<IMMDevice> device;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    devices.putVoid()))
            || FAILED(devices->GetDefaultAudioEndpoint(endpoint.flow, eConsole, device.put()))
            || FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client_.putVoid())))
            return false;
        WAVEFORMATEX* mix = nullptr;
        if (FAILED(client_->GetMixFormat(&mix)) || !mix)
            return false;
        // An unsupported format is reported only after mix has been freed, so neither that nor a
        // failed Initialize leaks it. Initialize still needs mix, hence the free comes after it.
        const auto format = classifyMixFormat(*mix);
        const HRESULT initialised =
            client_->Initialize(AUDCLNT_SHAREMODE_SHARED, endpoint.streamFlags, oneSecond, 0, mix, nullptr);
        CoTaskMemFree(mix);
        return format && SUCCEEDED(initialised) && startClient(*format);
    }

    // Returns with the members emptied on failure, so that startOnEndpoint can fill client_
    // afresh.
    bool startProcessLoopback(DWORD streamFlags, DWORD processId, PROCESS_LOOPBACK_MODE mode)
    {
        client_ = activateProcessLoopback(processId, mode);
        if (!client_)
            return false;
        WAVEFORMATEX wanted = processLoopbackFormat();
        const auto format = classifyMixFormat(wanted);
        if (FAILED(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, streamFlags | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM,
                                       oneSecond, 0, &wanted, nullptr))
            || !startClient(*format)) {
            close(); // and try the endpoint
            return false;
        }
        return true;
    }

    // Expects an initialised client whose flags include the event callback. The event has to be
    // set before Start, which otherwise fails for such a stream. It is auto-reset: each wait that
    // succeeds uses up one signal.
    bool startClient(const MixFormat& format)
    {
        format_ = format;
        packetEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!packetEvent_ || FAILED(client_->SetEventHandle(packetEvent_))
            || FAILED(client_->GetService(__uuidof(IAudioCaptureClient), captureClient_.putVoid()))
            || FAILED(client_->Start()))
            return false;
        started_ = true;
        return true;
    }

    // May run more than once, as after a failed process loopback and again in the destructor; the
    // exchanges make the second run do nothing. The client is stopped first so that it no longer
    // signals the event when its handle is closed.
    void close()
    {
        if (std::exchange(started_, false))
            client_->Stop();
        if (packetEvent_)
            CloseHandle(std::exchange(packetEvent_, nullptr));
        captureClient_.reset();
        client_.reset();
    }

    // Declared first: COM stays entered until every interface below is released.
    ThreadComApartment com_;
    ComPtr<IAudioClient> client_;
    ComPtr<IAudioCaptureClient> captureClient_;
    HANDLE packetEvent_ = nullptr;
    MixFormat format_;
    UINT32 heldFrames_ = 0;
    bool started_ = false;
};

// A process handle becomes signalled when the process ends, so a zero-length wait that times out
// means it still runs. A process that cannot be opened counts as ended.
bool processRuns(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process)
        return false;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

// One program's sound: process loopback of the process tree of one of its processes that
// has an audio session on the default output. While none has, it waits (looking again
// every second); when the recorded process ends it looks for the program's next one.
class ProgramLoopbackStream final : public CaptureStream {
public:
    // Looks for the program at once, but finding none is no failure: the stream then reports no
    // packets until a later lookup succeeds. The format is settled here because each inner stream
    // uses processLoopbackFormat, so format() holds before and across processes.
    ProgramLoopbackStream(std::string program, DWORD streamFlags)
        : program_(std::move(program)), streamFlags_(streamFlags), format_(classifyMixFormat(processLoopbackFormat()))
    {
        follow();
    }

    MixFormat format() const override { return format_.value_or(MixFormat{}); }

    // Call it only with no packet held: follow() may destroy the inner stream whose buffer the
    // packet points into. Without an inner stream the sleep keeps the reader's loop from spinning.
    void waitForPacket() override
    {
        if (stream_)
            stream_->waitForPacket();
        else
            Sleep(static_cast<DWORD>(packetWait.count()));
        if (std::chrono::steady_clock::now() - lastLookup_ >= lookupPeriod)
            follow();
    }

    // Reports a lost inner stream as zero frames, not nullopt, so the reader carries on. If it is
    // lost 0.3 s after the last lookup, the next one comes about 0.7 s later, in waitForPacket.
    std::optional<std::size_t> nextPacketFrames() override
    {
        if (!stream_)
            return 0;
        const auto frames = stream_->nextPacketFrames();
        if (!frames)
            stream_.reset(); // the process went: wait for the program's next one
        return frames.value_or(0);
    }

    bool getPacket(CapturePacket& packet) override { return stream_ && stream_->getPacket(packet); }

    void releasePacket() override
    {
        if (stream_)
            stream_->releasePacket();
    }

private:
    static constexpr std::chrono::seconds lookupPeriod{1};

    // Keeps the current stream while its process runs; otherwise drops it and tries the first
    // session process of the program.
    void follow()
    {
        // Stamped before the search, so lookups that find nothing are spaced by lookupPeriod too.
        lastLookup_ = std::chrono::steady_clock::now();
        if (stream_ && processRuns(target_))
            return;
        stream_.reset();
        for (const SessionProcess& process : sessionProcesses()) {
            if (!sameProgram(process.path, program_))
                continue;
            auto stream = std::make_unique<WasapiCaptureStream>();
            if (stream->startProgram(streamFlags_, process.processId)) {
                // Stored only once it has started, so a stream_ that is set can be read; target_
                // has meaning only alongside it.
                stream_ = std::move(stream);
                target_ = process.processId;
            }
            // One attempt per lookup: if the start failed, stream_ stays empty and the next lookup
            // tries again.
            return;
        }
    }

    // Declared first: COM stays entered while the sessions are looked at.
    ThreadComApartment com_;
    const std::string program_;
    const DWORD streamFlags_;
    const std::optional<MixFormat> format_;
    std::unique_ptr<WasapiCaptureStream> stream_;
    DWORD target_ = 0;
    std::chrono::steady_clock::time_point lastLookup_;
};

} // namespace

// Before process loopback (Windows 10 build 20348) only everything can be captured.
void WasapiCaptureDevice::setProgram(const std::string& program)
{
    const bool possible = program.empty() || processLoopbackAvailable();
    // The availability check above needs no lock; only the string is shared with capturedProgram,
    // which returns a copy for the same reason.
    const std::lock_guard lock(programMutex_);
    program_ = possible ? program : std::string();
}

std::string WasapiCaptureDevice::capturedProgram() const
{
    const std::lock_guard lock(programMutex_);
    return program_;
}

// Reads the choice once, so a later setProgram affects only the next open. With a program set the
// result is not null even while it plays nothing; otherwise null means that no route could be
// started.
std::unique_ptr<CaptureStream> WasapiCaptureDevice::open()
{
    if (std::string program = capturedProgram(); !program.empty())
        return std::make_unique<ProgramLoopbackStream>(std::move(program), endpoint_.streamFlags);
    auto stream = std::make_unique<WasapiCaptureStream>();
    if (!stream->start(endpoint_))
        return nullptr;
    return stream;
}

} // namespace quorlin::host::audio::windows
