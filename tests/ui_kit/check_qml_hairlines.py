#!/usr/bin/env python3
"""Thin lines in the views go through the kit's hairline (KitStyle.hairline, kit_style.h).

A rule or outline given as a literal thinner than one point (`height: 0.5`, `border.width: 0.5`)
is dropped by the OpenGL renderer wherever it falls between device pixels, so it comes and goes as
the view moves. Fails on every such literal under the QML folder, listing each place.
Usage: check_qml_hairlines.py <qml folder>
"""
import pathlib
import re
import sys

SIZES = r'(?:border\.width|width|height|implicitWidth|implicitHeight|Layout\.preferredWidth|' \
        r'Layout\.preferredHeight|Layout\.minimumWidth|Layout\.minimumHeight|strokeWidth)'
THIN = re.compile(r'(?<![\w.])' + SIZES + r'\s*:\s*(0?\.\d+)\s*(?=;|}|$|//)')


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1])
    places = []
    for path in sorted(root.rglob('*.qml')):
        for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
            code = line.split('//', 1)[0]
            for match in THIN.finditer(code + '\n'):
                if 0 < float(match.group(1)) < 1:
                    places.append(f'{path.relative_to(root)}:{number}: {line.strip()}')
    for place in places:
        print(f'thinner than a point, use KitStyle.hairline: {place}')
    print(f'{len(places)} thin literals')
    return 1 if places else 0


if __name__ == '__main__':
    sys.exit(main())
