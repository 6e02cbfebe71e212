// The request input: the description of one request that request construction builds from.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "http/VOAIHttpRequestInput_p.h"

#include <string>

namespace VessaOpenApiCommon {

// Works on the UTF-8 bytes, so a character outside ASCII becomes one escape per byte: "é" is C3 A9
// and gives "%C3%A9", while "a b+c" gives "a+b%2Bc".
VString encodeFormValue(const VString& value) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    const VByteArray utf8 = value.toUtf8();
    std::u16string out;
    // Three units per byte is the worst case, so the appends below need no reallocation.
    out.reserve(static_cast<std::size_t>(utf8.size()) * 3);
    for (const char ch : utf8) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(c);
        } else if (c == ' ') {
            // "%20" becomes "+"; a "+" of the input was encoded as "%2B" and cannot be confused.
            out.push_back(u'+');
        } else {
            out.push_back(u'%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return VString(std::move(out));
}

VOAIHttpRequestInput::VOAIHttpRequestInput() : d(new VOAIHttpRequestInputPrivate) {}

VOAIHttpRequestInput::VOAIHttpRequestInput(const VString& urlString, const VString& httpMethod)
    : d(new VOAIHttpRequestInputPrivate) {
    d->urlString = urlString;
    d->httpMethod = httpMethod;
}

VOAIHttpRequestInput::~VOAIHttpRequestInput() {
    delete d;
}

// Call this before addVariable: the layout in force at each call picks the store, and variables
// already added are not moved.
void VOAIHttpRequestInput::setVariableLayout(VariableLayout layout) {
    d->variableLayout = layout;
}

VOAIHttpRequestInput::VariableLayout VOAIHttpRequestInput::variableLayout() const {
    return d->variableLayout;
}

void VOAIHttpRequestInput::setHeaders(const VHttpHeaders& headers) {
    d->headers = headers;
}

VHttpHeaders VOAIHttpRequestInput::headers() const {
    return d->headers;
}

VHttpHeaders& VOAIHttpRequestInput::headers() {
    return d->headers;
}

void VOAIHttpRequestInput::setIsFormData(bool isFormData) {
    d->isFormData = isFormData;
}

bool VOAIHttpRequestInput::isFormData() const {
    return d->isFormData;
}

VString VOAIHttpRequestInput::httpMethod() const {
    return d->httpMethod;
}

// The layout counts too, because a body built under an earlier layout stays in the record.
bool VOAIHttpRequestInput::hasMultiPart() const {
    return d->multiPart != nullptr && d->variableLayout == MultipartForm;
}

// Borrowed: the pointer dies with the input or when construction builds the next body.
VHttpMultiPart* VOAIHttpRequestInput::multiPart() const {
    return d->multiPart.get();
}

// The caller now owns the body; until another is built, multiPart() returns null.
VHttpMultiPart* VOAIHttpRequestInput::takeMultiPart() {
    return d->multiPart.release();
}

// When not empty, this body takes the place of the form-encoded variables in getNetworkRequest.
void VOAIHttpRequestInput::setRequestBody(const VByteArray& body) {
    d->requestBody = body;
}

VByteArray VOAIHttpRequestInput::requestBody() const {
    return d->requestBody;
}

// In the map a repeated name keeps only its last value: "a"=1 then "a"=2 leaves 2. Values there
// stay unencoded.
void VOAIHttpRequestInput::addVariable(const VString& name, const VString& value) {
    if (d->variableLayout == UrlEncodedBody)
        d->urlQuery.addQueryItem(encodeFormValue(name), encodeFormValue(value));
    else
        d->variables.insert_or_assign(name, value);
}

// Looked up by name when the multipart body is built, so it may come before or after addVariable.
void VOAIHttpRequestInput::addFieldHeaders(const VString& name, const VString& mimeType) {
    d->fieldMimeTypes.insert_or_assign(name, mimeType);
}

// Nothing is opened yet; buildMultiPart later skips a file it cannot read or whose variable name
// is empty.
void VOAIHttpRequestInput::addFile(const VString& variableName, const VString& localFilename,
                                   const VString& mimeType) {
    VOAIHttpFileElement file(localFilename);
    file.setVariableName(variableName);
    file.setMimeType(mimeType);
    d->files.push_back(std::move(file));
}

} // namespace VessaOpenApiCommon
