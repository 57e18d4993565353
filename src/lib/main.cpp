#include "lib/run_application.hpp"

int main() {
  quillet::run_application();
}
