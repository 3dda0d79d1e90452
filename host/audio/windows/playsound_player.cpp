/*
 * Plays in-memory clips with PlaySound, one blocking call each, until a flag turns later clips
 * away.
 */
#include "host/audio/windows/playsound_player.h"

#include <windows.h>

#include <mmsystem.h>

namespace quorlin::host::audio::windows {

void PlaySoundPlayer::play(const std::vector<std::uint8_t>& clip)
{
    if (clip.empty() || cutOff_.load())
        return;
    PlaySoundW(reinterpret_cast<LPCWSTR>(clip.data()), nullptr, SND_MEMORY | SND_NODEFAULT);
}

void PlaySoundPlayer::cutOff()
{
    // Set before the stop, so that a later play returns at its check.
    cutOff_.store(true);
    PlaySoundW(nullptr, nullptr, 0);
}

} // namespace quorlin::host::audio::windows
