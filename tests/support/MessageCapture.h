// Test helper: installs a message handler for its lifetime and records every message, so tests
// can assert on exact texts and levels. One capture at a time per process.
#pragma once

#include <VessaCore/VLog.h>

#include <mutex>
#include <string>
#include <vector>

struct CapturedMessage {
    VMsgType type;
    std::string text; // UTF-8
    std::string category;
    bool hasSourceLocation;
};

class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<CapturedMessage> messages() const;
    // The texts of the messages of one level, in order.
    std::vector<std::string> texts(VMsgType type) const;
    std::vector<std::string> debugs() const { return texts(VMsgType::Debug); }
    std::vector<std::string> warnings() const { return texts(VMsgType::Warning); }
    std::vector<std::string> criticals() const { return texts(VMsgType::Critical); }
    bool empty() const { return messages().empty(); }
    void clear();

private:
    static void handler(VMsgType type, const VMessageLogContext& context, const VString& message);
    VMessageHandler m_previous;
};
