#pragma once

#include <exception>
#include <utility>

namespace tkv::ui {

class Dialogs;

// Runs event handlers so that an error escaping one ends only that handler:
// the error's message goes to the unhandled-error box (with a full stop added
// where UnhandledErrorText says), whatever the handler changed so far stays,
// and the program goes on.
class HandlerGuard {
 public:
  explicit HandlerGuard(Dialogs& dialogs) : dialogs_(dialogs) {}

  template <class Handler>
  void Run(Handler&& handler) noexcept {
    try {
      std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
      Report(error);
    }
  }

 private:
  void Report(const std::exception& error) noexcept;

  Dialogs& dialogs_;
};

}  // namespace tkv::ui
