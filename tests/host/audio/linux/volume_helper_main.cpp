// Stands in for a run of the program that turns the other programs down and is then
// killed: creates the system audio with the given state folder, turns the others down
// to a quarter and waits to be killed.
#include <unistd.h>

#include <cstdio>

#include "host/audio/system_audio.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    quorlin::host::HostVolumes volumes;
    quorlin::host::AudioEventSink sink;
    auto audio = quorlin::host::createSystemAudio(volumes, sink, argv[1]);
    volumes.sourceVolume = 0.25f;
    audio->applySourceVolume(0.25f);
    std::puts("down");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
