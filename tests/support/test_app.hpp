// An application handle for tests: fake folders under a temporary folder and a settable clock.
// Tests put the other fakes they need into the handle themselves.
#pragma once

#include <memory>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_folders.hpp"
#include "platform/app.hpp"
#include "temp_dir.hpp"

namespace quillet::testing {

struct TestApp {
  TempDir root;
  std::shared_ptr<FakeFolders> folders = std::make_shared<FakeFolders>(root.path());
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(
      FakeClock::at_unix_nanos(1'782'265'889'123'456'789));  // 2026-06-24 01:51:29.123 UTC
  App app = make();

 private:
  App make() {
    App handle;
    handle.folders = folders;
    handle.clock = clock;
    return handle;
  }
};

}  // namespace quillet::testing
