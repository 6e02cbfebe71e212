// Naming: raw, stable names for what has none of its own. Inline schemas are named by where they
// are defined (their JSON pointer), never by the order in which they were found, so that moving
// unrelated keys of a document moves no name. The planner makes C++ spellings of them.
// Thread-safety: pure functions over the model being built.
#pragma once

#include "model/ApiModel.h"
#include "model/Operation.h"
#include "model/Schema.h"
#include "read/SourceFile.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

// {operationId} when there is one, else the method and the path's segments with "by" before each
// template variable: GET /pets/{petId}/toys gives {"get", "pets", "by", "petId", "toys"}, and "/"
// gives {"get", "root"}.
std::vector<std::string> operationNameParts(std::string_view operationId, HttpMethod method,
                                            std::string_view path);

// Sets nameParts, name and componentName of every schema. components lists the keys that name their
// schemas: a schema has its component key for name (the first in code-unit order when several keys
// name it), and the schemas inside it are named from there. The others are named by where they
// stand:
//   components/schemas/Pet                               {"Pet"} (the component's own name)
//   .../Pet/properties/tag, /items, /additionalProperties {"Pet", "tag"}, {"Pet", "Item"}, {"Pet", "Value"}
//   .../oneOf/1 (also allOf, anyOf; counted from 1)      {"Pet", "OneOf", "2"}
//   paths/~1pets/post/requestBody/content/<type>/schema  {"addPet", "Request"}
//   paths/~1pets/get/responses/200/content/<type>/schema {"listPets", "200", "Response"}
//   ...parameters/<i>/schema                             {"listPets", "<parameter name>", "Parameter"}
//   components/responses/NotFound/...                   {"NotFound", "Response"} (requestBodies: "Request",
//                                                         parameters: "Parameter", headers: "Header")
//   another file, whole                                  {"<file stem>"}
// The media type is added after "Request" or "Response" where there are several; empty keys add
// nothing (a name of nothing else is the file's stem). Names that come
// out equal are told apart by a further part "2", "3", ..., given in the order of their pointers,
// components first; component schemas keep their names.
void nameSchemas(std::deque<Schema>& schemas, const std::vector<NamedSchema>& components,
                 const SourceFile& rootFile);

} // namespace VessaOpenApiGen
