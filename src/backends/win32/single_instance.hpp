// One running copy of the program per user session. The first copy holds a named mutex
// ("<identifier>-sim") and a hidden window of the class "<identifier>-sic" titled
// "<identifier>-siw". A later launch finds the mutex, sends that window one WM_COPYDATA with its
// working folder and arguments, and ends; the first copy hears it on the thread that made the
// window. WM_CLOSE sent to that window ends that thread's message loop: how the setup program
// asks a running copy to end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "platform/hand_over.hpp"
#include "platform/single_instance.hpp"

namespace quillet {

// The dwData of the hand-over message.
inline constexpr unsigned kHandOverTag = 1542;

// This process's working folder and its arguments after the program name.
std::string current_working_folder();
std::vector<std::string> current_arguments();

// The first copy's mutex and window; they last as long as this object.
class InstanceWindow final : public SingleInstance {
 public:
  InstanceWindow(void* mutex, void* window) : mutex_(mutex), window_(window) {}
  InstanceWindow(const InstanceWindow&) = delete;
  InstanceWindow& operator=(const InstanceWindow&) = delete;
  ~InstanceWindow() override;

  // Called for every later launch, on the thread that claimed the instance, from its message
  // loop.
  void on_hand_over(Listener listener) override { listener_ = std::move(listener); }
  void hear(const HandOver& hand_over) const;

 private:
  void* mutex_;
  void* window_;
  Listener listener_;
};

struct FurtherInstance {};  // another copy holds the mutex but shows no window; this one runs on

using InstanceClaim = std::variant<std::unique_ptr<InstanceWindow>, HandedOver, FurtherInstance>;

// Takes the mutex; when another copy holds it, sends it the hand-over text, waiting for its window
// up to window_wait. The error is the system's, when the mutex or the window cannot be made.
Result<InstanceClaim> claim_instance(std::string_view identifier, std::string_view hand_over,
                                     std::chrono::milliseconds window_wait);

}  // namespace quillet
