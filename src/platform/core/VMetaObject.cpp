/*
 * Describes, finds and calls methods through per-class tables linked by m_superClass. A method has
 * a local index into its own class's table and a global one that counts the methods of the base
 * classes first; VMetaMethod stores the local index with its class and converts when asked. Lookup
 * turns a name or signature into a global index, invokeResolved checks the argument and result
 * types, and VMetaMethod::invoke passes the index to the object's metaCall. metaCallOwn serves one
 * class's share of the global range, and staticMetaCall picks the method's own invoker or the
 * class's dispatcher.
 */
#include <VessaCore/VMetaObject.h>
#include <VessaCore/VObject.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool isIdentifierChar(char c) {
    // The cast matters: std::isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whitespace goes, except one blank between two identifier characters ("unsigned int").
std::string collapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A run of whitespace is only noted here and judged at the next visible character, so leading
    // and trailing blanks vanish: " unsigned  int & " becomes "unsigned int&".
    bool pendingSpace = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.empty() && isIdentifierChar(out.back()) && isIdentifierChar(c))
            out.push_back(' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return out;
}

// "const T&" is written "T": the method takes a T either way.
std::string normalizedParameter(std::string p) {
    // "const " and "&" take 7 characters, so a longer text still holds a type: "const VString&"
    // has 14, and the 7 from position 6 are "VString". An rvalue reference stays as it is. Blanks
    // must already be collapsed.
    if (p.size() > 7 && p.compare(0, 6, "const ") == 0 && p.back() == '&' && p[p.size() - 2] != '&')
        p = p.substr(6, p.size() - 7);
    return p;
}

// Uses type names alone, without parameter names or result, as in "resize(int,int)". indexOfMethod
// compares this text with a normalized signature, so a type name in the table must be in
// normalized form to be found.
std::string signatureOf(const VMetaMethodData& m) {
    std::string s = m.name;
    s.push_back('(');
    for (std::size_t i = 0; i < m.parameters.size(); ++i) {
        if (i)
            s.push_back(',');
        s += m.parameters[i].typeName;
    }
    s.push_back(')');
    return s;
}

} // namespace

// ---- VMetaMethod ----

const VMetaMethodData& VMetaMethod::data() const {
    // There is no check here; callers test isValid() first. m_index is local to m_metaObject.
    return m_metaObject->m_methods[static_cast<std::size_t>(m_index)];
}

const char* VMetaMethod::name() const {
    return isValid() ? data().name : "";
}

VByteArray VMetaMethod::methodSignature() const {
    return isValid() ? VByteArray(signatureOf(data())) : VByteArray();
}

int VMetaMethod::parameterCount() const {
    return isValid() ? static_cast<int>(data().parameters.size()) : 0;
}

VList<VByteArray> VMetaMethod::parameterNames() const {
    VList<VByteArray> names;
    // An unnamed parameter still adds an empty entry, which keeps the positions in step with
    // parameterTypes().
    if (isValid())
        for (const VMetaParameter& p : data().parameters)
            names.emplace_back(p.name ? p.name : "");
    return names;
}

VList<VByteArray> VMetaMethod::parameterTypes() const {
    VList<VByteArray> types;
    if (isValid())
        for (const VMetaParameter& p : data().parameters)
            types.emplace_back(p.typeName);
    return types;
}

const char* VMetaMethod::parameterTypeName(int index) const {
    if (index < 0 || index >= parameterCount())
        return "";
    return data().parameters[static_cast<std::size_t>(index)].typeName;
}

// Returns 0 for a bad index or a type nobody knows; the matching code below treats 0 as fitting
// anything.
int VMetaMethod::parameterType(int index) const {
    if (index < 0 || index >= parameterCount())
        return 0;
    const VMetaParameter& p = data().parameters[static_cast<std::size_t>(index)];
    if (p.typeId)
        return p.typeId();
    // The class's dispatcher may know (and register) it; else the registry may know the name.
    int type = 0;
    int parameter = index;
    // The dispatcher writes the type id through the first slot and reads the parameter's position
    // from the second. No object is needed, and m_index is passed as the local index.
    void* args[] = {&type, &parameter};
    m_metaObject->staticMetaCall(nullptr, VMetaObject::RegisterMethodArgumentMetaType, m_index, args);
    return type ? type : VMetaType::idFromName(p.typeName);
}

