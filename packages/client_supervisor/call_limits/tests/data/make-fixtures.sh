#!/usr/bin/env bash
# Makes the call-limit workbooks of the import tests in this folder, written by LibreOffice and by
# openpyxl as supervisors' files come. Run it again only to change a fixture; the tests read the
# committed files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# LibreOffice from a CSV: the headers as the editor's columns, numbers as numbers, one empty limit.
cat >"$work/limits.csv" <<'CSV'
ID пользователя;ФИО;Лимит
ivan;Иван Петров;12
;Пётр  Сидоров;5
max;Макс;
CSV
HOME="$work/lohome" soffice --headless --norestore --convert-to xlsx:"Calc MS Excel 2007 XML" \
  --infilter="CSV:59,34,76,1" --outdir "$work" "$work/limits.csv" >/dev/null 2>&1
cp "$work/limits.xlsx" "$here/libreoffice_limits.xlsx"

# openpyxl: other header names, a float limit, a rejected limit and an unknown operator.
/usr/bin/python3 - "$here" <<'PY'
import os, sys
import openpyxl

here = sys.argv[1]
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Лимиты"
sheet.append(["Логин", "Оператор", "Лимит  звонков"])
sheet.append(["IVAN ", "Иван", 7.0])
sheet.append(["lev", "Лев", -1])
sheet.append(["ghost", "Призрак", 3])
book.save(os.path.join(here, "openpyxl_limits.xlsx"))
PY
ls -l "$here"/*.xlsx
