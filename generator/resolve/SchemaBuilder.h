// SchemaBuilder: turns schema objects into the model's Schemas. A schema is created when first
// asked for (one per schema object, however many references name it) and its keywords are read
// later from a work list, so no schema is read inside another and cycles need no special case.
// Thread-safety: used by the thread that resolves.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/ApiModel.h"
#include "resolve/OpenApiVersion.h"
#include "resolve/References.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VessaOpenApiGen {

class SchemaBuilder {
public:
    // componentSchemas: components/schemas of the root document (discriminator mappings may name
    // its entries), or null.
    SchemaBuilder(ApiModel& model, References& references, Diagnostics& diagnostics, OpenApiVersion version,
                  const Node* componentSchemas);

    // The Schema for the schema object at node, following $refs to what they name. Null after a
    // reported failure (a dangling or remote reference, a value that is no schema), which users
    // read as "any value".
    const Schema* schemaAt(const Node& node);
    // Reads the keywords of every schema asked for so far, and of those they lead to.
    void finish();

private:
    void read(Schema& schema, const Node& node);
    void readTypes(Schema& schema, const Node& node);
    void readObjectKeywords(Schema& schema, const Node& node);
    void readArrayKeywords(Schema& schema, const Node& node);
    void readStringKeywords(Schema& schema, const Node& node);
    void readBounds(Schema& schema, const Node& node);
    void readComposition(Schema& schema, const Node& node);
    void readDiscriminator(Schema& schema, const Node& node);
    std::vector<const Schema*> schemaList(const Node& node, std::string_view key);

    ApiModel& m_model;
    References& m_references;
    Diagnostics& m_diagnostics;
    OpenApiVersion m_version;
    const Node* m_componentSchemas;
    std::unordered_map<const Node*, Schema*> m_byNode;
    std::vector<std::pair<Schema*, const Node*>> m_pending;
    std::size_t m_next = 0;
};

} // namespace VessaOpenApiGen
