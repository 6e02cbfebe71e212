"""Round trips: how a driver's call is judged, and a whole round trip of a hand-written driver
(fixtures/pets_driver.py) against the real mock server."""

import json
import sys
import unittest
from pathlib import Path

from harness.roundtrip import MOCK_SERVER, classify, run_roundtrip
from harness.served import served_document
from support import scratch

ROOT = Path(__file__).resolve().parents[2]
FIXTURES = Path(__file__).resolve().parent / "fixtures"


def violations(*entries):
    return json.dumps([{"location": location, "severity": severity, "code": "c", "message": "m"}
                       for location, severity in entries], separators=(",", ":"))


class ClassifyTest(unittest.TestCase):
    def test_calls_and_their_reasons(self):
        problem = '{"type":"https://stoplight.io/prism/errors#NO_PATH_MATCHED_ERROR","status":404}'
        cases = [
            ({"outcome": "Succeeded", "status": 200}, None),
            ({"outcome": "HttpError", "status": 404, "contentType": "application/json", "body": "{}"}, None),
            # What the mock server found wrong with its own answer is no fault of the request.
            ({"outcome": "Succeeded", "headers": {"sl-violations": violations((["response", "body"], "Error"))}}, None),
            ({"outcome": "Succeeded", "headers": {"sl-violations": violations((["request", "query"], "Warning"))}},
             None),
            ({"outcome": "HttpError", "status": 400,
              "headers": {"sl-violations": violations((["response"], "Error"), (["request", "path", "id"], "Error"))}},
             "request-violation"),
            ({"outcome": "HttpError",
              "headers": {"sl-violations": "Too many violations! " + violations((["request", "body"], "Error"))[:60]}},
             "request-violation"),
            ({"outcome": "HttpError", "status": 404, "contentType": "application/problem+json", "body": problem},
             "mock-no-path-matched-error"),
            # The same text in an answer of the API's own media type is the API's business.
            ({"outcome": "HttpError", "status": 404, "contentType": "application/json", "body": problem}, None),
            ({"outcome": "InvalidResponse", "status": 200}, "invalid-response"),
            ({"outcome": "InvalidResponse", "headers": {"sl-violations": violations((["response", "body"], "Error"))}},
             "mock-invalid-response"),
            ({"outcome": "InvalidResponse",
              "headers": {"sl-violations": "Too many violations! " + violations((["response", "body", "a"], "Error"))[:70]}},
             "mock-invalid-response"),
            ({"outcome": "InvalidResponse",
              "headers": {"sl-violations": violations((["response", "body"], "Warning"))}}, "invalid-response"),
            ({"outcome": "NotSent"}, "not-sent"),
            ({"outcome": "NetworkError"}, "network-error"),
            ({"status": 200}, "no-outcome"),
            ({"outcome": "Succeeded", "headers": "not an object"}, None),
        ]
        for call, reason in cases:
            with self.subTest(call=call):
                self.assertEqual(classify(call), reason)


