/*
 * Joins capture, playback and the volumes of other programs behind one interface. Captured data
 * goes to the event sink, while a second hook lets capture run periodic volume passes on the same
 * SourceVolumeControl that direct calls use. Whole clips go to the playback queue; streamed speech
 * is stored in streamed_ first, and then streamOutput_ is woken with it.
 */
#include "host/audio/native_audio.h"

namespace quorlin::host::audio {

namespace {

CaptureHooks captureHooks(HostVolumes& volumes, AudioEventSink& sink, SourceVolumeControl& control)
{
    CaptureHooks hooks;
    hooks.send = [&sink](const std::uint8_t* data, std::size_t size) { sink.send(data, size); };
    // The factor is read anew on each pass, so a changed setting takes effect while capture runs.
    hooks.volumePass = [&volumes, &control] { control.refreshSourceVolume(volumes.sourceVolume.load()); };
    return hooks;
}

} // namespace

// The hooks given to capture_ refer to volumeControl_, which must therefore be declared above it:
// built earlier, destroyed later.
NativeAudio::NativeAudio(HostVolumes& volumes, AudioEventSink& sink, Parts parts)
    : device_(parts.capture), programs_(parts.programs), volumeControl_(parts.streams, parts.ownProcessId),
      playback_(parts.player), streamOutput_(parts.streamOutput),
      capture_(parts.capture, captureHooks(volumes, sink, volumeControl_))
{
    if (!parts.leftover.empty())
        volumeControl_.recoverFrom(parts.leftover);
}

NativeAudio::~NativeAudio()
{
    streamOutput_.cutOff();
    stopCapture();
}

void NativeAudio::startCapture()
{
    capture_.start();
}

void NativeAudio::setCapturedProgram(const std::string& program)
{
    if (!capture_.captureRunning())
        device_.setProgram(program);
}

std::optional<std::vector<AudioProgram>> NativeAudio::listPrograms()
{
    if (!programs_)
        return std::nullopt;
    return programs_->listPrograms();
}

void NativeAudio::stopCapture()
{
    // Capture stops before the restore, because a periodic pass after it would find no records and
    // turn the streams down again. The 1.0 does not matter: a restore sets the recorded originals.
    capture_.stop();
    volumeControl_.applySourceVolume(1.0f, true);
}

void NativeAudio::applySourceVolume(float volume)
{
    volumeControl_.applySourceVolume(volume, false);
}

void NativeAudio::playPcm(const std::vector<std::uint8_t>& data, std::int32_t sampleRate, float volume)
{
    playback_.playPcm(data, sampleRate, volume);
}

void NativeAudio::openPcmStream(float volume)
{
    streamed_.open(volume);
    streamOutput_.wake(streamed_);
}

void NativeAudio::appendPcmStream(const std::vector<std::uint8_t>& data)
{
    streamed_.append(data.data(), data.size());
    streamOutput_.wake(streamed_);
}

void NativeAudio::finishPcmStream()
{
    streamed_.finish();
}

} // namespace quorlin::host::audio
