// The HTTP exchange of generated operations: VOAIHttpRequestInput describes one request before it
// is built; VOAIHttpRequestWorker holds the static operations that build requests, parse responses
// and compress and decompress bodies.
// Thread-safety: an input is filled, built and sent in one thread, and a reply is parsed in its
// own thread; the worker keeps no state, so its operations may run in any thread at once.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VNetworkRequestFactory.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <cstdint>

class VHttpMultiPart;
class VRestReply;

namespace VessaOpenApiCommon {

class VOAIHttpRequestInputPrivate;

// Form encoding of one value: its UTF-8 bytes with every byte outside the RFC 3986 unreserved
// characters as "%" and two upper-case hexadecimal digits, and spaces as "+". Plain ASCII.
VOAI_EXPORT VString encodeFormValue(const VString& value);

// One request before it is built: URL string and HTTP method (fixed at construction), the layout
// of its form variables, variables, files, per-field MIME types, extra headers and an explicit
// body. Building the request settles an Unset layout and may store a multipart body here, which
// the input owns until takeMultiPart. Meant for one request; neither copyable nor movable.
class VOAI_EXPORT VOAIHttpRequestInput {
public:
    enum VariableLayout : std::int32_t {
        // Chosen when the request is built: UrlQuery for "GET" and "HEAD", UrlEncodedBody otherwise.
        Unset = 0,
        UrlQuery = 1,       // variables appended to the URL after "?"
        UrlEncodedBody = 2, // variables form-encoded as the body
        MultipartForm = 3,  // variables and files as the parts of a multipart/form-data body
    };

    // Method "GET", everything else empty.
    VOAIHttpRequestInput();
    VOAIHttpRequestInput(const VString& urlString, const VString& httpMethod);
    // Deletes a multipart body that was not taken.
    ~VOAIHttpRequestInput();
    VOAIHttpRequestInput(const VOAIHttpRequestInput&) = delete;
    VOAIHttpRequestInput& operator=(const VOAIHttpRequestInput&) = delete;

    void setVariableLayout(VariableLayout layout);
    VariableLayout variableLayout() const;

    void setHeaders(const VHttpHeaders& headers);
    VHttpHeaders headers() const;
    // For adding or changing headers in place.
    VHttpHeaders& headers();

    // A form-data body is never compressed and, url-encoded, gets the default Content-Type.
    void setIsFormData(bool isFormData);
    bool isFormData() const;

    VString httpMethod() const;

    // True only while a multipart body is held and the layout is MultipartForm.
    bool hasMultiPart() const;
    // The input keeps ownership; null when none is held.
    VHttpMultiPart* multiPart() const;
    // Ownership passes to the caller; the input then holds none. Null when none is held.
    VHttpMultiPart* takeMultiPart();

    // A non-empty body is sent as it is.
    void setRequestBody(const VByteArray& body);
    VByteArray requestBody() const;

    // Under UrlEncodedBody (at the time of the call) the form-encoded pair is appended to the URL
    // query, duplicates kept; under any other layout the value replaces an earlier one of the
    // name in the variables, which only MultipartForm sends.
    void addVariable(const VString& name, const VString& value);
    // The MIME type of the variable's part in a multipart body; replaces an earlier one.
    void addFieldHeaders(const VString& name, const VString& mimeType);
    // Appends a file to upload; the file is checked only when the request is built.
    void addFile(const VString& variableName, const VString& localFilename, const VString& mimeType);

private:
    friend class VOAIHttpRequestInputPrivate;
    VOAIHttpRequestInputPrivate* d;
};

// Static operations only; never instantiated.
class VOAI_EXPORT VOAIHttpRequestWorker {
public:
    enum CompressionType : std::int32_t { Zlib = 0, Gzip = 1, Identity = 2 };

    // What became of a response body's content codings (parseResponse). Anything but DecodedWhole
    // means that the body is not what the server meant to send.
    enum DecodeOutcome : std::int32_t {
        DecodedWhole = 0,      // every coding undone to its end, or none to undo
        Truncated = 1,         // a coded stream stops early: the body is what decoded up to there
        Corrupt = 2,           // a coded stream is not valid: the body is empty
        OverLimit = 3,         // past the reply's maxResponseSize, or a bomb: the body is empty
        OutOfMemory = 4,       // memory ran out while decoding: the body is empty
        UnsupportedCoding = 5, // a coding other than gzip, deflate, br, zstd and identity was left in place
    };
    // A few words for messages: "decoded whole", "truncated", "corrupt", "over the size limit",
    // "out of memory", "an unsupported content coding".
    static const char* decodeOutcomeText(DecodeOutcome outcome);

