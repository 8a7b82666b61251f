#!/usr/bin/env python3
"""Checks that the UI kit's paint code takes its colours and font sizes from the theme.

Colours and font sizes live in the theme (the palette, the preset schemes, the shadow tokens, the text
styles) and in the `*_style.h` files of the controls, which start from the theme's numbers. Anywhere
else under packages/vexo_ui/ or a view built on it (found as check-layering.py finds views: a package
under a `ui` or `views` folder, or one that links Qt Widgets) a colour literal (`QColor(...)`, an `0xAARRGGBB` value, a `Qt::` colour)
or a font-size literal (`setPixelSize(13)`, `.pixelSize = 13`, `QFont(family, 13)`) fails with the file and line. Tests and
test support (`tests/`, `testing/`) are not paint code and are not checked.

    python3 scripts/check-ui-tokens.py              # checks this repository
    python3 scripts/check-ui-tokens.py --self-test  # checks the checker on a small made-up tree
"""
import importlib.util
import os
import re
import sys
import tempfile

_spec = importlib.util.spec_from_file_location("layering", os.path.join(os.path.dirname(__file__),
                                                                        "check-layering.py"))
layering = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(layering)

ROOT = "packages/vexo_ui"
# The theme: where the palette, the presets, the shadow tokens and the text styles are defined.
THEME = {
    "foundation/vexo_color_scheme.h", "foundation/vexo_color_scheme.cpp",
    "foundation/vexo_shadows.h", "foundation/vexo_shadows.cpp",
    "foundation/vexo_text_style.h", "foundation/vexo_text_style.cpp",
    "foundation/vexo_toolkit_theme.h", "foundation/vexo_toolkit_theme.cpp",
    "foundation/vexo_theme_data.h", "foundation/vexo_theme_data.cpp",
    "foundation/vexo_tokens.h",
}
QT_COLORS = ("white|black|red|darkRed|green|darkGreen|blue|darkBlue|cyan|darkCyan|magenta|darkMagenta|"
             "yellow|darkYellow|gray|darkGray|lightGray|transparent|color0|color1")
RULES = [
    (re.compile(r"\bQColor\s*[({]"), "a colour literal (QColor)"),
    (re.compile(r"\bQColor::from(Rgb|Rgba|Hsv|Hsl|Cmyk|RgbF|String)\w*\s*\("), "a colour literal (QColor::from...)"),
    (re.compile(r"\b0[xX][0-9A-Fa-f]{8}\b"), "a colour literal (0xAARRGGBB)"),
    (re.compile(r"\bQt::(" + QT_COLORS + r")\b"), "a colour literal (Qt:: colour)"),
    (re.compile(r"\bset(PixelSize|PointSize|PointSizeF)\s*\(\s*[0-9]"), "a font-size literal"),
    (re.compile(r"\.pixelSize\s*=\s*[0-9]"), "a font-size literal"),
    (re.compile(r"\bQFont(\s+\w+)?\s*[({][^)}]*,\s*[0-9]"), "a font-size literal"),
]
COMMENT = re.compile(r"//.*$")


def exempt(relative):
    parts = relative.split("/")
    return relative in THEME or parts[-1].endswith("_style.h") or "tests" in parts or "testing" in parts


def views(root):
    """The package folders outside the kit that paint with its theme, checked by the same rules."""
    found = []
    for rel, filenames in layering.walk(root):
        if not rel.startswith("packages/") or "CMakeLists.txt" not in filenames:
            continue
        text = open(os.path.join(root, rel, "CMakeLists.txt"), encoding="utf-8").read()
        for call in layering.CALL.finditer(text):
            kind, args = call.groups()
            tokens = layering.words(args)
            if kind != "vexo_package" or not tokens:
                continue
            widgets = {rel} if layering.WIDGETS in layering.section(tokens[1:], "LINK") else set()
            if layering.is_view(rel, widgets) and not (rel + "/").startswith(ROOT + "/"):
                found.append(rel)
    return sorted(set(found))


def check(root):
    errors = []
    for folder in [ROOT] + views(root):
        errors += check_folder(root, folder)
    return sorted(set(errors))


