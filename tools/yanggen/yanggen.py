#!/usr/bin/python3
"""yanggen: generates a device-model binding from YANG modules.

  yanggen.py --yang-dir ../shared/yang --binding arista|openconfig --out DIR

writes DIR/yang.h, DIR/yang.cc and DIR/schema.json.gz. The same modules
always give the same bytes.
"""

import argparse
import os
import sys

# Keep the source tree free of bytecode caches; the generator runs in tests too.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cppemitter import Emitter  # noqa: E402
from enums import Catalogue  # noqa: E402
from modules import ResolveError  # noqa: E402
from resolver import Resolver  # noqa: E402
from schemadoc import DocumentWriter  # noqa: E402
from yangparser import YangSyntaxError  # noqa: E402


class Binding:
    def __init__(self, namespace, roots, records):
        self.namespace = namespace
        self.roots = roots
        self.records = records


BINDINGS = {
    # The interfaces model alone: no augmenting module is loaded.
    "arista": Binding("arista", ["openconfig-interfaces"], records=True),
    # The full catalogue: schema and enumerations, no record types.
    "openconfig": Binding("openconfig", [
        "openconfig-acl", "openconfig-bgp", "openconfig-platform", "openconfig-interfaces",
        "openconfig-local-routing", "openconfig-messages", "openconfig-network-instance",
        "openconfig-routing-policy", "openconfig-system"], records=False),
}


def generate(yang_dir, binding, out_dir):
    resolver = Resolver(yang_dir, binding.roots)
    root = resolver.build()
    catalogue = Catalogue(resolver.modules, root)
    document = DocumentWriter(resolver.modules).document(root)
    emitter = Emitter(binding.namespace, binding.roots, root, catalogue, binding.records)
    os.makedirs(out_dir, exist_ok=True)
    _write(os.path.join(out_dir, "schema.json.gz"), document)
    _write(os.path.join(out_dir, "yang.h"), emitter.header().encode())
    _write(os.path.join(out_dir, "yang.cc"), emitter.source().encode())


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    parser = argparse.ArgumentParser(description="Generates a device-model binding from YANG modules.")
    parser.add_argument("--yang-dir", required=True, help="directory holding the modules, searched recursively")
    parser.add_argument("--binding", required=True, choices=sorted(BINDINGS))
    parser.add_argument("--out", required=True, help="directory for yang.h, yang.cc and schema.json.gz")
    args = parser.parse_args(argv)
    try:
        generate(args.yang_dir, BINDINGS[args.binding], args.out)
    except (ResolveError, YangSyntaxError) as e:
        print("yanggen: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
