#!/usr/bin/python3
"""Writes the seed corpora under fuzz/corpus/<target>/ (run from anywhere).

Binary seeds (protobuf messages) are written from their text form with protoc,
so they stay readable here. Schema seeds are cut from the committed documents.
"""
import gzip
import json
import pathlib
import shutil
import subprocess

FUZZ = pathlib.Path(__file__).resolve().parent
ROOT = FUZZ.parent
CORPUS = FUZZ / "corpus"

PATHS = [
    "/interfaces/interface[name=*]/name",
    "interfaces/interface/",
    "a//b",
    "//a",
    "/a[name=Ethernet1/1]/b",
    "a\\/b/c",
    "a\\[b/c",
    "a[k=x\\]y]/b",
    "a[k=1][k=2]",
    "a[x=1][y=2]/b[z=\u00e9t\u00e9]",
    "a[k=v=w]/a[k=[v]",
    "a[k=v]z",
    "[k=v]",
    "a[k]",
    "a[=v]",
    "a[k=v",
    "a[k=]",
    "a\\\\/b\\",
    "/openconfig-interfaces:interfaces/interface[name=eth0]/subinterfaces/subinterface[index=0]/state",
]

JSON_TEXTS = [
    "[[1]]",
    "[ 1 ]",
    "[1,[2,3]]",
    "[]",
    "",
    '{"a":{"b":[1,2,{"c":"d,e"}]},"f":null,"g":{}}  \n',
    '"\\u00e9\\n\\ud83d\\ude00"',
    "-0.5e-3",
    '{"a":1',
    "[1,]",
    "true false",
    '{"openconfig-interfaces:interfaces":{"interface":[{"name":"eth0","state":{"counters":{"in-octets":"42"}}}]}}',
]

INTERFACE = {
    "name": "Ethernet1",
    "config": {"name": "Ethernet1", "type": "iana-if-type:ethernetCsmacd", "mtu": 1500, "enabled": True,
               "description": "uplink", "loopback-mode": False},
    "hold-time": {"config": {"up": 10, "down": 0}},
    "state": {"name": "Ethernet1", "mtu": 1500, "ifindex": 1, "admin-status": "UP", "oper-status": "LOWER_LAYER_DOWN",
              "last-change": "1700000000000000000", "logical": False,
              "counters": {"in-octets": "982451653", "out-pkts": "18446744073709551615"}},
    "subinterfaces": {"subinterface": [{"index": 0, "config": {"index": 0, "enabled": True},
                                        "state": {"index": 0, "admin-status": "DOWN", "oper-status": "UP"}}]},
}

DECODE_TEXTS = [
    (0, {"openconfig-interfaces:interfaces": {"interface": [INTERFACE]}}),
    (0, {"interfaces": {"interface": [{"name": "a"}, {"name": "b", "state": {"enabled": "yes"}}]}}),
    (1, {"interfaces": {"interface": [{"name": "a", "extra": [1, 2]}]}, "unknown": {}}),
    (0, {"interfaces": {"interface": [{"name": "a", "state": {"mtu": 70000}}]}}),
    (0, {"interfaces": {"interface": [{"config": {"mtu": 9000}}]}}),
    (0, {"openconfig-interfaces:interfaces": {"openconfig-interfaces:interface": [
        {"name": "x", "state": {"oper-status": "openconfig-interfaces:UP", "counters": {"in-pkts": 5}}}]}}),
]

