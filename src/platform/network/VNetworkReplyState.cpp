/*
 * Takes a reply's record from running to finished and parses the response head, whatever transport
 * delivers it. makeReply() links the record into its manager's running list, and finish() unlinks
 * it before any signal goes out. Head lines pass through takeHeadLine(), which keeps them as text
 * and checks Content-Length on arrival; finalHeaders() and lastFieldValue() read that text once
 * the empty line has completed the head. A slot may delete the reply and this record with it, so
 * finish() and emit() consult a DestroyGuard before they touch members again after a signal.
 */
#include "VNetworkReplyState_p.h"

#include "VHttpFieldText_p.h"
#include "VNetworkAccessManager_p.h"
#include "platform/core/VBufferPool_p.h"

#include <VessaNetwork/VNetworkAccessManager.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace Vessa::detail {

namespace {

// Takes the next line off the reply's header lines (each ended by '\n').
std::string_view takeLine(std::string_view& lines) {
    // Without a '\n', `end` is npos: the whole rest is returned and `lines` becomes empty, so
    // loops over the lines still end.
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    return line;
}

// Whether a "name:value" line is a field of this name (any case).
bool isFieldNamed(std::string_view line, std::string_view name) {
    // The size test comes first so that line[name.size()] exists. The colon test keeps
    // "content-length-x:" from matching "content-length".
    return line.size() > name.size() && line[name.size()] == ':' &&
           Vessa::asciiEqualsIgnoreCase(line.substr(0, name.size()), name);
}

} // namespace

// The string comes from a pool and the destructor gives it back, so its memory can serve a later
// reply.
VNetworkReplyState::VNetworkReplyState() : m_headerLines(VBufferPool<std::string>::take()) {}

VNetworkReplyState::~VNetworkReplyState() {
    VBufferPool<std::string>::give(std::move(m_headerLines));
}

VNetworkReply* VNetworkReplyState::makeReply(std::unique_ptr<VNetworkReplyState> state,
                                             VNetworkAccessManager& manager, VNetworkTransport* transport,
                                             const VNetworkRequest& request, const VByteArray& verb) {
    // The reference stays valid after `state` is moved into the reply below: the move passes on
    // ownership and leaves the record where it is.
    VNetworkReplyState& s = *state;
    VNetworkAccessManagerPrivate& owner = VNetworkAccessManagerPrivate::of(manager);
    s.transport = transport;
    s.manager = &manager;
    s.managerRecord = &owner;
    s.request = request;
    s.verb = verb;
    s.url = request.url();
    // A negative limit in the request counts as unset and takes the manager's; 0 is kept, as it
    // means no limit.
    s.maxResponseSize = request.maxResponseSize() >= 0 ? request.maxResponseSize() : owner.maxResponseSize;
    s.state = State::Running;
    // The record goes to the front of the list, and the former first one gets a link back to it,
    // so that leaveManager() can unlink either without a search.
    s.nextRunning = owner.running;
    if (owner.running)
        owner.running->previousRunning = &s;
    owner.running = &s;
    ++owner.runningCount;
    return new VNetworkReply(&manager, std::move(state));
}

void VNetworkReplyState::leaveManager() {
    // A null managerRecord means the record is off the list already, so a second call neither
    // touches the links nor lowers the count again.
    if (!managerRecord)
        return;
    // Without a previous neighbour this record is the first, and the manager's own pointer has to
    // move on instead.
    if (previousRunning)
        previousRunning->nextRunning = nextRunning;
    else
        managerRecord->running = nextRunning;
    if (nextRunning)
        nextRunning->previousRunning = previousRunning;
    previousRunning = nextRunning = nullptr;
    --managerRecord->runningCount;
    managerRecord = nullptr;
}

void VNetworkReplyState::end(VNetworkReply::NetworkError error, const VString& text) {
    leaveManager();
    transport = nullptr;
    state = State::Finished;
    this->error = error;
    errorString = text;
    if (error == VNetworkReply::ResponseTooLargeError) {
        // Part of a body that was too large to hold is of no use, and its memory is freed now.
        buffer = std::string();
        // available() subtracts readOffset from the buffer's size, so an old offset over the
        // emptied buffer would give a wrong count.
        readOffset = 0;
    }
}

