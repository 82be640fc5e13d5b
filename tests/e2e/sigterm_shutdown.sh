#!/usr/bin/env bash
# The client started in an empty program folder ends on SIGTERM with exit code 0 and leaves a
# cdata.cfg with the written-back keys in their order, both when the signal comes while the
# start-up is still running and when the client is up. The waits are for conditions; the only
# time bound is a wide one against a shutdown that hangs.
set -u
client="$1"
want="[appbase] upgradeURL appname appver appdir autolaunch useskin PingURL [gwinfo] host wnet_mode port autoconn [MediaSvr] host webPort ftpPort [VedraSvr] SvrPort SvrURL FtpPort "

# run WHEN: starts the client and sends SIGTERM once WHEN holds ("starting": the local store's
# folder exists, so the start-up is under way; "up": the client said it is ready).
run() {
  local when="$1" home pid rc start ms keys
  home=$(mktemp -d)
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$client" --home "$home" 2>"$home.err" &
  pid=$!
  for _ in $(seq 30000); do
    case "$when" in
      starting) [ -d "$home/datas" ] && break ;;
      up) grep -q '^vedra: ready$' "$home.err" && break ;;
    esac
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  start=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid"; rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  keys=$({ tr -d '\r' < "$home/cdata.cfg"; } 2>/dev/null | sed 's/=.*//' | tr '\n' ' ')
  rm -rf "$home" "$home.err"
  [ "$rc" -eq 0 ] || { echo "$when: exit code $rc"; return 1; }
  [ "$ms" -lt 30000 ] || { echo "$when: took $ms ms to end"; return 1; }
  [ "$keys" = "$want" ] || { echo "$when: cdata.cfg keys: $keys"; return 1; }
  echo "$when: ended in $ms ms, cdata.cfg as expected"
}

failed=0
run starting || failed=1
run up || failed=1
exit $failed
