#pragma once

// Test tones and a plain look at captured 16 kHz mono audio: which tone each 20 ms
// window holds, by counting zero crossings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quorlin::host::audio::windows::test {

inline std::vector<std::uint8_t> tonePcm(double frequency, double seconds, int rate = 24000)
{
    std::vector<std::uint8_t> pcm;
    const int samples = static_cast<int>(seconds * rate);
    for (int i = 0; i < samples; ++i) {
        const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * frequency * i / rate));
        pcm.push_back(static_cast<std::uint8_t>(value & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    return pcm;
}

// Which of `tones` each 20 ms window of captured 16 kHz audio holds: the tone whose
// energy (Goertzel) dominates the others fourfold, 0 for silence or a mix. Robust to the
// short drop-outs an emulated audio path has.
inline std::vector<int> windowTones(const std::vector<std::uint8_t>& pcm16k, const std::vector<int>& tones)
{
    constexpr std::size_t window = 320; // samples: 20 ms at 16 kHz
    const std::size_t samples = pcm16k.size() / 2;
    const auto sample = [&](std::size_t i) {
        return static_cast<std::int16_t>(pcm16k[2 * i] | (pcm16k[2 * i + 1] << 8)) / 32768.0;
    };
    std::vector<int> result;
    for (std::size_t start = 0; start + window <= samples; start += window) {
        std::vector<double> energies;
        for (int tone : tones) {
            const double coefficient = 2 * std::cos(2 * std::numbers::pi * tone / 16000.0);
            double previous = 0, beforePrevious = 0;
            for (std::size_t i = start; i < start + window; ++i) {
                const double current = sample(i) + coefficient * previous - beforePrevious;
                beforePrevious = previous;
                previous = current;
            }
            energies.push_back(previous * previous + beforePrevious * beforePrevious
                               - coefficient * previous * beforePrevious);
        }
        int chosen = 0;
        for (std::size_t t = 0; t < tones.size(); ++t) {
            bool dominant = energies[t] > 1.0; // about 0.02 of full scale over the window
            for (std::size_t other = 0; other < tones.size(); ++other)
                dominant = dominant && (other == t || energies[t] > 4 * energies[other]);
            if (dominant)
                chosen = tones[t];
        }
        result.push_back(chosen);
    }
    return result;
}

inline int countOf(const std::vector<int>& windows, int tone)
{
    return static_cast<int>(std::count(windows.begin(), windows.end(), tone));
}

} // namespace quorlin::host::audio::windows::test