# Catalogue documents: every root module, both flavours, state data, and
# values on the edges of their types.
CATALOGUE_TEXTS = [
    (0, {"openconfig-interfaces:interfaces": {"interface": [
        {"name": "eth1", "config": {"name": "eth1", "type": "iana-if-type:ethernetCsmacd", "mtu": 9000},
         "openconfig-if-ethernet:ethernet": {"config": {"port-speed": "openconfig-if-ethernet:SPEED_10GB"}},
         "subinterfaces": {"subinterface": [{"index": 0, "config": {"index": 0, "enabled": True}}]}},
        {"name": "eth10", "state": {"oper-status": "UP", "counters": {"in-octets": "18446744073709551615"}}}]}}),
    (1, {"interfaces": {"interface": [{"name": "eth2", "config": {"type": "ethernetCsmacd", "mtu": 70000}}]}}),
    (2, {"openconfig-system:system": {"config": {"hostname": "r1", "domain-name": "bad name"},
                                     "state": {"hostname": "r1"}}}),
    (0, {"openconfig-network-instance:network-instances": {"network-instance": [
        {"name": "default", "protocols": {"protocol": [
            {"identifier": "openconfig-policy-types:BGP", "name": "bgp",
             "bgp": {"global": {"config": {"as": 65001}},
                     "neighbors": {"neighbor": [{"neighbor-address": "192.0.2.2",
                                                 "timers": {"config": {"hold-time": "90.00"}}}]}}}]}}]}}),
    (0, {"openconfig-acl:acl": {"acl-sets": {"acl-set": [
        {"name": "A", "type": "openconfig-acl:ACL_IPV4", "acl-entries": {"acl-entry": [
            {"sequence-id": 10, "actions": {"config": {"forwarding-action": "openconfig-acl:DROP"}}},
            {"sequence-id": 10}]}}]}},
         "openconfig-platform:components": {"component": [{"name": "Chassis", "config": {"name": "Chassis"}}]},
         "openconfig-routing-policy:routing-policy": {"defined-sets": {"prefix-sets": {"prefix-set": [
             {"name": "P", "prefixes": {"prefix": [{"ip-prefix": "10.0.0.0/8", "masklength-range": "8..24"}]}}]}}},
         "openconfig-local-routing:local-routes": {"config": {}},
         "openconfig-messages:messages": {"config": {"severity": "WARNING"}},
         "openconfig-bgp:bgp": {"global": {"config": {"as": 4294967296}}}}),
]

I = "/interfaces/interface[name=eth0]"
SET_TEXTS = [
    [f"{I}/name\tseth0", f"{I}/config/mtu\tu1500", f"{I}/state/oper-status\tsUP", f"{I}/state/counters/in-octets\ti42"],
    [f"{I}/subinterfaces/subinterface[index=0]/state/enabled\tbtrue", f"{I}/config/description\tsuplink",
     f"{I}/state/last-change\tu18446744073709551615", f"{I}/hold-time/config/up\ti-1"],
    [f"{I}/config\tJ{{\"description\":\"x\",\"mtu\":9000,\"enabled\":false}}",
     f"/interfaces\tj{{\"interface\":[{{\"name\":\"e1\",\"config\":{{\"name\":\"e1\"}}}}]}}",
     f"{I}/state/counters\tJ{{\"in-octets\":\"7\",\"out-octets\":\"8\"}}"],
    [f"/openconfig-interfaces:interfaces/interface[name=eth0]/config/type\tsiana-if-type:ethernetCsmacd",
     f"{I}/config/mtu\tf1.5", f"{I}/config/mtu\td15/1", f"{I}/config/name\tyZXRo", f"{I}/state/name\taeth0",
     f"{I}/state/admin-status\tn", f"/interfaces/interface[name=eth0][x=1]/name\tseth0", f"/\tJ{{}}"],
]

NOTIFICATION_TEXT = """
timestamp: 1500000000
prefix { elem { name: "interfaces" } }
update { path { elem { name: "interface" key { key: "name" value: "eth0" } } elem { name: "name" } } val { string_val: "eth0" } }
update { path { elem { name: "interface" key { key: "name" value: "eth0" } } elem { name: "config" } elem { name: "mtu" } } val { int_val: 1500 } }
update { path { elem { name: "interfaces" } elem { name: "interface" key { key: "name" value: "eth1" } } elem { name: "state" } } val { json_ietf_val: "{\\"oper-status\\":\\"DOWN\\",\\"counters\\":{\\"in-octets\\":\\"1\\"}}" } }
update { path { element: "interfaces" element: "interface[name=eth2]" } }
"""

