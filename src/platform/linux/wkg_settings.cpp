// The window's web view settings, chosen by measuring start-up and memory (bench/).
#include "platform/linux/wkg_settings.hpp"

#include "platform/linux/wkg_process_environment.hpp"

namespace quellmark::wkg {

WebKitSettings* make_web_view_settings() {
    return webkit_settings_new_with_settings(
        // Compositing off: software painting straight into the window. Measured with the page
        // under Xvfb: the process tree's PSS about 230 MB instead of 450 MB, and the first paint
        // sooner; the page renders the same.
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        // One page that never navigates away: a back-forward cache would only hold memory.
        "enable-page-cache", FALSE,
        "enable-developer-extras", FALSE,
        nullptr);
}

void tune_web_context(WebKitWebContext* context) {
    // Every file comes from memory on each request; a browser-sized memory cache buys nothing
    // (start-up and first-paint memory measured the same either way; it bounds later growth).
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

void set_script_engine_options() {
    // A value the player set himself stays as it is; the browser the program opens for him gets
    // his environment without these.

    // The page runs a little script every 2 s, which needs no JIT compilers. With them the web
    // process starts ~5 MB larger and its memory rises in steps at random moments all game long
    // (up to 3 MB over 30 minutes of polling, as compiled code and its caches are made again);
    // without them it stays level. Start-up, first frame and complete screen measure the same; a
    // bridge call is ~0.05 ms slower and a game's polling costs ~6 ms of CPU more per poll (about
    // 0.2 s a minute).
    set_for_web_processes("JSC_useJIT", "false");

    // Between polls the web process spends most of its time collecting its script heap after
    // bridge calls, by default with one marking thread per core, all woken for a heap this small.
    // With one marker the whole process tree uses ~0.75x the CPU time, idle and in a game (~440
    // and ~850 ms a minute become ~330 and ~650), its memory stays as level over a 30-minute game,
    // start-up measures the same and a sequential bridge call is if anything quicker (~0.55 →
    // ~0.45 ms).
    set_for_web_processes("JSC_numberOfGCMarkers", "1");
}

}  // namespace quellmark::wkg
