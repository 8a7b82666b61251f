#!/usr/bin/env bash
# Makes the workbook fixtures of the reader tests in this folder: real workbooks written by
# LibreOffice and openpyxl, and hostile packages derived from them with zipfile and Info-ZIP zip.
# Run it again only to change a fixture; the tests read the committed files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# LibreOffice from a CSV: Cyrillic texts, 11-digit phone numbers and dates.
cat >"$work/contacts.csv" <<'CSV'
Идентификатор;Телефон;Имя;Создан
1;79001234567;Анна Петрова;2024-03-01
2;79009876543;Борис Иванов;2024-03-02
3;8.9161112233E+10;Вера Сидорова;2024-03-03
CSV
HOME="$work/lohome" soffice --headless --norestore --convert-to xlsx:"Calc MS Excel 2007 XML" \
  --infilter="CSV:59,34,76,1" --outdir "$work" "$work/contacts.csv" >/dev/null 2>&1
cp "$work/contacts.xlsx" "$here/libreoffice_contacts.xlsx"

/usr/bin/python3 - "$here" "$work" <<'PY'
import io, os, struct, sys, zipfile, zlib
import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

here, work = sys.argv[1], sys.argv[2]

def save(book):
    buffer = io.BytesIO()
    book.save(buffer)
    return buffer.getvalue()

def entries(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return [(i.filename, z.read(i.filename)) for i in z.infolist()]

def package(items, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as z:
        for name, data in items:
            z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), data, compress_type=compression)
    return buffer.getvalue()

def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)

# openpyxl: shared strings, booleans and numbers, the 1904 date system.
book = openpyxl.Workbook()
book.epoch = CALENDAR_MAC_1904
sheet = book.active
sheet.title = "Клиенты"
sheet.append(["  Имя ", "Телефон", "Активен", "Создан"])
sheet.append(["Анна", 79001234567, True, 45123.5])
sheet.append(["  Борис  ", "+7 900 000-00-00", False, 1])
base = save(book)
write("openpyxl_1904.xlsx", base)

# The same workbook with inline strings and cells without a reference, written into its sheet.
inline_sheet = (
    b'<?xml version="1.0" encoding="UTF-8"?>'
    b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
    b'<row r="1"><c t="inlineStr"><is><t>\xd0\x98\xd0\xbc\xd1\x8f</t></is></c><c t="s"><v>1</v></c>'
    b'<c r="D1" t="inlineStr"><is><r><t>\xd0\xa1\xd0\xbe</t></r><r><t>\xd0\xb7\xd0\xb4\xd0\xb0\xd0\xbd</t></r></is></c></row>'
    b'<row><c t="inlineStr"><is><t xml:space="preserve"> A &amp; B </t></is></c><c><v>12</v></c>'
    b'<c t="b"><v>1</v></c><c t="b"/></row>'
    b'</sheetData></worksheet>')
# openpyxl writes inline strings only; the shared strings come beside them by hand.
shared = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">'
          '<si><t>Имя</t></si><si><t xml:space="preserve"> Телефон </t></si></sst>').encode()
