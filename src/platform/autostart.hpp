// Main thread only.
// Starting the program with the user's session.
#pragma once

#include "base/result.hpp"

namespace quillet {

class Autostart {
 public:
  virtual ~Autostart() = default;

  // Whether the program is registered to start with the session and not switched off in the
  // desktop's own settings.
  virtual Result<bool> is_enabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

}  // namespace quillet
