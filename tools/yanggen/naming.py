"""CamelCase names of YANG identifiers, records and fields."""


def camel(name):
    """ "hold-time" -> "HoldTime", "l2vpn-evpn" -> "L2VpnEvpn", "ietf-x" -> "IETFX"."""
    pieces = []
    for piece in name.split("-"):
        chars = list(piece)
        for i, c in enumerate(chars):
            if i == 0 or chars[i - 1].isdigit():
                chars[i] = c.upper()
        piece = "".join(chars)
        pieces.append("IETF" if piece == "Ietf" else piece)
    return "".join(pieces)


def record_name(node):
    """The record type name of a directory node: module, then path elements."""
    if node.parent is None:
        return "Device"
    names = []
    while node.parent is not None:
        names.append(camel(node.name))
        top = node
        node = node.parent
    return "_".join([camel(top.namespace)] + list(reversed(names)))


def schema_path(node):
    """The node's path with its top-level module as first element ("/" for the root)."""
    if node.parent is None:
        return "/"
    return "/" + node.top_module() + node.data_path()