class ServedDocumentTest(unittest.TestCase):
    def test_callbacks_are_left_out_of_what_the_mock_server_serves(self):
        folder = scratch(self)
        callback = {"{$request.query.url}": {"post": {"responses": {"200": {"description": "ok"}}}}}
        document = {"openapi": "3.0.3", "paths": {
            "/a": {"post": {"callbacks": {"onData": callback}, "responses": {}}, "parameters": []},
            "/b": {"get": {"responses": {}}}}}
        (folder / "with.json").write_text(json.dumps(document))
        served = served_document(folder / "with.json", folder)
        self.assertNotEqual(served, folder / "with.json")
        del document["paths"]["/a"]["post"]["callbacks"]
        self.assertEqual(json.loads(served.read_text()), document)
        (folder / "without.json").write_text(json.dumps(document))
        for name in ("without.json", "pets.yaml"):
            self.assertEqual(served_document(folder / name, folder), folder / name)

    def test_expandable_fields_are_served_as_their_ids(self):
        folder = scratch(self)
        account = {"$ref": "#/components/schemas/account"}
        expandable = {"anyOf": [{"type": "string"}, account], "nullable": True,
                      "x-expansionResources": {"oneOf": [account]}}
        # Not expandable: an anyOf of its own, and a field whose expansion is its only form.
        either = {"anyOf": [{"type": "string"}, account]}
        only = {"anyOf": [account], "x-expansionResources": {"oneOf": [account]}}
        document = {"openapi": "3.0.0", "paths": {}, "components": {"schemas": {
            "account": {"type": "object", "properties": {"id": {"type": "string"}}},
            "charge": {"type": "object", "properties": {"on_behalf_of": expandable, "payer": either,
                                                        "list": {"type": "array", "items": [only]}}}}}}
        (folder / "charge.json").write_text(json.dumps(document))
        served = json.loads(served_document(folder / "charge.json", folder).read_text())
        properties = served["components"]["schemas"]["charge"]["properties"]
        self.assertEqual(properties["on_behalf_of"], {"anyOf": [{"type": "string"}], "nullable": True})
        self.assertEqual(properties["payer"], either)
        self.assertEqual(properties["list"]["items"], [only])

    def test_optional_properties_that_close_a_cycle_are_left_out(self):
        folder = scratch(self)

        def ref(name):
            return {"$ref": "#/components/schemas/" + name}

        schemas = {
            # intent -> error -> intent: the error's way back is optional, and goes.
            "intent": {"type": "object", "required": ["id"],
                       "properties": {"id": {"type": "string"}, "last_error": {"anyOf": [ref("error")]}}},
            "error": {"type": "object", "properties": {"code": {"type": "string"}, "intent": ref("intent"),
                                                       "nested": {"type": "object", "properties": {
                                                           "retry": {"type": "array", "items": ref("error")}}}}},
            # A cycle through a required member stays; so does a shared schema that closes none.
            "node": {"type": "object", "required": ["next"], "properties": {"next": ref("node"), "tag": ref("tag")}},
            "tag": {"type": "string"},
            # Reached by a request (through a request body of the components): left as it is.
            "ledger": {"type": "object", "properties": {"parent": ref("ledger"),
                                                        "expandable": {"anyOf": [{"type": "string"}, ref("tag")],
                                                                       "x-expansionResources": {"oneOf": [ref("tag")]}}}},
        }
        document = {"openapi": "3.0.0",
                    "paths": {"/ledgers": {"post": {"requestBody": {"$ref": "#/components/requestBodies/ledger"}}}},
                    "components": {"schemas": schemas, "requestBodies": {"ledger": {"content": {
                        "application/json": {"schema": ref("ledger")}}}}}}
        (folder / "cycles.json").write_text(json.dumps(document))
        served = json.loads(served_document(folder / "cycles.json", folder).read_text())["components"]["schemas"]
        self.assertEqual(served["intent"], schemas["intent"])
        self.assertEqual(served["error"], {"type": "object", "properties": {
            "code": {"type": "string"}, "nested": {"type": "object", "properties": {}}}})
        self.assertEqual({k: served[k] for k in ("node", "tag", "ledger")},
                         {k: schemas[k] for k in ("node", "tag", "ledger")})


@unittest.skipUnless((ROOT / MOCK_SERVER).exists(), "scripts/deps test installs the mock server into tools/")
class MockServerTest(unittest.TestCase):
    def test_a_driver_against_the_mock_server(self):
        folder = scratch(self)
        trip = run_roundtrip(FIXTURES / "pets.yaml", [sys.executable, FIXTURES / "pets_driver.py"],
                             ROOT / MOCK_SERVER, folder, timeout=120, memory_mib=None)
        self.assertIsNone(trip.failure)
        self.assertEqual(trip.operations, ["GET /pets", "POST /pets", "GET /pets/{id}", "DELETE /pets/{id}",
                                           "GET /pets/{id}/tag", "GET /pets/{id}/owner"])
        self.assertEqual({op: reason for op, (reason, _) in trip.failed.items()}, {
            "POST /pets": "mock-unprocessable-entity",  # no 4xx documented: the mock server's own problem
            "DELETE /pets/{id}": "request-violation",  # the documented 400, with the violations header
            "GET /pets/{id}/owner": "no-result",
        })
        self.assertEqual(trip.passed, 3)
        # The tag's example and the static answer from the schema break the pattern (the mock
        # server says so); the seeded answer drawn from the schema keeps to it.
        self.assertEqual(trip.answered_by, {"GET /pets/{id}/tag": "seed-1"})
        self.assertTrue((folder / "roundtrip-calls-schemas.jsonl").exists())
        self.assertIn("must be integer", trip.failed["POST /pets"][1])
        self.assertTrue((folder / "roundtrip-mock.log").stat().st_size > 0)

    def test_a_driver_that_cannot_list_fails_the_document(self):
        trip = run_roundtrip(FIXTURES / "pets.yaml", ["false"], ROOT / MOCK_SERVER, scratch(self),
                             timeout=60, memory_mib=None)
        self.assertEqual(trip.failure, ("driver-list-failed", "exit code 1"))

    def test_a_mock_server_that_exits_fails_the_document(self):
        folder = scratch(self)
        broken = folder / "broken.yaml"
        broken.write_text("openapi: [3.0.3\n")
        trip = run_roundtrip(broken, [sys.executable, FIXTURES / "pets_driver.py"], ROOT / MOCK_SERVER, folder,
                             timeout=60, memory_mib=None)
        self.assertEqual(trip.failure[0], "mock-failed")
        self.assertIn("exited", trip.failure[1])


if __name__ == "__main__":
    unittest.main()
