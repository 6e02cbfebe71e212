/*
 * Collects log messages while a capture object lives. The handler is static and has no object to
 * write to, so it appends to a file-level list that the getters copy out; one mutex guards that
 * list, since messages may come from several threads.
 */
#include "support/MessageCapture.h"

namespace {
std::mutex g_mutex;
std::vector<CapturedMessage> g_messages;
} // namespace

MessageCapture::MessageCapture() {
    std::lock_guard lock(g_mutex);
    g_messages.clear();
    m_previous = vInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture() {
    // Restoring the earlier handler first keeps new messages from landing in the list after it is
    // cleared.
    vInstallMessageHandler(m_previous);
    std::lock_guard lock(g_mutex);
    g_messages.clear();
}

void MessageCapture::handler(VMsgType type, const VMessageLogContext& context, const VString& message) {
    std::lock_guard lock(g_mutex);
    g_messages.push_back({type, message.toStdString(), context.category ? context.category : "",
                          context.file != nullptr || context.line != 0 || context.function != nullptr});
}

std::vector<CapturedMessage> MessageCapture::messages() const {
    std::lock_guard lock(g_mutex);
    return g_messages;
}

std::vector<std::string> MessageCapture::texts(VMsgType type) const {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> out;
    for (const auto& m : g_messages)
        if (m.type == type)
            out.push_back(m.text);
    return out;
}

void MessageCapture::clear() {
    std::lock_guard lock(g_mutex);
    g_messages.clear();
}