const char* VMetaMethod::typeName() const {
    return isValid() ? data().result.typeName : "";
}

int VMetaMethod::returnType() const {
    if (!isValid())
        return 0;
    const VMetaParameter& r = data().result;
    return r.typeId ? r.typeId() : VMetaType::idFromName(r.typeName);
}

bool VMetaMethod::isConst() const {
    return isValid() && data().isConst;
}

VMetaMethod::Access VMetaMethod::access() const {
    return isValid() ? data().access : Private;
}

VMetaMethod::MethodType VMetaMethod::methodType() const {
    return isValid() ? data().type : Method;
}

int VMetaMethod::methodIndex() const {
    return isValid() ? m_metaObject->methodOffset() + m_index : -1;
}

// The object's class must be, or derive from, the class that declares the method, or the global
// index would mean a different method. The arguments are not checked here; invokeResolved does
// that. True means the call was passed on.
bool VMetaMethod::invoke(VObject* object, void** args) const {
    if (!isValid() || !object || !object->metaObject()->inherits(m_metaObject))
        return false;
    object->metaCall(VMetaObject::InvokeMetaMethod, methodIndex(), args);
    return true;
}

// ---- VMetaObject ----

int VMetaObject::methodOffset() const {
    // Adds up the base classes' methods: above a base with 3 and a middle class with 2, a third
    // class starts at 5.
    int offset = 0;
    for (const VMetaObject* m = m_superClass; m; m = m->m_superClass)
        offset += m->ownMethodCount();
    return offset;
}

int VMetaObject::methodCount() const {
    return methodOffset() + ownMethodCount();
}

VMetaMethod VMetaObject::method(int index) const {
    if (index < 0)
        return VMetaMethod();
    for (const VMetaObject* m = this; m; m = m->m_superClass) {
        const int offset = m->methodOffset();
        // The first class from the derived end whose offset does not exceed the index owns it:
        // with offsets 5, 3 and 0, index 4 is local method 1 of the middle class. The upper bound
        // can fail only in the most derived class.
        if (index >= offset)
            return index - offset < m->ownMethodCount() ? VMetaMethod(m, index - offset) : VMetaMethod();
    }
    return VMetaMethod();
}

// Brings a signature to the form signatureOf produces: "set( const VString & , unsigned  int )"
// becomes "set(VString,unsigned int)". Text without a matching pair of parentheses only has its
// blanks collapsed.
VByteArray VMetaObject::normalizedSignature(std::string_view signature) {
    const std::string s = collapseSpaces(signature);
    const std::size_t open = s.find('(');
    const std::size_t close = s.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return VByteArray(s);
    std::string out = s.substr(0, open + 1);
    // Split at the commas outside template brackets.
    int angle = 0;
    std::string parameter;
    bool first = true;
    auto flush = [&] {
        if (!first)
            out.push_back(',');
        out += normalizedParameter(parameter);
        parameter.clear();
        first = false;
    };
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = s[i];
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        // In "f(Map<int,int>,int)" the first comma is at depth 1 and stays in its parameter; the
        // second splits.
        if (c == ',' && angle == 0) {
            flush();
            continue;
        }
        parameter.push_back(c);
    }
    // The last parameter has no comma after it. For "f()" nothing was gathered or flushed, so no
    // empty parameter is added.
    if (!parameter.empty() || !first)
        flush();
    // Anything after the last closing parenthesis, such as a trailing const, is dropped.
    out.push_back(')');
    return VByteArray(out);
}

int VMetaObject::indexOfMethod(const char* signature) const {
    if (!signature)
        return -1;
    const VByteArray wanted = normalizedSignature(signature);
    // Searching from the derived end lets a redeclared signature win over the base class's.
    for (const VMetaObject* m = this; m; m = m->m_superClass) {
        for (int i = 0; i < m->ownMethodCount(); ++i)
            if (signatureOf(m->m_methods[static_cast<std::size_t>(i)]) == wanted.view())
                return m->methodOffset() + i;
    }
    return -1;
}