def check_folder(root, folder):
    errors = []
    base = os.path.join(root, folder)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.join(dirpath, name)
            relative = os.path.relpath(path, base).replace(os.sep, "/")
            if exempt(relative):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = COMMENT.sub("", line)
                    for pattern, what in RULES:
                        if pattern.search(code):
                            errors.append(f"{folder}/{relative}:{number}: {what}; take it from the theme or "
                                          f"the control's style struct")
                            break
    return errors


def self_test():
    files = {
        f"{ROOT}/controls/button.cpp": "painter.fillRect(rect(), QColor(255, 0, 0));\n"
                                       "painter.setPen(style.text);  // not QColor(1, 2, 3)\n",
        f"{ROOT}/controls/badge.cpp": "const QRgb red = 0xFFC13B3B;\nfont.setPixelSize(13);\n"
                                      "font.setPixelSize(style.fontSize);\n",
        f"{ROOT}/controls/ring.cpp": "painter.setBrush(Qt::transparent);\npainter.setBrush(Qt::NoBrush);\n",
        f"{ROOT}/controls/label.cpp": "const VexoTextStyle big{.pixelSize = 40};\nQFont font(family, 13);\n"
                                      "const VexoTextStyle same = text.body;\n",
        f"{ROOT}/controls/button_style.h": "QColor fill = QColor::fromRgba(0xFF1F6F6B);\n",
        f"{ROOT}/foundation/vexo_color_scheme.cpp": ".accent = argb(0xFF1F6F6B),\n",
        f"{ROOT}/controls/tests/button_test.cpp": "EXPECT_EQ(pixel, QColor(255, 0, 0));\n",
        "packages/vexo_notifications/views/CMakeLists.txt": "vexo_package(views SOURCES toast.cpp)\n",
        "packages/vexo_notifications/views/toast.cpp": "painter.setPen(Qt::white);\n",
        "packages/vexo_notifications/views/toast_style.h": "QColor text = QColor::fromRgba(0xFFFFFFFF);\n",
        # Views nobody has listed: a part's ui folder and a package that links Qt Widgets; the logic
        # beside them is not paint code.
        "packages/client_new/part/ui/CMakeLists.txt": "vexo_package(part_ui SOURCES page.cpp)\n",
        "packages/client_new/part/ui/page.cpp": "painter.setPen(QColor(1, 2, 3));\n",
        "packages/client_new/part/CMakeLists.txt": "vexo_package(part SOURCES logic.cpp)\n",
        "packages/client_new/part/logic.cpp": "const QColor tag = QColor(1, 2, 3);\n",
        "packages/vexo_panel/CMakeLists.txt": "vexo_package(panel SOURCES panel.cpp LINK Qt6::Widgets)\n",
        "packages/vexo_panel/panel.cpp": "font.setPixelSize(13);\n",
    }
    expected = [
        f"{ROOT}/controls/badge.cpp:1: a colour literal (0xAARRGGBB)",
        f"{ROOT}/controls/badge.cpp:2: a font-size literal",
        f"{ROOT}/controls/button.cpp:1: a colour literal (QColor)",
        f"{ROOT}/controls/ring.cpp:1: a colour literal (Qt:: colour)",
        f"{ROOT}/controls/label.cpp:1: a font-size literal",
        f"{ROOT}/controls/label.cpp:2: a font-size literal",
        "packages/vexo_notifications/views/toast.cpp:1: a colour literal (Qt:: colour)",
        "packages/client_new/part/ui/page.cpp:1: a colour literal (QColor)",
        "packages/vexo_panel/panel.cpp:1: a font-size literal",
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        errors = [e.split(";")[0] for e in check(root)]
    if sorted(errors) != sorted(expected):
        print("ui-tokens self-test failed; the checker reported:", *errors, sep="\n  ", file=sys.stderr)
        return 1
    print("ui-tokens self-test: passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    errors = check(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        return 1
    print("ui-tokens: no colour or font-size literal outside the theme")
    return 0


if __name__ == "__main__":
    sys.exit(main())
