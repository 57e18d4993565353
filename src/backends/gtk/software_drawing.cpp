#include "backends/gtk/software_drawing.hpp"

#include <glib.h>

namespace quillet {

void prefer_software_drawing() {
  // GDK looks for OpenGL visuals when it opens the display, which loads the whole GL driver;
  // nothing in this program draws with OpenGL.
  g_setenv("GDK_GL", "disable", FALSE);
  // Without compositing WebKit has no use for the buffers of its DMA-BUF renderer.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

}  // namespace quillet
