/*
 * Starts the program. It prepares the process for the shell's helpers, sets up the command runtime
 * and host, and builds the application context on a dedicated thread with an 8 MiB stack. It then
 * hands the context and a dispatching handler to the window shell. Any failure along the way
 * prints a message to stderr and ends the process at once with code 101.
 */
#include "app/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/dispatcher.hpp"
#include "app/shell.hpp"

namespace quellmark {
namespace {

constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

[[noreturn]] void fatal_stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, the static runtime's among them, and
    // does not flush streams, hence the explicit flush.
    std::_Exit(101);
}

struct context_job {
    page_asset_table assets;
    std::optional<app_context> context;
};

void* build_context_on_thread(void* job_pointer) {
    auto* job = static_cast<context_job*>(job_pointer);
    pthread_setname_np(pthread_self(), "app-context");  // names are cut at 15 characters
    try {
        // Any exception leaves `context` empty, which the joining thread reports as a fatal stop;
        // nothing propagates out of the thread function.
        job->context.emplace(build_app_context(job->assets));
    } catch (...) {
        job->context.reset();
    }
    return nullptr;
}

// Builds the application context on a thread with an 8 MiB stack while this thread waits.
app_context build_context_with_big_stack(page_asset_table assets) {
    context_job job{assets, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_thread_stack);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &build_context_on_thread, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) fatal_stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    // The join makes the thread's write to `job` visible here, and keeps `job`, a local, alive for
    // as long as the thread uses it.
    pthread_join(thread, nullptr);
    if (!job.context) fatal_stop("the generated application context panicked during creation");
    return std::move(*job.context);
}

}  // namespace

void run() {
    prepare_shell_process();
    // The runtime and the host live until the process ends; the shell exits without returning.
    static runtime workers;
    // Static storage lets the captureless handler lambda reach the host, and keeps the host valid,
    // since the shell never returns when the window closes.
    static command_host host{workers, platform_services()};
    const page_asset_table assets = embedded_page_assets();
    app_context context = build_context_with_big_stack(assets);
    if (auto ran = run_shell([](command_call& call) { return invoke_handler(host, call); }, std::move(context)); !ran)
        fatal_stop("error while running Quellmark application: " + ran.error());
}

}  // namespace quellmark
