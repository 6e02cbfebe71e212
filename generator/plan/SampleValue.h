// SampleValue: the JSON text of a small value that a schema accepts, for a program that calls
// every operation of a client (the round-trip driver). It takes what the document offers first
// (const, enumeration, default, example), else builds the value from the type and format: objects
// with their required properties only (read-only ones left out, as a request leaves them),
// arrays with as few items as allowed but at least one, numbers and strings within their bounds.
// A cycle of schemas or a deep nesting ends in an empty object or array.
// Thread-safety: pure functions.
#pragma once

#include "model/Schema.h"

#include <string>

namespace VessaOpenApiGen {

// A null schema (none was given) samples as a string.
std::string sampleJson(const Schema* schema);
// The same for a form field or a parameter, whose encodings leave an empty object out altogether
// (a required one would go missing): an object there has at least one member, the first property
// a request may set, when none is required.
std::string sampleFieldJson(const Schema* schema);
// A document value as JSON text.
std::string nodeJson(const Node& node);
// The property of an object schema or of its allOf members; null when none has it.
const Property* findProperty(const Schema& schema, std::string_view name);

} // namespace VessaOpenApiGen
