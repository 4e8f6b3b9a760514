// Runs commands through the real dispatcher and runtime with chosen platform seams.
#pragma once

#include <string>

#include "app/dispatcher.hpp"
#include "capture/screen.hpp"

namespace quellmark::testing {

class command_harness {
  public:
    explicit command_harness(services platform) : host_{workers_, std::move(platform)} {}

    // The call's outcome as the page's promise receives it (see dispatch.hpp), waiting at most 60 s.
    command_result call(const std::string& name, json args);

    // Hands the call to the dispatcher as the shell does and returns at once; `respond` gets its
    // outcome on a worker, and what the reply keeps is let go once it has returned, as once the
    // page has the reply. Calls still under way when the harness ends are dropped unanswered.
    void post(const std::string& name, json args, std::function<void(command_result)> respond);
    // The same, `respond` standing for the page: what the reply keeps is let go of when it lets go.
    void post_to_page(const std::string& name, json args, responder respond);

  private:
    runtime workers_{4};
    command_host host_;
};

// The reply with the values that change from call to call ("imageBase64", "capturedAt")
// replaced by "…", for comparing whole replies.
std::string without_varying_values(std::string reply);

// The PNG file inside a reply's "imageBase64", decoded to RGBA; empty when it is not one.
rgba_picture decode_reply_image(const std::string& reply);

}  // namespace quellmark::testing
