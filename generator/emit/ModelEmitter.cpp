/*
 * Turns one model of the plan into a header and a source under models/. emitModel picks a path by
 * the model's kind: object, enumeration, sum type or erased sum type. On each path the header is
 * written first, finishHeaderStartSource stores it and returns the writer for the source, and the
 * path fills and stores that one last. Where a model refers to others, an Includes value links the
 * two halves: what the header merely declares, the source has to include. Its sets must therefore
 * be final before the header's includes are written.
 */
#include "emit/ModelEmitter.h"

#include "emit/FileLayout.h"
#include "emit/TypeNames.h"
#include "plan/CppLiteral.h"

namespace VessaOpenApiGen {

namespace {

std::string whatComment(const ModelPlan& model) {
    std::string raw = model.schema->name;
    // The cut counts bytes and may fall inside a multi-byte character. It comes before
    // commentText, which replaces the malformed rest; cutting afterwards could leave broken UTF-8
    // in the banner.
    if (raw.size() > 80)
        raw.resize(80);
    return "The schema \"" + commentText(raw) + "\".";
}

// Ends a model's header, hands it over, and starts its source: the banner and its own header.
CodeWriter finishHeaderStartSource(CodeWriter& h, const Plan& plan, const ModelPlan& model,
                                   std::vector<GeneratedFile>& out) {
    closeNamespace(h, plan);
    // The header's text is copied here, so anything written to h after this call would be missing
    // from the file.
    out.push_back({"models/" + model.className + ".h", h.text()});
    CodeWriter c;
    writeBanner(c, plan, whatComment(model));
    c.line("#include \"" + model.className + ".h\"");
    return c;
}

// The plan's comment comes first and `kind` follows on a line of its own, or stands alone when the
// model has no comment. `kind` is added after commentText has run, so a caller that builds it from
// the document's text must make that text safe itself, as sumTypeComment does.
void writeClassComment(CodeWriter& out, const ModelPlan& model, std::string_view kind) {
    std::string text = commentText(model.comment);
    if (!kind.empty())
        text += std::string(text.empty() ? "" : "\n") + std::string(kind);
    if (!text.empty())
        out.comment(text);
}

// Forward declarations of the models held through lists and boxes (or of an erased sum type's).
void writeDeclarations(CodeWriter& out, const Plan& plan, const Includes& includes,
                       std::string_view why = "held through a list or a box") {
    if (includes.declared.empty())
        return;
    // The set holds class names instead of model indexes, so the declarations come out in
    // alphabetical order, whatever the models' positions in the plan.
    std::set<std::string> names;
    for (std::size_t model : includes.declared)
        names.insert(plan.models[model].className);
    out.comment("Declared only (" + std::string(why) + "): include their headers to use them.");
    for (const std::string& name : names)
        out.line("class " + name + ";");
    out.line();
}

// The headers a model's .cpp needs beyond its own: the declared models, which its JSON functions
// and its special members need whole, and those its conversions reach through sum types. The
// header stays without them, so that a cycle of a thousand models does not make each of their
// headers read all the others.
void writeSourceIncludes(CodeWriter& out, const Plan& plan, std::size_t self, const Includes& includes,
                         const std::vector<CppType>& converted) {
    std::set<std::size_t> models = modelsConverted(converted, plan);
    models.insert(includes.declared.begin(), includes.declared.end());
    std::set<std::string> lines;
    for (std::size_t model : models) {
        // The source's first include is its own header, which brings in the class itself and
        // everything in includes.models. Repeating those here would add nothing.
        if (model != self && !includes.models.count(model))
            lines.insert("#include \"" + plan.models[model].className + ".h\"");
    }
    for (const std::string& text : lines)
        out.line(text);
}

// An object class copies, moves and destroys its members in its .cpp: there the models it holds
// through a list or a box are complete, and no other source instantiates the special members of
// everything the class holds, as deep as it goes (inline, a document's root object made one source
// compile every copy constructor of three thousand classes, in 4.5 GB and 80 s).
void declareSpecialMembers(CodeWriter& h, const std::string& name) {
    // These six must match defineSpecialMembers line by line, or the generated client fails to
    // compile or link. The default constructor is among them because declaring the copy and move
    // constructors suppresses the implicit one. The moves are declared noexcept so that a
    // std::vector of the class moves its elements when it grows instead of copying them.
    h.line(name + "();");
    h.line(name + "(const " + name + "& other);");
    h.line(name + "(" + name + "&& other) noexcept;");
    h.line(name + "& operator=(const " + name + "& other);");
    h.line(name + "& operator=(" + name + "&& other) noexcept;");
    h.line("~" + name + "() override;");
}

// A member defaulted outside its class is generated at this very place, so the models the header
// only declares must be complete by now. Callers therefore write the source's includes before
// calling this.
void defineSpecialMembers(CodeWriter& c, const std::string& name) {
    const std::string scope = name + "::";
    c.line(scope + name + "() = default;");
    c.line(scope + name + "(const " + name + "& other) = default;");
    c.line(scope + name + "(" + name + "&& other) noexcept = default;");
    c.line(name + "& " + scope + "operator=(const " + name + "& other) = default;");
    c.line(name + "& " + scope + "operator=(" + name + "&& other) noexcept = default;");
    c.line(scope + "~" + name + "() = default;");
}

// A member as the generated functions name it: through this-> where a local of theirs has its name.
std::string member(const std::string& name) {
    // For a property named ok the generated line is `bool ok = readJsonMember(json, "ok",
    // this->ok);`. Without the prefix the last argument would name the local being initialized,
    // and the member would never be filled.
    return name == "json" || name == "ok" || name == "kNamed" ? "this->" + name : name;
}

// Gives the text after "=" in a member's declaration, or an empty text for a member without a
// value. An initializer already in the plan wins; otherwise the default is the wire value of an
// enumeration, which has to be translated to the enumerator's name.
std::string initializer(const Plan& plan, const PropertyPlan& property) {
    if (!property.initializer.empty())
        return property.initializer;
    if (property.initialEnumValue.empty())
        return {};
    // The enumeration may sit inside one or more wrappers, so the loop walks inward to the type
    // that names the model. `type` still points at property.type afterwards only if there was no
    // wrapper, which the return below relies on.
    const CppType* type = &property.type;
    while (type->isWrapper())
        type = &type->inner();
    if (type->kind != CppType::Kind::Model)
        return {};
    const ModelPlan& model = plan.models[type->model];
    for (const EnumValuePlan& value : model.values) {
        if (value.wire != property.initialEnumValue)
            continue;
        // With a class Status and a value Active, a plain member gets `Status::Value::Active`, and
        // a wrapped one gets `Status(Status::Value::Active)`.
        const std::string enumerator = model.className + "::Value::" + value.name;
        // Value converts to the class, but not on through a second conversion to a wrapper.
        return type == &property.type ? enumerator : model.className + "(" + enumerator + ")";
    }
    // A default that matches none of the listed values leaves the member without an initializer.
    return {};
}

// Models held through a list or a box are only declared before the class when they refer back to
// it (their headers include this one); the others are included whole like the rest.
void settleIncludes(Includes& includes, std::size_t self, const std::vector<std::size_t>& groups) {
    includes.settle();
    // A class that refers to itself must neither include its own header nor be declared ahead of
    // its own definition, so it leaves both sets.
    includes.models.erase(self);
    includes.declared.erase(self);
    // Models in the same reference group stay declared; the rest move to the full includes. If
    // self is in group 3, a declared model of group 3 remains declared, while one of group 5
    // cannot lead back here and has its header included whole.
    for (auto it = includes.declared.begin(); it != includes.declared.end();) {
        if (groups[*it] != groups[self]) {
            includes.models.insert(*it);
            // erase invalidates the iterator and returns the next one, so this branch must not
            // increment it as the other does.
            it = includes.declared.erase(it);
        } else {
            ++it;
        }
    }
}

// Writes a class with a public member for each property, out-of-line special members and the two
// JSON functions. The properties are walked in plan order for the members, the writes and the
// reads alike, so the generated functions follow the order of the class.
void emitObject(const Plan& plan, std::size_t index, const std::vector<std::size_t>& groups,
                std::vector<GeneratedFile>& out) {
    const ModelPlan& model = plan.models[index];
    Includes includes;
    for (const PropertyPlan& property : model.properties)
        includes.add(property.type);
    // Wrapped in a Map just as the member is declared below, so that the includes are chosen for
    // the type the header really spells.
    if (model.additionalProperties)
        includes.add(CppType::wrap(CppType::Kind::Map, *model.additionalProperties));
    settleIncludes(includes, index, groups);
    // Added after settling, as the base class is needed whole whichever models the properties
    // refer to.
    includes.runtime.insert("VOAIModel.h");

    CodeWriter h;
    writeBanner(h, plan, whatComment(model));
    h.line("#pragma once");
    writeIncludes(h, includes, plan, "");
    openNamespace(h, plan);
    writeDeclarations(h, plan, includes);
    writeClassComment(h, model, "");
    h.classHead(model.className, "VessaOpenApiCommon::VOAIModel");
    // classHead has already gone one level deeper. Stepping back for one line puts the access
    // specifier in the column of the class keyword, and the indent after it restores the level for
    // the members.
    h.dedent();
    h.line("public:");
    h.indent();
    for (const PropertyPlan& property : model.properties) {
        if (!property.comment.empty())
            h.comment(commentText(property.comment));
        const std::string value = initializer(plan, property);
        h.declaration(spellType(property.type, plan, Spelling::Header), property.name, value);
    }
    if (model.additionalProperties) {
        h.comment("The members beside the named ones.");
        h.declaration(
            spellType(CppType::wrap(CppType::Kind::Map, *model.additionalProperties), plan, Spelling::Header),
            "additionalProperties");
    }
    h.line();
    declareSpecialMembers(h, model.className);
    h.line();
    h.line("VJsonObject asJsonObject() const override;");
    h.line("void fromJsonObject(const VJsonObject& json) override;");
    h.close(";");
    CodeWriter c = finishHeaderStartSource(h, plan, model, out);
    std::vector<CppType> converted;
    for (const PropertyPlan& property : model.properties)
        converted.push_back(property.type);
    // The value type goes in bare here, not in the Map used for the header's includes.
    if (model.additionalProperties)
        converted.push_back(*model.additionalProperties);
    // Must come before defineSpecialMembers and the JSON functions, which need the declared models
    // complete.
    writeSourceIncludes(c, plan, index, includes, converted);
    c.line();
    c.line("using namespace VessaOpenApiCommon;");
    openNamespace(c, plan);
    defineSpecialMembers(c, model.className);
    c.line();
    c.call("VJsonObject", model.className + "::asJsonObject", {}, " const {", CodeWriter::Kind::Declaration);
    c.indent();
    c.line("VJsonObject json;");
    for (const PropertyPlan& property : model.properties)
        c.call({}, "writeJsonMember", {"json", cppStringLiteral(property.wireName), member(property.name)},
               ";");
    // Written after the named members, so the extra ones are added to an object that already holds
    // those.
    if (model.additionalProperties)
        c.line("writeAdditionalProperties(json, additionalProperties);");
    c.line("return json;");
    c.close();
    c.line();
    c.call("void", model.className + "::fromJsonObject", {"const VJsonObject& json"}, " {",
           CodeWriter::Kind::Declaration);
    c.indent();
    if (model.additionalProperties) {
        // The wire names are listed, not the C++ member names, because readAdditionalProperties is
        // given them beside the incoming JSON object, whose keys are wire names.
        std::vector<std::string> named;
        for (const PropertyPlan& property : model.properties)
            named.push_back(cppStringLiteral(property.wireName));
        c.bracedList("static constexpr std::string_view kNamed[] = ", named, ";");
    }
    bool first = true;
    for (const PropertyPlan& property : model.properties) {
        const std::string read = property.required ? "readRequiredJsonMember" : "readJsonMember";
        const std::vector<std::string> arguments = {"json", cppStringLiteral(property.wireName),
                                                    member(property.name)};
        // The results are joined with `&=`, which does not short-circuit: after one member fails
        // to read, the following ones are still read, and ok stays false.
        c.call({}, (first ? "bool ok = " : "ok &= ") + read, arguments, ";");
        first = false;
    }
    if (model.additionalProperties)
        c.line(std::string(model.properties.empty() ? "bool ok = " : "ok &= ") +
               "readAdditionalProperties(json, kNamed, additionalProperties);");
    c.line("setValid(ok);");
    c.close();
    closeNamespace(c, plan);
    out.push_back({"models/" + model.className + ".cpp", c.text()});
}

// Serves both enumeration kinds; `strings` picks the base class, the standard header and the
// element type of the table. The enumerators and the table of wire values are built from
// model.values in the same order, and this must stay so, because an enumerator's number is used as
// an index into the table.
void emitEnum(const Plan& plan, const ModelPlan& model, std::vector<GeneratedFile>& out) {
    const bool strings = model.kind == ModelPlan::Kind::StringEnum;
    const std::string base = strings ? "VOAIStringEnum" : "VOAIIntegerEnum";

    CodeWriter h;
    writeBanner(h, plan, whatComment(model));
    h.line("#pragma once");
    h.line();
    h.line("#include <VessaOpenApiCommon/VOAIOpenEnum.h>");
    openNamespace(h, plan);
    writeClassComment(
        h, model,
        "An open enumeration: a value the description does not list is kept and sent back as it "
        "came.");
    h.classHead(model.className, "VessaOpenApiCommon::" + base);
    h.dedent();
    h.line("public:");
    h.indent();
    // With two values A and B the enumeration becomes Unknown = -1, A = 0, B = 1, so numbering by
    // the compiler gives the table positions. An entry put between Unknown and the first value
    // would shift every index.
    std::vector<std::string> enumerators{"Unknown = -1"};
    for (const EnumValuePlan& value : model.values)
        enumerators.push_back(value.name);
    h.bracedList("enum class Value ", enumerators, ";", CodeWriter::Braces::Spaced);
    h.line();
    h.line(model.className + "();");
    h.line(model.className + "(Value value);");
    // Works without a lookup because the enumerators are numbered like the table; an index of -1
    // becomes Unknown.
    h.line("Value value() const { return static_cast<Value>(index()); }");
    h.close(";");
    CodeWriter c = finishHeaderStartSource(h, plan, model, out);
    c.line();
    c.line(strings ? "#include <string_view>" : "#include <cstdint>");
    c.line();
    c.line("using namespace VessaOpenApiCommon;");
    openNamespace(c, plan);
    // Named for the class, so that sources compiled together (a unity build) keep them apart.
    const std::string valuesName = "k" + model.className + "Values";
    c.line("namespace {");
    std::vector<std::string> values;
    // String values become quoted and escaped literals, while integer values are written as they
    // stand, so `wire` must already be a valid C++ integer literal there.
    for (const EnumValuePlan& value : model.values)
        values.push_back(strings ? cppStringLiteral(value.wire) : value.wire);
    const std::string element = strings ? "std::string_view" : "std::int64_t";
    // C++ has no arrays of length zero, so an enumeration without values gets an empty span under
    // the same name. The constructors below can then name it in either case.
    if (values.empty())
        c.line("constexpr std::span<const " + element + "> " + valuesName + ";");
    else
        c.bracedList("constexpr " + element + " " + valuesName + "[] = ", values, ";");
    c.line("} // namespace");
    c.line();
    c.constructor(model.className + "::" + model.className, {}, base + "(" + valuesName + ")", " {}");
    c.line();
    // The cast hands the base the table index directly: the first listed value passes 0 and
    // Value::Unknown passes -1.
    c.constructor(model.className + "::" + model.className, {"Value value"},
                  base + "(" + valuesName + ", static_cast<int>(value))", " {}");
    closeNamespace(c, plan);
    out.push_back({"models/" + model.className + ".cpp", c.text()});
}

// The property name comes from the document and passes through commentText here, since
// writeClassComment adds this text unchanged.
std::string sumTypeComment(const ModelPlan& model) {
    return model.discriminatorProperty.empty()
               ? "One of the alternatives, chosen by shape; a value none of them fits is kept as JSON."
               : "One of the alternatives, chosen by the discriminator property \"" +
                     commentText(model.discriminatorProperty) +
                     "\", else by shape; a value none of them fits is kept as JSON.";
}

// The discriminator's values and the positions of the alternatives they name.
void writeMapping(CodeWriter& c, const ModelPlan& model) {
    // Named for the class, so that sources compiled together (a unity build) keep them apart.
    const std::string mappingName = "k" + model.className + "Mapping";
    // An entry such as {"cat", 0} ties the discriminator value "cat" to the first alternative. The
    // number counts in the order of model.alternatives, so the template arguments or the table of
    // alternatives must be emitted in that same order.
    std::vector<std::string> mapping;
    for (const auto& [value, alternative] : model.mapping)
        mapping.push_back("{" + cppStringLiteral(value) + ", " + std::to_string(alternative) + "}");
    // As with the enumerations, an empty array is not valid C++, so no mapping becomes an empty
    // span that kDiscriminator can still name.
    if (mapping.empty())
        c.line("constexpr std::span<const VOAIDiscriminatorMapping> " + mappingName + ";");
    else
        c.bracedList("constexpr VOAIDiscriminatorMapping " + mappingName + "[] = ", mapping, ";");
}

// The generated function refers to the mapping by its name, so writeMapping must have written it
// earlier in the same source. The object is a static local, so the pointer returned to it stays
// valid after the call.
void defineDiscriminator(CodeWriter& c, const ModelPlan& model) {
    c.call("const VOAIDiscriminator*", model.className + "::discriminator", {}, " const {",
           CodeWriter::Kind::Declaration);
    c.indent();
    c.line("static constexpr VOAIDiscriminator kDiscriminator{" +
           cppStringLiteral(model.discriminatorProperty) + ", k" + model.className + "Mapping};");
    c.line("return &kDiscriminator;");
    c.close();
}

// Writes a sum type whose alternatives are template arguments of its base class, with the
// constructors inherited from there. Special members and a discriminator function are added only
// where they are needed; without either, the source consists of the banner and its includes.
void emitOneOf(const Plan& plan, std::size_t index, const std::vector<std::size_t>& groups,
               std::vector<GeneratedFile>& out) {
    const ModelPlan& model = plan.models[index];
    Includes includes;
    for (const CppType& alternative : model.alternatives)
        includes.add(alternative);
    settleIncludes(includes, index, groups);
    includes.runtime.insert("VOAIOneOf.h");
    std::vector<std::string> alternatives;
    for (const CppType& alternative : model.alternatives)
        alternatives.push_back(spellType(alternative, plan, Spelling::Header));
    const bool discriminated = !model.discriminatorProperty.empty();

    CodeWriter h;
    writeBanner(h, plan, whatComment(model));
    h.line("#pragma once");
    writeIncludes(h, includes, plan, "");
    openNamespace(h, plan);
    writeDeclarations(h, plan, includes);
    writeClassComment(h, model, sumTypeComment(model));
    h.classHead(model.className, "VessaOpenApiCommon::VOAIOneOf", alternatives);
    h.dedent();
    h.line("public:");
    h.indent();
    h.line("using VOAIOneOf::VOAIOneOf;");
    // When an alternative is only declared in the header, copying and destroying the class there
    // would need an incomplete type, so the special members move to the source. With every
    // alternative included whole, the implicit ones are enough.
    const bool holdsDeclared = !includes.declared.empty();
    if (holdsDeclared) {
        h.line();
        declareSpecialMembers(h, model.className);
    }
    if (discriminated) {
        h.line();
        h.line("const VessaOpenApiCommon::VOAIDiscriminator* discriminator() const override;");
    }
    h.close(";");
    CodeWriter c = finishHeaderStartSource(h, plan, model, out);
    // No converted types are passed, so beyond the declared models the source includes just what
    // modelsConverted returns for an empty list.
    writeSourceIncludes(c, plan, index, includes, {});
    // The same condition guards closeNamespace below; the two must change together, or the source
    // is left with an unbalanced namespace.
    if (holdsDeclared || discriminated) {
        c.line();
        c.line("using namespace VessaOpenApiCommon;");
        openNamespace(c, plan);
    }
    if (holdsDeclared)
        defineSpecialMembers(c, model.className);
    if (discriminated) {
        if (holdsDeclared)
            c.line();
        // The mapping has to precede the discriminator function that names it, and the unnamed
        // namespace keeps it local to this source.
        c.line("namespace {");
        writeMapping(c, model);
        c.line("} // namespace");
        c.line();
        defineDiscriminator(c, model);
    }
    if (holdsDeclared || discriminated)
        closeNamespace(c, plan);
    out.push_back({"models/" + model.className + ".cpp", c.text()});
}

// A sum type of many alternatives: its header declares them and names their positions; its
// source includes them and builds the table of their functions.
void emitErasedOneOf(const Plan& plan, std::size_t index, std::vector<GeneratedFile>& out) {
    const ModelPlan& model = plan.models[index];
    const std::string& name = model.className;
    Includes includes;
    // Every alternative is entered as declared, whether or not it refers back to this class. That
    // is why this path takes no reference groups and does not call settleIncludes.
    for (const CppType& alternative : model.alternatives)
        includes.addDeclared(alternative);
    includes.declared.erase(index);
    includes.runtime.insert("VOAIErasedOneOf.h");
    // These two serve the converting constructor written below: std::remove_cvref_t comes from
    // type_traits and std::forward from utility.
    includes.standard.insert("type_traits");
    includes.standard.insert("utility");
    const bool discriminated = !model.discriminatorProperty.empty();

    CodeWriter h;
    writeBanner(h, plan, whatComment(model));
    h.line("#pragma once");
    writeIncludes(h, includes, plan, "");
    openNamespace(h, plan);
    writeDeclarations(h, plan, includes, "the alternatives");
    writeClassComment(h, model, sumTypeComment(model));
    h.classHead(name, "VessaOpenApiCommon::VOAIErasedOneOf", {name});
    h.dedent();
    h.line("public:");
    h.indent();
    h.comment("The position of each alternative type (-1: none of them), specialized after the class.");
    h.line("template <typename T> static constexpr int kAlternative = -1;");
    h.line();
    h.comment("Holds nothing: no alternative, an undefined raw value.");
    h.line(name + "();");
    h.line("template <typename T>");
    // The constraint removes this constructor for types that are not alternatives. It also keeps
    // the forwarding reference from capturing copies of the class itself, as long as the class is
    // not one of its own alternatives.
    h.line("    requires(kAlternative<std::remove_cvref_t<T>> >= 0)");
    // Delegates to the default constructor, which is defined in the source beside the table. The
    // header thus never needs the table, nor the alternatives complete, until a value is passed
    // in.
    h.line(name + "(T&& value) : " + name + "() {");
    h.line("    set<std::remove_cvref_t<T>>(std::forward<T>(value));");
    h.line("}");
    if (discriminated) {
        h.line();
        h.line("const VessaOpenApiCommon::VOAIDiscriminator* discriminator() const override;");
    }
    h.close(";");
    h.line();
    // A member template is specialized outside its class, hence after the closing brace. The
    // second alternative gets 1, the index of its entry in the table built below. Each type may
    // occur only once, because a second specialization for the same type would not compile.
    for (std::size_t i = 0; i < model.alternatives.size(); ++i)
        h.line("template <> inline constexpr int " + name + "::kAlternative<" +
               spellType(model.alternatives[i], plan, Spelling::Header) + "> = " + std::to_string(i) + ";");

    CodeWriter c = finishHeaderStartSource(h, plan, model, out);
    // The table needs every alternative complete: those the header declares and what their
    // conversions reach.
    writeSourceIncludes(c, plan, index, includes, model.alternatives);
    c.line();
    c.line("using namespace VessaOpenApiCommon;");
    openNamespace(c, plan);
    // Named for the class, so that sources compiled together (a unity build) keep them apart.
    const std::string tableName = "k" + name + "Alternatives";
    c.line("namespace {");
    // Entry i must describe model.alternatives[i], as kAlternative and the discriminator mapping
    // both refer to alternatives by that position.
    std::vector<std::string> table;
    for (const CppType& alternative : model.alternatives)
        table.push_back("VOAIErasedAlternative::of<" + spellType(alternative, plan, Spelling::Source) +
                        ">()");
    c.bracedList("constexpr VOAIErasedAlternative " + tableName + "[] = ", table, ";");
    if (discriminated)
        writeMapping(c, model);
    c.line("} // namespace");
    c.line();
    // This is where the base class receives the table; the converting constructor gets it too,
    // since it delegates to this one.
    c.constructor(name + "::" + name, {}, "VOAIErasedOneOf(" + tableName + ")", " {}");
    if (discriminated) {
        c.line();
        defineDiscriminator(c, model);
    }
    closeNamespace(c, plan);
    out.push_back({"models/" + name + ".cpp", c.text()});
}

} // namespace

// `index` is the model's position in plan.models, and `groups` needs one entry per model in that
// order, as it is looked up by model index. Enumerations refer to no other model and erased sum
// types declare all their alternatives, so neither is given the groups.
void emitModel(const Plan& plan, std::size_t index, const std::vector<std::size_t>& groups,
               std::vector<GeneratedFile>& out) {
    switch (plan.models[index].kind) {
    case ModelPlan::Kind::Object:
        emitObject(plan, index, groups, out);
        break;
    case ModelPlan::Kind::StringEnum:
    case ModelPlan::Kind::IntegerEnum:
        emitEnum(plan, plan.models[index], out);
        break;
    case ModelPlan::Kind::OneOf:
        if (isErasedSum(plan.models[index]))
            emitErasedOneOf(plan, index, out);
        else
            emitOneOf(plan, index, groups, out);
        break;
    }
}

} // namespace VessaOpenApiGen
