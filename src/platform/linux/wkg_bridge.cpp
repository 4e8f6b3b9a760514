// Posted calls in, envelopes out: every accepted call is answered exactly once on the main
// thread; calls that fail the key or origin checks are dropped without an answer.
#include "platform/linux/wkg_bridge.hpp"

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell_bridge.hpp"
#include "lib/text.hpp"
#include "platform/linux/wkg_handle.hpp"
#include "platform/linux/wkg_page_scheme.hpp"

namespace quellmark::wkg {
namespace {

// The page's pending promise.
using page_reply = handle<WebKitScriptMessageReply, &webkit_script_message_reply_unref>;

// Main thread. The envelope goes over as the text of an error message, which the page-side
// interface reads back. A reply given as a value must be a JavaScriptCore value in the script
// context WebKit reads messages into, and WebKit lets go of that context after 10 s without a
// message and makes a new one at the next: a value made in the context of its call, once the call
// had waited longer than that (a stalled or paused process), was serialised in a context WebKit
// had left, beside the one it had made since, and the process died in JavaScriptCore's string
// table or allocator. A text needs no script value on this side at all.
void return_envelope(const page_reply& target, const std::string& envelope) {
    webkit_script_message_reply_return_error_message(target.get(), envelope.c_str());
}

struct delivery {
    page_reply target;
    std::string envelope;  // empty when the reply is only released
    kept_until_answered kept;  // let go of once WebKit has the reply
};

// Replies on their way to the main thread, where the WebKit handles are used and released. They
// are answered in one go however many arrive while the main loop is busy: with many calls in
// flight, a wake-up per reply would cost more than the replies.
class reply_mailbox {
  public:
    // Any thread; answered at once when posted on the main thread while it runs the loop.
    void post(delivery item) {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
            wake = !scheduled_;
            scheduled_ = true;
        }
        if (wake) g_main_context_invoke(nullptr, &reply_mailbox::deliver_all, this);
    }

  private:
    static gboolean deliver_all(gpointer mailbox_pointer) {
        auto& mailbox = *static_cast<reply_mailbox*>(mailbox_pointer);
        std::deque<delivery> batch;
        {
            std::lock_guard lock(mailbox.mutex_);
            batch.swap(mailbox.items_);
            mailbox.scheduled_ = false;
        }
        for (auto& item : batch) {
            if (!item.envelope.empty()) return_envelope(item.target, item.envelope);
            // What kept the call's place is let go of here, as soon as the reply is handed over:
            // the next capture may start in its place.
            item = {};
        }
        return G_SOURCE_REMOVE;
    }

    std::mutex mutex_;
    std::deque<delivery> items_;
    bool scheduled_ = false;
};

void send_to_main_thread(page_reply target, std::string envelope, kept_until_answered kept = {}) {
    static reply_mailbox mailbox;  // lives until the process ends
    mailbox.post(delivery{std::move(target), std::move(envelope), std::move(kept)});
}

// What a call's responder holds: settles the promise the first time it is asked, from any thread.
class reply_slot {
  public:
    explicit reply_slot(page_reply target) : target_(std::move(target)) {}
    reply_slot(const reply_slot&) = delete;
    reply_slot& operator=(const reply_slot&) = delete;
    ~reply_slot() {
        if (target_) send_to_main_thread(std::move(target_), {});
    }

    void settle(const command_result& outcome, kept_until_answered kept = {}) {
        // The envelope is made before the reply is taken: should making it throw after all, the
        // reply stays in the slot and is released with it on the main thread, never here.
        std::string envelope;
        try {
            envelope = reply_envelope(outcome);
        } catch (const std::exception& error) {
            envelope = reply_envelope(fail(error.what()));
        }
        page_reply target;
        {
            std::lock_guard lock(mutex_);
            target = std::move(target_);
        }
        if (target) send_to_main_thread(std::move(target), std::move(envelope), std::move(kept));
    }