void VNetworkReplyState::finish(VNetworkReply::NetworkError error, const VString& text) {
    // Ended before the first signal, so that slots find the state, error and text set and the
    // reply off the manager's list.
    end(error, text);
    VNetworkReply* reply = q;
    DestroyGuard guard(*this);
    if (error != VNetworkReply::NoError) {
        reply->errorOccurred.emit(error);
        if (guard.destroyed)
            return;
    }
    reply->finished.emit();
    if (guard.destroyed)
        return;
    // A manager that is going away has ended its replies already.
    if (VNetworkAccessManager* m = manager.data(); m && !VNetworkAccessManagerPrivate::of(*m).shuttingDown)
        m->finished.emit(reply);
}

bool VNetworkReplyState::emit(unsigned events) {
    VNetworkReply* reply = q;
    DestroyGuard guard(*this);
    // `destroyed` is tested first: once it is set, `state` lies in a destroyed record and must not
    // be read.
    auto alive = [&] { return !guard.destroyed && state == State::Running; };
    if (events & MetaData) {
        reply->metaDataChanged.emit();
        if (!alive())
            return false;
    }
    if (events & Upload) {
        reply->uploadProgress.emit(sent, sendTotal);
        if (!alive())
            return false;
    }
    if (events & Download) {
        reply->downloadProgress.emit(received, expected);
        if (!alive())
            return false;
    }
    if (events & ReadyRead) {
        reply->readyRead.emit();
        if (!alive())
            return false;
    }
    return true;
}

VNetworkReplyState::HeadLine VNetworkReplyState::takeHeadLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);

    if (line.starts_with("HTTP/")) {
        // A new response: an interim one or, for HTTP/1.x after 100-continue, the final one.
        dropFields();
        // "HTTP/1.1 404 Not Found" has its first space at 8, which gives version "1.1", status 404
        // and reason "Not Found". "HTTP/2 200" leaves the reason empty.
        const std::size_t space = line.find(' ');
        version =
            VByteArray(line.substr(5, space == std::string_view::npos ? std::string_view::npos : space - 5));
        status = 0;
        reason.clear();
        if (space != std::string_view::npos) {
            std::string_view rest = line.substr(space + 1);
            int code = 0;
            std::size_t i = 0;
            // At most three digits are read, so the code stays within 0 to 999; text that does not
            // start with a digit gives 0.
            while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9')
                code = code * 10 + (rest[i++] - '0');
            status = code;
            if (i < rest.size())
                reason = VByteArray(fieldTrimmed(rest.substr(i)));
        }
        return HeadLine::More;
    }
    if (line.empty()) {
        // 101 is excluded because no further response head follows a protocol switch: its fields
        // are the final ones.
        if (status >= 100 && status < 200 && status != 101) {
            dropFields(); // interim response: its headers are not the reply's
            return HeadLine::More;
        }
        headersComplete = true;
        return HeadLine::Complete;
    }
    // A leading space or tab marks obsolete folding. With no field stored yet there is nothing to
    // continue, so such a line is refused rather than kept.
    const bool continuation = line.front() == ' ' || line.front() == '\t';
    if (m_headerLines.empty() && continuation)
        return HeadLine::Refused;
    m_foldedLines = m_foldedLines || continuation;
    // Checked as the lines arrive, so that the head is not read again for it.
    if ((line.front() == 'c' || line.front() == 'C') && isFieldNamed(line, "content-length"))
        takeContentLength(line.substr(15));
    // A string from the pool may bring its capacity along; only one without any is given room up
    // front, to spare repeated growth.
    if (m_headerLines.capacity() == 0)
        m_headerLines.reserve(512);
    m_headerLines.append(line);
    m_headerLines.push_back('\n');
    ++m_lineCount;
    return HeadLine::More;
}

void VNetworkReplyState::resetResponse() {
    status = 0;
    reason.clear();
    version.clear();
    dropFields();
    headersComplete = false;
    // Without this, finalHeaders() would go on returning the previous response's collection.
    m_headersBuilt = false;
    m_headers.clear();
}

void VNetworkReplyState::dropFields() {
    m_headerLines.clear();
    m_foldedLines = false;
    m_lineCount = 0;
    expected = -1;
    m_contentLength = -1;
    m_contentLengthValid = true;
}

bool VNetworkReplyState::hasField(std::string_view name) const {
    std::string_view lines = m_headerLines;
    while (!lines.empty())
        if (isFieldNamed(takeLine(lines), name))
            return true;
    return false;
}

