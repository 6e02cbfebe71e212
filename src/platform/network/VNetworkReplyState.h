// Internal: what a VNetworkReply reports — its state, error, the head of the response as it
// arrives (status line and header lines) and the body received and not read yet. The transport
// fills it in; nothing here knows libcurl.
// Thread-safety: the thread of the reply's manager only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkReply.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace detail {

struct VNetworkReplyState {
    enum class State { Created, Running, Finished };
    // What one line of the response head meant.
    enum class HeadLine {
        More,     // a status line or a field: the head goes on
        Complete, // the empty line that ends the final response's head
        Refused,  // a field folded onto nothing: the first line after the status line
    };

    VNetworkReplyState();
    ~VNetworkReplyState();
    VNetworkReplyState(const VNetworkReplyState&) = delete;
    VNetworkReplyState& operator=(const VNetworkReplyState&) = delete;

    State state = State::Created;
    VNetworkReply::NetworkError error = VNetworkReply::NoError;
    VString errorString;

    VByteArray verb; // as asked
    VUrl url;        // of the exchange in progress

    // Set while a signal of the reply is emitted; the reply's destructor raises it.
    bool* destroyedFlag = nullptr;

    // Head of the response of the exchange in progress.
    int status = 0;
    VByteArray reason;
    VByteArray version;
    bool headersComplete = false;

    // Takes one line of the response head as received (its line end included or not). A status
    // line starts a response; the empty line after an interim (1xx) response drops that response's
    // fields. Called for the head only: lines after Complete are trailers, not the head's.
    HeadLine takeHeadLine(std::string_view line);
    // The final response's fields, built from the received lines on first use.
    const VHttpHeaders& finalHeaders();
    // What finalHeaders() holds for the last field of that name, read from the lines themselves.
    std::string_view lastFieldValue(std::string_view name);
    // Whether the received lines hold a field of this name (before the head is complete too).
    bool hasField(std::string_view name) const;
    // The head's Content-Length into `length`, -1 when there is none. False when a value is not a
    // decimal number of at most 63 bits or the values disagree ("5, 5" is one value): such a head
    // cannot tell where the body ends.
    bool contentLength(std::int64_t& length) const {
        length = m_contentLength;
        return m_contentLengthValid;
    }
    // Forgets the response of the exchange in progress (a redirect is followed).
    void resetResponse();

    // Body received and not read yet: buffer from readOffset on.
    std::string buffer;
    std::size_t readOffset = 0;
    std::int64_t readBufferSize = 0;
    std::int64_t maxResponseSize = 0; // bytes of the body held at most; 0: no limit
    bool paused = false;
    std::int64_t received = 0;
    std::int64_t expected = -1;
    std::int64_t sent = 0;
    std::int64_t sendTotal = -1;

    std::int64_t available() const { return static_cast<std::int64_t>(buffer.size() - readOffset); }

private:
    // Forgets the fields received for the response in progress.
    void dropFields();
    void takeContentLength(std::string_view values);

    // The response's header fields as "name:value\n" lines, made into a VHttpHeaders collection
    // only when someone asks (most callers never do, and building it costs more than receiving).
    std::string m_headerLines;
    bool m_foldedLines = false; // a line of m_headerLines continues the one before
    // The Content-Length fields seen so far.
    std::int64_t m_contentLength = -1;
    bool m_contentLengthValid = true;
    bool m_headersBuilt = false;
    VHttpHeaders m_headers;
};

} // namespace detail
