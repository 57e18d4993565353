// COM on the calling thread for as long as the object lives, for the shell's calls that need it
// (the common file dialogs, ShellExecuteExW). A thread that has COM already keeps its own.
#pragma once

namespace quillet {

class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool joined_ = false;
};

}  // namespace quillet