// Called once for each Content-Length line, and keeps its result across calls, so repeated fields
// and comma lists follow the same rule. After "5", another "5" passes, while "6" makes the head
// invalid; the loop condition then keeps it invalid until dropFields().
void VNetworkReplyState::takeContentLength(std::string_view values) {
    while (m_contentLengthValid) {
        const std::size_t comma = values.find(',');
        const std::string_view value = fieldTrimmed(values.substr(0, comma));
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        // from_chars() accepts a leading minus and stops at the first character that is no digit,
        // hence the separate tests for '-' and for `end`. "12a", "-0", an empty list item and a
        // number beyond 63 bits all fail here.
        m_contentLengthValid = !value.empty() && error == std::errc() && end == value.data() + value.size() &&
                               value[0] != '-' && (m_contentLength < 0 || parsed == m_contentLength);
        m_contentLength = parsed;
        if (comma == std::string_view::npos)
            break;
        values = values.substr(comma + 1);
    }
}

VHttpHeaders VNetworkReplyState::takeFinalHeaders() {
    finalHeaders();
    VHttpHeaders taken = std::move(m_headers);
    // A moved-from collection has no promised content, so it is emptied explicitly. m_headersBuilt
    // stays set for a complete head, so later calls of finalHeaders() return the empty collection
    // and do not build it again.
    m_headers.clear();
    return taken;
}

const VHttpHeaders& VNetworkReplyState::finalHeaders() {
    if (m_headersBuilt || !headersComplete)
        return m_headers;
    m_headersBuilt = true;
    m_headers.clear();
    // Lines as received, each ended by '\n'; a line starting with white space continues the one
    // before (obsolete folding). Fields are stored from views of the lines; only a folded one is
    // put together in `joined` first.
    m_headers.reserve(static_cast<std::ptrdiff_t>(m_lineCount));
    // `name` and `value` are views into m_headerLines, which must not change until the last
    // flush().
    std::string_view rest = m_headerLines;
    std::string_view name, value;
    std::string joined;
    bool folded = false;
    auto flush = [&] {
        if (!name.empty())
            m_headers.append(name, folded ? std::string_view(joined) : value); // refused fields are not kept
        name = {};
        folded = false;
    };
    while (!rest.empty()) {
        const std::string_view line = takeLine(rest);
        // takeHeadLine() stores no empty line, which front() relies on. For "a: one" followed by "
        // two", `joined` starts as "one" and becomes "one two".
        if (line.front() == ' ' || line.front() == '\t') {
            if (!name.empty()) {
                if (!folded)
                    joined.assign(value);
                folded = true;
                joined.push_back(' ');
                joined.append(fieldTrimmed(line));
            }
            continue;
        }
        // A field is stored only when the next one starts, or after the loop, because folded lines
        // may still extend its value.
        flush();
        const std::size_t colon = line.find(':');
        name = line.substr(0, colon);
        value = colon == std::string_view::npos ? std::string_view() : fieldTrimmed(line.substr(colon + 1));
    }
    flush();
    return m_headers;
}

std::string_view VNetworkReplyState::lastFieldValue(std::string_view name) {
    if (!headersComplete)
        return {};
    // A folded value is not contiguous in the lines, so the built collection has to answer. It is
    // searched from the back, since the last field of the name counts.
    if (m_foldedLines) {
        const VHttpHeaders& all = finalHeaders();
        for (std::ptrdiff_t i = all.size(); i-- > 0;)
            if (Vessa::asciiEqualsIgnoreCase(all.nameAt(i), name))
                return all.valueAt(i);
        return {};
    }
    // Without folded lines every line is one field; a value the collection would refuse is
    // skipped here as well (a name is compared only with the given token, so it is one).
    std::string_view found;
    // The search runs on to the end, so a later valid field replaces an earlier one. The result is
    // a view into m_headerLines and ends with those lines.
    std::string_view rest = m_headerLines;
    while (!rest.empty()) {
        const std::string_view line = takeLine(rest);
        if (isFieldNamed(line, name)) {
            const std::string_view value = fieldTrimmed(line.substr(name.size() + 1));
            if (VHttpHeaders::isValidValue(value))
                found = value;
        }
    }
    return found;
}

} // namespace Vessa::detail
