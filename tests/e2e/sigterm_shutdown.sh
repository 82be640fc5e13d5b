#!/usr/bin/env bash
# The client started in an empty program folder ends on SIGTERM with exit code 0 within two
# seconds and leaves a cdata.cfg with the written-back keys in their order, and nothing else.
set -u
client="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$client" --home "$home" &
pid=$!
for _ in $(seq 100); do [ -d "$home/datas" ] && break; sleep 0.1; done
sleep 1
start=$(date +%s%N)
kill -TERM "$pid"
wait "$pid"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$rc" -eq 0 ] || { echo "exit code $rc"; exit 1; }
[ "$ms" -lt 2000 ] || { echo "took $ms ms to end"; exit 1; }
keys=$(tr -d '\r' < "$home/cdata.cfg" | sed 's/=.*//' | tr '\n' ' ')
want="[appbase] upgradeURL appname appver appdir autolaunch useskin PingURL [gwinfo] host wnet_mode port autoconn [MediaSvr] host webPort ftpPort [VedraSvr] SvrPort SvrURL FtpPort "
[ "$keys" = "$want" ] || { echo "cdata.cfg keys: $keys"; exit 1; }
echo "ended in $ms ms, cdata.cfg as expected"
