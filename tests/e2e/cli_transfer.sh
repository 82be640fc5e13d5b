#!/usr/bin/env bash
# vedra-cli import and export against vedra-gwsim, as a script would use them: a GBK text file
# with a bad number and a duplicate gives the wizard's report and exit code 1; the export writes
# what was stored, with its extension added; a file that is no contact file gives a message and
# exit code 1; the exported workbook imported again meets only duplicates.
set -u
cli="$1"
sim="$2"
work=$(mktemp -d)
trap 'kill "$simpid" 2>/dev/null; wait "$simpid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home/datas"

ASAN_OPTIONS=detect_leaks=0 "$sim" --seed demo --quiet >"$work/sim.out" 2>&1 &
simpid=$!
port=""
for _ in $(seq 3000); do
  port=$(sed -n 's/^vedra-gwsim: gateway [^:]*:\([0-9]*\) .*/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  kill -0 "$simpid" 2>/dev/null || break
  sleep 0.01
done
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.out"; exit 1; }

run() { ASAN_OPTIONS=detect_leaks=0 "$cli" --home "$work/home" --server "127.0.0.1:$port" \
  --isdn 13800138000 "$@"; }
failed=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "$1: expected [$2], got [$3]"
    failed=1
  fi
}

printf '导入,甲,13700000001\r\n导入，乙，137-0000-0002\r\n导入,丙,13700000001\r\n导入,丁, 13700000004 ,,女\r\n' |
  iconv -f UTF-8 -t GBK >"$work/contacts.txt"
out=$(run import "$work/contacts.txt"); rc=$?
check "import exit code" 1 "$rc"
check "import report" '第2行因"联系人电话"不规则或为空，导入失败；第3行13700000001因同组重号，导入失败。
导入2个联系人，共4行' "$out"

out=$(run export "$work/联系人"); rc=$?
check "export exit code" 0 "$rc"
check "export output" "2 $work/联系人.csv" "$out"
check "exported rows" '组名称,联系人姓名,联系人电话,备注,性别,邮箱地址,家庭住址,家庭电话,公司地址,公司电话,公司传真
导入,丁,="13700000004",,女,,,,,,
导入,甲,="13700000001",,-,,,,,,' "$(iconv -f GBK -t UTF-8 "$work/联系人.csv" | tr -d '\r')"

head -c 3000 /dev/urandom | tr '\000' '\001' | tr -d '\n' >"$work/noise.xls"
printf '\000\001' >>"$work/noise.xls"
out=$(run import "$work/noise.xls" 2>&1); rc=$?
check "noise exit code" 1 "$rc"
case "$out" in *无法导入*) ;; *) echo "noise message: $out"; failed=1 ;; esac

run export --format xlsx "$work/back" >/dev/null || failed=1
out=$(run import "$work/back.xlsx"); rc=$?
check "re-import exit code" 1 "$rc"
check "re-import report" '第1行13700000004、第2行13700000001因同组重号，导入失败。
导入0个联系人，共2行' "$out"

[ "$failed" -eq 0 ] && echo "import and export from the command line as expected"
exit $failed
