// Loaded into the pinned mock server (node --require) by the round trips: its reader of deepObject
// parameters and form fields (deserializeDeepObjectStyle of @stoplight/prism-http 5.12.0) makes
// an object for every object property of the schema, sent or not, so that a request leaving out
// an optional object (Stripe's flow_data, automatic_tax) is judged as if it had sent an empty one,
// and refused for the members that object requires. This reader is the same except that an object
// or array of which the request sent nothing is absent. The server is not changed on disk.
'use strict';

const fs = require('fs');
const path = require('path');

const server = path.dirname(fs.realpathSync(process.argv[1]));
const deserializers = require(require.resolve('@stoplight/prism-http/dist/validator/deserializers', {
    paths: [server],
}));

function deserializeDeepObjectStyle(name, parameters, schema) {
    const keys = Object.keys(parameters);
    function resolve(currentPath) {
        return name + currentPath.map(element => `[${element}]`).join('');
    }
    function sent(currentPath) {
        const prefix = resolve(currentPath);
        return keys.some(key => key === prefix || key.startsWith(prefix + '['));
    }
    function constructArray(currentPath, items) {
        const prefix = resolve(currentPath);
        const indexes = new Set();
        for (const key of keys) {
            const match = key.startsWith(prefix + '[') && /^\[([0-9]+)\]/.exec(key.slice(prefix.length));
            if (match)
                indexes.add(match[1]);
        }
        return [...indexes].sort((a, b) => a - b).map(index => construct([...currentPath, index], items));
    }
    function constructObject(currentPath, properties) {
        const result = {};
        for (const key of Object.keys(properties))
            result[key] = construct([...currentPath, key], properties[key]);
        return result;
    }
    function construct(currentPath, definition) {
        if ((definition.type === 'object' || definition.type === 'array') && !sent(currentPath))
            return undefined;
        if (definition.type === 'object')
            return constructObject(currentPath, definition.properties || {});
        if (definition.type === 'array')
            return constructArray(currentPath, definition.items || {});
        return parameters[resolve(currentPath)];
    }
    return construct([], schema);
}

// One object serves the query parameters and the form bodies; both look the style up per request.
deserializers.query.deepObject = deserializeDeepObjectStyle;
