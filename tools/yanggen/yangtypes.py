"""Resolution of YANG types: typedef chains, restrictions, unions.

A resolved type keeps, besides what the schema document shows, where its
enumeration values come from, which the enumeration naming needs.
"""

import copy

from modules import ResolveError, split_name

# Built-in type name -> the document's type kind number.
KINDS = {
    "int8": 1, "int16": 2, "int32": 3, "int64": 4,
    "uint8": 5, "uint16": 6, "uint32": 7, "uint64": 8,
    "binary": 9, "bits": 10, "boolean": 11, "decimal64": 12, "empty": 13,
    "enumeration": 14, "identityref": 15, "instance-identifier": 16,
    "leafref": 17, "string": 18, "union": 19,
}
BITS, ENUMERATION, IDENTITYREF, LEAFREF, UNION = 10, 14, 15, 17, 19
DECIMAL64 = 12

_INTEGER_BOUNDS = {
    1: (-2**7, 2**7 - 1), 2: (-2**15, 2**15 - 1), 3: (-2**31, 2**31 - 1), 4: (-2**63, 2**63 - 1),
    5: (0, 2**8 - 1), 6: (0, 2**16 - 1), 7: (0, 2**32 - 1), 8: (0, 2**64 - 1),
    DECIMAL64: (-2**63, 2**63 - 1),
}
_LENGTH_BOUNDS = (0, 2**64 - 1)


class YangType:
    """A resolved type. Ranges and lengths are lists of (min, max) integers;
    decimal64 bounds are scaled by 10**fraction_digits."""

    def __init__(self, name, kind):
        self.name = name
        self.kind = kind
        self.range = None
        self.length = None
        self.fraction_digits = 0
        self.units = None
        self.default = None
        self.path = None
        self.patterns = []
        self.posix_patterns = []
        self.enums = None          # [(name, value)] of an enumeration
        self.enum_stmt = None      # the "type enumeration" statement holding them
        self.bits = None           # [(name, position)] of a bits type, in position order
        self.base = None           # (module, name) of an identityref's base
        self.members = None        # union member types
        self.typedef = None        # the typedef this type statement names, if any


class TypeResolver:
    def __init__(self, modules):
        self.modules = modules
        self._cache = {}

    def resolve(self, type_stmt):
        """The resolved type of a "type" statement."""
        key = id(type_stmt)
        if key not in self._cache:
            self._cache[key] = self._resolve(type_stmt)
        return self._cache[key]

    def _resolve(self, type_stmt):
        prefix, name = split_name(type_stmt.arg)
        if prefix is None and name in KINDS:
            t = YangType(name, KINDS[name])
            bounds = _INTEGER_BOUNDS.get(t.kind)
            if bounds is not None and t.kind != DECIMAL64:
                t.range = [bounds]
        else:
            typedef = self.modules.lookup("typedef", type_stmt, type_stmt.arg)
            t = copy.copy(self.resolve(typedef.find("type")))
            t.name = name
            t.typedef = typedef
            t.patterns = list(t.patterns)
            t.posix_patterns = list(t.posix_patterns)
            t.units = typedef.arg_of("units", t.units)
            t.default = typedef.arg_of("default", t.default)
        self._restrict(t, type_stmt)
        return t

    def _restrict(self, t, type_stmt):
        digits = type_stmt.find("fraction-digits")
        if digits is not None:
            t.fraction_digits = int(digits.arg)
            if t.range is None:
                t.range = [_INTEGER_BOUNDS[DECIMAL64]]
        for sub in type_stmt.subs:
            keyword = sub.keyword
            if keyword == "range":
                t.range = _intervals(sub, t.range or [_INTEGER_BOUNDS[t.kind]], t.fraction_digits)
            elif keyword == "length":
                t.length = _intervals(sub, t.length or [_LENGTH_BOUNDS], 0)
            elif keyword == "pattern":
                t.patterns.append(sub.arg)
            elif keyword.endswith(":posix-pattern"):
                t.posix_patterns.append(sub.arg)
            elif keyword == "path":
                t.path = sub.arg
            elif keyword == "base":
                t.base = self.modules.identity_key(sub, sub.arg)
        if t.kind == ENUMERATION and type_stmt.find("enum") is not None:
            t.enums = _enum_values(type_stmt)
            t.enum_stmt = type_stmt
        if t.kind == BITS and type_stmt.find("bit") is not None:
            t.bits = _bit_positions(type_stmt, t.bits)
        if t.kind == UNION and type_stmt.find("type") is not None:
            t.members = [self.resolve(member) for member in type_stmt.find_all("type")]


def _enum_values(type_stmt):
    # An enum without a value takes one more than the highest so far, from 0.
    values, next_value = [], 0
    for enum in type_stmt.find_all("enum"):
        value = enum.find("value")
        number = int(value.arg) if value is not None else next_value
        values.append((enum.arg, number))
        next_value = max(next_value, number + 1)
    return values


def _bit_positions(type_stmt, base):
    """The bits a type statement lists. A bit without a position takes one more
    than the highest so far, from 0; a derived type lists a subset of its
    base's bits, which keep their positions."""
    inherited = dict(base or [])
    bits, next_position = [], 0
    for bit in type_stmt.find_all("bit"):
        position = bit.find("position")
        if position is not None:
            number = int(position.arg)
        elif bit.arg in inherited:
            number = inherited[bit.arg]
        else:
            number = next_position
        bits.append((bit.arg, number))
        next_position = max(next_position, number + 1)
    return sorted(bits, key=lambda bit: bit[1])


def _intervals(stmt, base, fraction_digits):
    """Parses a range or length argument; "min" and "max" are the bounds of `base`."""
    low, high = base[0][0], base[-1][1]
    result = []
    for part in stmt.arg.split("|"):
        bounds = [b.strip() for b in part.split("..")]
        if len(bounds) > 2 or not bounds[0]:
            raise ResolveError("%s:%d: bad range %r" % (stmt.source.filename, stmt.line, stmt.arg))
        numbers = [_bound(b, low, high, fraction_digits) for b in bounds]
        result.append((numbers[0], numbers[-1]))
    return result


def _bound(text, low, high, fraction_digits):
    if text == "min":
        return low
    if text == "max":
        return high
    if fraction_digits == 0:
        return int(text)
    negative = text.startswith("-")
    whole, _, fraction = text.lstrip("+-").partition(".")
    fraction = (fraction + "0" * fraction_digits)[:fraction_digits]
    magnitude = int(whole or "0") * 10**fraction_digits + int(fraction or "0")
    return -magnitude if negative else magnitude


def enumerated_members(t):
    """The enumeration and identityref types a value of `t` may take, union
    members flattened in text order."""
    if t.kind == UNION:
        result = []
        for member in t.members:
            result.extend(enumerated_members(member))
        return result
    if t.kind in (ENUMERATION, IDENTITYREF):
        return [t]
    return []