SUBSCRIBE_RESPONSES = {
    "update": """update { timestamp: 1500000000 prefix { target: "dev1" elem { name: "interfaces" } }
      update { path { elem { name: "interface" key { key: "name" value: "eth0" } } elem { name: "state" } elem { name: "mtu" } } val { uint_val: 1500 } }
      update { path { elem { name: "a/b" key { key: "k" value: "x]y" } key { key: "a" value: "\\\\" } } } val { float_val: 1e6 } }
      delete { elem { name: "interface" key { key: "name" value: "eth0" } } }
      delete { element: "x" element: ".." } }""",
    "values": """update { timestamp: -1
      update { val { int_val: -5 } } update { val { bool_val: true } } update { val { bytes_val: "\\001\\002" } }
      update { val { decimal_val { digits: -9223372036854775808 precision: 2 } } }
      update { val { decimal_val { digits: 5 precision: 40 } } }
      update { val { leaflist_val { element { int_val: 1 } element { string_val: "a" } element { leaflist_val { } } } } }
      update { val { json_val: "[1,[2,3]]" } } update { val { json_ietf_val: "{\\"a\\":" } }
      update { val { any_val { type_url: "type.googleapis.com/gnmi.Path" value: "\\032\\003\\n\\001a" } } }
      update { val { any_val { type_url: "example.com/unknown" value: "\\377" } } }
      update { val { ascii_val: "abc" } } update { val { proto_bytes: "xyz" } } update { }
      update { value { value: "abc" type: ASCII } } update { value { value: "{\\"a\\":[1,2]}" type: JSON_IETF } }
      update { value { value: "abc" type: BYTES } } }""",
    "sync-true": "sync_response: true",
    "sync-false": "sync_response: false",
    "error": 'error { code: 13 message: "simulated subscription failure" }',
    "empty": "",
}


SET_RESPONSES = {
    "results": 'prefix { elem { name: "interfaces" } } timestamp: 7 '
               'response { op: DELETE path { elem { name: "interface" key { key: "name" value: "eth0" } } } } '
               'response { op: UPDATE path { elem { name: "interface" key { key: "name" value: "eth1" } } '
               'elem { name: "config" } elem { name: "mtu" } } } response { op: INVALID } response { }',
    "message": 'message { code: 3 message: "x" } response { timestamp: 5 op: REPLACE message { message: "y" } }',
}


GET_RESPONSES = {
    "notifications": f"notification {{ {NOTIFICATION_TEXT} }} notification {{ timestamp: 2 }} "
                     'notification { update { val { uint_val: 1 } } prefix { target: "late" } }',
    "deletes-and-error": 'notification { delete { elem { name: "a" } } update { } } error { code: 3 message: "x" }',
}


E1 = 'elem { name: "interfaces" } elem { name: "interface" key { key: "name" value: "Ethernet1" } }'
TARGET_SET_REQUESTS = {
    "replace-entry": f'replace {{ path {{ {E1} }} val {{ json_ietf_val: '
                     '"{\\"name\\":\\"Ethernet1\\",\\"config\\":{\\"name\\":\\"Ethernet1\\",\\"mtu\\":9000}}" } }',
    "delete-update": 'delete { elem { name: "interfaces" } } '
                     f'update {{ path {{ {E1} elem {{ name: "config" }} elem {{ name: "mtu" }} }} val {{ uint_val: 9000 }} }}',
    "list-value": 'prefix { elem { name: "interfaces" } } update { path { elem { name: "interface" } } val { json_val: '
                  '"[{\\"name\\":\\"New1\\",\\"config\\":{\\"mtu\\":1}},{\\"name\\":\\"Ethernet2\\"}]" } }',
    "typed-values": f'update {{ path {{ {E1} elem {{ name: "config" }} elem {{ name: "description" }} }} '
                    'val { string_val: "x" } } '
                    f'update {{ path {{ {E1} elem {{ name: "state" }} elem {{ name: "counters" }} elem {{ name: "in-octets" }} }} '
                    'val { uint_val: 18446744073709551615 } } '
                    f'replace {{ path {{ {E1} elem {{ name: "config" }} elem {{ name: "tags" }} }} '
                    'val { leaflist_val { element { string_val: "a" } element { int_val: -1 } } } } '
                    'delete { elem { name: "interfaces" } elem { name: "interface" key { key: "name" value: "*" } } }',
}


def encode(message, text):
    return subprocess.run(
        ["protoc", f"--encode=gnmi.{message}", f"--proto_path={ROOT}", "--proto_path=/usr/include",
         "platform/gnmi/gnmi.proto"],
        input=text.encode(), capture_output=True, check=True, cwd=ROOT).stdout


def prune(node, width):
    """The node with at most `width` children per directory, descriptions dropped."""
    node = {k: v for k, v in node.items() if k != "Augmented"}
    if "Dir" in node:
        node["Dir"] = {k: prune(v, width) for k, v in list(node["Dir"].items())[:width]}
    return node


