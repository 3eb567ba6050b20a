#!/usr/bin/env python3
"""The views' colours come from the palette's named tokens (Colors.<token>, mobile_theme.h).

Fails when one colour is written as a literal in more than one place under the QML folder (a
colour used in several places gets a token), listing each place. "#RGB", "#RRGGBB" and
"#AARRGGBB" of the same colour count as one, and so do the names "white" and "black".
"transparent" is not counted. Usage: check_qml_colours.py <qml folder>
"""
import collections
import pathlib
import re
import sys

LITERAL = re.compile(r'(["\'])(#[0-9A-Fa-f]{8}|#[0-9A-Fa-f]{6}|#[0-9A-Fa-f]{3}|white|black)\1')
NAMED = {'white': '#FFFFFFFF', 'black': '#FF000000'}


def normalised(text):
    if text in NAMED:
        return NAMED[text]
    value = text[1:].upper()
    if len(value) == 3:
        value = ''.join(c * 2 for c in value)
    if len(value) == 6:
        value = 'FF' + value
    return '#' + value


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1])
    places = collections.defaultdict(list)
    for path in sorted(root.rglob('*.qml')):
        for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
            for match in LITERAL.finditer(line):
                places[normalised(match.group(2))].append(f'{path.relative_to(root)}:{number}')
    repeated = {colour: where for colour, where in places.items() if len(where) > 1}
    for colour, where in sorted(repeated.items()):
        print(f'{colour} is written {len(where)} times; give it a token in mobile_theme.h:')
        for place in where:
            print(f'  {place}')
    literals = sum(len(where) for where in places.values())
    print(f'{literals} colour literals, {len(places)} colours, {len(repeated)} repeated')
    return 1 if repeated else 0


if __name__ == '__main__':
    sys.exit(main())
