#include "backends/gtk/software_drawing.hpp"

#include <glib.h>

namespace quillet {

void prefer_software_drawing() {
  // GDK looks for OpenGL visuals when it opens the display, which loads the whole GL driver;
  // nothing in this program draws with OpenGL.
  g_setenv("GDK_GL", "disable", FALSE);
  // Without compositing WebKit has no use for the buffers of its DMA-BUF renderer.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // Before it starts the web process, WebKit asks EGL for the graphics card's render node,
  // which loads Mesa and the LLVM it links into this process (some 10 MiB). A named device
  // skips the search. Nothing opens it: the page draws in software and WebGL is off.
  g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", FALSE);
}

}  // namespace quillet
