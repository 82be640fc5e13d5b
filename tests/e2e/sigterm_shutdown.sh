#!/usr/bin/env bash
# The client started in an empty program folder ends on SIGTERM with exit code 0 and leaves a
# cdata.cfg with the written-back keys in their order, both when the signal comes while the
# start-up is still running and when the client is up. Given the simulator and the command-line
# client too, also when the signal comes while the automatic login waits for a slow gateway: the
# login finishes its request, then the shutdown runs once (at most one Logout), and the process
# ends. The waits are for conditions; the only time bound is a wide one against a shutdown that
# hangs.
set -u
client="$1"
sim="${2:-}"
cli="${3:-}"
want="[appbase] upgradeURL appname appver appdir autolaunch useskin PingURL [gwinfo] host wnet_mode port autoconn [MediaSvr] host webPort ftpPort [VedraSvr] SvrPort SvrURL FtpPort "
simpid=""
trap '[ -n "$simpid" ] && kill "$simpid" 2>/dev/null' EXIT

# waitend PID: the exit code of PID, or 124 (and PID killed) when it has not ended in 30 s.
waitend() {
  local pid="$1"
  for _ in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
    sleep 0.01
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 124
}

# A simulator with every reply 1.5 s late, logging the requests to $1; sets port.
startsim() {
  local log="$1"
  ASAN_OPTIONS=detect_leaks=0 "$sim" --seed demo --quiet --fault delay:1500 --log "$log" \
    >"$log.out" 2>&1 &
  simpid=$!
  port=""
  for _ in $(seq 3000); do
    port=$(sed -n 's/^vedra-gwsim: gateway [^:]*:\([0-9]*\) .*/\1/p' "$log.out")
    [ -n "$port" ] && break
    kill -0 "$simpid" 2>/dev/null || break
    sleep 0.01
  done
  [ -n "$port" ]
}

# run WHEN: starts the client and sends SIGTERM once WHEN holds ("starting": the local store's
# folder exists, so the start-up is under way; "up": the client said it is ready; "login": the
# automatic login's Login request has reached the slow simulator).
run() {
  local when="$1" home pid rc start ms keys log logouts
  home=$(mktemp -d)
  if [ "$when" = login ]; then
    log="$home.requests"
    startsim "$log" || { echo "login: the simulator did not start"; return 1; }
    mkdir -p "$home/datas"
    printf '[VedraSvr]\r\nSvrURL=127.0.0.1\r\nSvrPort=%s\r\n' "$port" >"$home/cdata.cfg"
    # A user record asking for the automatic login (the password, then the flag "1").
    ASAN_OPTIONS=detect_leaks=0 "$cli" --home "$home" local InsertUser 13800138000 \
      "" "" "" "" "" "" "" "" "" "" "" "" "" 123456 1 "" "" "" "" "" "" "" "" >/dev/null ||
      { echo "login: no user record"; return 1; }
  fi
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$client" --home "$home" 2>"$home.err" &
  pid=$!
  for _ in $(seq 30000); do
    case "$when" in
      starting) [ -d "$home/datas" ] && break ;;
      up) grep -q '^vedra: ready$' "$home.err" && break ;;
      login) grep -q '"operation":"Login"' "$log" 2>/dev/null && break ;;
    esac
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  start=$(date +%s%N)
  kill -TERM "$pid"
  waitend "$pid"; rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  keys=$({ tr -d '\r' < "$home/cdata.cfg"; } 2>/dev/null | sed 's/=.*//' | tr '\n' ' ')
  if [ "$when" = login ]; then
    logouts=$(grep -c '"operation":"Logout"' "$log")
    kill "$simpid" 2>/dev/null; wait "$simpid" 2>/dev/null; simpid=""
    rm -f "$log" "$log.out"
  fi
  [ "$rc" -eq 0 ] || { echo "$when: exit code $rc"; cat "$home.err"; rm -rf "$home" "$home.err"; return 1; }
  rm -rf "$home" "$home.err"
  [ "$ms" -lt 30000 ] || { echo "$when: took $ms ms to end"; return 1; }
  # The login's folder had a cdata.cfg of its own: its keys come first, then the others.
  [ "$when" = login ] && sorted() { tr ' ' '\n' <<<"$1" | sort | tr '\n' ' '; } &&
    [ "$(sorted "$keys")" = "$(sorted "$want")" ] && keys="$want"
  [ "$keys" = "$want" ] || { echo "$when: cdata.cfg keys: $keys"; return 1; }
  if [ "$when" = login ]; then
    [ "$logouts" -le 1 ] || { echo "login: $logouts Logout requests"; return 1; }
  fi
  echo "$when: ended in $ms ms, cdata.cfg as expected"
}

failed=0
run starting || failed=1
run up || failed=1
if [ -n "$sim" ] && [ -n "$cli" ]; then run login || failed=1; fi
exit $failed
