// Keeps the toolkit and the web view drawing in software, with no graphics driver in the
// program's own process. The window shows one small page, and probing the graphics driver at
// start (GLX visuals in GDK, the DMA-BUF renderer and the render node in WebKit) took about a
// third of the start-up time and loaded Mesa with its LLVM.
#pragma once

namespace quillet {

// Call before GTK starts and before any thread exists (it changes the environment). A value the
// user has set already is kept.
void prefer_software_drawing();

}  // namespace quillet