def schema_seeds():
    arista_gz = (ROOT / "generated/arista/schema.json.gz").read_bytes()
    arista = json.loads(gzip.decompress(arista_gz))
    catalogue = json.loads(gzip.decompress((ROOT / "generated/openconfig/schema.json.gz").read_bytes()))
    config = catalogue["Dir"]["acl"]["Dir"]["acl-sets"]["Dir"]["acl-set"]["Dir"]["acl-entries"]["Dir"]["acl-entry"][
        "Dir"]["ipv4"]["Dir"]["config"]
    ipv4 = {"Name": "config", "Kind": 1, "Annotation": {"structname": "Acl_Ipv4_Config", "schemapath": "/x/config"},
            "Dir": {k: config["Dir"][k] for k in ("destination-address", "protocol", "dscp")}}
    small = prune(arista, 3)
    small["Dir"]["acl"] = ipv4
    compact = lambda doc: json.dumps(doc, separators=(",", ":")).encode()
    return {
        "arista-gzip": b"\x00" + arista_gz,
        "small-json": b"\x01" + compact(small),
        "minimal-json": b"\x01" + b'{"Name":"device","Kind":1,"Annotation":{"schemapath":"/","structname":"Device","isFakeRoot":true}}',
        "nested-json": b"\x01" + compact(prune(arista, 1)),
    }


# Settings files: a configuration, an inventory, escapes, a repeated key, a password file named by mistake.
TOML_TEXTS = {
    'array-of-a-bracketed-string': 'rs =[ "[0"]',
    'arrays': '[subscriptions.s]\npaths = ["/a", "/b\\u0000c" ,"[x]"]\ntargets = []\n',
    'escapes': 'name = "tab\\tand \\u00e9 and \\U0001F600 \\"q\\" \\\\"\ncount = -1_000\n[ a . "b c" ]\n',
    'inventory': '# fleet\ntimeout = 5\n\n[targets.leaf1]\naddress = "10.0.0.1:6030"\n\n[targets."spine-1"]\naddress = "[::1]:9339"  # loopback\ntls = false\nencoding = \'json_ietf\'\n',
    'password': 'S3cretPW-xyz\n',
    'repeated': 'a = 1\na = 2\n',
    'settings': 'address = "10.0.0.1:6030"\nusername = "admin"\npassword-file = "~/.config/gnmi/password"\ntls = true\ntimeout = "10s"\n',
}


def write(target, seeds):
    folder = CORPUS / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def main():
    write("path_fuzz", {f"path-{i:02d}": text for i, text in enumerate(PATHS)})
    write("strJSON_fuzz", {f"json-{i:02d}": text for i, text in enumerate(JSON_TEXTS)})
    write("loadSchema_fuzz", schema_seeds())
    write("unmarshal_fuzz", {f"tree-{i:02d}": bytes([flags]) + json.dumps(doc).encode()
                             for i, (flags, doc) in enumerate(DECODE_TEXTS)})
    write("dataTree_fuzz", {f"document-{i:02d}": bytes([flags]) + json.dumps(doc).encode()
                            for i, (flags, doc) in enumerate(CATALOGUE_TEXTS)})
    seeds = {f"lines-{i:02d}": b"\x07" + "\n".join(lines).encode() for i, lines in enumerate(SET_TEXTS)}
    seeds["lines-no-options"] = b"\x01" + SET_TEXTS[0][1].encode()
    seeds["notification"] = b"\x06" + encode("Notification", NOTIFICATION_TEXT)
    write("setNode_fuzz", seeds)
    write("encodedGetResponse_fuzz",
          {f"{name}-{piece}": bytes([piece]) + encode("GetResponse", text)
           for name, text in GET_RESPONSES.items() for piece in (0, 3)})
    write("targetRequest_fuzz", {f"{name}-{device}": bytes([device]) + encode("SetRequest", text)
                                 for name, text in TARGET_SET_REQUESTS.items() for device in (0, 1)})
    write("logSubscribeResponse_fuzz",
          {name: encode("SubscribeResponse", text) for name, text in SUBSCRIBE_RESPONSES.items()})
    # The first byte: slices of its upper seven bits (0: one), a SetResponse when its low bit is set.
    wire = {f"subscribe-{name}-{piece}": bytes([piece << 1]) + encode("SubscribeResponse", text)
            for name, text in SUBSCRIBE_RESPONSES.items() for piece in (0, 3)}
    wire.update({f"set-{name}-{piece}": bytes([piece << 1 | 1]) + encode("SetResponse", text)
                 for name, text in SET_RESPONSES.items() for piece in (0, 3)})
    write("wireAnswer_fuzz", wire)
    write("tomlReader_fuzz", {name + ".toml": text for name, text in TOML_TEXTS.items()})


if __name__ == "__main__":
    main()