// Finds a method by signature or bare name and returns its global index, or -1. A signature
// ignores the count and types, which is why invokeResolved checks them again. A negative
// argumentCount accepts any number of parameters.
int VMetaObject::resolveMethod(const char* member, int argumentCount, const int* argumentTypes) const {
    if (!member || !*member)
        return -1;
    if (std::strchr(member, '('))
        return indexOfMethod(member);
    const std::string name = collapseSpaces(member);
    // The nearest class with a fitting candidate decides. One whose candidates all fail does not
    // end the search: if a derived set(int) does not fit a string, the base's set(VString) can
    // still be found.
    for (const VMetaObject* m = this; m; m = m->m_superClass) {
        int found = -1;
        int candidates = 0;
        for (int i = 0; i < m->ownMethodCount(); ++i) {
            const VMetaMethodData& data = m->m_methods[static_cast<std::size_t>(i)];
            if (name != data.name)
                continue;
            const int count = static_cast<int>(data.parameters.size());
            if (argumentCount >= 0 && count != argumentCount)
                continue;
            bool typesMatch = true;
            if (argumentTypes) {
                const VMetaMethod method(m, i);
                for (int p = 0; p < count && typesMatch; ++p) {
                    const int known = method.parameterType(p);
                    // A type id of 0 on either side means unknown and does not rule the candidate
                    // out.
                    typesMatch = !argumentTypes[p] || !known || argumentTypes[p] == known;
                }
            }
            if (!typesMatch)
                continue;
            found = i;
            ++candidates;
        }
        if (candidates == 1)
            return m->methodOffset() + found;
        if (candidates > 1)
            return -1; // ambiguous: the caller must give the signature
    }
    return -1;
}

bool VMetaObject::inherits(const VMetaObject* other) const {
    for (const VMetaObject* m = this; m; m = m->m_superClass)
        if (m == other)
            return true;
    return false;
}

void VMetaObject::staticMetaCall(VObject* object, Call call, int index, void** args) const {
    // A method that carries its invoker is called through it; the dispatcher answers the rest.
    if (call == InvokeMetaMethod && index >= 0 && index < ownMethodCount() && m_methods[index].invoke) {
        // With a null object nothing is called, and the dispatcher is not asked instead.
        if (object)
            m_methods[index].invoke(object, args);
        return;
    }
    if (m_staticMetaCall)
        m_staticMetaCall(object, call, index, args);
}

// A negative result means this class's range covered the index; otherwise it is what remains for
// the next class. With 3 own methods, index 2 is called and gives -1, while 4 gives 1. As base
// methods have the lowest indexes, the base's share must be taken off first.
int VMetaObject::metaCallOwn(VObject* object, Call call, int index, void** args) const {
    if (index < 0 || (call != InvokeMetaMethod && call != RegisterMethodArgumentMetaType))
        return index;
    const int count = ownMethodCount();
    if (index < count)
        staticMetaCall(object, call, index, args);
    return index - count;
}

bool VMetaObject::invokeMethod(VObject* object, const char* member, void** args, int argumentCount) {
    return invokeResolved(object, member, args, argumentCount, nullptr, 0);
}

bool VMetaObject::invokeResolved(VObject* object, const char* member, void** args, int argumentCount,
                                 const int* argumentTypes, int resultType) {
    if (!object || !member)
        return false;
    const VMetaObject* mo = object->metaObject();
    // A failed lookup yields -1, which method() turns into an invalid VMetaMethod.
    const VMetaMethod method = mo->method(mo->resolveMethod(member, argumentCount, argumentTypes));
    if (!method.isValid())
        return false;
    // A signature picks the method by itself: its parameters must still fit the typed arguments.
    if (argumentCount >= 0 && method.parameterCount() != argumentCount)
        return false;
    if (argumentTypes) {
        for (int p = 0; p < argumentCount; ++p) {
            const int known = method.parameterType(p);
            if (argumentTypes[p] && known && argumentTypes[p] != known)
                return false;
        }
    }
    // args[0] is the place for the result; when it is null the caller wants none and the type does
    // not matter. A void method is refused if a result is wanted, while an unknown result type
    // passes.
    if (resultType && args[0]) {
        const int known = method.returnType();
        if (known == VMetaType::Void || (known && known != resultType))
            return false;
    }
    return method.invoke(object, args);
}
