"""Reads YANG module text (RFC 7950 section 6) into statement trees.

Only the statement syntax is interpreted here: keywords, arguments with
their quoting rules and "+" concatenation, comments and nesting. What the
statements mean is the resolver's business.
"""


class YangSyntaxError(Exception):
    pass


class Statement:
    """One YANG statement: keyword, optional argument, substatements.

    `source` is the module or submodule whose text holds the statement; the
    resolver sets it once the file is known.
    """

    __slots__ = ("keyword", "arg", "subs", "parent", "line", "source")

    def __init__(self, keyword, arg, line, parent):
        self.keyword = keyword
        self.arg = arg
        self.subs = []
        self.parent = parent
        self.line = line
        self.source = None

    def find(self, keyword):
        """The first substatement with `keyword`, or None."""
        for sub in self.subs:
            if sub.keyword == keyword:
                return sub
        return None

    def find_all(self, keyword):
        return [sub for sub in self.subs if sub.keyword == keyword]

    def arg_of(self, keyword, default=None):
        sub = self.find(keyword)
        return sub.arg if sub is not None else default

    def is_extension(self):
        return ":" in self.keyword

    def __repr__(self):
        return "Statement(%s %r line %d)" % (self.keyword, self.arg, self.line)


_SEPARATORS = " \t\r\n;{}"


class _Lexer:
    def __init__(self, text, filename):
        self.text = text
        self.filename = filename
        self.pos = 0
        self.line = 1

    def error(self, message, line=None):
        raise YangSyntaxError("%s:%d: %s" % (self.filename, line or self.line, message))

    def skip_space(self):
        text, n = self.text, len(self.text)
        while self.pos < n:
            c = text[self.pos]
            if c == "\n":
                self.line += 1
                self.pos += 1
            elif c in " \t\r":
                self.pos += 1
            elif text.startswith("//", self.pos):
                end = text.find("\n", self.pos)
                self.pos = n if end < 0 else end
            elif text.startswith("/*", self.pos):
                end = text.find("*/", self.pos + 2)
                if end < 0:
                    self.error("unterminated comment")
                self.line += text.count("\n", self.pos, end)
                self.pos = end + 2
            else:
                return

    def peek(self):
        self.skip_space()
        return self.text[self.pos] if self.pos < len(self.text) else ""

    def column_of(self, pos):
        """The column of `pos`, tabs counting to the next multiple of 8."""
        start = self.text.rfind("\n", 0, pos) + 1
        column = 0
        for c in self.text[start:pos]:
            column = (column // 8 + 1) * 8 if c == "\t" else column + 1
        return column

    def unquoted(self):
        start = self.pos
        text, n = self.text, len(self.text)
        while self.pos < n and text[self.pos] not in _SEPARATORS:
            if text.startswith("//", self.pos) or text.startswith("/*", self.pos):
                break
            self.pos += 1
        if self.pos == start:
            self.error("expected a token, found %r" % text[self.pos:self.pos + 1])
        return text[start:self.pos]

    def single_quoted(self):
        end = self.text.find("'", self.pos + 1)
        if end < 0:
            self.error("unterminated single-quoted string")
        value = self.text[self.pos + 1:end]
        self.line += value.count("\n")
        self.pos = end + 1
        return value

    def double_quoted(self):
        # Continuation lines lose the indentation up to the column after the
        # opening quote, and every line loses its trailing blanks (RFC 7950
        # section 6.1.3).
        indent = self.column_of(self.pos) + 1
        start_line = self.line
        text, n = self.text, len(self.text)
        self.pos += 1
        chars = []
        while True:
            if self.pos >= n:
                self.error("unterminated double-quoted string", start_line)
            c = text[self.pos]
            if c == '"':
                self.pos += 1
                break
            if c == "\\" and self.pos + 1 < n:
                escaped = text[self.pos + 1]
                chars.append({"n": "\n", "t": "\t", '"': '"', "\\": "\\"}.get(
                    escaped, "\\" + escaped))
                self.pos += 2
                continue
            if c == "\n":
                while chars and chars[-1] in (" ", "\t"):
                    chars.pop()
                chars.append("\n")
                self.line += 1
                self.pos += 1
                column = 0
                while self.pos < n and text[self.pos] in " \t" and column < indent:
                    column = (column // 8 + 1) * 8 if text[self.pos] == "\t" else column + 1
                    self.pos += 1
                continue
            chars.append(c)
            self.pos += 1
        return "".join(chars)

    def argument(self):
        c = self.peek()
        if c not in ('"', "'"):
            return self.unquoted()
        parts = []
        while True:
            parts.append(self.double_quoted() if c == '"' else self.single_quoted())
            if self.peek() != "+":
                return "".join(parts)
            self.pos += 1
            c = self.peek()
            if c not in ('"', "'"):
                self.error("expected a quoted string after '+'")


def parse(text, filename="<text>"):
    """Parses one module or submodule text; returns its top statement."""
    lexer = _Lexer(text, filename)
    top = _statement(lexer, None)
    if lexer.peek():
        lexer.error("text after the module's closing brace")
    return top


def _statement(lexer, parent):
    if not lexer.peek():
        lexer.error("unexpected end of text")
    line = lexer.line
    keyword = lexer.unquoted()
    arg = None
    if lexer.peek() not in (";", "{"):
        arg = lexer.argument()
    stmt = Statement(keyword, arg, line, parent)
    c = lexer.peek()
    if c == ";":
        lexer.pos += 1
    elif c == "{":
        lexer.pos += 1
        while lexer.peek() != "}":
            stmt.subs.append(_statement(lexer, stmt))
        lexer.pos += 1
    else:
        lexer.error("expected ';' or '{' after %s" % keyword)
    return stmt