    VOAIHttpRequestWorker() = delete;

    // Deflate in the zlib (Zlib) or gzip (Gzip) wrapping, 32 KiB window. Levels above 9 count as 9,
    // negative levels as zlib's default. Empty data gives an empty result for every type; Identity
    // gives the data unchanged. A type outside the enumeration, or a stream zlib refuses to set
    // up, gives an empty result; a failing deflate gives the output produced before it.
    static VByteArray compressData(const VByteArray& data, std::int32_t level, CompressionType type);

    // Zlib and Gzip both decode either wrapping (the header is detected), every member of a
    // multi-member gzip body included; a stream that stops early gives what was decoded up to
    // there. Input of 4 bytes or fewer, a header-less (raw deflate) stream or a corrupt stream
    // gives an empty result. Any other type gives the data unchanged.
    static VByteArray decompressData(const VByteArray& data, CompressionType type);

    // Decodes one file-name parameter value of a Content-Disposition header: the plain form
    // (`extended` false, percent-decoded, read as Latin-1) or the RFC 8187 extended form
    // (charset'language'value; charsets iso-8859-1, utf-8, utf-16 and utf-32). The result is
    // reduced to the part after the last slash or backslash, with control characters, the
    // characters " * : < > ? | ~, two consecutive full stops and a final full stop replaced by "_".
    // Empty when nothing usable remains: malformed or unknown charsets, a wrong byte count, a
    // name that is only a directory part. Used by response parsing.
    static VString decodeDispositionFilename(const VByteArray& raw, bool extended);

    // Builds the request for `input` and writes the body to send into `body` (the multipart body,
    // if any, is stored in the input, which owns it until VOAIBaseApi::execute takes it). Settles an
    // Unset layout; under UrlQuery appends "?" and the query to the input's URL string, so a second
    // build appends it again. A non-empty request body wins over url-encoded variables and is
    // gzip-compressed (level 7, labelled Content-Encoding: gzip) when `requestCompression` is on and
    // the input is not form data. Headers: the factory's common headers, User-Agent
    // "Brindle/6.11.1/cpp-vessa" unless the factory sets one, then the input's headers merged in
    // (a value already contained is not repeated; Cookie values join with "; ", others with ", "),
    // the default Content-Type for form bodies, and Accept-Encoding ("gzip, deflate" or "identity").
    // Files that are missing, not regular or unreadable are left out; one that cannot be opened is
    // left out with a warning. Always returns a request.
    static VNetworkRequest getNetworkRequest(VOAIHttpRequestInput& input, VByteArray& body,
                                             VNetworkRequestFactory factory, bool responseCompression,
                                             bool requestCompression);

    // The reply's body with its content codings undone (gzip, deflate, br and zstd, the last a frame
    // window of at most 8 MiB; another coding is left as it is, with a warning). Decoding holds the
    // body to the reply's maxResponseSize() and
    // refuses an expansion of more than 1000 times its input past 64 MiB (a decompression bomb);
    // a body that does not decode whole is logged as a warning (see the form with DecodeOutcome).
    // With `files`, a body that is not multipart/form-data is also saved in `workingDirectory`
    // (the current directory when empty), named by its Content-Disposition header or by a fresh
    // UUID, and stored in the map under the name used. A file already on disk, or a name the map
    // holds, is never replaced: the body then goes to "name (1).ext", "name (2).ext", ... created
    // exclusively. A name longer than the file system takes is shortened at a character
    // boundary, keeping its extension. A body that cannot be saved leaves no element in the map
    // and logs a warning. The element is temporary unless the disposition is "attachment". The
    // network reply is scheduled for deletion (deleteLater); without one, the result is empty and
    // nothing else happens.
    static VByteArray parseResponse(const VRestReply& reply, const VString& workingDirectory,
                                    VMap<VString, VOAIHttpFileElement>* files);
    // As above; `outcome` tells what became of the content codings (DecodedWhole without a reply).
    static VByteArray parseResponse(const VRestReply& reply, const VString& workingDirectory,
                                    VMap<VString, VOAIHttpFileElement>* files, DecodeOutcome& outcome);

    // The element stored under `name`; with an empty name the first element of the map. A
    // default-constructed element when the map is empty or holds no such name.
    static VOAIHttpFileElement getHttpFileElement(const VMap<VString, VOAIHttpFileElement>& files,
                                                  const VString& name);
};

} // namespace VessaOpenApiCommon