  private:
    std::mutex mutex_;
    page_reply target_;
};

// Accepted calls on their way to the handler. The page posts in bursts, and the main loop takes a
// burst in over several turns: handing each call to the runtime as it comes wakes a sleeping
// worker per call, and each worker's reply wakes the main loop again between the burst's
// messages. Handed over together once the burst is in, the calls wake the workers and the main
// loop per burst instead.
class call_queue {
  public:
    // Main thread.
    void post(invoke_bridge& bridge, command_call call, std::shared_ptr<reply_slot> slot) {
        // Idle priority: runs after the main loop has dispatched the messages already waiting.
        if (pending_.empty()) g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &call_queue::hand_over_all, this, nullptr);
        pending_.push_back(queued{&bridge, std::move(call), std::move(slot)});
    }

  private:
    struct queued {
        invoke_bridge* bridge;
        command_call call;
        std::shared_ptr<reply_slot> slot;
    };

    static gboolean hand_over_all(gpointer queue_pointer) {
        auto& queue = *static_cast<call_queue*>(queue_pointer);
        std::vector<queued> batch;
        batch.swap(queue.pending_);
        for (auto& item : batch)
            if (!item.bridge->handler(item.call)) item.slot->settle(fail(command_not_found(item.call.name)));
        return G_SOURCE_REMOVE;
    }

    std::vector<queued> pending_;
};

gboolean on_posted_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                        gpointer bridge_pointer) {
    auto& bridge = *static_cast<invoke_bridge*>(bridge_pointer);
    // A dropped call gets no envelope: the reply object is let go unanswered, and WebKit then
    // settles the caller's promise with `undefined` (holding every such reply forever instead
    // would let a flood of foreign calls grow this process without bound).
    const char* address = bridge.view ? webkit_web_view_get_uri(bridge.view) : nullptr;
    if (!address || !is_on_origin(address, bridge.origin) || !jsc_value_is_string(message)) return TRUE;
    // The text with its length: as a C string it would end at a NUL byte the page put in it.
    handle<GBytes, &g_bytes_unref> text{jsc_value_to_string_as_bytes(message)};
    gsize length = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(text.get(), &length));
    const std::string_view read(bytes, length);
    // WebKit writes the string out as UTF-8 and stops, without a word, at an unpaired surrogate,
    // which UTF-8 cannot hold: what it gives is then only the start of the string. The string's
    // own length, in UTF-16 code units, says whether it is all of it.
    handle<JSCValue> units{jsc_value_object_get_property(message, "length")};
    const bool whole = static_cast<double>(utf16_length(read)) == jsc_value_to_double(units.get());
    auto posted = read_posted_call(read, bridge.key, whole ? posted_text::whole : posted_text::up_to_unpaired_surrogate);
    if (!posted) return TRUE;

    page_reply target{webkit_script_message_reply_ref(reply)};
    if (const auto refusal = shell_refusal(*posted)) {
        return_envelope(target, reply_envelope(fail(*refusal)));
        return TRUE;
    }
    auto slot = std::make_shared<reply_slot>(std::move(target));
    command_call call{std::move(posted->name), std::move(posted->args), bridge.window_label,
                      [slot](command_result outcome, kept_until_answered kept) { slot->settle(outcome, std::move(kept)); }};
    static call_queue calls;  // lives until the process ends
    calls.post(bridge, std::move(call), std::move(slot));
    return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* content, invoke_bridge& bridge) {
    // WebKit's address patterns name no port; the origin check of every call still does.
    std::string allowed = bridge.origin;
    if (const auto host = allowed.find("://"); host != std::string::npos) {
        const auto port = allowed.find(':', host + 3);
        if (port != std::string::npos) allowed.erase(port, allowed.find('/', port) - port);
    }
    allowed += "*";
    const char* const allow_list[] = {allowed.c_str(), nullptr};
    const std::string source = bridge_global_script(bridge.key);
    handle<WebKitUserScript, &webkit_user_script_unref> script{
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr)};
    webkit_user_content_manager_add_script(content, script.get());

    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_handler_name, nullptr);
    const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&on_posted_call), &bridge);
}

}  // namespace quellmark::wkg
