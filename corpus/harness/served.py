"""The document the mock server serves in a round trip: the document itself, or a copy without
what the mock server cannot serve soundly (served_document says what and why). The copy changes
no schema that a request reaches: requests are judged by the document's own schemas, and every
answer made from the copy is one the document allows."""

import json
from pathlib import Path

def served_document(document: Path, folder: Path) -> Path:
    """The document the mock server serves: a JSON document without its operations' callbacks and
    without the expanded form of its expandable fields, written into folder, else the document
    itself.

    The mock server sends a callback's request itself once it has answered, to whatever host the
    document names, and dies on some of them; the round trip judges requests and answers, never
    callbacks (the generator leaves them out). An expandable field (`x-expansionResources`: an
    anyOf of an ID and the objects it names) is the ID unless the request asks for the object (an
    `expand` parameter, which the driver never sends): the served field keeps the alternatives
    that are not expansions. Through expansions every Stripe schema reaches most others, and the
    mock server, which walks the resolved document as a tree, does not start on it. And an
    optional property that leads back into a schema it is part of (Stripe's payment intent, its
    last error and that error's payment intent) is left out: the mock server cuts such a cycle
    with an empty object, which misses what the schema requires, and does not say so in its
    header; every answer without the property is still one the document allows. Neither change
    touches a schema that a request reaches, so requests are judged by the document's own."""
    if document.suffix != ".json":
        return document
    try:
        value = json.loads(document.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return document
    paths = value.get("paths") if isinstance(value, dict) else None
    found = False
    for item in (paths.values() if isinstance(paths, dict) else ()):
        for operation in (item.values() if isinstance(item, dict) else ()):
            if isinstance(operation, dict) and "callbacks" in operation:
                del operation["callbacks"]
                found = True
    components = value.get("components") if isinstance(value, dict) else None
    schemas = components.get("schemas") if isinstance(components, dict) else None
    if isinstance(schemas, dict):
        answer_only = set(schemas) - _request_schemas(value, schemas)
        found = _cut_expansions([schemas[name] for name in answer_only]) or found
        found = _cut_cycles(schemas, answer_only) or found
    if not found:
        return document
    copy = folder / ("served-" + document.name)
    copy.write_text(json.dumps(value), encoding="utf-8")
    return copy


def _cut_expansions(value) -> bool:
    """Leaves the expansions out of every expandable field in value (schemas); whether there was
    one."""
    found = False
    for node in _objects(value):
        expansions = node.get("x-expansionResources")
        alternatives = node.get("anyOf")
        if isinstance(expansions, dict) and isinstance(alternatives, list):
            expanded = [e.get("$ref") for e in expansions.get("oneOf") or [] if isinstance(e, dict)]
            kept = [a for a in alternatives if not (isinstance(a, dict) and a.get("$ref") in expanded)]
            if kept and len(kept) < len(alternatives):
                node["anyOf"] = kept
                del node["x-expansionResources"]
                found = True
    return found


def _objects(value):
    """Every object in a JSON value, each before what it holds: the walk goes into a node after
    the caller has changed it."""
    stack = [value]
    while stack:
        node = stack.pop()
        if isinstance(node, list):
            stack.extend(node)
        elif isinstance(node, dict):
            yield node
            stack.extend(node.values())


_SCHEMAS = "#/components/schemas/"


def _named_schemas(node, own_properties: bool = True) -> set[str]:
    """The components/schemas a schema names, itself or in the schemas written inside it; without
    own_properties, not through the properties of the objects written inside it (each of them is
    judged on its own)."""
    names, stack = set(), [node]
    while stack:
        node = stack.pop()
        if isinstance(node, list):
            stack.extend(node)
        elif isinstance(node, dict):
            ref = node.get("$ref")
            if isinstance(ref, str) and ref.startswith(_SCHEMAS):
                names.add(ref[len(_SCHEMAS):])
            stack.extend(v for k, v in node.items() if own_properties or k != "properties")
    return names


def _request_schemas(value: dict, schemas: dict) -> set[str]:
    """The components/schemas that some request's body or parameters reach (through references
    to any component). The served document changes none of them: requests are judged by the
    document's own schemas."""
    seen_refs: set[str] = set()
    stack = []
    paths = value.get("paths")
    for item in (paths.values() if isinstance(paths, dict) else ()):
        if not isinstance(item, dict):
            continue
        stack.append(item.get("parameters"))
        for operation in item.values():
            if isinstance(operation, dict):
                stack += [operation.get("parameters"), operation.get("requestBody")]
    names = set()
    while stack:
        node = stack.pop()
        if isinstance(node, list):
            stack.extend(node)
        elif isinstance(node, dict):
            ref = node.get("$ref")
            if isinstance(ref, str) and ref.startswith("#/") and ref not in seen_refs:
                seen_refs.add(ref)
                if ref.startswith(_SCHEMAS):
                    names.add(ref[len(_SCHEMAS):])
                stack.append(_pointed(value, ref))
            stack.extend(node.values())
    return names & set(schemas)


def _pointed(value, ref: str):
    """The node a local reference ("#/a/b") points at in value, or None."""
    for token in ref[2:].split("/"):
        token = token.replace("~1", "/").replace("~0", "~")
        value = value.get(token) if isinstance(value, dict) else None
    return value


def _cut_optional_back_references(schema, on_path: set[str]) -> bool:
    """Leaves out of schema each optional property that names a schema of on_path; whether there
    was one."""
    found = False
    for node in _objects(schema):
        properties = node.get("properties")
        if isinstance(properties, dict):
            required = node.get("required") if isinstance(node.get("required"), list) else []
            for key in [k for k in properties
                        if k not in required and _named_schemas(properties[k], own_properties=False) & on_path]:
                del properties[key]
                found = True
    return found


def _cut_cycles(schemas: dict, changeable: set[str]) -> bool:
    """Leaves out of the changeable components/schemas the optional properties through which the
    schemas reach back into themselves (the back edges of a depth-first walk over the schemas,
    each judged when its schema is entered); whether there was one. Cycles through required
    members stay."""
    found, done, on_path = False, set(), set()
    walk = []  # the path: (schema name, the schemas it names still to enter)

    def enter(name):
        nonlocal found
        on_path.add(name)
        if name in changeable:
            found = _cut_optional_back_references(schemas[name], on_path) or found
        walk.append((name, iter(sorted(_named_schemas(schemas[name])))))

    for root in schemas:
        if root in done:
            continue
        enter(root)
        while walk:
            name, children = walk[-1]
            child = next((c for c in children if c in schemas and c not in done and c not in on_path), None)
            if child is None:
                walk.pop()
                on_path.discard(name)
                done.add(name)
            else:
                enter(child)
    return found