def with_shared(name, data):
    if name == "xl/worksheets/sheet1.xml":
        return inline_sheet
    if name == "[Content_Types].xml":
        return data.replace(b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType='
                            b'"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    if name == "xl/_rels/workbook.xml.rels":
        return data.replace(b"</Relationships>", b'<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/'
                            b'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    return data
write("openpyxl_inline.xlsx", package([(n, with_shared(n, d)) for n, d in entries(base)] +
                                      [("xl/sharedStrings.xml", shared)]))

# The 1904 workbook without its relationships: the sheet is found by name.
write("no_relationships_1904.xlsx", package([(n, d) for n, d in entries(base)
                                             if n != "xl/_rels/workbook.xml.rels"]))

# Two sheets whose relationships put the second sheet first.
book = openpyxl.Workbook()
book.active.append(["Первый"])
book.active.append(["лист"])
second = book.create_sheet("Второй")
second.append(["Второй"])
second.append(["лист"])
two = entries(save(book))
def swap(data):
    return (data.replace(b"worksheets/sheet1.xml", b"@1").replace(b"worksheets/sheet2.xml", b"worksheets/sheet1.xml")
            .replace(b"@1", b"worksheets/sheet2.xml"))
write("second_sheet_first.xlsx", package([(n, swap(d) if n == "xl/_rels/workbook.xml.rels" else d)
                                          for n, d in two]))

# The first sheet's relationship is external, or climbs above the root: the sheet is found by name.
def retarget(attributes):
    def change(data):
        import re
        return re.sub(rb'<Relationship ([^>]*?)Id="rId1"([^>]*?)/>',
                      lambda m: b'<Relationship Id="rId1" ' + attributes + b'/>', data)
    return change
for name, attributes in [
        ("external_relationship.xlsx",
         b'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
         b'Target="worksheets/sheet2.xml" TargetMode="External"'),
        ("target_above_root.xlsx",
         b'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
         b'Target="../../sheet1.xml"')]:
    source = entries(base) if name == "target_above_root.xlsx" else two
    write(name, package([(n, retarget(attributes)(d) if n == "xl/_rels/workbook.xml.rels" else d)
                         for n, d in source]))

# 256 and 257 entries, directories counted.
small = entries(base)
def padded(total):
    items = list(small)
    items.append(("padding/", b""))
    while len(items) < total:
        items.append(("padding/%03d.txt" % len(items), b"x"))
    return package(items)
write("entries_256.xlsx", padded(256))
write("entries_257.xlsx", padded(257))

# The backslash twin of the sheet.
write("backslash_duplicate.xlsx", package(small + [("xl\\worksheets\\sheet1.xml", dict(small)["xl/worksheets/sheet1.xml"])]))

# Byte patches of the central directory and the local header of one entry.
def patch(data, entry, field, value):
    # field: "size" (uncompressed) or "crc"
    data = bytearray(data)
    with zipfile.ZipFile(io.BytesIO(bytes(data))) as z:
        info = z.getinfo(entry)
    local = info.header_offset
    offsets = {"crc": (14, 16), "size": (22, 24)}
    local_at, central_at = offsets[field]
    struct.pack_into("<I", data, local + local_at, value)
    at = 0
    while True:
        at = data.find(b"PK\x01\x02", at)
        if at < 0:
            break
        length = struct.unpack_from("<H", data, at + 28)[0]
        if bytes(data[at + 46:at + 46 + length]) == entry.encode():
            struct.pack_into("<I", data, at + central_at, value)
        at += 4
    return bytes(data)

sheet_name = "xl/worksheets/sheet1.xml"
sheet_xml = dict(small)[sheet_name]
write("size_mismatch.xlsx", patch(package(small), sheet_name, "size", len(sheet_xml) + 1))
write("crc_mismatch.xlsx", patch(package(small), sheet_name, "crc", zlib.crc32(sheet_xml) ^ 1))
# A bomb: an entry that declares 10 bytes and inflates past the 64 MiB budget.
bomb = package(small + [("xl/media/bomb.bin", bytes(67108864 + 1))])
write("bomb.xlsx", patch(bomb, "xl/media/bomb.bin", "size", 10))
os.makedirs(os.path.join(work, "tree"), exist_ok=True)
for name, data in small:
    path = os.path.join(work, "tree", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
PY

# Info-ZIP: an encrypted package, a symbolic link among the parts, bzip2 compression.
(
  cd "$work/tree"
  rm -f "$here/encrypted.xlsx" "$here/symbolic_link.xlsx" "$here/bzip2.xlsx"
  zip -q -X -r -e -P secret "$here/encrypted.xlsx" '[Content_Types].xml' _rels docProps xl
  ln -s ../workbook.xml xl/worksheets/link.xml
  zip -q -X -r -y "$here/symbolic_link.xlsx" '[Content_Types].xml' _rels docProps xl
  rm xl/worksheets/link.xml
  zip -q -X -r -Z bzip2 "$here/bzip2.xlsx" '[Content_Types].xml' _rels docProps xl
)
# The task agent import: LibreOffice from a CSV (numbers stored as numbers, 5.0 among them), and
# openpyxl with two "ФИО" columns, a line the mapping ignores, a second sheet that must be ignored,
# a header row only and blank mapped cells.
cat >"$work/task_agents.csv" <<'CSV'
User_ID;Full-Name;Приоритет;План
maria;Мария Иванова;5.0;10
ghost;Борис   Петров;;
;;3;4
vera;;-1;x
;мария иванова;;
dina;;;
gleb;;1.5;2
CSV
HOME="$work/lohome" soffice --headless --norestore --convert-to xlsx:"Calc MS Excel 2007 XML" \
  --infilter="CSV:59,34,76,1" --outdir "$work" "$work/task_agents.csv" >/dev/null 2>&1
cp "$work/task_agents.xlsx" "$here/libreoffice_task_agents.xlsx"

/usr/bin/python3 - "$here" <<'PY'
import os, sys
import openpyxl
here = sys.argv[1]
def save(book, name):
    book.save(os.path.join(here, name))

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Агенты"
sheet.append(["Отдел", "ФИО", " Логин ", "ФИО", "PRIORITY"])
sheet.append(["Продажи", "АЛЕНА  орлова", None, "не то", None])
sheet.append(["Продажи", None, None, None, None])
sheet.append([None, "Глеб Соколов", "GLEB", None, 7])
sheet.append([None, "иван петров", None, None, "2"])
other = book.create_sheet("Лишний")
other.append(["ID"])
other.append(["maria"])
save(book, "openpyxl_task_agents.xlsx")

book = openpyxl.Workbook()
book.active.append(["ID", "ФИО"])
save(book, "openpyxl_task_agents_header_only.xlsx")

book = openpyxl.Workbook()
book.active.append(["ID", "ФИО", "Комментарий"])
book.active.append([None, None, "заметка"])
book.active.append(["   ", None, "ещё"])
save(book, "openpyxl_task_agents_blank.xlsx")
PY

ls -l "$here"/*.xlsx
