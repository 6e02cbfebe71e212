// Internal: the record of a VNetworkReply — what it reports (state, error, the head of the
// response as it arrives, the body received and not read yet, progress), what it asked for, and
// its course from running to finished, the same for every transport: emitting its signals, and
// leaving its manager's list of running replies. A transport may derive its own record from it
// (the libcurl engine does); nothing here knows libcurl.
// Thread-safety: the thread of the reply's manager only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VNetworkTransport.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class VNetworkAccessManager;

namespace Vessa::detail {

struct VNetworkAccessManagerPrivate;

struct VNetworkReplyState {
    enum class State { Created, Running, Finished };
    // What one line of the response head meant.
    enum class HeadLine {
        More,     // a status line or a field: the head goes on
        Complete, // the empty line that ends the final response's head
        Refused,  // a field folded onto nothing: the first line after the status line
    };
    // Signals of a running reply, emitted in this order by emit().
    enum Event : unsigned { MetaData = 1, Upload = 8, Download = 2, ReadyRead = 4 };

    VNetworkReplyState();
    virtual ~VNetworkReplyState();
    VNetworkReplyState(const VNetworkReplyState&) = delete;
    VNetworkReplyState& operator=(const VNetworkReplyState&) = delete;

    // Makes the reply over `state`, a child of the manager, running and carried by `transport`,
    // with the request's size limit or else the manager's.
    static VNetworkReply* makeReply(std::unique_ptr<VNetworkReplyState> state, VNetworkAccessManager& manager,
                                    VNetworkTransport* transport, const VNetworkRequest& request,
                                    const VByteArray& verb);
    static VNetworkReplyState& of(const VNetworkReply& reply) { return *reply.d; }

    // Ends a running reply without a signal: the state, error and text are set, the transport lets
    // go and the manager no longer counts it. A reply too large to hold drops its body.
    void end(VNetworkReply::NetworkError error, const VString& text);
    // end(), then errorOccurred for an error, finished, and the manager's finished unless a slot
    // deleted the reply or the manager is going away.
    void finish(VNetworkReply::NetworkError error, const VString& text);
    // Emits the events (Event bits) in their order; false when the reply is no longer running
    // afterwards (a slot deleted or aborted it).
    bool emit(unsigned events);
    // Whether `more` body bytes fit beside those waiting to be read under the size limit.
    bool fits(std::size_t more) const {
        return maxResponseSize <= 0 || available() + static_cast<std::int64_t>(more) <= maxResponseSize;
    }
    // Whether a Content-Length announced by a complete head is more than the limit lets the reply
    // hold: only when the reader keeps the whole body (no bounded read buffer).
    bool announcesTooMuch() const {
        return readBufferSize == 0 && maxResponseSize > 0 && expected > maxResponseSize && status != 204 &&
               status != 304;
    }
    bool isReadBufferFull() const { return readBufferSize > 0 && available() >= readBufferSize; }

    VNetworkReply* q = nullptr;
    // The transport carrying the exchange; null once the reply has finished or was stopped.
    VNetworkTransport* transport = nullptr;
    VPointer<VNetworkAccessManager> manager;
    VNetworkAccessManagerPrivate* managerRecord = nullptr;
    // Neighbours in the manager's list of running replies.
    VNetworkReplyState* previousRunning = nullptr;
    VNetworkReplyState* nextRunning = nullptr;

    State state = State::Created;
    VNetworkReply::NetworkError error = VNetworkReply::NoError;
    VString errorString;

    VNetworkRequest request;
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
    // finalHeaders(), moved out; the collection is empty afterwards.
    VHttpHeaders takeFinalHeaders();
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
    // Off the manager's list of running replies.
    void leaveManager();

    // The response's header fields as "name:value\n" lines, made into a VHttpHeaders collection
    // only when someone asks (most callers never do, and building it costs more than receiving).
    std::string m_headerLines;
    bool m_foldedLines = false;  // a line of m_headerLines continues the one before
    std::size_t m_lineCount = 0; // of m_headerLines, for sizing the collection built from them
    // The Content-Length fields seen so far.
    std::int64_t m_contentLength = -1;
    bool m_contentLengthValid = true;
    bool m_headersBuilt = false;
    VHttpHeaders m_headers;
};

// Raised when the reply is destroyed while its signals run, so that the transport stops touching
// it. GCC 14 warns that the record keeps the guard's address after a return; it does only when
// the record was destroyed too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
struct DestroyGuard {
    explicit DestroyGuard(VNetworkReplyState& s) : state(s), previous(s.destroyedFlag) {
        s.destroyedFlag = &destroyed;
    }
    ~DestroyGuard() {
        if (!destroyed)
            state.destroyedFlag = previous;
        else if (previous)
            *previous = true;
    }
    DestroyGuard(const DestroyGuard&) = delete;
    DestroyGuard& operator=(const DestroyGuard&) = delete;
    VNetworkReplyState& state;
    bool* previous;
    bool destroyed = false;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace Vessa::detail
