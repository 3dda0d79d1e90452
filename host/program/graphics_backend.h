#pragma once

namespace quorlin::host {

// Picks how Qt Quick draws before the first window exists. Without a GPU render node
// (virtual machines, headless servers, Xvfb) OpenGL would run on Mesa's software
// rasteriser, which maps tens of megabytes of LLVM and costs more CPU than Qt Quick's
// own software renderer; the views draw the same with either. A backend chosen through
// Qt's own environment variables is left alone.
void chooseGraphicsBackend();

} // namespace quorlin::host
