// One spare object kept between calls without a lock, so that the next call can reuse its memory
// (large buffers cost more to fault in than to fill). A caller that finds the slot empty makes
// its own; of two returning at once, one object is dropped.
#pragma once

#include <atomic>
#include <memory>

namespace quillet {

template <class T>
class SpareSlot {
 public:
  SpareSlot() = default;
  SpareSlot(const SpareSlot&) = delete;
  SpareSlot& operator=(const SpareSlot&) = delete;
  ~SpareSlot() { delete slot_.load(); }

  // The spare object, or a new one.
  std::unique_ptr<T> take() {
    std::unique_ptr<T> spare(slot_.exchange(nullptr));
    return spare ? std::move(spare) : std::make_unique<T>();
  }

  void give_back(std::unique_ptr<T> object) { delete slot_.exchange(object.release()); }

 private:
  std::atomic<T*> slot_{nullptr};
};

}  // namespace quillet
