"""The generator's handling of YANG constructs that the published modules use
rarely or not at all, on small fixture modules."""

import gzip
import json
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "yanggen"))

import yangparser  # noqa: E402
from enums import Catalogue  # noqa: E402
from resolver import Resolver  # noqa: E402
from schemadoc import DocumentWriter  # noqa: E402

TYPES = """
module ex-types {
  prefix ext;
  identity COLOUR;
  identity RED { base COLOUR; }
  identity DARK_RED { base RED; }
  identity BLUE { base ext:COLOUR; }
  typedef level {
    type enumeration { enum LOW; enum HIGH { value 5; } enum TOP; }
    default LOW;
  }
  typedef percent { type uint8 { range "0..100"; } units percent; }
  typedef flags { type bits { bit up { position 3; } bit down; bit test { position 1; } } }
  typedef small-percent { type percent { range "min..10 | 20..max"; } }
  typedef label {
    type union {
      type uint32 { range 16..1048575; }
      type enumeration { enum NULL; enum ALERT; }
    }
  }
}
"""

OTHER = """
module ex-other {
  prefix exo;
  import ex-types { prefix t; }
  identity GREEN { base t:COLOUR; }
}
"""

MAIN = """
module ex-main {
  prefix exm;
  import ex-types { prefix t; }
  import ex-other { prefix o; }
  extension mark;
  grouping inner {
    exm:mark;
    leaf deep { type string; exm:mark "own"; }
  }
  grouping outer {
    exm:mark "outer";
    uses inner;
    container box { uses inner; }
  }
  grouping counters {
    leaf level { type t:level; }
    leaf status { type enumeration { enum UP; enum DOWN; } }
    leaf colour { type identityref { base t:COLOUR; } }
    leaf both { type union { type t:label; type enumeration { enum DYNAMIC; } } }
    leaf share { type t:small-percent; default 5; }
    leaf flags { type t:flags; }
    leaf some-flags { type t:flags { bit down; bit up; } }
  }
  container top {
    container config { uses counters { refine share { default 7; exm:mark; } } }
    container state {
      config false;
      uses counters;
      leaf ref { type leafref { path "../../config/status"; } }
    }
    uses outer {
      when "../short > 0";
      augment box { leaf added { type boolean; } }
    }
    leaf gated { when "../short > 1"; type string; }
    choice pick { case a { leaf in-case { type int8; } } leaf short { type int16; } }
    list item { key "id"; ordered-by user; max-elements 4; leaf id { type leafref { path "../config/id"; } }
      container config { leaf id { type uint32; } } }
  }
}
"""

AUGMENTING = """
module ex-augment {
  prefix exa;
  import ex-main { prefix m; }
  augment "/m:top/exa:extra" { when "early"; leaf late { type string; } }
  augment "/m:top" { description "Adds extra."; container extra { leaf early { type string; } } }
}
"""


class FixtureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        for name, text in [("ex-types", TYPES), ("ex-other", OTHER), ("ex-main", MAIN), ("ex-augment", AUGMENTING)]:
            with open(os.path.join(cls.dir.name, name + ".yang"), "w") as f:
                f.write(text)
        resolver = Resolver(cls.dir.name, ["ex-main"])
        # Augmenting and identity-deriving modules apply once loaded.
        resolver.modules.load("ex-augment")
        cls.root = resolver.build()
        cls.catalogue = Catalogue(resolver.modules, cls.root)
        document = DocumentWriter(resolver.modules).document(cls.root)
        cls.document = json.loads(gzip.decompress(document))
        cls.again = DocumentWriter(resolver.modules).document(resolver.build())
        cls.bytes = document

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def node(self, path):
        node = self.document
        for name in path.strip("/").split("/"):
            node = node["Dir"][name]
        return node

    def test_groupings_place_their_extensions_innermost_first(self):
        exts = lambda path: [(e["Keyword"], e.get("Argument", "")) for e in self.node(path).get("Exts", [])]
        self.assertEqual(exts("/top/deep"), [("exm:mark", "own"), ("exm:mark", ""), ("exm:mark", "outer")])
        self.assertEqual(exts("/top/box"), [("exm:mark", "outer")])
        self.assertEqual(exts("/top/box/deep"), [("exm:mark", "own"), ("exm:mark", "")])
        self.assertEqual(exts("/top/config/share"), [("exm:mark", "")])

    def test_refine_uses_augment_choice_and_module_augments(self):
        self.assertEqual(self.node("/top/config/share")["Default"], "7")
        self.assertEqual(self.node("/top/state/share")["Default"], "5")
        self.assertEqual(self.node("/top/box/added")["Type"]["Name"], "boolean")
        self.assertIn("in-case", self.node("/top")["Dir"])
        self.assertIn("short", self.node("/top")["Dir"])
        self.assertEqual(self.node("/top/extra/late")["Prefix"]["Name"], "exa")
        augmented = self.node("/top")["Augmented"]
        self.assertEqual([(a["Name"], a["Description"], list(a["Dir"])) for a in augmented],
                         [("/m:top", "Adds extra.", ["extra"])])
        self.assertEqual(self.node("/top/state").get("Config"), 2)
        self.assertNotIn("Config", self.node("/top/state/share"))

    def test_when_and_choice_make_nodes_conditional(self):
        conditional = {path: self.node(path).get("Conditional", False) for path in (
            "/top/gated", "/top/deep", "/top/box", "/top/box/deep", "/top/extra/late", "/top/in-case", "/top/short",
            "/top/config", "/top/extra", "/top/extra/early")}
        self.assertEqual(conditional, {
            "/top/gated": True, "/top/deep": True, "/top/box": True, "/top/box/deep": False,
            "/top/extra/late": True, "/top/in-case": True, "/top/short": True,
            "/top/config": False, "/top/extra": False, "/top/extra/early": False})

    def test_types_resolve_through_typedef_chains(self):
        share = self.node("/top/config/share")["Type"]
        self.assertEqual(share["Name"], "small-percent")
        self.assertEqual(share["Kind"], 5)
        self.assertEqual(share["Units"], "percent")
        self.assertEqual([(r["Min"]["Value"], r["Max"]["Value"]) for r in share["Range"]], [(0, 10), (20, 100)])
        level = self.node("/top/config/level")["Type"]
        self.assertEqual((level["Kind"], level["Enum"], level["Default"]), (14, {}, "LOW"))
        self.assertNotIn("Default", self.node("/top/config/level"))
        colour = self.node("/top/config/colour")["Type"]["IdentityBase"]
        self.assertEqual(colour, {"Name": "COLOUR", "Values": [
            {"Name": "BLUE"}, {"Name": "DARK_RED"}, {"Name": "GREEN"}, {"Name": "RED"}]})
        # Bits in position order; an unpositioned bit follows the highest so far,
        # and a derived type's subset keeps its base's positions.
        self.assertEqual(self.node("/top/config/flags")["Type"]["Bit"],
                         [{"Name": "test", "Position": 1}, {"Name": "up", "Position": 3}, {"Name": "down", "Position": 4}])
        self.assertEqual(self.node("/top/config/some-flags")["Type"]["Bit"],
                         [{"Name": "up", "Position": 3}, {"Name": "down", "Position": 4}])
        item = self.node("/top/item")
        self.assertEqual(item["ListAttr"]["MaxElements"], 4)
        self.assertEqual(item["ListAttr"]["OrderedBy"]["Name"], "user")

    def test_enumeration_types_take_their_three_name_shapes(self):
        types = {name: t.rows for name, t in self.catalogue.types.items()}
        self.assertEqual(types["E_ExMain_Level"], [(1, "LOW", ""), (6, "HIGH", ""), (7, "TOP", "")])
        self.assertEqual(types["E_ExMain_Top_Config_Status"], [(1, "UP", ""), (2, "DOWN", "")])
        self.assertEqual(types["E_ExTypes_COLOUR"], [
            (1, "BLUE", "ex-types"), (2, "DARK_RED", "ex-types"), (3, "GREEN", "ex-other"), (4, "RED", "ex-types")])
        # The union's two inline enumerations share a name: the first one wins.
        self.assertEqual(types["E_ExMain_Top_Config_Both"], [(1, "NULL", ""), (2, "ALERT", "")])
        self.assertEqual(len(types), 4)
        paths = self.catalogue.paths
        self.assertEqual(paths["/top/state/status"], ["E_ExMain_Top_Config_Status"])
        self.assertEqual(paths["/top/state/ref"], ["E_ExMain_Top_Config_Status"])
        self.assertEqual(paths["/top/state/both"], ["E_ExMain_Top_Config_Both"])
        self.assertNotIn("/top/item/id", paths)

    def test_document_is_reproducible(self):
        self.assertEqual(self.bytes, self.again)
        self.assertEqual(self.bytes[4:8], b"\0\0\0\0")  # no modification time
        self.assertEqual(self.node("/top/item")["Annotation"],
                         {"schemapath": "/ex-main/top/item", "structname": "ExMain_Top_Item"})


class ParserTest(unittest.TestCase):
    def test_quoted_strings(self):
        # Continuation lines lose blanks up to the column after the opening
        # quote (column 14 here), and every line its trailing blanks.
        text = ('module m {\n'
                '  description "first line\n'
                '                 second line   \n'
                '    third";\n'
                "  pattern '\\d+' + \"\\t\" + 'x';\n"
                '  oc-ext:flag;\n'
                '}\n')
        module = yangparser.parse(text)
        self.assertEqual(module.arg_of("description"), "first line\n  second line\nthird")
        self.assertEqual(module.arg_of("pattern"), "\\d+\tx")
        self.assertTrue(module.find("oc-ext:flag").is_extension())
        self.assertIsNone(module.find("oc-ext:flag").arg)

    def test_syntax_errors_name_the_line(self):
        with self.assertRaisesRegex(yangparser.YangSyntaxError, r"f.yang:2: unterminated"):
            yangparser.parse('module m {\n  description "open;\n}\n', "f.yang")


if __name__ == "__main__":
    unittest.main()
