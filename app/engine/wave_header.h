#pragma once

#include <QByteArray>

namespace quorlin {

// Synthesised audio may arrive as a WAVE file: a RIFF/WAVE file longer than 44 bytes
// loses its first 44 bytes (the canonical header); anything else is returned unchanged.
QByteArray stripWaveHeader(const QByteArray& audio);

} // namespace quorlin
